// ICC colour conversion through lcms2.
#include <lcms2.h>

#include <algorithm>
#include <iterator>

#include "Codecs.h"

namespace lmv::imageio {

namespace {

struct Profile {
    cmsHPROFILE h = nullptr;
    explicit Profile(const std::vector<uint8_t>& icc)
    {
        h = icc.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    }
    ~Profile()
    {
        if (h)
            cmsCloseProfile(h);
    }
    bool rgb() const { return h && cmsGetColorSpace(h) == cmsSigRgbData; }
};

void silence(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

bool isUsableRgbProfile(const std::vector<uint8_t>& icc)
{
    cmsSetLogErrorHandler(silence);
    if (icc.empty())
        return false;
    Profile p(icc);
    return p.rgb() && cmsIsIntentSupported(p.h, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT);
}

std::vector<uint8_t> builtinSrgbProfile()
{
    // Made once, with a fixed creation date in place of the moment it was made, so that two saves
    // of one picture give the same bytes.
    static const std::vector<uint8_t> bytes = [] {
        Profile p({});
        cmsUInt32Number size = 0;
        if (!p.h || !cmsSaveProfileToMem(p.h, nullptr, &size) || size < 128)
            return std::vector<uint8_t>();
        std::vector<uint8_t> made(size);
        if (!cmsSaveProfileToMem(p.h, made.data(), &size))
            return std::vector<uint8_t>();
        // The header's date: six big-endian 16-bit numbers at byte 24, 2000-01-01 00:00:00.
        static const uint8_t kDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        std::copy(std::begin(kDate), std::end(kDate), made.begin() + 24);
        // A profile ID (bytes 84 to 99) would cover the date; none is written, but clear it anyway.
        std::fill(made.begin() + 84, made.begin() + 100, uint8_t(0));
        return made;
    }();
    return bytes;
}

namespace detail {
std::vector<uint8_t> resavedProfile(const std::vector<uint8_t>& icc)
{
    cmsSetLogErrorHandler(silence);
    if (icc.empty())
        return {};
    Profile p(icc);
    cmsUInt32Number size = 0;
    if (!p.h || !cmsSaveProfileToMem(p.h, nullptr, &size) || size < 128)
        return {};
    std::vector<uint8_t> made(size);
    if (!cmsSaveProfileToMem(p.h, made.data(), &size))
        return {};
    made.resize(size);
    return made;
}
}  // namespace detail

bool convertProfile(Image& image, const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc,
                    std::string& error)
{
    cmsSetLogErrorHandler(silence);
    if (fromIcc == toIcc)
        return true;
    Profile from(fromIcc), to(toIcc);
    if (!from.rgb() || !to.rgb()) {
        error = "the colour profile is unusable or not an RGB profile";
        return false;
    }
    const bool is16 = image.bitsPerSample == 16;
    const cmsUInt32Number format = image.channels == 4 ? (is16 ? TYPE_RGBA_16 : TYPE_RGBA_8)
                                                       : (is16 ? TYPE_RGB_16 : TYPE_RGB_8);
    cmsHTRANSFORM t = cmsCreateTransform(from.h, format, to.h, format, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (!t) {
        error = "no colour transform between the two profiles";
        return false;
    }
    for (int y = 0; y < image.height; ++y)
        cmsDoTransform(t, image.row(y), image.row(y), cmsUInt32Number(image.width));
    cmsDeleteTransform(t);
    return true;
}

}  // namespace lmv::imageio
