// A missing data file of the install is told once a process on the standard error, named as the
// user would look for it, with what the program does without it; the first telling says so.
#include "MissingDataFile.h"

#include "StderrOf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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
