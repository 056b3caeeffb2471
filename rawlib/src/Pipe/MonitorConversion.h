#pragma once
// Screen images of a tile stack: the stack's tiles hold the numbers of a colour space (the
// working space the main pipe's last colour step converted to, the linear working space, or
// the space a JPEG was written in), so what is shown is converted from that space to the
// monitor profile, through the soft-proofing profile when soft proofing is on.
#include "Utilities/BString.h"

#include <QSharedPointer>
#include <QtGui/qrgb.h>


class ICCTransform;
class TileStack;

namespace MonitorConversion {

// The profile the stack's tiles are in; empty when the stack's pipe already ends on the
// monitor (a plug-in's "WorkingToMonitor" step) or the stack says nothing of its colours.
BString stackProfile(TileStack& stack);

// Turns 16-bit RGB samples into screen pixels, from one profile to the monitor's, for one
// image at a time (it holds the transform while it lives). Without a profile, or when no
// transform can be made, the pixels take the samples' high bytes.
class Converter
{
public:
    explicit Converter(const BString& profile);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool converts() const { return m_handle != nullptr; }
    // `rgb` holds `count` interleaved red, green, blue samples; it is converted in place.
    void convert(uint16_t* rgb, int count, QRgb* out);

private:
    QSharedPointer<ICCTransform> m_transform;
    void* m_handle = nullptr;
};

} // namespace MonitorConversion
