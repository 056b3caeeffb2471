// A selector's call: the output a plug-in leaves in its buffer when it returns, without asking for
// another rectangle, is the document's once the call returns, as a host takes it back.
#include "SimulatedHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace pshost;
using namespace pshost::sim;

namespace {

Document flat(int w, int h, int depth, uint16_t value)
{
    Document d;
    d.width = w;
    d.height = h;
    d.depth = depth;
    d.samples.assign(size_t(w) * h * 3, value);
    return d;
}

// Asks for two columns of the green and blue planes of the second row, writes them, and returns.
void writesAndReturns(int16_t, void* record, intptr_t*, int16_t* result)
{
    auto* r = static_cast<FilterRecord*>(record);
    r->outRect = {1, 1, 2, 3};
    r->outLoPlane = 1;
    r->outHiPlane = 2;
    *result = r->advanceState(r);
    if (*result != 0 || !r->outData)
        return;
    const bool deep = r->depth == 16;
    for (int i = 0; i < 4; ++i) {
        if (deep)
            static_cast<uint16_t*>(r->outData)[i] = uint16_t(1000 + i);
        else
            static_cast<uint8_t*>(r->outData)[i] = uint8_t(10 + i);
    }
}

}  // namespace

TEST(SimulatedHostCall, TheOutputLeftWhenTheCallReturnsIsTakenBack)
{
    for (const int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        SimulatedHost host(flat(4, 3, depth, 5));
        ASSERT_EQ(host.call(writesAndReturns, 1), 0);
        const Document& d = host.document();
        const uint16_t base = depth == 16 ? 1000 : 10;
        EXPECT_EQ(d.at(1, 1, 1), base + 0);
        EXPECT_EQ(d.at(1, 1, 2), base + 1);
        EXPECT_EQ(d.at(2, 1, 1), base + 2);
        EXPECT_EQ(d.at(2, 1, 2), base + 3);
        // Nothing else: the red plane, the other rows and columns.
        size_t changed = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                for (int p = 0; p < 3; ++p)
                    changed += d.at(x, y, p) != 5;
        EXPECT_EQ(changed, 4u);
    }
}
