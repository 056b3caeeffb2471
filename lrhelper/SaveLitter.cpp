#include "SaveLitter.h"

#include <QList>
#include <QSet>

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
    if (n < 2 + marker + kSuffix || name[0] != '.' || std::memcmp(name + n - kSuffix - marker, kMarker, marker) != 0)
        return false;
    for (size_t i = n - kSuffix; i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

QByteArray key(const struct stat& st) { return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)); }

// The files that some process holds open, among `wanted`.
QSet<QByteArray> heldOpen(const QSet<QByteArray>& wanted)
{
    QSet<QByteArray> held;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return wanted;  // nothing can be told: everything counts as held
    while (const dirent* p = ::readdir(proc)) {
        if (p->d_name[0] < '0' || p->d_name[0] > '9')
            continue;
        const QByteArray fds = QByteArray("/proc/") + p->d_name + "/fd";
        DIR* d = ::opendir(fds.constData());
        if (!d)
            continue;
        while (const dirent* f = ::readdir(d)) {
            if (f->d_name[0] == '.')
                continue;
            struct stat st;
            if (::stat((fds + '/' + f->d_name).constData(), &st) == 0 && S_ISREG(st.st_mode) && wanted.contains(key(st)))
                held.insert(key(st));
        }
        ::closedir(d);
    }
    ::closedir(proc);
    return held;
}

}  // namespace

void removeSaveLitter(const QByteArray& folder)
{
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return;
    QList<QPair<QByteArray, QByteArray>> candidates;  // path, file
    QSet<QByteArray> files;
    while (const dirent* e = ::readdir(d)) {
        if (!isSaveTemporary(e->d_name))
            continue;
        const QByteArray path = folder + '/' + e->d_name;
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            candidates << qMakePair(path, key(st));
            files.insert(key(st));
        }
    }
    ::closedir(d);
    if (candidates.isEmpty())
        return;
    const QSet<QByteArray> held = heldOpen(files);
    for (const auto& c : candidates) {
        struct stat st;
        if (!held.contains(c.second) && ::lstat(c.first.constData(), &st) == 0 && key(st) == c.second)
            ::unlink(c.first.constData());
    }
}
