// A session's claim is the locked file of its name: a tracker that opened the file just before its
// holder let go and removed it, and locked that file once another tracker had made the next one
// under the name, holds a file of no name, not the claim. It must see that and lose to the holder
// of the name, or two programs would both hold one session.
#include "SessionClaims.h"
#include "StoreFixture.h"

#include <dlfcn.h>
#include <sys/file.h>

#include <functional>

namespace {

// Run once, by the next lock taken without waiting on the file named `g_hookPath`, just before it.
std::function<void()> g_hook;
std::string g_hookPath;

bool names(int fd, const std::string& path)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && std::string(target, size_t(n)) == path;
}

}  // namespace

// The claims' locks, with a moment of the test's own between a file's opening and its lock.
extern "C" int flock(int fd, int operation)
{
    static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
    if (g_hook && (operation & LOCK_NB) && names(fd, g_hookPath)) {
        const std::function<void()> hook = std::move(g_hook);
        g_hook = nullptr;
        hook();
    }
    return real(fd, operation);
}

TEST(ClaimFile, AFileLockedAfterItsNameWentToAnotherIsNoClaim)
{
    TempFolder dir;
    const std::string store = dir.file("metrics.db");
    SessionClaims holder(store), next(store), late(store);
    ASSERT_TRUE(holder.claim("session"));
    g_hookPath = store + "-sessions/session";
    bool ran = false;
    g_hook = [&] {
        ran = true;
        holder.release("session", true);  // its events were handed on
        EXPECT_TRUE(next.claim("session"));
    };
    EXPECT_FALSE(late.claim("session"));
    EXPECT_TRUE(ran) << "the late claim never reached its lock";
    EXPECT_TRUE(next.holds("session"));
    EXPECT_FALSE(late.holds("session"));
    // Once the next holder lets go, the claim is free again for the late one.
    next.release("session", false);
    EXPECT_TRUE(late.claim("session"));
}
