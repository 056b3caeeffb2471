#pragma once
// Memory files over shared byte buffers: up to 60 "tile" files, each a window onto an
// IMemoryBufferPtr<unsigned char> that begins at the buffer's position when the file was
// opened, read and written in place across the buffer's strips. The TIFF codec and the
// lossless JPEG decoders use them like files. A handle is the table index; -1 stands for no
// file. A handle keeps the address of the caller's buffer, which must outlive the handle.

#include "Utilities/Image/BufferedPointer.h"

#include <tiffio.h>

int mfstile_open(IMemoryBufferPtr<unsigned char>& buffer, const char* mode);
// Whence 0 from the window start, 1 from the position, 2 from the end of what was written (or,
// read-only, of the buffer). Returns the new position counted from the buffer's beginning;
// positions beyond the buffer are refused (-1): its strips cannot grow.
int mfstile_lseek(long fd, int offset, int whence);
int mfstile_tell(long fd);
int mfstile_read(long fd, void* dst, int size);
int mfstile_write(long fd, const void* src, int size);
int mfstile_size(long fd);
int mfstile_map(long fd, IMemoryBufferPtr<unsigned char>** buffer);
int mfstile_unmap(long fd);
int mfstile_close(long fd);
// `freeBuffer` deletes a buffer that the open created; a caller's buffer is never deleted.
int mfstile_destroy(long fd, bool freeBuffer);
bool mfstile_readWordB(long fd, unsigned short& word);

// A codec handle over an open tile file (offsets counted from its window start); closing it
// closes (not destroys) the file.
TIFF* TIFFTileMemOpen(int fd, const char* name, const char* mode);

constexpr int kMfsTileMaxFiles = 60;
