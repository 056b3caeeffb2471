// Loads and saves from paths: a save repeated later gives the same bytes, and a failed load or
// save keeps a reason that names what went wrong.
#include "PlatformObjectFixture.h"

#include "LMVPlatformObject.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include <set>
#include <sstream>

using namespace fixture;

namespace {

int load(LMVPlatformImpl* p, const std::string& path)
{
    float scaling = 0;
    return p->LoadImageFromPath(path.c_str(), nullptr, 160, &scaling, nullptr, nullptr, nullptr);
}

int save(LMVPlatformImpl* p, const std::string& source, const std::string& target, Request& request)
{
    LMVSaveSettings settings{};
    settings.fJpegQuality = 0.9f;
    return p->ProcessImageFromPath(source.c_str(), target.c_str(), &request.stack, false, &settings, &request.crop,
                                   true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr);
}

QByteArray bytesOf(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ways a file carries a date: the text of EXIF, TIFF and XMP dates, an ICC profile's header
// date (three big-endian 16-bit numbers) and a PNG tIME chunk; for each day in `days`.
std::vector<QByteArray> dateForms(const std::set<QDate>& days)
{
    std::vector<QByteArray> forms;
    for (const QDate& d : days) {
        forms.push_back(d.toString(QStringLiteral("yyyy:MM:dd")).toLatin1());
        forms.push_back(d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1());
        const char y1 = char(d.year() >> 8), y0 = char(d.year() & 0xff);
        const char icc[6] = {y1, y0, 0, char(d.month()), 0, char(d.day())};
        const char png[4] = {y1, y0, char(d.month()), char(d.day())};
        forms.push_back(QByteArray(icc, 6));
        forms.push_back(QByteArray("tIME") + QByteArray(png, 4));
    }
    return forms;
}

class LoadSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string temp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    QTemporaryDir m_dir;
};

}  // namespace

// Saves embed an sRGB profile: the staged one, or without it the built-in one, which must not
// carry the moment it was made. Each type is saved twice with one setting and gives the same
// bytes, and no file carries the day it was saved on in any form a date takes in these files, so
// a save made at another moment gives them too.
TEST_F(LoadSaveTest, ASaveRepeatedLaterGivesTheSameBytes)
{
    std::set<QDate> days{QDate::currentDate(), QDateTime::currentDateTimeUtc().date()};
    const std::string source = writePicture(m_dir, "picture.png", 240, 160);
    LibraryFolder installed(true), bare(false);
    struct Setup {
        const char* name;
        const LibraryFolder& libs;
    } setups[] = {{"installed", installed}, {"bare", bare}};
    const char* const types[] = {"png", "jpg", "tif"};
    Request request = Request::corrective();
    const auto saveAll = [&](const char* round) {
        for (const Setup& s : setups) {
            Owned p{create(s.libs.path())};
            ASSERT_EQ(load(p.p, source), LMVSTATUS_OK) << p->lastFailure();
            for (const char* type : types)
                ASSERT_EQ(save(p.p, source, temp(std::string(s.name) + round + "." + type), request), LMVSTATUS_OK)
                    << s.name << " " << type << ": " << p->lastFailure();
        }
    };
    saveAll("1");
    saveAll("2");
    days.insert(QDate::currentDate());
    days.insert(QDateTime::currentDateTimeUtc().date());
    const std::vector<QByteArray> dates = dateForms(days);
    for (const Setup& s : setups)
        for (const char* type : types) {
            const QByteArray first = bytesOf(temp(std::string(s.name) + "1." + type));
            ASSERT_FALSE(first.isEmpty());
            EXPECT_EQ(first, bytesOf(temp(std::string(s.name) + "2." + type))) << s.name << " " << type;
            for (const QByteArray& date : dates)
                EXPECT_FALSE(first.contains(date)) << s.name << " " << type << " carries " << date.toHex().constData();
        }
    // The bare folder's files carry the built-in profile, the installed one's the staged file.
    for (const Setup& s : setups) {
        lmv::imageio::Image img;
        lmv::imageio::SourceInfo info;
        std::string error;
        ASSERT_TRUE(lmv::imageio::readImage(temp(std::string(s.name) + "1.png"), img, info, error)) << error;
        QFile staged(QString::fromStdString(kStageLib + "/supportfiles/Profiles/srgb.icm"));
        ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
        const QByteArray stagedBytes = staged.readAll();
        const std::vector<uint8_t> expected = &s.libs == &bare
                                                  ? lmv::imageio::builtinSrgbProfile()
                                                  : std::vector<uint8_t>(stagedBytes.begin(), stagedBytes.end());
        EXPECT_EQ(info.iccProfile, expected) << s.name;
    }
}

// A save in each colour space names a profile the install lacks on standard error, once, with
// what the file carries instead; a staged profile is never named.
TEST_F(LoadSaveTest, AMissingProfileIsNamedOnceAndAStagedOneNever)
{
    const std::string source = writePicture(m_dir, "spaces.png", 240, 160);
    LibraryFolder installed(true), bare(false);
    Request request = Request::corrective();
    const struct Space {
        int colorSpace;
        const char* profile;
    } spaces[] = {{0, "srgb.icm"}, {1, "ProPhotoRGB.icm"}, {2, "Adobe.icm"}};
    for (const LibraryFolder* libs : {&installed, &bare}) {
        const bool staged = libs == &installed;
        SCOPED_TRACE(staged ? "installed" : "bare");
        Owned p{create(libs->path())};
        ASSERT_EQ(load(p.p, source), LMVSTATUS_OK) << p->lastFailure();
        for (const Space& space : spaces)
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(space.profile);
                LMVSaveSettings settings{};
                settings.fJpegQuality = 0.9f;
                settings.iColorSpace = space.colorSpace;
                const std::string target = temp(std::string(staged ? "i" : "b") + std::to_string(space.colorSpace) +
                                                "-" + std::to_string(round) + ".jpg");
                testing::internal::CaptureStderr();
                const int status = p->ProcessImageFromPath(source.c_str(), target.c_str(), &request.stack, false,
                                                           &settings, &request.crop, true, "", nullptr, nullptr,
                                                           nullptr, 1, 1, nullptr, nullptr, nullptr);
                const std::string said = testing::internal::GetCapturedStderr();
                ASSERT_EQ(status, LMVSTATUS_OK) << p->lastFailure();
                std::vector<std::string> missing;
                std::istringstream lines(said);
                for (std::string line; std::getline(lines, line);)
                    if (line.find("' is missing: ") != std::string::npos)
                        missing.push_back(line);
                if (staged || round > 0) {
                    EXPECT_TRUE(missing.empty()) << said;
                    continue;
                }
                const std::string expected =
                    "'" + libs->file(std::string("supportfiles/Profiles/") + space.profile) + "' is missing: " +
                    (space.colorSpace == 1 ? "the saved files are in sRGB instead of ProPhoto RGB"
                                           : "the saved files carry the built-in profile of that colour space instead");
                EXPECT_EQ(missing, std::vector<std::string>{expected}) << said;
            }
    }
}

TEST_F(LoadSaveTest, AFailedLoadSaysWhyAndASuccessClearsIt)
{
    LibraryFolder libs;
    Owned p{create(libs.path())};
    writeText(temp("notes.png"), "not a picture at all");
    // A camera raw without a raw library: its first directory holds a picture the image reading
    // would take for the photograph.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), QString::fromStdString(temp("shot.dng"))));
    const std::string side = std::to_string(LMVPlatformObject::kMinimumSide);
    const struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {temp("missing.png"), "No such file or directory"},
        {temp("notes.png"), "is not a JPEG, PNG, TIFF, BMP or GIF file"},
        {temp("shot.dng"), "'" + temp("shot.dng") + "' is a camera raw file: open it in LumivantOmnis or develop it with lmv-develop first"},
        {std::string(LMV_TESTDATA_DIR) + "/photos/camera.png", "greyscale and CMYK images are not supported"},
        {writePicture(m_dir, "tiny.png", 8, 8), "too small to correct: 8 x 8 pixels (the shorter side needs at least " + side},
        {writePicture(m_dir, "strip.png", 300, LMVPlatformObject::kMinimumSide - 1), "too small to correct: 300 x"},
        {writePicture(m_dir, "column.png", LMVPlatformObject::kMinimumSide - 1, 300), "too small to correct"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(p.p, c.path), LMVSTATUS_FAIL) << c.path;
        EXPECT_NE(p->lastFailure().find(c.reason), std::string::npos) << p->lastFailure();
    }
    // The smallest picture the engine analyses loads, and the reason goes.
    const std::string smallest =
        writePicture(m_dir, "smallest.png", LMVPlatformObject::kMinimumSide, LMVPlatformObject::kMinimumSide);
    EXPECT_EQ(load(p.p, smallest), LMVSTATUS_OK) << p->lastFailure();
    EXPECT_EQ(p->lastFailure(), "");
}

TEST_F(LoadSaveTest, AFailedSaveSaysWhatFailedAndKeepsTheTarget)
{
    LibraryFolder libs;
    Owned p{create(libs.path())};
    const std::string source = writePicture(m_dir, "picture.png", 240, 160);
    ASSERT_EQ(load(p.p, source), LMVSTATUS_OK);
    writeText(temp("kept.gif"), "keep me");
    Request request = Request::corrective();
    const struct Case {
        std::string target;
        std::string reason;
    } cases[] = {
        {temp("no/such/folder/out.png"), "No such file or directory"},
        {temp("kept.gif"), "the type 'gif' is not one of"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(save(p.p, source, c.target, request), LMVSTATUS_OK) << c.target;
        EXPECT_NE(p->lastFailure().find(c.reason), std::string::npos) << p->lastFailure();
        EXPECT_EQ(p->lastFailure().find("insufficient rights"), std::string::npos) << p->lastFailure();
    }
    EXPECT_EQ(bytesOf(temp("kept.gif")), QByteArray("keep me"));
    // A camera raw as the source: refused with what it is, nothing written.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), QString::fromStdString(temp("shot.dng"))));
    EXPECT_NE(save(p.p, temp("shot.dng"), temp("shot.jpg"), request), LMVSTATUS_OK);
    EXPECT_NE(p->lastFailure().find("is a camera raw file"), std::string::npos) << p->lastFailure();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(temp("shot.jpg"))));
    EXPECT_EQ(save(p.p, source, temp("out.png"), request), LMVSTATUS_OK);
    EXPECT_EQ(p->lastFailure(), "");
}

// A JPEG is encoded while it is corrected: an analysis that fails (a frame 20 pixels high is too
// small for it) writes nothing, neither over an earlier output nor over the original in place,
// and leaves no temporary file; the analysis is the failure told.
TEST_F(LoadSaveTest, AJpegWhoseAnalysisFailsLeavesTheEarlierFilesAsTheyWere)
{
    LibraryFolder libs;
    Owned p{create(libs.path())};
    const std::string source = writePicture(m_dir, "strip.jpg", 200, 20);
    const QByteArray original = bytesOf(source);
    writeText(temp("out.jpg"), "earlier output");
    Request request = Request::corrective();
    for (const std::string& target : {temp("out.jpg"), source}) {
        EXPECT_NE(save(p.p, source, target, request), LMVSTATUS_OK) << target;
        EXPECT_NE(p->lastFailure().find("the analysis of"), std::string::npos) << p->lastFailure();
    }
    EXPECT_EQ(bytesOf(temp("out.jpg")), QByteArray("earlier output"));
    EXPECT_EQ(bytesOf(source), original);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"out.jpg", "strip.jpg"}));
}

