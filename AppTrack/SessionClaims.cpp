#include "SessionClaims.h"

#include "lmv/ClaimFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

SessionClaims::SessionClaims(const std::string& storePath) : m_folder(storePath + "-sessions")
{
    // A folder that cannot be made fails the write into it, which says so.
    (void)::mkdir(m_folder.c_str(), 0700);
}

SessionClaims::~SessionClaims()
{
    for (const auto& held : m_held)
        lmv::releaseClaim(held.second, path(held.first), false);
}

std::string SessionClaims::fileName(const std::string& session)
{
    const bool plain = !session.empty() && session.size() <= 64 &&
                       std::all_of(session.begin(), session.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
                       });
    if (plain)
        return session;
    // FNV-1a: two odd ids that meet share one claim, which only makes one of them wait.
    uint64_t hash = 1469598103934665603ull;
    for (const char c : session) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char digits[24];
    std::snprintf(digits, sizeof digits, "_%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

bool SessionClaims::claim(const std::string& session)
{
    if (holds(session))
        return true;
    const int fd = lmv::takeClaim(path(session));
    if (fd < 0)
        return false;
    m_held[session] = fd;
    return true;
}

void SessionClaims::release(const std::string& session, bool remove)
{
    const auto held = m_held.find(session);
    if (held == m_held.end())
        return;
    lmv::releaseClaim(held->second, path(session), remove);
    m_held.erase(held);
}

void SessionClaims::sweep(const std::vector<std::string>& stored)
{
    std::set<std::string> keep;
    for (const std::string& session : stored)
        keep.insert(fileName(session));
    for (const auto& held : m_held)
        keep.insert(fileName(held.first));
    DIR* d = ::opendir(m_folder.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name(e->d_name);
        if (name != "." && name != ".." && !keep.count(name))
            names.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        const std::string file = m_folder + "/" + name;
        lmv::releaseClaim(lmv::takeClaim(file, false), file, true);
    }
}
