// A data file of the install (look tables, colour profiles) that a program reads at run time and
// can go on without. Going on quietly would make its photographs differ from a full install's, so
// the first time a file is missed the program says so on standard error: which file, and what it
// does without it. Each file is named once a process, however often it is asked for.
#pragma once

#include <string>

namespace lmv {

// Returns true when this call printed the line (the first for `file`).
bool reportMissingDataFile(const std::string& file, const std::string& without);

}  // namespace lmv
