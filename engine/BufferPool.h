// Large work buffers kept between the steps of one photograph and between the photographs of
// one process: a block of a frame's size is taken again instead of being mapped afresh (and
// cleared by the kernel) for every step. Blocks are handed out as they were left, never cleared.
#pragma once

#include <cstddef>

// Seen outside the engine library: a program that has the pool too (the image layer's) exports
// it, and the engine's calls then bind to the program's, one pool for the whole process.
#define LMV_BUFFER_POOL_API __attribute__((visibility("default")))

// A block of at least `bytes` bytes: a kept one when one fits (at most an eighth larger), else a
// fresh one; null when memory is short.
LMV_BUFFER_POOL_API void* LmvBufferTake(size_t bytes);

// Gives back a block of LmvBufferTake (null is ignored); `bytes` is what was asked for. Large
// blocks are kept, of every size, up to twice the largest block handed out since every block was
// last back (or before that); once every block is back, up to twice the largest of the smaller of
// the last two such runs. The ones unused longest are freed first.
LMV_BUFFER_POOL_API void LmvBufferGive(void* block, size_t bytes);

// Frees every kept block.
LMV_BUFFER_POOL_API void LmvBufferDrop();

// Tunes the C library's allocator of the process for frame-sized work, once (later calls do
// nothing): the threads made after it share one arena, so that what one frees another takes;
// blocks below 8 MiB come from its heap, whose top is handed back from 64 MiB free on.
LMV_BUFFER_POOL_API void LmvTuneAllocator();

// The photograph being worked on is a small one (its frame below the pool's blocks): the next
// LmvTrimAllocator keeps the heap's free pages for the photograph after it.
LMV_BUFFER_POOL_API void LmvKeepHeapForNext();

// Gives the pages the C library's allocator holds free back to the kernel (its blocks stay its
// own), unless LmvKeepHeapForNext was called since the last call, no block of this pool was handed
// out since then and the heap holds at most 64 MiB free. Between photographs: what the steps of one freed stays resident otherwise, held in place
// by the few small blocks still in use among it; a small photograph's is kept for the next one.
LMV_BUFFER_POOL_API void LmvTrimAllocator();
