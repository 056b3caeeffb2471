// The image fuzz target's seeds and every input it found a fault with, read again as the target
// reads them: no read may take what the libraries' strict decode calls damaged (and none may
// crash, which the sanitized run of this test would show).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../fuzz/ReaderCheck.h"
#include "DamagedPhotos.h"
#include "TempDir.h"

namespace {

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::string(e->d_name) != "README.md")
                names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FuzzCorpus, NoReadTakesWhatTheStrictToolsCallDamaged)
{
    const std::string fuzz = std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/fuzz";
    const std::vector<std::string> seeds = filesIn(fuzz + "/seeds"), found = filesIn(fuzz + "/found");
    ASSERT_GE(seeds.size(), 10u);
    TempDir dir;
    for (const auto& list : {seeds, found})
        for (const std::string& file : list) {
            SCOPED_TRACE(file);
            const damaged::Bytes bytes = damaged::readFile(file);
            ASSERT_FALSE(bytes.empty());
            const std::string copy = dir / "input";
            ASSERT_TRUE(damaged::writeFile(copy, bytes));
            EXPECT_EQ(readercheck::check(copy, bytes.data(), bytes.size()), "");
        }
    // The seeds are whole files: the strict tools call none of them damaged.
    stricttools::Judge tools;
    for (const std::string& file : seeds) {
        const stricttools::Verdict v = tools.judge(file);
        EXPECT_FALSE(v.damaged) << file << ": " << v.why;
    }
}

}  // namespace
