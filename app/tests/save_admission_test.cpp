// The memory gate of full-size saves: what fits goes in, the rest waits until room is made or
// the wait is given up; one save always goes in, however large.
#include "SaveAdmission.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(SaveAdmission, WaitsForRoomAndLetsOneLargeSaveIn)
{
    SaveAdmission gate(100);
    EXPECT_TRUE(gate.enter(60, {}));
    EXPECT_TRUE(gate.enter(40, {}));  // exactly the budget
    std::atomic<bool> in{false};
    std::atomic<bool> back{false};
    std::thread waiting([&] {
        in = gate.enter(30, {});
        back = true;
    });
    // It waits for room, or it has come back (let in wrongly): either ends the wait.
    while (gate.waiting() == 0 && !back.load())
        std::this_thread::yield();
    EXPECT_FALSE(in.load());  // 130 would not fit
    gate.leave(40);
    waiting.join();
    EXPECT_TRUE(in.load());
    EXPECT_EQ(gate.inside(), 90u);
    gate.leave(60);
    gate.leave(30);
    EXPECT_EQ(gate.inside(), 0u);
    // Alone, a save larger than the whole budget still goes in.
    EXPECT_TRUE(gate.enter(1000, {}));
    gate.leave(1000);
}

TEST(SaveAdmission, AWaitGivenUpEndsWithoutEntering)
{
    SaveAdmission gate(100);
    ASSERT_TRUE(gate.enter(100, {}));
    std::atomic<bool> stop{false}, answered{false}, entered{true};
    std::thread waiting([&] {
        entered = gate.enter(10, [&] { return stop.load(); });
        answered = true;
    });
    while (gate.waiting() == 0 && !answered.load())
        std::this_thread::yield();
    EXPECT_FALSE(answered.load());
    stop = true;
    gate.wake();
    waiting.join();
    EXPECT_FALSE(entered.load());
    EXPECT_EQ(gate.inside(), 100u);
    EXPECT_FALSE(gate.enter(1, [] { return true; }));  // given up before any wait
}

TEST(SaveAdmission, PeakGrowsWithThePhotosPixels)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.png"), large = dir.filePath("large.jpg");
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(small));
    ASSERT_TRUE(QImage(400, 300, QImage::Format_RGB32).save(large));
    EXPECT_EQ(SaveAdmission::estimatePeak(small, {}), 1200u * SaveAdmission::kBytesPerPixel);
    EXPECT_EQ(SaveAdmission::estimatePeak(large, {}), 120000u * SaveAdmission::kBytesPerPixel);
    // A file whose header says nothing: the size the image knows.
    EXPECT_EQ(SaveAdmission::estimatePeak(dir.filePath("shot.cr2"), QSize(6000, 4000)),
              24000000u * SaveAdmission::kBytesPerPixel);
    // 16-bit photographs are saved at 16 bits a sample: twice the cost of their pixels.
    const QString deep = dir.filePath("deep.png"), grey = dir.filePath("grey.png");
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGBA64).save(deep));
    ASSERT_TRUE(QImage(40, 30, QImage::Format_Grayscale16).save(grey));
    EXPECT_EQ(SaveAdmission::estimatePeak(deep, {}), 2400u * SaveAdmission::kBytesPerPixel);
    EXPECT_EQ(SaveAdmission::estimatePeak(grey, {}), 2400u * SaveAdmission::kBytesPerPixel);
    const QSize tiff = QImageReader(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif")).size();
    ASSERT_FALSE(tiff.isEmpty());
    EXPECT_EQ(SaveAdmission::estimatePeak(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), {}),
              2 * quint64(tiff.width()) * quint64(tiff.height()) * SaveAdmission::kBytesPerPixel);
    // The budget of the process: at most half of the machine's memory.
    EXPECT_GT(SaveAdmission::global().budget(), 0u);
}
