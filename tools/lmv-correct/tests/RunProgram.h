// Runs a program as a user runs it and collects its exit status and both outputs.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../../../rawlib/testsupport/TestWaitLimit.h"

namespace testrun {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Outcome {
    int status = -1;
    std::string out, err;
    long peakKiB = 0;  // the child's largest resident set
};

// `scratch` is a folder for the captured outputs; `env` are NAME=value settings for the child.
inline Outcome Run(const std::string& program, const std::vector<std::string>& args, const std::string& scratch,
                   const std::vector<std::pair<std::string, std::string>>& env = {})
{
    const std::string outFile = scratch + "/.stdout", errFile = scratch + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr))
            _exit(126);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    rusage usage{};
    Outcome r;
    if (pid < 0)
        return r;
    // Until it ends, up to the tests' wait limit: a program that never ends is killed and named.
    const auto started = std::chrono::steady_clock::now();
    pid_t ended = 0;
    while ((ended = wait4(pid, &wstatus, WNOHANG, &usage)) == 0) {
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(lmvtest::kWaitLimitMs)) {
            kill(pid, SIGKILL);
            wait4(pid, &wstatus, 0, &usage);
            ADD_FAILURE() << "gave up after " << lmvtest::kWaitLimitMs / 1000 << " s waiting for " << program
                          << " to end";
            return r;
        }
        usleep(2000);
    }
    if (ended != pid)
        return r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.peakKiB = usage.ru_maxrss;
    r.out = ReadAll(outFile);
    r.err = ReadAll(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return r;
}

}  // namespace testrun
