// Every program in the stage's bin folder (and the benchmark photograph maker) on --help and -h:
// the tools print their usage and exit 0; the two applications refuse an option with status 1, as
// their command lines say, and show their usage on standard error. An unknown option gets one line and status 2 from every tool. None of them writes a file, makes a folder (one named "--help" least of
// all), opens a window or waits. The programs are read from the folder, so a program staged later
// must join the table.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

struct Refusal {
    int status;
    std::string said;  // in the one line on standard error
    // Set while the program's refusal is still to come from another change; such a row is not run.
    bool pending = false;
};

struct Expected {
    int status;
    std::string said;  // in standard output (status 0) or standard error
    // Set while the program's own help is still to come from another change; such a row only
    // checks that the program does no work.
    bool pending = false;
    // What an unknown option gets.
    Refusal unknown = {2, "unknown option '--bogus-option'"};
};

const std::map<std::string, Expected>& table()
{
    static const std::map<std::string, Expected> t{
        // The applications refuse it as an unknown option, then show their usage.
        {"LumivantOmnis", {1, "usage: LumivantOmnis [FILE|FOLDER ...]", false, {1, "Unknown option 'bogus-option'"}}},
        {"LumivantOmnisLR", {1, "usage: LumivantOmnisLR -p PRESET -q QUALITY", false, {1, "Unknown option 'bogus-option'"}}},
        {"lmv-correct", {0, "--platform"}},
        {"lmv-pshost", {0, "--plugin", false, {2, "unknown option --bogus-option"}}},
        {"lmv-import", {0, "import"}},
        {"lmv-develop", {0, "develop"}},
        {"quality_report", {0, "--photos DIR"}},
        {"dorrin", {0, "-nuke", false, {2, "unknown option '--bogus-option'"}}},
        {"dorrin_shots", {0, "FOLDER"}},
        {"dorrin_organize_shots", {0, "FOLDER"}},
        {"dorrin_restart_check", {0, "DORRIN_RESTART_REPORT"}},
        {"make-bench-photo", {0, "OUTPUT.jpg"}},
    };
    return t;
}

std::vector<fs::path> programs()
{
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::path(LMV_STAGE_DIR) / "bin"))
        if (e.is_regular_file() && access(e.path().c_str(), X_OK) == 0)
            found.push_back(e.path());
#ifdef LMV_MAKE_BENCH_PHOTO
    found.emplace_back(LMV_MAKE_BENCH_PHOTO);
#endif
    return found;
}

// Everything below `dir`, relative, except the captured outputs.
std::set<std::string> contents(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (name != ".stdout" && name != ".stderr")
            names.insert(name);
    }
    return names;
}

// No display: a program that tries to open a window fails instead of showing one.
std::vector<std::pair<std::string, std::string>> quietEnvironment(const fs::path& home)
{
    fs::create_directories(home / "tmp");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    return {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"QT_QPA_PLATFORM", "minimal"},
        {"TMPDIR", (home / "tmp").string()},
        {"DISPLAY", ""},
    };
}

}  // namespace

TEST(StagedPrograms, HelpAnswersWithoutDoingWork)
{
    char tmpl[] = "/tmp/lmv-help-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path work = dir / "work", home = dir / "home";
    fs::create_directories(work);
    const std::vector<std::pair<std::string, std::string>> env = quietEnvironment(home);
    const std::vector<fs::path> found = programs();
    ASSERT_GE(found.size(), 8u) << "the stage holds too few programs: " << LMV_STAGE_DIR;
    for (const fs::path& program : found) {
        const std::string name = program.filename().string();
        const auto row = table().find(name);
        ASSERT_NE(row, table().end()) << name << " is staged but not in the table";
        for (const char* option : {"--help", "-h"}) {
            SCOPED_TRACE(name + " " + option);
            // The program runs in the work folder, where a tool that takes "--help" for a file
            // name would write it.
            const fs::path cwd = fs::current_path();
            fs::current_path(work);
            alarm(60);
            const testrun::Outcome r = testrun::Run(program.string(), {option}, dir.string(), env);
            alarm(0);
            fs::current_path(cwd);
            EXPECT_TRUE(contents(work).empty()) << "wrote into the current folder";
            EXPECT_FALSE(fs::exists(dir / "--help"));
            if (row->second.pending) {
                if (r.status != 0)
                    std::fprintf(stderr, "pending: %s %s exits %d\n", name.c_str(), option, r.status);
                continue;
            }
            EXPECT_EQ(r.status, row->second.status) << r.out << r.err;
            if (row->second.status == 0) {
                EXPECT_NE(r.out.find("usage"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(row->second.said), std::string::npos) << r.out;
            } else {
                EXPECT_EQ(r.out, "");
                EXPECT_NE(r.err.find(row->second.said), std::string::npos) << r.err;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// An unknown option is refused before any work: one line on standard error naming it, the
// program's status (2 for the tools, 1 for the two applications, as their command lines say), and
// no folder or file of the option's name (a review tool once took it for its output folder).
TEST(StagedPrograms, AnUnknownOptionIsRefusedWithOneLine)
{
    char tmpl[] = "/tmp/lmv-bogus-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path work = dir / "work", home = dir / "home";
    fs::create_directories(work);
    const std::vector<std::pair<std::string, std::string>> env = quietEnvironment(home);
    for (const fs::path& program : programs()) {
        const std::string name = program.filename().string();
        const auto row = table().find(name);
        ASSERT_NE(row, table().end()) << name << " is staged but not in the table";
        const Refusal& refusal = row->second.unknown;
        SCOPED_TRACE(name + " --bogus-option");
        if (refusal.pending) {
            // Such a program may still take the option for a file and start its work (a window).
            std::fprintf(stderr, "pending: %s --bogus-option\n", name.c_str());
            continue;
        }
        const fs::path cwd = fs::current_path();
        fs::current_path(work);
        alarm(60);
        const testrun::Outcome r = testrun::Run(program.string(), {"--bogus-option"}, dir.string(), env);
        alarm(0);
        fs::current_path(cwd);
        EXPECT_TRUE(contents(work).empty()) << "wrote into the current folder";
        EXPECT_FALSE(fs::exists(dir / "--bogus-option"));
        EXPECT_EQ(r.status, refusal.status) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        EXPECT_NE(r.err.find(refusal.said), std::string::npos) << r.err;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// "--" ends the options of every tool program: what follows is taken for a file (or refused as an
// argument the program does not take), never as an unknown option.
TEST(StagedPrograms, TwoDashesEndTheOptions)
{
    char tmpl[] = "/tmp/lmv-dashes-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path work = dir / "work", home = dir / "home";
    fs::create_directories(work);
    const std::vector<std::pair<std::string, std::string>> env = quietEnvironment(home);
    const struct {
        const char* program;
        std::vector<std::string> args;
        int status;
        std::string said;
    } rows[] = {
        {"lmv-correct", {"--", "--bogus-option", "out.png"}, 1, "cannot open '--bogus-option'"},
        {"lmv-develop", {"--", "--bogus-option", "out.tif"}, 1, "'--bogus-option' does not exist"},
        {"lmv-import", {"check", "--", "--bogus-option", "photos"}, 1, "the catalogue could not be opened"},
        {"lmv-pshost", {"--plugin", "none.so", "--", "--bogus-option", "out.png"}, 1, "cannot open '--bogus-option'"},
        {"quality_report", {"--", "--bogus-option"}, 2, "usage: quality_report"},
    };
    int ran = 0;
    for (const auto& row : rows) {
        const fs::path program = fs::path(LMV_STAGE_DIR) / "bin" / row.program;
        if (!fs::exists(program))
            continue;  // not staged in this build
        ++ran;
        SCOPED_TRACE(row.program);
        const fs::path cwd = fs::current_path();
        fs::current_path(work);
        alarm(60);
        const testrun::Outcome r = testrun::Run(program.string(), row.args, dir.string(), env);
        alarm(0);
        fs::current_path(cwd);
        EXPECT_EQ(r.status, row.status) << r.out << r.err;
        EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        EXPECT_TRUE(contents(work).empty()) << "wrote into the current folder";
    }
    EXPECT_GE(ran, 3);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
