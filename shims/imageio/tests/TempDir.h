// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so `tmpl` then holds the real name. On failure
        // `path` stays empty.
        std::string tmpl = (std::filesystem::temp_directory_path() / "lmv-imageio-XXXXXX").string();
        path = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir()
    {
        // With an error code, a failed removal doesn't throw out of the destructor.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        // A folder that can't be opened gives an empty list instead of an exception. Subfolders
        // are listed but not entered.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(path, ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    size_t count() const { return entries().size(); }
};
