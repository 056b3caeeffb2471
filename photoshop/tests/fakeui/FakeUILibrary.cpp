// The UI library's host entries, without a window. LMV_FAKE_UI_ANSWER: "apply" (the default) or
// "cancel"; LMV_FAKE_UI_LOG: a file that gets one line per call with what the entry received.
// DoUI edits the stack as a user would: layer 0's strength 140 and vibrancy on at 70; without
// read-back layer 0's opacity is -1 unless the answer is apply.
#include "UILibraryEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void log(const std::string& line)
{
    const char* path = std::getenv("LMV_FAKE_UI_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace

extern "C" bool DoUI(const char* productId, void* reserved1, void* reserved2, bool readBack, ILMVPlatform* platform,
                     LMVParamsStack* stack, void* reserved3, int reserved4)
{
    if (!platform)
        return false;
    LMVImageTransfer image{};
    const int imageStatus = platform->GetImage(&image, true, true);
    char line[512];
    std::snprintf(line, sizeof line,
                  "DoUI product=%s readBack=%d reserved=%s image=%dx%d status=%d layers=%d opacity0=%d",
                  productId ? productId : "(null)", readBack ? 1 : 0,
                  !reserved1 && !reserved2 && !reserved3 && reserved4 == 0 ? "clear" : "set", image.iWidth,
                  image.iHeight, imageStatus, stack ? stack->count : -1,
                  stack && stack->params ? stack->params[0].lvOpacity : 0);
    log(line);
    const char* answer = std::getenv("LMV_FAKE_UI_ANSWER");
    const bool apply = !(answer && std::strcmp(answer, "cancel") == 0);
    if (stack && stack->params && stack->count > 0) {
        // Parameters that were not replayed are marked; Apply writes the image's own over them.
        if (!readBack)
            stack->params[0].lvOpacity = -1;
        stack->params[0].strength = 140;
        stack->params[0].TCCOn = true;
        stack->params[0].TCC = 70;
        if (apply)
            stack->params[0].lvOpacity = 100;
    }
    return apply;
}

extern "C" bool DoAbout(const char* productId, void*, void*, const char* version, void*, int, int, void*)
{
    log(std::string("DoAbout product=") + (productId ? productId : "(null)") + " version=" +
        (version ? version : "(null)"));
    return true;
}
