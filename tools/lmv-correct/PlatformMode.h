// lmv-correct --platform: the correction through the platform object: load, analysis, the
// preview render and the full-scale save.
#pragma once

#include <string>

int runThroughPlatform(const std::string& libraryDir, const std::string& input, const std::string& output, bool json);
