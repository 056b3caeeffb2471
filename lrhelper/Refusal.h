// Why the session could not correct a photograph, as far as the file tells: the session answers
// a number only. Plain C++ over the image layer, so a sender says it without the full program.
#pragma once

#include <string>

namespace lrrefusal {

// The file a save of `path` writes: the path itself for the types written in place, else the
// same name with ".jpg" for its extension (looked for in the file name, not the folders).
std::string outputPathOf(const std::string& path);
// True when correcting `path` in place would write another, existing file.
bool outputReplacesAnotherFile(const std::string& path);
// A camera raw file by its name and what it holds (the helper opens no raw library).
bool isCameraRaw(const std::string& path);
// The reason for the photograph at `path` (`shown` is the name as the user gave it), starting
// with the quoted name.
std::string reason(const std::string& path, const std::string& shown);
// The line a sender says of its photograph answered `status`; empty when it says nothing.
std::string line(const std::string& path, const std::string& shown, int status);

}  // namespace lrrefusal
