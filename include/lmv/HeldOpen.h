// Whether a file is held open by a process that still runs: a writer keeps its temporary file open
// from its creation to its rename, so a file that nobody holds is what a killed run left.
#pragma once

#include <set>
#include <string>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace lmv {

using FileId = std::pair<dev_t, ino_t>;

inline FileId fileIdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The files among `wanted` that some process holds open, as far as this process may look (its
// own user's processes, every process for root). Without /proc every file counts as held.
inline std::set<FileId> heldOpen(const std::set<FileId>& wanted)
{
    std::set<FileId> held;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return wanted;
    while (const dirent* p = ::readdir(proc)) {
        if (p->d_name[0] < '0' || p->d_name[0] > '9')
            continue;
        const std::string fds = std::string("/proc/") + p->d_name + "/fd";
        DIR* d = ::opendir(fds.c_str());
        if (!d)
            continue;
        while (const dirent* f = ::readdir(d)) {
            if (f->d_name[0] == '.')
                continue;
            struct stat st;
            if (::stat((fds + '/' + f->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && wanted.count(fileIdOf(st)))
                held.insert(fileIdOf(st));
        }
        ::closedir(d);
    }
    ::closedir(proc);
    return held;
}

}  // namespace lmv
