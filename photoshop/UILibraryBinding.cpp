/*
 * Finds the engine and the UI library from the plug-in's own location, runs the library's windows,
 * and copies the platform's faces into a parameter stack. The folder of the loaded file leads to
 * the library folder and from there to the path that onAbout and showWindow open. Both load the
 * library, look up one entry, call it and close the library again, so no pointer into it may be
 * kept afterwards. Once the window returns, showWindow refreshes the faces through
 * AllocFacesInParams, which asks estimateEye for any eye the platform did not report.
 */
#include "UILibraryBinding.h"

#include "Environment.h"
#include "LmvLibraryNames.h"
#include "PluginGlobals.h"
#include "UILibraryEntry.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace psplugin {

namespace {

const char* const kOrganisation = "Orvalis";
const char* const kApplication = "Lumivant Omnis PS v3";

// The folder of the file this code was loaded from.
std::string ownFolder()
{
    // dladdr reports which loaded file contains this function's address, which gives the plug-in's
    // path rather than the host's.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // "/a/b/plugin" gives "/a/b"; a bare file name gives the current folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string libraryFolder()
{
    const std::string own = ownFolder();
    // An unknown own folder stays empty instead of becoming an absolute path under the root.
    return own.empty() ? std::string() : own + "/lib/lumivant";
}

std::string getPathToUILibrary() { return libraryFolder() + "/" LMV_UI_LIB_NAME; }

std::string looksFolder()
{
    // The shared folder is named after the suite's identity; the host's own names are put back.
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(kOrganisation);
    QCoreApplication::setApplicationName(kApplication);
    const QString looks = Environment::looksLocation();
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
    return QFile::encodeName(looks).toStdString();
}

ILMVPlatform* createPlatform(const char*, const char* looks)
{
    // The temporary string behind c_str() lives until this call returns, and no longer.
    return LmvPlatformCreate(kProductId, libraryFolder().c_str(), "", looks, false, false);
}

void onAbout()
{
    const std::string path = getPathToUILibrary();
    // RTLD_LOCAL keeps the library's symbols from being used to resolve those of libraries loaded
    // later.
    void* lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "failed to load %s\n", path.c_str());
        return;
    }
    auto about = reinterpret_cast<DoAboutFunction>(dlsym(lib, "DoAbout"));
    if (!about) {
        std::fprintf(stderr, "failed to load DoAbout from %s\n", path.c_str());
        dlclose(lib);
        return;
    }
    about(kProductId, nullptr, nullptr, LMV_VERSION_TEXT, nullptr, 0, 0, nullptr);
    dlclose(lib);
}

WindowResult showWindow(bool readBack, ILMVPlatform* platform, LMVParamsStack* stack)
{
    const std::string path = getPathToUILibrary();
    void* lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "failed to load %s\n", path.c_str());
        return WindowResult::Unavailable;
    }
    auto doUI = reinterpret_cast<DoUIFunction>(dlsym(lib, "DoUI"));
    if (!doUI) {
        std::fprintf(stderr, "failed to load DoUI from %s\n", path.c_str());
        dlclose(lib);
        return WindowResult::Unavailable;
    }
    const bool applied = doUI(kProductId, nullptr, nullptr, readBack, platform, stack, nullptr, 0);
    // Runs after a cancel as well as after an apply, so the stack's faces match the platform's in
    // both cases.
    AllocFacesInParams(stack, platform);
    dlclose(lib);
    return applied ? WindowResult::Applied : WindowResult::Cancelled;
}

bool estimateEye(const FaceBox& face, const int32_t* landmarks, uint32_t landmarkCount, int firstLandmark,
                 int32_t otherX, int32_t otherY, int direction, int32_t imageWidth, int32_t imageHeight,
                 int32_t* outX, int32_t* outY)
{
    float ex = 0.0f, ey = 0.0f;
    // Six points from firstLandmark on: they must all be there.
    if (landmarks && landmarkCount >= uint32_t(firstLandmark + 6)) {
        // Points are stored as x, y pairs: with firstLandmark 12 the loop reads elements 24 to 35
        // and the eye is the average of those six points.
        for (int i = firstLandmark; i < firstLandmark + 6; ++i) {
            ex += float(landmarks[2 * i]);
            ey += float(landmarks[2 * i + 1]);
        }
        ex /= 6.0f;
        ey /= 6.0f;
    } else if (otherX != 0) {
        // The eyes are taken to be 0.455 of the face width apart and level. With a width of 200
        // and the other eye at (600, 300), direction -1 gives (509, 300).
        ex = float(otherX) + float(direction) * 0.455f * float(face.width);
        ey = float(otherY);
    } else if (otherY != 0) {
        // The point (0, 0) passes the test below only when the face box starts left of and above
        // the image corner.
        ex = 0.0f;
        ey = 0.0f;
    } else {
        ex = float(direction) * 0.455f * float(face.width);
        ey = 0.0f;
    }
    // The comparisons are strict, so a point exactly on the edge of the face box counts as
    // outside.
    const bool inside = float(face.x) < ex && ex < float(face.x + face.width) && float(face.y) < ey &&
                        ey < float(face.y + face.height) && ex < float(imageWidth) && ey < float(imageHeight);
    // The outputs are not touched on refusal, so in AllocFacesInParams the missing eye stays at
    // (0, 0).
    if (!inside)
        return false;
    *outX = int32_t(ex < 0.0f ? 0.0f : ex);
    *outY = int32_t(ey < 0.0f ? 0.0f : ey);
    return true;
}

void AllocFacesInParams(LMVParamsStack* stack, ILMVPlatform* platform)
{
    if (!stack)
        return;
    // The old list goes first, so every early return below leaves a valid empty list. The faces
    // must have been allocated with the malloc family.
    std::free(stack->faces);
    stack->faces = nullptr;
    stack->faceCount = 0;
    if (!platform)
        return;
    LMV_FACE* found = nullptr;
    int count = 0;
    if (platform->GetFaceList(&found, &count) != 0)
        return;
    // Only the image size is used, as a bound for the estimates; without it no faces are copied.
    LMVImageTransfer image{};
    if (platform->GetImage(&image, true, true) != 0)
        return;
    if (count < 1 || !found)
        return;
    // Zeroed, because only the id and the eyes are copied; the other fields of each face stay 0.
    auto* faces = static_cast<LMV_FACE*>(std::calloc(size_t(count), sizeof(LMV_FACE)));
    if (!faces)
        return;
    stack->faces = faces;
    stack->faceCount = count;
    for (int i = 0; i < count; ++i) {
        const LMV_FACE& s = found[i];
        LMV_FACE& o = faces[i];
        o.id = s.id;
        o.eye1X = s.eye1X;
        o.eye1Y = s.eye1Y;
        o.eye2X = s.eye2X;
        o.eye2Y = s.eye2Y;
        const FaceBox box{s.left, s.top, s.width, s.height};
        // The interface's face record carries no landmark points.
        if (s.eye1X == 0 && s.eye1Y == 0)
            estimateEye(box, nullptr, 0, 12, s.eye2X, s.eye2Y, -1, image.iWidth, image.iHeight, &o.eye1X, &o.eye1Y);
        // Works from the eye as reported in s, not from o, so an estimate is never built on
        // another estimate.
        if (s.eye2X == 0 && s.eye2Y == 0)
            estimateEye(box, nullptr, 0, 18, s.eye1X, s.eye1Y, +1, image.iWidth, image.iHeight, &o.eye2X, &o.eye2Y);
    }
}

}  // namespace psplugin
