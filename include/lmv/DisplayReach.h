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
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lmv {

// Whether a Wayland compositor takes clients where the toolkit's Wayland platform looks for one:
// the socket WAYLAND_DISPLAY names ("wayland-0" when unset), in XDG_RUNTIME_DIR unless the name is
// a path, or the socket handed down in WAYLAND_SOCKET.
inline bool waylandReachable()
{
    if (const char* handed = std::getenv("WAYLAND_SOCKET"))
        if (*handed)
            return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    std::string path = display && *display ? display : "wayland-0";
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    (void)::close(fd);  // a socket: what it carried was answered already
    return reached;
}

// Whether the toolkit may end at an X display, where one it cannot reach aborts the process.
// QT_QPA_PLATFORM names no platform (X is the toolkit's own choice here), or lists platforms to
// try in turn ("a;b"), each perhaps with options ("name:options"), in any case: one that cannot
// start gives way to the next, and only the last one's failure aborts. A Wayland platform starts
// only on a compositor it reaches, and an empty name is none; any other platform (offscreen,
// minimal, a frame buffer) is taken to start, so X is never reached past it.
inline bool onlyX()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string names = platform ? platform : "";
    if (names.empty())
        return true;
    for (std::string::size_type at = 0; at <= names.size();) {
        const std::string::size_type end = std::min(names.find(';', at), names.size());
        std::string name = names.substr(at, std::min(names.find(':', at), end) - at);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        at = end + 1;
        if (name == "xcb")
            return true;
        if (name.empty() || (name.compare(0, 7, "wayland") == 0 && !waylandReachable()))
            continue;
        return false;
    }
    return false;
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
