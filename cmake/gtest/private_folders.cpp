// Linked into every test program of the suite (lmv_add_gtest). Each program keeps its settings, data, cache
// and runtime files (the channels of single-instance programs, the files Qt keeps there) in a folder of its
// own, made before main and removed at exit: the programs run side by side,
// and a value one of them stores (a thumbnail size, a view mode) must not reach the next run or
// the user's own settings. A program started by a test (a second instance, a killed writer)
// inherits its parent's folders, since the two must see the same settings.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace {

const char* const kInherited = "DORRIN_TEST_FOLDERS";

class PrivateSettingsFolders
{
public:
    PrivateSettingsFolders()
    {
        if (const char* given = std::getenv(kInherited); given && *given)
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorrin-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        for (const char* sub : {"config", "data", "cache"}) {
            std::error_code ec;
            std::filesystem::create_directory(m_root + '/' + sub, ec);
        }
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
        // The runtime folder is the user's alone (0700), as the system makes it: Qt warns of any other.
        const std::string runtime = m_root + "/runtime";
        if (mkdir(runtime.c_str(), 0700) == 0 && chmod(runtime.c_str(), 0700) == 0)
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv(kInherited, m_root.c_str(), 1);
    }
    ~PrivateSettingsFolders()
    {
        if (m_root.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

private:
    std::string m_root; // empty when inherited or not made
};

PrivateSettingsFolders s_folders;

} // namespace
