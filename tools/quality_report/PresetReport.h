// The built-in presets judged on the look set: figures and contact sheets.
#pragma once

#include <string>

// Writes the contact sheets into `sheets`; `only` names one preset (empty: all). Returns the
// process's exit status.
int presetReport(const std::string& sheets, const std::string& only, int jobs);
