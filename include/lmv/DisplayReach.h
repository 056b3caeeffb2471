// Whether the windowed programs have a display to show their window on, asked before the toolkit
// starts: the toolkit, given a display it cannot reach, prints its own lines and aborts the
// process. A program that shows nothing then runs offscreen, and one that must show a window says
// in one line that it has nowhere to show it.
#pragma once

#include <cstdlib>
#include <string>

#include <dlfcn.h>

namespace lmv {

// Why there is no display, to follow "there is no display to show the window on "; empty when
// there is one or when the platform was chosen (QT_QPA_PLATFORM). The display is tried with the
// X client library the toolkit itself connects with, loaded here only for the look.
inline std::string missingDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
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
        if (hasError(connection) != 0)
            why = std::string("(the display '") + display + "' cannot be reached)";
        disconnect(connection);
    }
    ::dlclose(xcb);
    return why;
}

}  // namespace lmv
