#pragma once
// Whether the image data that a file's reader family needs lies whole within the file, asked
// before the file is taken into a catalogue: a DNG by its own layout, a camera maker's raw file
// by LibRaw unpacking it in full, a JPEG by the reader's own decoder reading every coefficient
// to the end-of-image marker, a TIFF by its strips lying within it and every row decoding as the
// renderer reads it (a layout the renderer does not render is refused as not supported). A file
// cut short or damaged is refused with the reason.

#include <QString>

class QIODevice;
struct DngLayout;

namespace ImageDataCheck {
// Why the file at `path` cannot be read whole, in one line (the sentences lmv-develop gives);
// empty when it can, or when no family that checks its data reads it.
QString refusal(const QString& path);
// The same for the bytes of a JPEG file named `name`.
QString jpegRefusal(const QByteArray& bytes, const QString& name);
// Why the lossless JPEG pieces of a DNG whose layout `file` holds cannot be decoded, each read
// from `file` and decoded as the raw route decodes it; empty when they all decode, or when the
// data is stored otherwise.
QString losslessJpegRefusal(QIODevice& file, const DngLayout& layout);
} // namespace ImageDataCheck
