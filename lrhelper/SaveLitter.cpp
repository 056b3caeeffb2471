/*
 * Scans the folder for names and owners that fit a save's temporary file, then asks once which of
 * those files are held open and unlinks the rest.
 */
#include "SaveLitter.h"

#include "lmv/HeldOpen.h"

#include <QList>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMarker[] = ".tmp-";
constexpr size_t kSuffix = 6;  // the XXXXXX of mkstemp

// ".NAME.tmp-XXXXXX", the name a save's temporary file has.
bool isSaveTemporary(const char* name)
{
    const size_t n = std::strlen(name), marker = sizeof kMarker - 1;
    // The 2 is the leading dot plus at least one character of NAME: ".a.tmp-AbC123", 13
    // characters, is the shortest match. Testing the length first keeps the memcmp inside the
    // string.
    if (n < 2 + marker + kSuffix || name[0] != '.' || std::memcmp(name + n - kSuffix - marker, kMarker, marker) != 0)
        return false;
    for (size_t i = n - kSuffix; i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

}  // namespace

void removeSaveLitter(const QByteArray& folder)
{
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return;
    QList<QPair<QByteArray, lmv::FileId>> candidates;  // path, file
    std::set<lmv::FileId> files;
    while (const dirent* e = ::readdir(d)) {
        if (!isSaveTemporary(e->d_name))
            continue;
        const QByteArray path = folder + '/' + e->d_name;
        struct stat st;
        // lstat does not follow a symbolic link, so a link fails the regular-file test.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            candidates << qMakePair(path, lmv::fileIdOf(st));
            files.insert(lmv::fileIdOf(st));
        }
    }
    ::closedir(d);
    if (candidates.isEmpty())
        return;
    const std::set<lmv::FileId> held = lmv::heldOpen(files);
    for (const auto& c : candidates) {
        struct stat st;
        // The path is looked up again because it may have come to name another file since the
        // scan.
        if (!held.count(c.second) && ::lstat(c.first.constData(), &st) == 0 && lmv::fileIdOf(st) == c.second)
            // Litter that stays is found again at the next start.
            (void)::unlink(c.first.constData());
    }
}
