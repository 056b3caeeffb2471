// Large work buffers kept between the steps of one photograph and between the photographs of
// one process: a block of a frame's size is taken again instead of being mapped afresh (and
// cleared by the kernel) for every step. Blocks are handed out as they were left, never cleared.
#pragma once

#include <cstddef>

// A block of at least `bytes` bytes: a kept one when one fits (at most an eighth larger), else a
// fresh one; null when memory is short.
void* LmvBufferTake(size_t bytes);

// Gives back a block of LmvBufferTake (null is ignored); `bytes` is what was asked for. A few
// large blocks are kept, the others are freed.
void LmvBufferGive(void* block, size_t bytes);

// Frees every kept block.
void LmvBufferDrop();
