#pragma once
// A small file system over memory: up to 60 plain memory files over byte buffers, which the
// TIFF codec and the lossless JPEG decoders read and write like files. A handle is the
// table index; -1 stands for no file.

#include <tiffio.h>

long mfs_open(void* buffer, int capacity, int length, const char* mode);
int mfs_lseek(long fd, int offset, int whence);
int mfs_tell(long fd);
int mfs_read(long fd, void* dst, int size);
int mfs_write(long fd, const void* src, int size);
int mfs_size(long fd);
int mfs_map(long fd, char** base, unsigned long* size);
int mfs_unmap(long fd);
int mfs_close(long fd);
int mfs_destroy(long fd, bool freeBuffer);
bool mfs_readWordB(long fd, unsigned short& word);

// A codec handle over an open memory file; closing it closes (not destroys) the file.
TIFF* TIFFMemOpen(int fd, const char* name, const char* mode);

constexpr int kMfsMaxFiles = 60;
