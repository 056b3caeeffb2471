// Every program that writes files calls this first thing in main. Past the file-size limit
// (ulimit -f) the system sends SIGXFSZ, which by default ends the whole process mid-batch; ignored,
// the write fails with EFBIG like a write to a full disk, and only that file's save fails.
#pragma once

#include <csignal>

namespace lmv {

inline void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace lmv
