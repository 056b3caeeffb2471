// Stands in for the outside profiling programs in tests: installed under the name "scanin" or
// "colprof", it appends its name and arguments (one line, tab-separated) to the file named by
// LMV_ARGYLL_LOG and writes the file given after "-O". LMV_ARGYLL_<NAME> chooses what it does:
// "ok" (the default), "fail" (exit code 1, no file) or "hang" (sleeps for an hour).
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    std::string name = argv[0];
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);

    if (const char* log = std::getenv("LMV_ARGYLL_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(name.c_str(), f);
            for (int i = 1; i < argc; ++i) {
                std::fputc('\t', f);
                std::fputs(argv[i], f);
            }
            std::fputc('\n', f);
            std::fclose(f);
        }
    }

    std::string key = "LMV_ARGYLL_";
    for (char c : name)
        key += char(std::toupper(static_cast<unsigned char>(c)));
    const char* mode = std::getenv(key.c_str());
    if (mode && std::strcmp(mode, "fail") == 0) {
        std::printf("%s: stand-in failure\n", name.c_str());
        return 1;
    }
    if (mode && std::strcmp(mode, "hang") == 0) {
        std::this_thread::sleep_for(std::chrono::hours(1));
        return 0;
    }

    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-O") == 0) {
            FILE* out = std::fopen(argv[i + 1], "wb");
            if (!out)
                return 2;
            std::fprintf(out, "%s stand-in output\n", name.c_str());
            std::fclose(out);
        }
    std::printf("%s: stand-in done\n", name.c_str());
    return 0;
}
