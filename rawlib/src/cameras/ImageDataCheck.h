#pragma once
// Whether the image data that a file's reader family needs lies whole within the file, asked
// before the file is taken into a catalogue: a DNG by its own layout, a camera maker's raw file
// by LibRaw unpacking it in full, a JPEG by the reader's own decoder reading every coefficient
// to the end-of-image marker, a TIFF by its strips lying within it and every row decoding as the
// renderer reads it (a layout the renderer does not render is refused as not supported). A file
// cut short or damaged is refused with the reason; a valid file of a kind that is not read (a
// JPEG of 12-bit samples or CMYK colours, a photograph of a size no catalogue takes) is said to
// be not supported, never damaged.

#include <QString>

class QIODevice;
class QImage;
struct DngLayout;

namespace ImageDataCheck {
// Why the file at `path` cannot be read whole, in one line (the sentences lmv-develop gives);
// empty when it can, or when no family that checks its data reads it.
QString refusal(const QString& path);
// The same for the bytes of a JPEG file named `name`.
QString jpegRefusal(const QByteArray& bytes, const QString& name);
// The picture the bytes of a JPEG hold, decoded and judged as jpegRefusal judges a file; null,
// with why, when that refuses it.
QImage jpegPicture(const QByteArray& bytes, QString& why);
// The sizes a catalogue takes a photograph of: from kMinSide to kMaxSide pixels a side, and at
// most kMaxPixels in all.
constexpr qint64 kMinSide = 8, kMaxSide = 20000, kMaxPixels = 250000000;
// Why a photograph named `name` of `width` x `height` pixels is not taken: a size that is not
// supported; empty when it is taken, or when its size is not known (either side 0).
QString sizeRefusal(const QString& name, qint64 width, qint64 height);
// Why the lossless JPEG pieces of a DNG whose layout `file` holds cannot be decoded, each read
// from `file` and decoded as the raw route decodes it; empty when they all decode, or when the
// data is stored otherwise.
QString losslessJpegRefusal(QIODevice& file, const DngLayout& layout);
} // namespace ImageDataCheck
