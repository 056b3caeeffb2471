// make-bench-photo [--sample PHOTO] [--noise SIGMA] [--profile ICC] OUTPUT.jpg [WIDTH HEIGHT]: writes the
// benchmarks' generated photograph (default 6000 x 4000, JPEG quality 92, enlarged from the test
// data's coffee.png), for timing the command-line programs on it. --sample names another photograph
// to enlarge (8-bit or 16-bit RGB), --noise adds Gaussian grain of that deviation in 8-bit levels,
// --profile embeds that ICC profile file (the samples as they are, said to be in its space).
#include "BenchPhoto.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const char* const usage = "usage: make-bench-photo [--sample PHOTO] [--noise SIGMA] [--profile ICC] OUTPUT.jpg [WIDTH HEIGHT]\n";
    std::string sample = std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png";
    double sigma = 0;
    std::vector<uint8_t> profile;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--sample" && i + 1 < argc) {
            sample = argv[++i];
        } else if (a == "--noise" && i + 1 < argc) {
            char* end = nullptr;
            sigma = std::strtod(argv[++i], &end);
            if (!end || *end || !(sigma >= 0 && sigma <= 64)) {
                std::fprintf(stderr, "make-bench-photo: --noise must be 0 to 64\n");
                return 2;
            }
        } else if (a == "--profile" && i + 1 < argc) {
            std::ifstream f(argv[++i], std::ios::binary);
            profile.assign(std::istreambuf_iterator<char>(f), {});
            if (!f.good() && !f.eof()) {
                std::fprintf(stderr, "make-bench-photo: cannot read '%s'\n", argv[i]);
                return 2;
            }
            if (profile.size() < 128) {
                std::fprintf(stderr, "make-bench-photo: '%s' is not an ICC profile\n", argv[i]);
                return 2;
            }
        } else {
            // An option it does not know is not an output name.
            std::fprintf(stderr, "make-bench-photo: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    const int left = argc - i;
    if (left != 1 && left != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const int width = left == 3 ? std::atoi(argv[i + 1]) : 6000, height = left == 3 ? std::atoi(argv[i + 2]) : 4000;
    if (width < 1 || height < 1 || width > 30000 || height > 30000) {
        std::fprintf(stderr, "make-bench-photo: WIDTH and HEIGHT must be 1 to 30000\n");
        return 2;
    }
    std::string error;
    if (!benchphoto::makeJpeg(sample, argv[i], width, height, 92, error, sigma, profile)) {
        std::fprintf(stderr, "make-bench-photo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
