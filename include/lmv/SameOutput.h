// A run that writes two files checks that they are two: the second write would replace the first.
#pragma once

#include "lmv/SameFile.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace lmv {

// The path made absolute, its folder resolved where it exists (links, "." and ".."), else
// "." and ".." taken away by their text.
inline std::string normalisedPath(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
            return path;
        absolute = std::string(here) + "/" + path;
    }
    const size_t slash = absolute.rfind('/');
    const std::string folder = absolute.substr(0, slash == 0 ? 1 : slash), name = absolute.substr(slash + 1);
    if (name != "." && name != "..") {
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return (resolved == "/" ? resolved : resolved + "/") + name;
        }
    }
    std::vector<std::string> parts;
    for (size_t at = 1; at <= absolute.size();) {
        size_t end = absolute.find('/', at);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? std::string("/") : out;
}

// True when two outputs name one file: the same file by device and inode where it exists, else
// the same absolute path once normalised.
inline bool sameOutput(const std::string& a, const std::string& b)
{
    return sameFile(a, b) || normalisedPath(a) == normalisedPath(b);
}

}  // namespace lmv
