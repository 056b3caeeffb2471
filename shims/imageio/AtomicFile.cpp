#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Codecs.h"

namespace lmv::imageio {
namespace {
std::atomic<bool> g_failBeforeCommit{false};
}
void testing::failWritesBeforeCommit(bool fail) { g_failBeforeCommit = fail; }
}  // namespace lmv::imageio

namespace lmv::imageio::detail {

AtomicFile::AtomicFile(std::string target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    if (!m_committed && !m_temp.empty())
        unlink(m_temp.c_str());
}

bool AtomicFile::create(std::string& error)
{
    const size_t slash = m_target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    if (base.empty()) {
        error = "no file name in output path '" + m_target + "'";
        return false;
    }
    std::string pattern = (slash == std::string::npos ? std::string() : dir) + "." + base + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create a file in '" + dir + "': " + strerror(errno);
        return false;
    }
    // Keep the permissions of a file being replaced; new files get the usual 0644.
    struct stat st;
    const mode_t mode = stat(m_target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    fchmod(fd, mode);
    close(fd);
    m_temp = name.data();
    return true;
}

bool AtomicFile::commit(std::string& error)
{
    if (g_failBeforeCommit) {
        error = "cannot flush '" + m_temp + "': " + strerror(ENOSPC);
        return false;
    }
    const int fd = open(m_temp.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) {
        error = "cannot flush '" + m_temp + "': " + strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
        error = "cannot replace '" + m_target + "': " + strerror(errno);
        return false;
    }
    m_committed = true;
    return true;
}

}  // namespace lmv::imageio::detail
