// A save of the file that is loaded takes the loaded pixels and, asked the same of the same pixels,
// the loaded analysis: its output is that of a save that decodes and analyses afresh, and a file
// changed since the load is read again.
#include "PlatformObjectFixture.h"

#include "PrecalcParams.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <utility>

using namespace fixture;

namespace {

class LoadedSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string temp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

    // Loads `path` in a new object and saves `source` with the loaded analysis; the written pixels.
    std::vector<uint8_t> loadAndSave(const std::string& path, const std::string& source, const std::string& out,
                                     bool freshAnalysis = false)
    {
        Owned p{create(m_libs.path())};
        float scaling = 0;
        EXPECT_EQ(p->LoadImageFromPath(path.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_OK);
        Request r = Request::corrective();
        LMVDetector d{};
        EXPECT_EQ(p->ApplyCorrection(&r.stack, &d, false), LMVSTATUS_OK);
        // The file a second program would see changes now, between the load and the save.
        if (m_between)
            m_between();
        LMVSaveSettings save{};
        save.fJpegQuality = 0.92f;
        EXPECT_EQ(p->ProcessImageFromPath(source.c_str(), out.c_str(), &r.stack, freshAnalysis, &save, &r.crop, true,
                                          "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
                  LMVSTATUS_OK);
        lmv::imageio::Image written;
        std::string error;
        EXPECT_TRUE(lmv::imageio::readImage(out, written, error)) << error;
        m_size = {written.width, written.height};
        return std::vector<uint8_t>(written.pixels.begin(), written.pixels.end());
    }

    LibraryFolder m_libs;
    QTemporaryDir m_dir;
    std::function<void()> m_between;
    std::pair<int, int> m_size;
};

}  // namespace

// The same photograph under another name is decoded and analysed afresh by the save.
TEST_F(LoadedSaveTest, GivesTheBytesOfAFreshDecodeAndAnalysis)
{
    const std::string photo = temp("photo.jpg"), twin = temp("twin.jpg");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(LMV_TESTDATA_DIR) + "/photos/chelsea_orient6.jpg"),
                            QString::fromStdString(photo)));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(photo), QString::fromStdString(twin)));
    const std::vector<uint8_t> fromLoaded = loadAndSave(photo, photo, temp("a.png"));
    const std::vector<uint8_t> fresh = loadAndSave(photo, twin, temp("b.png"));
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fromLoaded, fresh);
    // Written in the stored layout's sides turned upright: the orientation is applied once.
    EXPECT_EQ(m_size, std::make_pair(451, 300));
}

// A save that asks for an analysis of its own, of the loaded file or of its twin, gives the bytes of
// the save that takes the loaded analysis.
TEST_F(LoadedSaveTest, ASaveWithItsOwnAnalysisGivesTheSameBytes)
{
    const std::string photo = temp("photo.jpg"), twin = temp("twin.jpg");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(LMV_TESTDATA_DIR) + "/photos/chelsea_orient6.jpg"),
                            QString::fromStdString(photo)));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(photo), QString::fromStdString(twin)));
    const std::vector<uint8_t> loaded = loadAndSave(photo, photo, temp("a.png"));
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loadAndSave(photo, photo, temp("b.png"), true), loaded);
    EXPECT_EQ(loadAndSave(photo, twin, temp("c.png"), true), loaded);
}

// The loaded pixels stand for a decode only of an 8-bit file: a 16-bit one is decoded afresh, and
// its 16-bit output keeps every low byte, as a save of the file under another name does.
TEST_F(LoadedSaveTest, ASixteenBitFileIsDecodedAfresh)
{
    const std::string photo = temp("deep.png"), twin = temp("twin.png");
    lmv::imageio::Image deep;
    ASSERT_TRUE(deep.allocate(96, 64, 3, 16));
    for (int y = 0; y < deep.height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(deep.row(y));
        for (int x = 0; x < deep.width * 3; ++x)
            row[x] = uint16_t(9000 + 300 * y + 97 * x + (x * 7919 + y * 104729) % 251);
    }
    std::string error;
    ASSERT_TRUE(lmv::imageio::writeImage(photo, deep, lmv::imageio::FileType::Png, {}, error)) << error;
    ASSERT_TRUE(QFile::copy(QString::fromStdString(photo), QString::fromStdString(twin)));
    const std::vector<uint8_t> fromLoaded = loadAndSave(photo, photo, temp("a.tif"));
    const std::vector<uint8_t> fresh = loadAndSave(photo, twin, temp("b.tif"));
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fromLoaded == fresh) << "the save of the loaded file lost what a fresh decode keeps";
}

// A file replaced after the load is what the save reads, not the pixels loaded before, also when
// the new file has the old one's size and modification time (and, freed and taken again, its inode).
TEST_F(LoadedSaveTest, AFileChangedSinceTheLoadIsReadAgain)
{
    // BMP files of one size have one length whatever their pixels.
    const std::string path = temp("shot.bmp"), other = temp("other.bmp");
    lmv::imageio::Image negative = testPicture(240, 160);
    for (uint8_t& v : negative.pixels)
        v = uint8_t(255 - v);
    std::string error;
    ASSERT_TRUE(lmv::imageio::writeImage(path, testPicture(240, 160), lmv::imageio::FileType::Bmp, {}, error)) << error;
    ASSERT_TRUE(lmv::imageio::writeImage(other, negative, lmv::imageio::FileType::Bmp, {}, error)) << error;
    ASSERT_EQ(QFileInfo(QString::fromStdString(path)).size(), QFileInfo(QString::fromStdString(other)).size());
    const std::vector<uint8_t> expected = loadAndSave(other, other, temp("expected.png"));
    m_between = [&] {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(other), QString::fromStdString(path)));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const std::vector<uint8_t> saved = loadAndSave(path, path, temp("saved.png"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, expected);
}

// An object that is to save once and go gives its loaded pixels to that save: the file written is
// the one a save of copies writes, the object holds no full-size image afterwards, and only that
// one save is given them: the next reads the file again and writes the same.
TEST_F(LoadedSaveTest, TheLoadedImageGivenToTheNextSaveGoesWithItAlone)
{
    const std::string photo = temp("shot.bmp");
    std::string error;
    ASSERT_TRUE(lmv::imageio::writeImage(photo, testPicture(240, 160), lmv::imageio::FileType::Bmp, {}, error)) << error;
    Owned p{create(m_libs.path())};
    float scaling = 0;
    ASSERT_EQ(p->LoadImageFromPath(photo.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_OK);
    Request r = Request::corrective();
    LMVDetector d{};
    ASSERT_EQ(p->ApplyCorrection(&r.stack, &d, false), LMVSTATUS_OK);
    auto save = [&](const std::string& name) {
        LMVSaveSettings settings{};
        settings.fJpegQuality = 0.92f;
        EXPECT_EQ(p->ProcessImageFromPath(photo.c_str(), temp(name).c_str(), &r.stack, false, &settings, &r.crop, true,
                                          "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
                  LMVSTATUS_OK);
        lmv::imageio::Image written;
        EXPECT_TRUE(lmv::imageio::readImage(temp(name), written, error)) << error;
        return std::vector<uint8_t>(written.pixels.begin(), written.pixels.end());
    };
    const std::vector<uint8_t> copied = save("copied.png");
    ASSERT_FALSE(copied.empty());
    EXPECT_FALSE(p->getOriginalRep(true).pixels.empty()) << "a save of copies keeps the loaded image";
    p->giveLoadedImageToNextSave();
    EXPECT_EQ(save("given.png"), copied);
    EXPECT_TRUE(p->getOriginalRep(true).pixels.empty()) << "the save was not given the loaded image";
    EXPECT_EQ(save("again.png"), copied);
}

// Given to a save that does not take them (a 16-bit file is decoded afresh), the loaded pixels
// come back whole; and a save that makes its own analysis, given the loaded image or not, writes
// what a save with the loaded analysis writes.
TEST_F(LoadedSaveTest, PixelsTheSaveDidNotTakeComeBackAndAnOwnAnalysisGivesTheSame)
{
    const std::string photo = temp("deep.png");
    lmv::imageio::Image deep;
    ASSERT_TRUE(deep.allocate(96, 64, 3, 16));
    for (int y = 0; y < deep.height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(deep.row(y));
        for (int x = 0; x < deep.width * 3; ++x)
            row[x] = uint16_t(7000 + 310 * y + 91 * x);
    }
    std::string error;
    ASSERT_TRUE(lmv::imageio::writeImage(photo, deep, lmv::imageio::FileType::Png, {}, error)) << error;
    Owned p{create(m_libs.path())};
    float scaling = 0;
    ASSERT_EQ(p->LoadImageFromPath(photo.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_OK);
    Request r = Request::corrective();
    LMVDetector d{};
    ASSERT_EQ(p->ApplyCorrection(&r.stack, &d, false), LMVSTATUS_OK);
    auto save = [&](const std::string& name, bool ownAnalysis) {
        LMVSaveSettings settings{};
        settings.fJpegQuality = 0.92f;
        EXPECT_EQ(p->ProcessImageFromPath(photo.c_str(), temp(name).c_str(), &r.stack, ownAnalysis, &settings,
                                          &r.crop, true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
                  LMVSTATUS_OK);
        lmv::imageio::Image written;
        EXPECT_TRUE(lmv::imageio::readImage(temp(name), written, error)) << error;
        return std::vector<uint8_t>(written.pixels.begin(), written.pixels.end());
    };
    const LmvBitmap before = p->getOriginalRep(true);
    ASSERT_FALSE(before.pixels.empty());
    p->giveLoadedImageToNextSave();
    const std::vector<uint8_t> given = save("given.png", false);
    ASSERT_FALSE(given.empty());
    const LmvBitmap after = p->getOriginalRep(true);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_TRUE(after.pixels == before.pixels) << "the loaded image did not come back whole";
    EXPECT_EQ(save("own.png", true), given);
    p->giveLoadedImageToNextSave();
    EXPECT_EQ(save("own-given.png", true), given);
}

// The analysis stands for another only when made from the same pixels with the same arguments.
TEST(AnalysisInput, AnAnalysisIsKnownByItsPixelsAndEveryArgument)
{
    LumivantImageTransfer image{0, 600, 400, 2400, 4, nullptr, nullptr, nullptr};
    LumivantImageTransfer reduced = image;
    LMV_FACE face{};
    face.left = 10;
    auto key = [&](int iso, int calc, const LumivantImageTransfer* re, const LMV_FACE* faces, int count,
                   const char* camera, bool noise) {
        return PrecalcParams::inputKey(&image, re, nullptr, iso, camera, false, nullptr, true, noise, true, true, false,
                                       false, false, calc, faces, count, "");
    };
    const std::string base = key(100, 0, &reduced, nullptr, 0, "Maker Model", true);
    EXPECT_EQ(base, key(100, 0, &reduced, nullptr, 0, "Maker Model", true));
    LumivantImageTransfer smaller = reduced;
    smaller.iWidth = 300;
    LMV_FACE moved = face;
    moved.left = 11;
    for (const std::string& other :
         {key(200, 0, &reduced, nullptr, 0, "Maker Model", true), key(100, 1, &reduced, nullptr, 0, "Maker Model", true),
          key(100, 0, &smaller, nullptr, 0, "Maker Model", true), key(100, 0, nullptr, nullptr, 0, "Maker Model", true),
          key(100, 0, &reduced, &face, 1, "Maker Model", true), key(100, 0, &reduced, nullptr, 0, "Maker", true),
          key(100, 0, &reduced, nullptr, 0, "Maker Model", false)})
        EXPECT_NE(base, other);
    EXPECT_NE(key(100, 0, &reduced, &face, 1, "", true), key(100, 0, &reduced, &moved, 1, "", true));

    PrecalcParams analysis(nullptr);
    analysis.setAnalysedPixels(7);
    int status = 1;
    EXPECT_FALSE(analysis.madeFrom(base, 7, &status));  // no analysis has run: its input is not this one
    // A run (here one that asks for nothing) leaves an analysis of no known pixels until its caller
    // names them.
    LumivantImageTransfer none{};
    const int ran = analysis.precalculateParams(&none, nullptr, nullptr, -1, "", false, nullptr, false, false, false,
                                                false, false, false, false, 0, nullptr, 0, "", nullptr);
    const std::string noneKey = PrecalcParams::inputKey(&none, nullptr, nullptr, -1, "", false, nullptr, false, false,
                                                        false, false, false, false, false, 0, nullptr, 0, "");
    EXPECT_FALSE(analysis.madeFrom(noneKey, 7, &status));
    analysis.setAnalysedPixels(7);
    ASSERT_TRUE(analysis.madeFrom(noneKey, 7, &status));
    EXPECT_EQ(status, ran);
    EXPECT_FALSE(analysis.madeFrom(noneKey, 8, &status));
    EXPECT_FALSE(analysis.madeFrom(noneKey, 0, &status));
}
