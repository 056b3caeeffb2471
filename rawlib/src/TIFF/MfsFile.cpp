// Plain memory file object; see MfsFile.h.

#include "TIFF/MfsFile.h"

#include "TIFF/MemoryFiles.h"

MfsFile::MfsFile(void* buffer, int capacity, int length, const char* mode)
    : m_handle(int(mfs_open(buffer, capacity, length, mode)))
{
    // A failed open marks the object closed and destroyed from the start, so close() and destroy()
    // never pass the -1 handle on.
    m_destroyed = m_closed = m_handle < 0;
}

// Leaves the buffer unfreed; to free one the table allocated, call destroy(true) beforehand, after
// which this call returns at once.
MfsFile::~MfsFile() { destroy(false); }

int MfsFile::lseek(int offset, int whence) { return valid() ? mfs_lseek(m_handle, offset, whence) : -1; }
int MfsFile::tell() { return valid() ? mfs_tell(m_handle) : -1; }
int MfsFile::read(void* dst, int size) { return valid() ? mfs_read(m_handle, dst, size) : -1; }
int MfsFile::write(void* src, int size) { return valid() ? mfs_write(m_handle, src, size) : -1; }
int MfsFile::size() { return valid() ? mfs_size(m_handle) : -1; }
int MfsFile::unmap() { return valid() ? mfs_unmap(m_handle) : -1; }

int MfsFile::close()
{
    if (m_closed)
        return -1;
    m_closed = true;
    return mfs_close(m_handle);
}

int MfsFile::destroy(bool freeBuffer)
{
    if (m_destroyed)
        return 0;
    m_destroyed = true;
    // mfs_destroy accepts only a closed slot. If a TIFF handle has already closed it, close() gets
    // -1 here, which is ignored, and the destroy still succeeds.
    if (!m_closed)
        close();
    const int rc = mfs_destroy(m_handle, freeBuffer);
    m_handle = 0;
    return rc;
}

bool MfsFile::readWordB(unsigned short& word) { return valid() && mfs_readWordB(m_handle, word); }
TIFF* MfsFile::TIFFMemoryOpen(const char* name, const char* mode)
{
    return valid() ? TIFFMemOpen(m_handle, name, mode) : nullptr;
}
int MfsFile::map(char** data, unsigned long* size) { return valid() ? mfs_map(m_handle, data, size) : -1; }
