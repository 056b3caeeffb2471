// The main of the benchmark programs: -h is --help (which prints the options and exits 0, as
// Google Benchmark does), and a flag the library does not know is refused with exit status 2
// instead of being ignored.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

// `prepare`, when given, runs before the timings; false from it ends the program with status 1.
inline int runBenchmarks(int argc, char** argv, const char* about, bool (*prepare)() = nullptr)
{
    std::vector<char*> args(argv, argv + argc);
    static char help[] = "--help";
    for (char*& a : args)
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            const char* slash = std::strrchr(argv[0], '/');
            std::printf("usage: %s [OPTIONS]\n%s\nOptions:\n", slash ? slash + 1 : argv[0],
                        about);
            a = help;
        }
    int count = argc;
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    if (prepare && !prepare())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
