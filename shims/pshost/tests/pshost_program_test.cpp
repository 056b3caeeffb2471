// lmv-pshost refuses a recorded descriptor it cannot use before it loads anything: a file it
// cannot read and one that holds no recorded descriptor are each named with what is wrong. Its
// command line: the selectors a run calls, and files named after "--" whatever they begin with;
// its about box, its refusals, and a filter that is cancelled or fails.
#include "SimulatedHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the program in `folder`, so that names relative to it can be given; `env` sets variables
// for it (NAME=VALUE words).
Outcome run(const std::string& args, const std::string& folder, const std::string& env = "")
{
    const std::string out = folder + "/stdout", err = folder + "/stderr";
    const int raw = std::system(
        ("cd '" + folder + "' && " + env + " '" LMV_PSHOST "' " + args + " >'" + out + "' 2>'" + err + "'").c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = readAll(out);
    o.err = readAll(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return o;
}

// The selectors a run called, in order, as the program lists them.
std::string selectors(const std::string& out)
{
    std::string list;
    size_t at = 0;
    while ((at = out.find("selector ", at)) != std::string::npos) {
        at += 9;
        list += (list.empty() ? "" : " ") + out.substr(at, out.find(' ', at) - at);
    }
    return list;
}

struct Folder {
    std::string path;
    Folder()
    {
        char tmpl[] = "/tmp/lmv-pshost-XXXXXX";
        path = ::mkdtemp(tmpl) ? tmpl : "";
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

}  // namespace

TEST(PsHostProgram, ARecordedDescriptorItCannotUseIsNamed)
{
    char tmpl[] = "/tmp/lmv-pshost-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, missing = dir + "/missing.txt", notes = dir + "/notes.txt";
    std::ofstream(notes) << "not a descriptor\n";
    const std::string common = "--plugin '" + dir + "/plugin.so' '" + dir + "/in.png' '" + dir + "/out.png'";
    const Outcome unreadable = run("--replay '" + missing + "' " + common, dir);
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "lmv-pshost: cannot read " + missing + "\n");
    const Outcome other = run("--replay '" + notes + "' " + common, dir);
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "lmv-pshost: " + notes + " is not a recorded descriptor\n");
    std::remove(notes.c_str());
    std::remove((dir + "/stderr").c_str());
    ::rmdir(tmpl);
}

// A descriptor handed in and left by the plug-in is the one recorded: written whole where asked,
// and a record that cannot be written is named and fails the run.
TEST(PsHostProgram, TheRecordIsWrittenWholeOrTheRunFailsNamingIt)
{
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    pshost::sim::Document doc;
    doc.width = 3;
    doc.height = 2;
    doc.samples.assign(3 * 2 * 3, 70);
    std::string error;
    ASSERT_TRUE(pshost::sim::writeDocument(dir.path + "/in.png", doc, error)) << error;
    pshost::sim::DescEntry amount;
    amount.key = 0x416d6e74;
    amount.items = {pshost::sim::DescValue::ofInt(42)};
    pshost::sim::DescEntry label;
    label.key = 0x4c61626c;
    label.items = {pshost::sim::DescValue::ofText("a label")};
    pshost::sim::Descriptor given;
    given.entries = {amount, label};
    const std::string text = given.toText();
    std::ofstream(dir.path + "/given.txt", std::ios::binary) << text;
    ASSERT_TRUE(::mkdir((dir.path + "/taken").c_str(), 0755) == 0);
    const std::string common = "--plugin '" LMV_IDLE_PLUGIN "' --replay given.txt --record ";

    // A temporary left by an earlier run that failed is replaced, not added to.
    std::ofstream(dir.path + "/rec.txt.tmp", std::ios::binary) << "left over from an earlier run\n";
    const Outcome good = run(common + "rec.txt in.png out.png", dir.path);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(readAll(dir.path + "/rec.txt"), text);

    for (const std::string& record : {std::string("no/such/folder/rec.txt"), std::string("taken")}) {
        SCOPED_TRACE(record);
        const Outcome bad = run(common + "'" + record + "' in.png out2.png", dir.path);
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.err, "lmv-pshost: cannot write " + record + "\n");
        struct stat left {};
        EXPECT_NE(::stat((dir.path + "/" + record + ".tmp").c_str(), &left), 0) << "no temporary is left behind";
    }
    struct stat st {};
    EXPECT_EQ(::stat((dir.path + "/taken").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder in the record's place is kept";
}

// A run calls parameters, prepare, start and finish; asked to skip the parameters (a repeated
// filter), it starts at prepare. The plug-in is the same either way.
TEST(PsHostProgram, ARunCallsTheParametersUnlessToldToSkipThem)
{
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    pshost::sim::Document doc;
    doc.width = 4;
    doc.height = 3;
    doc.samples.assign(4 * 3 * 3, 90);
    std::string error;
    ASSERT_TRUE(pshost::sim::writeDocument(dir.path + "/in.png", doc, error)) << error;
    const std::string files = " in.png out.png";
    const Outcome whole = run("--plugin '" LMV_IDLE_PLUGIN "'" + files, dir.path);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(selectors(whole.out), "1 2 3 5");
    for (const std::string& args : {"--skip-parameters --plugin '" LMV_IDLE_PLUGIN "'" + files,
                                    "--plugin '" LMV_IDLE_PLUGIN "' --skip-parameters" + files,
                                    "--plugin '" LMV_IDLE_PLUGIN "'" + files + " --skip-parameters"}) {
        const Outcome skipped = run(args, dir.path);
        EXPECT_EQ(skipped.status, 0) << args << ": " << skipped.err;
        EXPECT_EQ(selectors(skipped.out), "2 3 5") << args;
    }
}

// After "--" every word is a file, one that begins with a dash too; before it, such a word is an
// option the program does not know, and nothing is run or written.
TEST(PsHostProgram, FilesAfterADoubleDashMayBeginWithADash)
{
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    pshost::sim::Document doc;
    doc.width = 5;
    doc.height = 2;
    for (int i = 0; i < 5 * 2 * 3; ++i)
        doc.samples.push_back(uint16_t(i * 8));
    std::string error;
    ASSERT_TRUE(pshost::sim::writeDocument(dir.path + "/-in.png", doc, error)) << error;
    const std::string plugin = "--plugin '" LMV_IDLE_PLUGIN "' ";
    const struct {
        std::string args;
        int status;
        const char* err;  // its start
    } cases[] = {
        {plugin + "-- -in.png -out.png", 0, ""},
        {"-- --plugin -in.png -out.png", 2, "lmv-pshost: --plugin is required"},
        {plugin + "-in.png -out.png", 2, "lmv-pshost: unknown option -in.png"},
        {plugin + "-- -in.png", 2, "lmv-pshost: an input and an output file are required"},
        {plugin + "-- -in.png -out.png extra.png", 2, "lmv-pshost: an input and an output file are required"},
        {plugin + "-in.png -- -out.png", 2, "lmv-pshost: unknown option -in.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::remove((dir.path + "/-out.png").c_str());
        const Outcome o = run(c.args, dir.path);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
        pshost::sim::Document back;
        const bool written = pshost::sim::readDocument(dir.path + "/-out.png", back, error);
        EXPECT_EQ(written, c.status == 0);
        if (written) {
            EXPECT_EQ(back.samples, doc.samples);
        }
    }
    EXPECT_EQ(readAll(dir.path + "/-in.png").empty(), false);
}

// The numeric options take a whole number in their range and nothing else; a refused one runs
// nothing and writes nothing.
TEST(PsHostProgram, NumericOptionsTakeAWholeNumberInTheirRange)
{
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    pshost::sim::Document doc;
    doc.width = 3;
    doc.height = 2;
    doc.samples.assign(3 * 2 * 3, 70);
    std::string error;
    ASSERT_TRUE(pshost::sim::writeDocument(dir.path + "/in.png", doc, error)) << error;
    const struct {
        const char* option;
        int status;
    } cases[] = {
        {"--play-info 2", 0},       {"--play-info -32768", 0}, {"--play-info 32767", 0},
        {"--image-mode 0", 0},      {"--image-mode 3", 0},     {"--play-info 32768", 2},
        {"--play-info -32769", 2},  {"--image-mode -1", 2},    {"--image-mode 32768", 2},
        {"--play-info 1x", 2},      {"--play-info ''", 2},     {"--image-mode 3.5", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::remove((dir.path + "/out.png").c_str());
        const Outcome o = run(std::string("--plugin '" LMV_IDLE_PLUGIN "' ") + c.option + " in.png out.png", dir.path);
        EXPECT_EQ(o.status, c.status) << o.err;
        pshost::sim::Document back;
        EXPECT_EQ(pshost::sim::readDocument(dir.path + "/out.png", back, error), c.status == 0);
        if (c.status != 0) {
            EXPECT_EQ(o.err.rfind("lmv-pshost: --", 0), 0u) << o.err;
            EXPECT_EQ(selectors(o.out), "");
        }
    }
}

// The plug-in's about box is called alone and its result printed; each file a run would write
// that is also read by it, a plug-in that cannot be loaded or has no entry, and a record asked of a
// plug-in that records nothing are refused with what is wrong, and no output is left.
TEST(PsHostProgram, AboutAndEveryRefusalOfARun)
{
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    pshost::sim::Document doc;
    doc.width = 2;
    doc.height = 2;
    doc.samples.assign(2 * 2 * 3, 50);
    std::string error;
    ASSERT_TRUE(pshost::sim::writeDocument(dir.path + "/in.png", doc, error)) << error;
    const std::string idle = "--plugin '" LMV_IDLE_PLUGIN "' ";
    const struct {
        std::string args;
        int status;
        std::string err;  // the whole of it, or its start when it ends in "..."
        std::string out;  // likewise
    } cases[] = {
        {idle + "--about", 0, "", "selector 0 result 0\n"},
        {idle + "--about in.png", 2, "lmv-pshost: --about takes no files\n", ""},
        {"--about", 2, "lmv-pshost: --plugin is required\n", ""},
        {idle + "--record out.png in.png out.png", 2,
         "lmv-pshost: the record and the output are one file (out.png); name another file\n", ""},
        {idle + "in.png in.png", 2, "lmv-pshost: in.png is also read by this run (in.png); name another file\n", ""},
        {idle + "--record in.png in.png out.png", 2,
         "lmv-pshost: in.png is also read by this run (in.png); name another file\n", ""},
        {"--plugin missing.so in.png out.png", 1, "lmv-pshost: cannot load missing.so: ...", ""},
        {"--plugin libm.so.6 in.png out.png", 1, "lmv-pshost: libm.so.6 has no PluginMain\n", ""},
        {idle + "missing.png out.png", 1, "lmv-pshost: missing.png: ...", ""},
        {idle + "--record rec.txt in.png out.png", 1, "lmv-pshost: the plug-in recorded no descriptor\n", "..."},
        {idle + "--plugin", 2, "lmv-pshost: --plugin needs a value\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::remove((dir.path + "/out.png").c_str());
        const Outcome o = run(c.args, dir.path);
        EXPECT_EQ(o.status, c.status) << o.err;
        auto matches = [](const std::string& got, const std::string& want) {
            if (want.size() >= 3 && want.compare(want.size() - 3, 3, "...") == 0)
                return got.compare(0, want.size() - 3, want, 0, want.size() - 3) == 0;
            return got == want;
        };
        EXPECT_TRUE(matches(o.err, c.err)) << o.err;
        EXPECT_TRUE(matches(o.out, c.out)) << o.out;
        if (c.status != 0 && c.err.find("recorded no") == std::string::npos) {
            pshost::sim::Document back;
            EXPECT_FALSE(pshost::sim::readDocument(dir.path + "/out.png", back, error)) << "an output was written";
        }
    }
    pshost::sim::Document back;
    EXPECT_TRUE(pshost::sim::readDocument(dir.path + "/in.png", back, error)) << "the input is kept";
    EXPECT_EQ(back.samples, doc.samples);
}

// A filter that is cancelled or fails ends the run there: the message says which, with the
// result, no output is written and the program exits 1.
TEST(PsHostProgram, ACancelledOrFailedFilterWritesNothingAndSaysWhich)
{
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    pshost::sim::Document doc;
    doc.width = 2;
    doc.height = 1;
    doc.samples.assign(2 * 1 * 3, 40);
    std::string error;
    ASSERT_TRUE(pshost::sim::writeDocument(dir.path + "/in.png", doc, error)) << error;
    const struct {
        const char* result;
        std::string err;
    } cases[] = {
        {"-128", "lmv-pshost: the filter was cancelled; out.png was not written\n"},
        {"-30100", "lmv-pshost: the filter failed with result -30100; out.png was not written\n"},
        {"1", "lmv-pshost: the filter failed with result 1; out.png was not written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const Outcome o = run("--plugin '" LMV_IDLE_PLUGIN "' in.png out.png", dir.path,
                              std::string("LMV_IDLE_PLUGIN_START_RESULT=") + c.result);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(selectors(o.out), "1 2 3");
        EXPECT_NE(o.out.find("\nresult " + std::string(c.result) + "\n"), std::string::npos) << o.out;
        pshost::sim::Document back;
        EXPECT_FALSE(pshost::sim::readDocument(dir.path + "/out.png", back, error)) << "an output was written";
    }
}

// Either spelling of help prints the usage on the standard output and runs nothing.
TEST(PsHostProgram, HelpPrintsTheUsage)
{
    Folder dir;
    ASSERT_FALSE(dir.path.empty());
    for (const char* help : {"-h", "--help", "--plugin x.so --help in.png"}) {
        SCOPED_TRACE(help);
        const Outcome o = run(help, dir.path);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out.rfind("usage: lmv-pshost --plugin PLUGIN [options] INPUT OUTPUT\n", 0), 0u) << o.out;
        EXPECT_NE(o.out.find("A run the filter cancels or fails writes nothing and exits 1.\n"), std::string::npos);
        EXPECT_EQ(o.err, "");
    }
}
