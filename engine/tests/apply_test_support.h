// The analysis record the correction tests apply, made as the analysis driver makes it, and the
// store behind the host buffers those tests lend the engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Calculate.h"
#include "Core.h"
#include "VibDrCVX.h"
#include "calc_test_photo.h"

namespace applytest {

struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

// The 8-bit analysis of `img` on one thread, with the V8 data; null when the analysis failed.
inline Record analyse(const calctest::Rgb8& img)
{
    calctest::Blob8 b(img);
    void* r = CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, 1);
    if (uintptr_t(r) <= 3)
        return Record(nullptr);
    auto* p = static_cast<LVIMAGEPARAM*>(r);
    std::vector<uint8_t> copy = img.rgb;
    LumivantImageData data{0, 3, img.width, img.height, img.width * 3, 3, &copy[0], &copy[1], &copy[2]};
    s_pre__calc_vibr_dynr_v7___adpt(&data, nullptr, p);
    return Record(p);
}

// The blocks of a test's host buffers by id. A test's host derives from this and hands blocks out
// (Allocate) as it chooses; what is still in `blocks()` was never given back.
struct HostBlocks {
    static std::map<int64_t, std::vector<unsigned char>>& blocks()
    {
        static std::map<int64_t, std::vector<unsigned char>> b;
        return b;
    }
    static inline int64_t next = 1;
    static void* Lock(int64_t id, bool) { return blocks()[id].data(); }
    static void Unlock(int64_t) {}
    static void Free(int64_t id) { blocks().erase(id); }
};

}  // namespace applytest
