// Writes the DNG fuzz target's seeds: three small DNGs from the test generator.
#include "../testsupport/DngFixture.h"

#include <QDir>

#include <cstdio>

// Writes three DNG files into the folder named by the one argument, making that folder if needed.
// One options object serves all three writes, so each file keeps whatever the lines before it did
// not reassign: the lossless file is still tiled.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    o.width = 32;
    o.height = 24;
    o.cropWidth = 28;
    o.cropHeight = 20;
    o.rowsPerStrip = 8;
    // On the 32 by 24 frame, 16-pixel tiles need two rows, the lower only half filled.
    o.tileWidth = o.tileHeight = 16;
    DngFixture::Result r;
    bool ok = DngFixture::write(out.filePath(QStringLiteral("strips16.dng")), o, r);
    o.storage = DngFixture::Storage::Packed12Curve;
    o.bigEndian = true;
    o.tiled = true;
    o.redPosition = 3;
    // The write stands before the && so that it runs even after an earlier failure.
    ok = DngFixture::write(out.filePath(QStringLiteral("tiles12be.dng")), o, r) && ok;
    o.storage = DngFixture::Storage::LosslessJpeg;
    o.bigEndian = false;
    o.redPosition = 1;
    o.preview = false;
    ok = DngFixture::write(out.filePath(QStringLiteral("lossless.dng")), o, r) && ok;
    return ok ? 0 : 1;
}
