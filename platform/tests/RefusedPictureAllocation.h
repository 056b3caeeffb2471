// Refuses the picture-sized memory requests of one thread one at a time, for the programs that
// check what a call does when its memory runs out part way. It replaces the program's global
// allocator: include it in one source of a test program only.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace refusal {
// Small requests (names, tables) are never refused: only the picture-sized buffers are in question.
constexpr size_t kPictureSized = 64 * 1024;
inline std::atomic<bool> armed{false};
inline std::atomic<long> refuseAt{0};  // the picture-sized request refused, counted from 1 while armed
inline std::atomic<long> seen{0};
// Only the tested call's own requests: the analysis it starts runs on other threads.
inline std::thread::id caller;

// `call()` with its `n`-th picture-sized request refused.
template <typename Call>
auto refusingRequest(long n, Call call)
{
    seen = 0;
    refuseAt = n;
    armed = true;
    auto result = call();
    armed = false;
    return result;
}

// Whether the last call made fewer than `n` picture-sized requests: each has been refused once.
inline bool everyRequestRefused(long n) { return seen.load() < n; }

// `call()` made again and again, with its first, then its second... picture-sized request refused,
// until one made fewer requests than that (or `most` calls were made); `check(n, result)` is handed
// each call's result. How many of its requests were refused.
template <typename Call, typename Check>
int refusingEachRequest(long most, Call call, Check check)
{
    int refused = 0;
    for (long n = 1; n < most; ++n) {
        check(n, refusingRequest(n, call));
        if (everyRequestRefused(n))
            break;  // every picture-sized request has been refused once
        ++refused;
    }
    return refused;
}
}  // namespace refusal

bool lmvRefuseAllocation(size_t size)
{
    using namespace refusal;
    return armed.load() && size >= kPictureSized && std::this_thread::get_id() == caller &&
           seen.fetch_add(1) + 1 == refuseAt.load();
}

#include "../../include/lmv/ReplacedAllocation.h"
