// Whether the windowed programs have a display to show their window on, asked before the toolkit
// starts: the toolkit, given a display it cannot reach, prints its own lines and aborts the
// process. A program that shows nothing then runs offscreen, and one that must show a window says
// in one line that it has nowhere to show it.
#pragma once

#include <QLibraryInfo>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// How one platform of the toolkit fares here: it starts, it gives way to the next one named, or
// it takes the process and aborts it (a frame buffer or EGL platform without its device ends the
// process itself, or later when no screen exists).
enum class PlatformStart { Starts, GivesWay, Aborts };

namespace displayreach {

inline bool deviceOfMajor(const std::string& path, unsigned major)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::major(st.st_rdev) == major &&
           ::access(path.c_str(), R_OK | W_OK) == 0;
}

// A frame buffer device (major 29): the one named by the "fb=" option, else the first.
inline bool frameBuffer(const std::string& options)
{
    const std::string::size_type at = options.find("fb=");
    if (at != std::string::npos) {
        const std::string::size_type end = options.find(':', at);
        return deviceOfMajor(options.substr(at + 3, end == std::string::npos ? end : end - at - 3), 29);
    }
    return deviceOfMajor("/dev/fb0", 29) || deviceOfMajor("/dev/graphics/fb0", 29);
}

// A graphics card the EGL platforms can drive (a DRM device, major 226), or a frame buffer.
inline bool graphicsDevice()
{
    for (int card = 0; card < 16; ++card)
        if (deviceOfMajor("/dev/dri/card" + std::to_string(card), 226))
            return true;
    return frameBuffer(std::string());
}

// Whether the toolkit has a platform plug-in for `name` (its file is named after it), where the
// toolkit looks for them: a name it has none for gives way to the next.
inline bool pluginFor(const std::string& name)
{
    std::vector<std::string> folders;
    if (const char* own = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"))
        if (*own)
            folders.push_back(own);
    if (const char* paths = std::getenv("QT_PLUGIN_PATH")) {
        const std::string all = paths;
        for (std::string::size_type at = 0; at <= all.size();) {
            const std::string::size_type end = std::min(all.find(':', at), all.size());
            if (end > at)
                folders.push_back(all.substr(at, end - at) + "/platforms");
            at = end + 1;
        }
    }
    folders.push_back(QLibraryInfo::location(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
    for (const std::string& folder : folders)
        if (::access((folder + "/libq" + name + ".so").c_str(), R_OK) == 0)
            return true;
    return false;
}

// The X display the toolkit would connect to: "" when it can, else why not. The display is tried
// with the X client library the toolkit itself connects with, loaded here only for the look; a
// display reached stays connected for the life of the process (a server that resets when its last
// client goes would be resetting as the toolkit connects, and the toolkit aborts on a display it
// cannot reach).
inline std::string xDisplayMissing()
{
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
            return why;
        why = std::string("(the display '") + display + "' cannot be reached)";
        disconnect(connection);
    }
    ::dlclose(xcb);
    return why;
}

}  // namespace displayreach

// How the platform `name` (lower case) with its options fares here; `why` receives the reason of
// one that does not start.
inline PlatformStart platformStart(const std::string& name, const std::string& options, std::string* why)
{
    if (name.empty()) {
        *why = "names no platform";
        return PlatformStart::GivesWay;
    }
    if (name == "xcb") {
        *why = displayreach::xDisplayMissing();
        return why->empty() ? PlatformStart::Starts : PlatformStart::GivesWay;
    }
    // A Wayland platform starts where a compositor listens and the toolkit has its plug-in (the
    // plain one's file is "wayland-generic").
    if (name.compare(0, 7, "wayland") == 0) {
        if (!waylandReachable()) {
            *why = "no Wayland compositor listens";
            return PlatformStart::GivesWay;
        }
        *why = "the toolkit has no platform '" + name + "'";
        return displayreach::pluginFor(name == "wayland" ? "wayland-generic" : name) ? PlatformStart::Starts
                                                                                    : PlatformStart::GivesWay;
    }
    if (name == "offscreen" || name == "minimal" || name == "vnc")
        return PlatformStart::Starts;
    if (name == "linuxfb") {
        *why = "linuxfb finds no frame buffer";
        return displayreach::frameBuffer(options) ? PlatformStart::Starts : PlatformStart::Aborts;
    }
    // These draw through EGL on a graphics card, or on an X display they reach.
    if (name == "eglfs" || name == "minimalegl") {
        *why = name + " finds no graphics device";
        return displayreach::graphicsDevice() || displayreach::xDisplayMissing().empty() ? PlatformStart::Starts
                                                                                          : PlatformStart::Aborts;
    }
    *why = "the toolkit has no platform '" + name + "'";
    return displayreach::pluginFor(name) ? PlatformStart::Starts : PlatformStart::GivesWay;
}

// Why the toolkit could start no platform here, to follow "there is no display to show the window
// on "; empty when one starts. QT_QPA_PLATFORM names none (X is the toolkit's own choice here), or
// lists platforms to try in turn ("a;b"), each perhaps with options ("name:options"), in any case:
// one that cannot start gives way to the next, and the toolkit aborts when the last one fails or
// when one takes the process without a device to show on. A program that shows nothing then runs
// offscreen, and one that must show a window says so in one line.
inline std::string missingDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string names = platform && *platform ? platform : "xcb";
    std::string why;
    for (std::string::size_type at = 0; at <= names.size();) {
        const std::string::size_type end = std::min(names.find(';', at), names.size());
        const std::string::size_type colon = std::min(names.find(':', at), end);
        std::string name = names.substr(at, colon - at);
        const std::string options = colon < end ? names.substr(colon + 1, end - colon - 1) : std::string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        at = end + 1;
        switch (platformStart(name, options, &why)) {
        case PlatformStart::Starts:
            return std::string();
        case PlatformStart::Aborts:
            return "(QT_QPA_PLATFORM is '" + names + "': " + why + ")";
        case PlatformStart::GivesWay:
            break;
        }
    }
    // The last platform tried says why when it was X, whose reasons the user knows how to mend.
    if (why.size() > 1 && why[0] == '(')
        return why;
    return "(QT_QPA_PLATFORM is '" + names + "': none of its platforms can start here)";
}

}  // namespace lmv
