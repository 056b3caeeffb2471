// libFuzzer target over the image reading layer: every input is written to a file and read as
// the application reads one (the format sniffed from its first bytes: JPEG, PNG, TIFF, BMP or
// GIF; a JPEG also in bands), with its metadata. A read that succeeds on an input the library's
// own strict decode calls damaged (StrictDecode.h) is a finding: the reader let damage through.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReaderCheck.h"

namespace {
std::string inputPath()
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lmv-imageio-fuzz-" + std::to_string(getpid());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = inputPath();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0 || !written)
        return 0;
    const std::string finding = readercheck::check(path, data, size);
    if (!finding.empty()) {
        fprintf(stderr, "%s\n", finding.c_str());
        abort();
    }
    return 0;
}
