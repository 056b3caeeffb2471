// A colour profile judged as every reader of the suite judges it: whole (its header's size held
// by the bytes, a tag table that fits and tags inside the profile) and opened by lcms with every
// tag read without a word of corruption (a tag of a type lcms does not know is a maker's own).
// Shared by the image layer and the raw library; needs lcms2.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lmv {

// Why the profile `data` (`n` bytes) is damaged, empty when it is whole or there is none.
namespace profiledamage {
struct LcmsSaid {
    std::string first;
};
inline void keepCorruption(cmsContext context, cmsUInt32Number code, const char* text)
{
    auto* said = static_cast<LcmsSaid*>(cmsGetContextUserData(context));
    // A tag of a type lcms does not know is a maker's own, not damage.
    if (said && said->first.empty() && code != cmsERROR_UNKNOWN_EXTENSION)
        said->first = text ? text : "error";
}
}  // namespace profiledamage

inline std::string profileDamage(const uint8_t* data, size_t n)
{
    if (!data || n == 0)
        return std::string();
    if (n < 132)
        return "its colour profile is cut short (" + std::to_string(n) + " bytes)";
    const uint64_t claimed = uint64_t(data[0]) << 24 | uint64_t(data[1]) << 16 | uint64_t(data[2]) << 8 | data[3];
    if (claimed > n)
        return "its colour profile claims " + std::to_string(claimed) + " bytes but holds " + std::to_string(n);
    // lcms passes over a tag table it cannot use and tags that lie past the profile's end without
    // a word (the profile then reads as none, the photograph as sRGB): the table is read here.
    const auto be32 = [&](size_t at) {
        return uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 | data[at + 3];
    };
    const uint64_t end = std::min<uint64_t>(claimed < 132 ? n : claimed, n);
    const uint64_t tags = be32(128);
    if (tags == 0)
        return "its colour profile holds no tags";
    if (tags > (end - 132) / 12)
        return "its colour profile's tag table claims " + std::to_string(tags) + " tags, more than it holds";
    for (uint64_t i = 0; i < tags; ++i) {
        const size_t at = size_t(132 + 12 * i);
        const uint64_t offset = be32(at + 4), size = be32(at + 8);
        if (offset > end || size > end - offset) {
            std::string name;
            for (size_t k = 0; k < 4; ++k)
                name += data[at + k] >= 0x20 && data[at + k] < 0x7F ? char(data[at + k]) : '?';
            return "its colour profile's tag '" + name + "' lies past the profile's end";
        }
    }
    profiledamage::LcmsSaid said;
    cmsContext context = cmsCreateContext(nullptr, &said);
    if (!context)
        return "out of memory";
    cmsSetLogErrorHandlerTHR(context, profiledamage::keepCorruption);
    cmsHPROFILE h = cmsOpenProfileFromMemTHR(context, data, cmsUInt32Number(n));
    std::string why;
    if (!h) {
        why = "lcms cannot open its colour profile" + (said.first.empty() ? std::string() : " (" + said.first + ")");
    } else {
        for (cmsInt32Number i = 0, count = cmsGetTagCount(h); i < count && said.first.empty(); ++i)
            cmsReadTag(h, cmsGetTagSignature(h, cmsUInt32Number(i)));
        if (!said.first.empty())
            why = "its colour profile is damaged (lcms: " + said.first + ")";
        // An RGB profile of a device or a colour space that gives no transform to sRGB (values
        // that make no matrix, say) would leave the photograph read as sRGB: damaged.
        const cmsProfileClassSignature cls = cmsGetDeviceClass(h);
        if (why.empty() && cmsGetColorSpace(h) == cmsSigRgbData &&
            (cls == cmsSigInputClass || cls == cmsSigDisplayClass || cls == cmsSigColorSpaceClass)) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
            cmsHTRANSFORM t = srgb ? cmsCreateTransformTHR(context, h, TYPE_RGB_8, srgb, TYPE_RGB_8,
                                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                                   : nullptr;
            if (srgb && !t)
                why = "its colour profile gives no colour transform (damaged)";
            if (t)
                cmsDeleteTransform(t);
            if (srgb)
                cmsCloseProfile(srgb);
        }
        cmsCloseProfile(h);
    }
    cmsDeleteContext(context);
    return why;
}


}  // namespace lmv
