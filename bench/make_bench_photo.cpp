// make-bench-photo OUTPUT.jpg [WIDTH HEIGHT]: writes the benchmarks' generated photograph (default
// 6000 x 4000, JPEG quality 92), for timing the command-line programs on it.
#include "BenchPhoto.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* const usage = "usage: make-bench-photo OUTPUT.jpg [WIDTH HEIGHT]\n";
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option it does not know is not an output name.
    if (argc >= 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "make-bench-photo: unknown option '%s'\n", argv[1]);
        return 2;
    }
    if (argc != 2 && argc != 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 6000, height = argc == 4 ? std::atoi(argv[3]) : 4000;
    if (width < 1 || height < 1 || width > 30000 || height > 30000) {
        std::fprintf(stderr, "make-bench-photo: WIDTH and HEIGHT must be 1 to 30000\n");
        return 2;
    }
    std::string error;
    if (!benchphoto::makeJpeg(std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png", argv[1], width, height, 92,
                              error)) {
        std::fprintf(stderr, "make-bench-photo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
