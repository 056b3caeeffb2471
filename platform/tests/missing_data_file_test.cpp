// A missing data file of the install is told once a process on the standard error, named as the
// user would look for it, with what the program does without it; the first telling says so.
#include "MissingDataFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// What the calls of `body` wrote to the standard error.
template <typename Body>
std::string stderrOf(Body body)
{
    char name[] = "/tmp/lmv-missing-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fd, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    close(fd);
    unlink(name);
    return text;
}

}  // namespace

TEST(MissingDataFile, EachFileIsToldOnceByTheFirstCallNamedWithoutTheStagesDetour)
{
    bool first = false, second = false, third = false, other = false;
    const std::string told = stderrOf([&] {
        first = lmv::reportMissingDataFile("/opt/lmv/bin/../lib/looks/warm.cube", "the look is left out");
        second = lmv::reportMissingDataFile("/opt/lmv/lib/looks/warm.cube", "the look is left out");
        third = lmv::reportMissingDataFile("/opt/lmv/bin/../lib/looks/warm.cube", "another reason");
        other = lmv::reportMissingDataFile("/opt/lmv/lib/looks/cold.cube", "the look is left out");
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second) << "the same file by another path";
    EXPECT_FALSE(third);
    EXPECT_TRUE(other);
    EXPECT_EQ(told, "'/opt/lmv/lib/looks/warm.cube' is missing: the look is left out\n"
                    "'/opt/lmv/lib/looks/cold.cube' is missing: the look is left out\n");
}
