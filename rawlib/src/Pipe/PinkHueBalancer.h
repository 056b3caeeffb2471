#pragma once
// Correction of pink-hue highlights in decoded sensor samples. Nothing configures it in this
// library, so balance() leaves the samples as they are.

#include "Utilities/Image/BufferedPointer.h"

class CameraReader;
class ICancellationSource;

class PinkHueBalancer
{
public:
    PinkHueBalancer(CameraReader const& reader, IMemoryBufferPtr<unsigned short>& samples,
                    ICancellationSource const& cancel)
        : m_reader(reader), m_samples(samples), m_cancel(cancel)
    {
    }
    void balance() {}

private:
    CameraReader const& m_reader;
    IMemoryBufferPtr<unsigned short>& m_samples;
    ICancellationSource const& m_cancel;
};
