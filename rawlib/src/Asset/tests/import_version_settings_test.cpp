// Settings of a newly imported version that follow from the file alone.
#include "Asset/ImportVersionSettings.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// An ASSERT in a void helper returns from the helper alone, so a failed open marks the test failed
// while its body goes on. Opening for writing also empties a file that exists.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(ImportVersionSettings, OrientationGivesQuarterTurns)
{
    const struct {
        int orientation;
        // Mirrored orientations (2, 4, 5 and 7) and values outside 1 to 8 give no turn.
        // Orientation 6 gives 3 and 8 gives 1, so the two quarter turns go opposite ways.
        int turns;
    } cases[] = {{1, 0}, {2, 0}, {3, 2}, {4, 0}, {5, 0}, {6, 3}, {7, 0}, {8, 1}, {0, 0}, {9, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportVersionSettings::autorotateForOrientation(c.orientation), c.turns) << c.orientation;
}

TEST(ImportVersionSettings, SidecarsBesideTheFile)
{
    QTemporaryDir dir;
    // The inner dot shows that the last suffix alone is dropped for the stem, "it's.v2". Sidecars
    // stay in place once created, so every new one must win over those before it. The two
    // spellings of a suffix are separate files only where the file system tells case apart.
    const QFileInfo photo(dir.path() + QStringLiteral("/it's.v2.jpg"));
    touch(photo.filePath());
    EXPECT_TRUE(ImportVersionSettings::xmpSidecar(photo).isEmpty());
    EXPECT_TRUE(ImportVersionSettings::dorSidecar(photo).isEmpty());
    touch(dir.path() + QStringLiteral("/it's.v2.XMP"));
    EXPECT_EQ(ImportVersionSettings::xmpSidecar(photo), dir.path() + QStringLiteral("/it's.v2.XMP"));
    touch(dir.path() + QStringLiteral("/it's.v2.xmp"));
    EXPECT_EQ(ImportVersionSettings::xmpSidecar(photo), dir.path() + QStringLiteral("/it's.v2.xmp"))
        << "the lower-case sidecar is looked for first";
    // The library's own name, the whole file name with ".xmp", goes before the stem's.
    touch(dir.path() + QStringLiteral("/it's.v2.jpg.XMP"));
    EXPECT_EQ(ImportVersionSettings::xmpSidecar(photo), dir.path() + QStringLiteral("/it's.v2.jpg.XMP"));
    touch(dir.path() + QStringLiteral("/it's.v2.jpg.xmp"));
    EXPECT_EQ(ImportVersionSettings::xmpSidecar(photo), dir.path() + QStringLiteral("/it's.v2.jpg.xmp"));
    touch(dir.path() + QStringLiteral("/it's.v2.jpg.dor"));
    EXPECT_EQ(ImportVersionSettings::dorSidecar(photo), dir.path() + QStringLiteral("/it's.v2.jpg.dor"));
}

TEST(ImportVersionSettings, FileDateIsUtcWithMilliseconds)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.jpg");
    touch(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 23:30:05.120 at two hours ahead of UTC is 21:30:05.120 in UTC, still on 29 February. The
    // QFileInfo is built after the time is set and the file closed, so it can't hold an earlier
    // date.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 30, 5, 120), Qt::OffsetFromUTC, 2 * 3600);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(ImportVersionSettings::fileDate(QFileInfo(path)), QStringLiteral("2024-02-29 21:30:05.120"));
}

// The import dialog names a preset by its path below the user folder, as the presets tree gives it.
TEST(ImportVersionSettings, PresetNamesStayInTheirFolder)
{
    // The name is resolved before it is judged: "Presets/a/../Warm" ends inside the folder and is
    // accepted, "Presets/a/../../x" ends outside and gives an empty string. "PresetsX/Warm" shows
    // that the folder name must match as a whole component, and "..x" is an ordinary name.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"Presets/Warm", "/h/Presets/Warm.xmp"},
                 {"Presets/Portrait/Soft", "/h/Presets/Portrait/Soft.xmp"},
                 {"Presets/B&W, strong", "/h/Presets/B&W, strong.xmp"},
                 {"Presets/..x", "/h/Presets/..x.xmp"},
                 {"Presets/a/../Warm", "/h/Presets/Warm.xmp"},
                 {"Warm", ""},
                 {"Presets", ""},
                 {"Presets/../x", ""},
                 {"Presets/a/../../x", ""},
                 {"../../etc/x", ""},
                 {"/h/Presets/Warm", ""},
                 {"PresetsX/Warm", ""},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportVersionSettings::presetFile(QStringLiteral("/h/Presets"), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.file))
            << c.name;
    // An embedded null character is refused. It can't be a row of the table, whose C strings would
    // end at it.
    EXPECT_EQ(ImportVersionSettings::presetFile(QStringLiteral("/h/Presets"), QStringLiteral("Presets/a") + QChar(0)),
              QString());
}
