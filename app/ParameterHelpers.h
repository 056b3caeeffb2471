// Free helpers over the parameter record for the preset side: the text form of look
// identifiers (32 hexadecimal digits, two per byte, byte 0 first).
#pragma once

#include "ParametersLV.h"

#include <string>

inline LMV_GUID zeroGuid()
{
    return ParametersLV::zeroGuid();
}

// Sixteen hexadecimal numbers of at most two digits each; anything short of that gives the
// all-zero identifier.
inline LMV_GUID guidFromString(const std::string& text)
{
    return ParametersLV::guidFromString(text);
}
