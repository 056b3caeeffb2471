#pragma once
// A DNG of 600 rows of 64 columns, the test photograph scaled to it, for the tests of a decode
// that goes through its rows in parts.

#include "../../../testsupport/DngFixture.h" // first: it has a function named like a Qt macro

#include <QImage>
#include <QString>

// Written to `path`; false when the writer fails.
inline bool writeTallDng(const QString& path, DngFixture::Storage storage, int rowsPerStrip)
{
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).scaled(64, 600);
    o.storage = storage;
    o.rowsPerStrip = rowsPerStrip;
    o.width = 64;
    o.height = 600;
    o.cropWidth = 56;
    o.cropHeight = 592;
    o.reference = false;
    DngFixture::Result r;
    return DngFixture::write(path, o, r);
}
