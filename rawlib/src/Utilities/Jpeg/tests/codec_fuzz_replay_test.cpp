// The codec fuzz target's seeds and the inputs it found faults with, run through the target again
// (rawlib/fuzz/codec_fuzz.cpp, built here with the suite's compiler): a decode the codec finds
// whole of an input libjpeg at its strictest calls damaged ends the target, and so this test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../../../../fuzz/codec_fuzz.cpp"
#include "../../../../../shims/imageio/tests/DamagedPhotos.h"

namespace {

TEST(CodecFuzzReplay, SeedsAndFoundInputsPassTheTarget)
{
    const QString fuzz = QStringLiteral(LMV_TESTDATA_DIR "/../rawlib/fuzz");
    int inputs = 0;
    for (const QString& folder : {QStringLiteral("/seeds"), QStringLiteral("/codec_found")}) {
        const QDir dir(fuzz + folder);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            SCOPED_TRACE(name.toStdString());
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    EXPECT_GE(inputs, 4);
}

// Whole and damaged photographs in each layout, as the codec's input: the target runs through
// every one without a finding (the codec refuses each damaged one itself).
TEST(CodecFuzzReplay, DamagedPhotographsAreTheCodecsFindingsNotTheOracles)
{
    const damaged::Bytes baseline = damaged::rocket();
    const damaged::Bytes restarts = damaged::transcoded(baseline, false, 1);
    for (const damaged::Bytes& jpeg :
         {baseline, damaged::withBadHuffmanCode(baseline), damaged::withBadHuffmanCode(restarts),
          damaged::withReportedPadding(baseline, 16), damaged::withReportedPadding(baseline, 17),
          damaged::withBytesBeforeRestart(restarts, 1, 2), damaged::withBogusProgression(damaged::transcoded(baseline, true))}) {
        damaged::Bytes input(1, 0);  // the first byte chooses the JPEG reader
        input.insert(input.end(), jpeg.begin(), jpeg.end());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

}  // namespace
