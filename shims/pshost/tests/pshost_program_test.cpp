// lmv-pshost refuses a recorded descriptor it cannot use before it loads anything: a file it
// cannot read and one that holds no recorded descriptor are each named with what is wrong.
#include <gtest/gtest.h>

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
    std::string err;
};

Outcome run(const std::string& args, const std::string& folder)
{
    const std::string err = folder + "/stderr";
    const int raw = std::system(("'" LMV_PSHOST "' " + args + " >/dev/null 2>'" + err + "'").c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream f(err);
    o.err.assign(std::istreambuf_iterator<char>(f), {});
    return o;
}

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
