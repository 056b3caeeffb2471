#pragma once

#include <exception>
#include <thread>
#include <vector>

// Runs share(0) .. share(count - 1) side by side: share 0 on the caller's thread, the others on
// threads of their own; a share no thread could be had for runs on the caller's after its own.
// Every thread is joined before this returns, also when a share on the caller's thread throws.
template <class Share> void runSideBySide(int count, const Share& share)
{
    std::vector<std::thread> helpers;
    int started = 1;
    try {
        helpers.reserve(size_t(count > 1 ? count - 1 : 0));
        for (; started < count; ++started)
            helpers.emplace_back(share, started);
    } catch (const std::exception&) {
    }
    try {
        share(0);
        for (int k = started; k < count; ++k)
            share(k);
    } catch (...) {
        for (std::thread& t : helpers)
            t.join();
        throw;
    }
    for (std::thread& t : helpers)
        t.join();
}
