#pragma once
// The picture a platform object shows, copied out, for the tests that compare it before and
// after a call.

#include "LMVPlatformImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Picture& o) const { return width == o.width && height == o.height && bytes == o.bytes; }
};

// Nothing when the object shows no picture.
inline Picture shownOf(LMVPlatformImpl* p, bool fullSize = false)
{
    Picture s;
    LMVImageTransfer t{};
    if (p->GetImage(&t, true, fullSize) != LMVSTATUS_OK)
        return s;
    s.width = t.iWidth;
    s.height = t.iHeight;
    if (t.channels[0] && t.iHeight > 0 && t.iStride > 0)
        s.bytes.assign(t.channels[0], t.channels[0] + size_t(t.iHeight) * size_t(t.iStride));
    return s;
}

// After a load of `p` that ended with `status`: loaded, it shows the whole `reference`; failed, it
// says why and shows nothing.
inline void expectLoadedWholeOrNothingShown(LMVPlatformImpl* p, int status, const Picture& reference)
{
    if (status == LMVSTATUS_OK) {
        const Picture made = shownOf(p);
        EXPECT_EQ(made.width, reference.width);
        EXPECT_EQ(made.height, reference.height);
        EXPECT_TRUE(made.bytes == reference.bytes) << "a loaded photograph shows the whole picture";
    } else {
        EXPECT_FALSE(p->lastFailure().empty()) << "a failed load says why";
        LMVImageTransfer t{};
        EXPECT_NE(p->GetImage(&t, true, false), LMVSTATUS_OK) << "a failed load shows nothing";
    }
}
