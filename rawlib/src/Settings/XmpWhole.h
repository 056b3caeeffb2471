#pragma once
// An integer property of a packet as the toolkit reads it (a text that is no integer raises the
// toolkit's error, which the readers report), then held to the range its field can use: a packet
// may state any 32-bit number.

#include "XmpToolkit.h"
#include "lmv/BoundedSetting.h"

#include <QString>

namespace xmpwhole {

// Whether the property exists; when it does, *value is its number held to [low, high].
template <class Meta>
bool read(const Meta& meta, XMP_StringPtr ns, XMP_StringPtr path, int* value, int low, int high)
{
    XMP_Int32 read = 0;
    if (!meta.GetProperty_Int(ns, path, &read, nullptr))
        return false;
    const int held = read < low ? low : read > high ? high : int(read);
    if (held != read)
        lmv::bounded::held(QString::fromUtf8(path), QVariant(int(read)), QString::number(held));
    *value = held;
    return true;
}

// The same for one of the values low..high; any other number gives `outside`.
template <class Meta>
bool readChoice(const Meta& meta, XMP_StringPtr ns, XMP_StringPtr path, int* value, int low, int high, int outside)
{
    XMP_Int32 read = 0;
    if (!meta.GetProperty_Int(ns, path, &read, nullptr))
        return false;
    const int held = read < low || read > high ? outside : int(read);
    if (held != read)
        lmv::bounded::held(QString::fromUtf8(path), QVariant(int(read)), QString::number(held));
    *value = held;
    return true;
}

} // namespace xmpwhole
