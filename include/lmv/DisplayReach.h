// Whether the windowed programs have a display to show their window on, asked before the toolkit
// starts: the toolkit, given a display it cannot reach, prints its own lines and aborts the
// process. A program that shows nothing then runs offscreen, and one that must show a window says
// in one line that it has nowhere to show it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include <dlfcn.h>

namespace lmv {

// Whether the toolkit can only go to an X display: QT_QPA_PLATFORM names no platform (X is the
// toolkit's own choice here) or none but X. It lists platforms to try in turn ("a;b"), each
// perhaps with options ("name:options"), in any case; one that cannot start gives way to the
// next, and only the last one's failure aborts the process.
inline bool onlyX()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string names = platform ? platform : "";
    for (std::string::size_type at = 0; at <= names.size();) {
        const std::string::size_type end = std::min(names.find(';', at), names.size());
        std::string name = names.substr(at, std::min(names.find(':', at), end) - at);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!name.empty() && name != "xcb")
            return false;
        at = end + 1;
    }
    return true;
}

// Why there is no display, to follow "there is no display to show the window on "; empty when
// there is one or when a platform other than X was chosen. The display is tried with the X client
// library the toolkit itself connects with, loaded here only for the look.
inline std::string missingDisplay()
{
    if (!onlyX())
        return std::string();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "(DISPLAY is not set)";
    void* xcb = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return std::string();  // the toolkit says what it says
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    std::string why;
    if (connect && hasError && disconnect) {
        void* connection = connect(nullptr, nullptr);
        if (hasError(connection) == 0)
            // Held for the life of the process: a server that resets when its last client goes
            // would be resetting as the toolkit connects, and the toolkit aborts on a display it
            // cannot reach.
            return why;
        why = std::string("(the display '") + display + "' cannot be reached)";
        disconnect(connection);
    }
    ::dlclose(xcb);
    return why;
}

}  // namespace lmv
