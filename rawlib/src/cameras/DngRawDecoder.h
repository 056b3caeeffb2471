#pragma once
// Decodes the raw image of a DNG (its layout read by DngLayoutReader) from the bytes of its
// strips or tiles into 16-bit samples, each sample through the linearization curve and then
// the white-balance lookup table of its CFA channel.

#include "cameras/DngLayout.h"

#include <QString>

template <class T> class IMemoryBufferPtr;
class ICancellationSource;
class ILosslessJpegDngDecoder;
class IWhiteBalanceLookupTable;
class QIODevice;

namespace DngRawDecoder {

// The bytes of every piece, one after the other, read from `device`. False when a piece
// cannot be read whole.
bool gather(const DngLayout& layout, QIODevice& device, IMemoryBufferPtr<unsigned char>& raw, QString& error);

// `raw` as `gather` filled it; `out` is allocated here (width x height samples, rows of width).
// `jpeg` decodes lossless JPEG pieces; its engine's raw width must be the layout's width.
// False with `error` set for data the decoder cannot read; cancellation raises (the output is
// released first).
bool decode(const DngLayout& layout, IMemoryBufferPtr<unsigned char>& raw, IMemoryBufferPtr<unsigned short>& out,
            const IWhiteBalanceLookupTable& table, ILosslessJpegDngDecoder* jpeg, const ICancellationSource& cancel,
            QString& error);

} // namespace DngRawDecoder
