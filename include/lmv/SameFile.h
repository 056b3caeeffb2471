// A program that writes a file it was given checks first that the file it writes is not one it
// reads: the write goes through a temporary and a rename, so a run whose output named its input
// would replace the original by its own result.
#pragma once

#include <string>

#include <sys/stat.h>

namespace lmv {

// True when both paths name one existing file: the same device and inode, whatever the spelling
// ("./", "..", an absolute path, a symbolic or a hard link). An output that does not exist yet
// is no file that is read.
inline bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace lmv
