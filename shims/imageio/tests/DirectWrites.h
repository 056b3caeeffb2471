#pragma once
// Whether files in a folder can be written straight to the disk: the file system gives the
// alignment of such writes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

inline bool takesDirectWrites(const std::string& dir)
{
    const std::string probe = dir + "/.probe";
    const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    struct statx sx {};
    const bool takes = statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN) &&
                       sx.stx_dio_offset_align > 0 && sx.stx_dio_offset_align <= 4096 &&
                       sx.stx_dio_mem_align > 0 && sx.stx_dio_mem_align <= 4096;
    close(fd);
    unlink(probe.c_str());
    return takes;
}
