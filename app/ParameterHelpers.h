// Free helpers over the parameter record of one layer: equality as the corrections see it,
// the processing-group tests, strength ("uber") scaling and the text form of look identifiers
// (32 hexadecimal digits, two per byte, byte 0 first).
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"

#include <string>

struct UberSettings;

bool operator==(const LMV_GUID& a, const LMV_GUID& b);
inline bool operator!=(const LMV_GUID& a, const LMV_GUID& b) { return !(a == b); }
bool operator==(const LMVParams& a, const LMVParams& b);
inline bool operator!=(const LMVParams& a, const LMVParams& b) { return !(a == b); }
bool operator==(const LMVRAWParams& a, const LMVRAWParams& b);
inline bool operator!=(const LMVRAWParams& a, const LMVRAWParams& b) { return !(a == b); }

// Clears the ten group switches of block 0 and the finishing switch.
void disableAllProcessingGroups(LMVParams* params);
// Whether any correction of the named group ("Tone", "Color", ... "QuickCorrect") is on,
// whatever the group's own switch says; false for any other name.
bool groupIsOn(const char* group, const LMVParams* params);
bool dependsOnFacelist(const LMVParams* params);

float paramMax(const char* name);
float uber(float value, float minimum, float maximum, int strength);
int uberWithOffset(int strength, int offset);
void uberParams(LMVParams* out, const UberSettings& settings);

LMV_GUID zeroGuid();
std::string stringFromGuid(const LMV_GUID& guid);
// Sixteen hexadecimal numbers of at most two digits each; anything short of that gives the
// all-zero identifier.
LMV_GUID guidFromString(const std::string& text);
