// The correction window and the about box live in the UI library, which the plug-in opens for
// one call and closes again; the install layout tells where it and the engine are. Also the
// copying of the faces the platform object found into the parameter stack.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"

#include <cstdint>
#include <string>

namespace psplugin {

// The folder of the engine and the UI library: lib/lumivant beside the plug-in's own file.
std::string libraryFolder();
std::string getPathToUILibrary();
// The user's looks folder (absolute).
std::string looksFolder();

ILMVPlatform* createPlatform(const char* ignored, const char* looks);

// Shows the about box of the UI library; nothing when the library or its entry is missing.
void onAbout();

enum class WindowResult { Applied, Cancelled, Unavailable };
// Runs the correction window on the platform object's image; the window edits the stack in
// place. Afterwards the platform's faces are copied into the stack. Unavailable when the library
// or its entry cannot be found (the message is printed; the stack is left alone).
WindowResult showWindow(bool readBack, ILMVPlatform* platform, LMVParamsStack* stack);

// Replaces the stack's faces with the platform's (id and eyes only), estimating a missing eye.
void AllocFacesInParams(LMVParamsStack* stack, ILMVPlatform* platform);

// A missing eye's estimate for a face: from landmark points (pairs of x, y) first..first+5 when
// there are enough of them, else from the other eye as reported (direction -1 for the left eye,
// +1 for the right). False when the estimate lies outside the face or the image.
struct FaceBox {
    int32_t x, y, width, height;
};
bool estimateEye(const FaceBox& face, const int32_t* landmarks, uint32_t landmarkCount, int firstLandmark,
                 int32_t otherX, int32_t otherY, int direction, int32_t imageWidth, int32_t imageHeight,
                 int32_t* outX, int32_t* outY);

}  // namespace psplugin
