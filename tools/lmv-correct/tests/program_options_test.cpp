// Every program of the suite on its command line: --help and -h print the usage and exit 0
// without doing work; an unknown option, a value out of range and a refused combination give
// one line on standard error and exit status 2; bad input in platform mode gives one line and 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string program;  // the path
    std::vector<std::string> args;
    int status;
    std::string said;  // what the one line on standard error contains, or (status 0) standard output
};

class ProgramOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/lmv-options-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string in(const std::string& name) const { return dir + "/" + name; }

    // Runs every case and checks its status, its output and that no output file was made.
    void check(const std::vector<Case>& cases, const std::vector<std::string>& untouched)
    {
        for (const Case& c : cases) {
            std::string line = fs::path(c.program).filename().string();
            for (const auto& a : c.args)
                line += " " + a;
            SCOPED_TRACE(line);
            const testrun::Outcome r = testrun::Run(c.program, c.args, dir, {{"XDG_DATA_HOME", in("data")}});
            EXPECT_EQ(r.status, c.status) << r.err;
            if (c.status == 0) {
                EXPECT_EQ(r.err, "");
                EXPECT_NE(r.out.find("usage"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
            } else {
                EXPECT_EQ(r.out, "");
                ASSERT_FALSE(r.err.empty());
                EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
                EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            }
            for (const std::string& name : untouched)
                EXPECT_FALSE(fs::exists(in(name))) << name;
        }
    }
    std::string dir;
};

const std::string kLmvCorrect = std::string(LMV_STAGE_DIR) + "/bin/lmv-correct";
const std::string kCamera = std::string(LMV_TESTDATA_DIR) + "/photos/camera.png";
const std::string kCoffee = std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png";

}  // namespace

TEST_F(ProgramOptions, LmvCorrect)
{
    const std::string out = in("out.png");
    const std::string p = kLmvCorrect;
    check({
              {p, {"--help"}, 0, "--platform"},
              {p, {"-h"}, 0, "--platform"},
              {p, {"--preset", "3", kCoffee, out, "--help"}, 0, "--threads"},
              {p, {"--bogus", kCoffee, out}, 2, "lmv-correct: unknown option '--bogus'"},
              {p, {"-x", kCoffee, out}, 2, "unknown option '-x'"},
              {p, {"--preset", "9", kCoffee, out}, 2, "--preset must be a whole number from 0 to 8, not '9'"},
              {p, {"--preset", "-1", kCoffee, out}, 2, "from 0 to 8, not '-1'"},
              // The first and the last preset are taken: the line fails only at the next option.
              {p, {"--preset", "0", "--threads", "2", kCoffee, out}, 2, "--threads must be 1 or 4"},
              {p, {"--preset", "8", "--threads", "2", kCoffee, out}, 2, "--threads must be 1 or 4"},
              {p, {"--mask", "0", "--threads", "2", kCoffee, out}, 2, "--threads must be 1 or 4"},
              {p, {"--threads", "2", kCoffee, out}, 2, "--threads must be 1 or 4"},
              {p, {"--threads", "8", kCoffee, out}, 2, "--threads must be 1 or 4"},
              {p, {"--mask", "0xZZ", kCoffee, out}, 2, "--mask needs a hexadecimal number"},
              {p, {"--mask", "5x10", kCoffee, out}, 2, "--mask needs a hexadecimal number, not '5x10'"},
              {p, {"--platform", "--preset", "7", kCoffee, out}, 2, "--preset is not used with --platform"},
              {p, {"--threads", "4", "--platform", kCoffee, out}, 2, "--threads is not used with --platform"},
              {p, {"--platform", "--mask", "0x83", kCoffee, out}, 2, "--mask is not used with --platform"},
              // An option that takes a value, last on the line, says so (the files do not stand in).
              {p, {kCoffee, out, "--preset"}, 2, "lmv-correct: option --preset needs a value"},
              {p, {kCoffee, out, "--threads"}, 2, "lmv-correct: option --threads needs a value"},
              {p, {"--mask"}, 2, "lmv-correct: option --mask needs a value"},
              {p, {kCoffee}, 2, "needs an INPUT and an OUTPUT file"},
              {p, {kCoffee, out, in("third.png")}, 2, "takes only an INPUT and an OUTPUT file"},
              // A lone dash is a file's name, not an option: read as one (here none of that name).
              {p, {"-", out}, 1, "lmv-correct: cannot open '-': No such file or directory"},
          },
          {"out.png", "third.png"});
}

// Platform mode says why the input was refused, in the reader's words, on one line; the
// platform's own messages go to the log.
TEST_F(ProgramOptions, LmvCorrectPlatformModeGivesTheReadersReason)
{
    const std::string out = in("out.png");
    check({
              {kLmvCorrect, {"--platform", kCamera, out}, 1,
               "lmv-correct: '" + kCamera + "': greyscale and CMYK images are not supported"},
              {kLmvCorrect, {"--platform", in("missing.png"), out}, 1, "No such file or directory"},
              {kLmvCorrect, {"--platform", kCoffee, in("no/such/folder/out.png")}, 1,
               "cannot save '" + in("no/such/folder/out.png") + "'"},
          },
          {"out.png"});
    const std::string log = testrun::ReadAll(in("data/Orvalis/Lumivant Shared/LumivantOmnisV3.log"));
    EXPECT_NE(log.find("image type= PNG"), std::string::npos) << log;
}

TEST_F(ProgramOptions, TheTrainerAndTheGenerator)
{
    const std::string t = LMV_TRAIN_CLIPART, g = LMV_GEN_ICC_PROFILES;
    const std::string model = in("model.inc");
    check({
              {t, {"--help"}, 0, "--icons DIR"},
              {t, {"-h"}, 0, "--icons DIR"},
              {t, {model, "--icons", dir, "--help"}, 0, "--leave-out"},
              {t, {}, 2, "train_clipart: needs the output file OUT.inc"},
              {t, {"--bogus"}, 2, "not '--bogus'"},
              {t, {model, "--bogus", "1"}, 2, "unknown option '--bogus'"},
              {t, {model, "--icons"}, 2, "option --icons needs a value"},
              {t, {model, "--jobs", "0"}, 2, "--jobs needs a whole number from 1"},
              {t, {model, "--variants", "many"}, 2, "--variants needs a whole number"},
              {t, {model, "--C", "-2"}, 2, "--C needs a number above 0"},
              {t, {model, "--show-misses", "yes"}, 2, "--show-misses must be 0 or 1"},
              {g, {"--help"}, 0, "OUTPUT_FOLDER"},
              {g, {"-h"}, 0, "OUTPUT_FOLDER"},
              {g, {"--bogus"}, 2, "gen_icc_profiles: unknown option '--bogus'"},
              {g, {}, 2, "needs one OUTPUT_FOLDER"},
              {g, {in("a"), in("b")}, 2, "needs one OUTPUT_FOLDER"},
          },
          {"model.inc", "a", "b"});
}

#ifdef LMV_LMV_BENCH
TEST_F(ProgramOptions, TheBenchmarks)
{
    std::vector<Case> cases;
    for (const std::string b : {LMV_LMV_BENCH, LMV_NOISE_BENCH}) {
        cases.push_back({b, {"--help"}, 0, "--benchmark_filter"});
        cases.push_back({b, {"-h"}, 0, "--benchmark_filter"});
        cases.push_back({b, {"--bogus"}, 2, "unrecognized command-line flag: --bogus"});
        cases.push_back({b, {"--benchmark_filter=BM_Calc", "extra"}, 2, "unrecognized command-line flag: extra"});
    }
    check(cases, {});
}
#endif
