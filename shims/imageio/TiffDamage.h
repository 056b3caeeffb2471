// What libtiff says while one file is read, through handlers of that file's own (the process-wide
// ones may be another library's): any error means data it could not read, whatever the call that
// met it returned; a warning does while the pixels are read when it tells of damaged data (a
// codec's, or libjpeg's inside JPEG-compressed strips and tiles, judged as for a JPEG file).
// Shared by every reader over libtiff; needs libtiff and libjpeg's headers only.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <tiffio.h>

#include "JpegDamage.h"

namespace lmv::tiffdamage {

struct Messages {
    std::string error;           // the first damage met, with its module: the read's reason
    bool readingPixels = false;  // set before the strips or tiles are read
};

// Whether a libjpeg warning passed on by libtiff's JPEG codecs tells of data it could not decode:
// all but notes on headers and a camera's padding before the end marker.
inline bool jpegWarningIsDamage(const char* text)
{
    static const char* const kHarmless[] = {"Unknown Adobe color transform", "unknown JFIF revision",
                                            "Invalid SOS parameters", "bad ICC marker"};
    for (const char* h : kHarmless)
        if (std::strstr(text, h))
            return false;
    unsigned count = 0, marker = 0;
    if (std::sscanf(text, "Corrupt JPEG data: %u extraneous bytes before marker 0x%x", &count, &marker) == 2)
        return !(marker == 0xD9 && count <= unsigned(jpegdamage::kPaddingBeforeEnd));
    return true;
}

// Whether a warning while the pixels are read tells of damaged data: a fax line that ends early or
// runs long, a strip whose data run out, a codec's "corrupt" (an LZW strip without its end code, or
// a directory's notes, are no damage).
inline bool warningIsDamage(const char* module, const char* text)
{
    if (module && (std::strcmp(module, "JPEGLib") == 0 || std::strcmp(module, "LibJpeg") == 0))
        return jpegWarningIsDamage(text);
    static const char* const kDamage[] = {"orrupt", "remature", "mismatch", "ot enough data", "truncated",
                                          "overrun", "rong length", "ad code"};
    for (const char* d : kDamage)
        if (std::strstr(text, d))
            return true;
    return false;
}

inline std::string withModule(const char* module, const char* text)
{
    std::string said = module && *module ? std::string(module) + ": " + text : std::string(text);
    // Decoding a tile, libtiff names it by a strip number that is unset.
    const std::string unset = "Strip 4294967295";
    const size_t at = said.find(unset);
    if (at != std::string::npos)
        said.replace(at, unset.size(), "a tile's data");
    return said;
}

inline int onError(TIFF*, void* data, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Messages*>(data);
    if (m->error.empty()) {
        char buf[512];
        vsnprintf(buf, sizeof buf, fmt, ap);
        m->error = withModule(module, buf);
    }
    return 1;  // told: not passed on to the process-wide handler
}

inline int onWarning(TIFF*, void* data, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<Messages*>(data);
    if (m->readingPixels && m->error.empty()) {
        char buf[512];
        vsnprintf(buf, sizeof buf, fmt, ap);
        if (warningIsDamage(module, buf))
            m->error = withModule(module, buf);
    }
    return 1;
}

// Has the file opened with `options` report to `messages` (which must outlive the handle).
inline void reportTo(TIFFOpenOptions* options, Messages& messages)
{
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &messages);
}

}  // namespace lmv::tiffdamage
