#pragma once
// A plain memory file (mfs_open and its family) as an object, the twin of the tile memory
// file object the reader objects factory makes. Slot order is part of the plug-in interface.

#include <tiffio.h>

class IMfsFile
{
public:
    virtual ~IMfsFile() = default;
    virtual bool valid() const = 0;
    virtual int lseek(int offset, int whence) = 0;
    virtual int tell() = 0;
    virtual int read(void* dst, int size) = 0;
    virtual int write(void* src, int size) = 0;
    virtual int size() = 0;
    virtual int unmap() = 0;
    virtual int close() = 0;
    virtual int destroy(bool freeBuffer) = 0;
    virtual bool readWordB(unsigned short& word) = 0;
    virtual TIFF* TIFFMemoryOpen(const char* name, const char* mode) = 0;
    virtual int map(char** data, unsigned long* size) = 0;
};

class MfsFile : public IMfsFile
{
public:
    MfsFile(void* buffer, int capacity, int length, const char* mode);
    ~MfsFile() override;
    MfsFile(const MfsFile&) = delete;
    MfsFile& operator=(const MfsFile&) = delete;
    bool valid() const override { return !m_destroyed && !m_closed; }
    int lseek(int offset, int whence) override;
    int tell() override;
    int read(void* dst, int size) override;
    int write(void* src, int size) override;
    int size() override;
    int unmap() override;
    int close() override;
    int destroy(bool freeBuffer) override;
    bool readWordB(unsigned short& word) override;
    TIFF* TIFFMemoryOpen(const char* name, const char* mode) override;
    int map(char** data, unsigned long* size) override;

private:
    int m_handle;
    bool m_destroyed;
    bool m_closed;
};
