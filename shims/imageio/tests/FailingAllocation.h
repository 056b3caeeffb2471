// Replaces the program's allocation so that a test can make its n-th allocation fail: set `seen`
// to 0 and `failAt` to n, run, then set `failAt` to 0 (`seen` then holds how many were made).
// Included by one source of a test program: it defines the program's operator new and delete.
#pragma once

#include <atomic>

namespace {
std::atomic<long> failAt{0};  // the allocation that fails, counted from 1 while armed; 0: none
std::atomic<long> seen{0};
}  // namespace

bool lmvRefuseAllocation(size_t) { return failAt.load() && seen.fetch_add(1) + 1 == failAt.load(); }

#include "../../../include/lmv/ReplacedAllocation.h"
