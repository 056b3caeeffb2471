// libFuzzer target over the image reading layer: every input is written to a file and read as
// the application reads one (the format sniffed from its first bytes: JPEG, PNG, TIFF, BMP or
// GIF), with its metadata.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ImageIO.h"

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
    lmv::imageio::Image image;
    lmv::imageio::SourceInfo info;
    std::string error;
    if (lmv::imageio::readImage(path, image, info, error) && !info.iccProfile.empty())
        lmv::imageio::convertProfile(image, info.iccProfile, {}, error);
    lmv::imageio::Metadata metadata;
    lmv::imageio::readMetadata(path, metadata);
    return 0;
}
