// A JPEG stream read by the codec straight from a strip buffer.

#include "Utilities/Jpeg/BufferedJpegDecompressor.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Jpeg/JpegCompressor.h"
#include "Utilities/Jpeg/JpegDecompressor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <memory>
#include <vector>

// Saves a flat-coloured image as JPEG in memory, copies it into a strip buffer and decodes it from
// there row by row, checking size and colour. The calls follow the order the decompressor needs:
// create, attach the source, read the header, start, read rows, finish. A second decompressor then
// gets an empty buffer and must throw while reading the header.
TEST(BufferedJpegDecompressor, DecodesFromAStripBuffer)
{
    QImage img(64, 40, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 10));
    QByteArray jpeg;
    QBuffer qb(&jpeg);
    qb.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&qb, "JPEG", 95));
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> buf(createNewUint8Buffer());
    buf->allocate((unsigned long)jpeg.size(), -1);
    buf->seek(0);
    buf->copy(reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
    buf->seek(0);

    JpegDecompressor dec;
    EXPECT_EQ(dec.createAndInitBufferedDecompressor(*buf), nullptr); // no codec object yet
    dec.create();
    std::unique_ptr<IBufferedJpegDecompressor> source(dec.createAndInitBufferedDecompressor(*buf));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->initialized());
    ASSERT_EQ(dec.readHeader(true), 1);
    EXPECT_EQ(dec.imageWidth(), 64u);
    ASSERT_TRUE(dec.start());
    std::vector<unsigned char> row(size_t(dec.outputWidth()) * size_t(dec.outputComponetsNumber()));
    unsigned char* rows[1] = {row.data()};
    // The same row is overwritten by each call, so the colour check below sees the last one.
    while (dec.outputScanline() < dec.outputHeight())
        ASSERT_EQ(dec.readScanlines(rows, 1), 1u);
    // JPEG is lossy, so red may differ slightly from the 200 the image was filled with.
    EXPECT_NEAR(row[0], 200, 6);
    dec.finish();
    EXPECT_FALSE(source->isStartOfFile());

    // An empty buffer is the codec's input-empty error.
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> empty(createNewUint8Buffer());
    JpegDecompressor dec2;
    dec2.create();
    std::unique_ptr<IBufferedJpegDecompressor> s2(dec2.createAndInitBufferedDecompressor(*empty));
    EXPECT_THROW(dec2.readHeader(true), LibjpegError);
}
