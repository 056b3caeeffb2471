// A file system that takes none of a write straight to the disk: whatever errno an earlier call
// left behind, a write that takes nothing is a full disk, not a refusal of direct writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Codecs.h"
#include "DirectWrites.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// How this program's writes to a descriptor open for direct writes fare.
enum class Direct { Real, Refused, TakesNothing };
std::atomic<Direct> g_direct{Direct::Real};

}  // namespace

// Every write of the program comes here (the image layer is linked in): those straight to the
// disk fare as asked, the others are the system's.
extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    const Direct mode = g_direct.load();
    if (mode != Direct::Real && size > 0 && (fcntl(fd, F_GETFL) & O_DIRECT)) {
        // Both leave EINVAL: the refusal says it, the write that takes nothing leaves errno as an
        // earlier refusal left it.
        errno = EINVAL;
        return mode == Direct::Refused ? -1 : 0;
    }
    return ssize_t(syscall(SYS_write, fd, data, size));
}

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DirectWrite, ARefusalGoesTheUsualWayAndAWriteThatTakesNothingIsAFullDisk)
{
    TempDir dir;
    if (!takesDirectWrites(dir.path))
        GTEST_SKIP() << "this file system takes no direct writes";
    const size_t size = size_t(2) << 20;
    char* data = static_cast<char*>(std::aligned_alloc(4096, size));
    ASSERT_NE(data, nullptr);
    uint32_t state = 5;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        data[i] = char(state >> 24);
    }
    const struct {
        const char* what;
        Direct mode;
        bool saved;
    } cases[] = {{"written straight", Direct::Real, true},
                 {"refused", Direct::Refused, true},
                 {"takes nothing", Direct::TakesNothing, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir / "out.jpg";
        { std::ofstream(target, std::ios::binary) << "the earlier output"; }
        io::detail::AtomicFile file(target);
        std::string error;
        ASSERT_TRUE(file.create(error)) << error;
        g_direct = c.mode;
        const bool wrote = file.write(data, size, error);
        g_direct = Direct::Real;
        const bool ok = wrote && file.commit(error);
        EXPECT_EQ(ok, c.saved) << error;
        if (c.saved) {
            EXPECT_EQ(readAll(target), std::string(data, size));
        } else {
            EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
            EXPECT_EQ(readAll(target), "the earlier output");
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.jpg"});
    }
    std::free(data);
}
