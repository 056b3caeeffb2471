// The sender's own word on a refused photograph (LumivantOmnisLR-explain.so): the image layer
// only, loaded in a moment where the full program takes many.
#include "Refusal.h"

#include <cstdio>
#include <string>

// Says the line for the photograph answered `status` and returns 1; 0 when the line holds text
// beyond ASCII, which the full program makes printable as the toolkit reads it.
extern "C" __attribute__((visibility("default"))) int lumivantLrExplainPlain(const char* path, const char* shown, int status)
{
    const std::string line = lrrefusal::line(path, shown, status);
    std::string out;
    for (unsigned char c : line) {
        if (c >= 0x80)
            return 0;
        if (c < 0x20 || c == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    if (!out.empty())
        std::fprintf(stderr, "LumivantOmnisLR: %s\n", out.c_str());
    return 1;
}
