// The platform layer sits below the application: none of its sources includes a header of app/.
// The build puts app/ on the platform's include path (for the one allowed header below), so a
// stray include would compile; this test is what keeps it out.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

const QString kRoot = QDir::cleanPath(QStringLiteral(LMV_TESTDATA_DIR) + "/..");

// Headers of app/ that the platform may include, with the reason.
const QSet<QString> kAllowed = {
    // QLMVPlatform's interface takes the Qt parameter model; its sources are compiled into the
    // platform library itself.
    QStringLiteral("QLMVParams.h"),
};

bool inFolder(const QString& path, const char* folder) { return path.startsWith(kRoot + "/" + folder + "/"); }

// The app/ header a quoted include in `file` reaches, or an empty string. The name is looked up
// as the compiler does: beside the file, then in platform/, then in app/.
QString appHeaderOf(const QString& file, const QString& include)
{
    const QString beside = QDir::cleanPath(QFileInfo(file).dir().filePath(include));
    if (QFileInfo::exists(beside))
        return inFolder(beside, "app") ? beside : QString();
    const QString inPlatform = QDir::cleanPath(kRoot + "/platform/" + include);
    if (QFileInfo::exists(inPlatform))
        return inFolder(inPlatform, "app") ? inPlatform : QString();
    const QString inApp = QDir::cleanPath(kRoot + "/app/" + include);
    if (QFileInfo::exists(inApp))
        return inApp;
    if (include.startsWith("app/"))  // written from the source root
        return QDir::cleanPath(kRoot + "/" + include);
    return QString();
}

// "file: include" for every include of an app/ header in the text of the platform source `path`.
QStringList appIncludesOf(const QString& path, const QByteArray& text)
{
    static const QRegularExpression quoted(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList found;
    for (const QByteArray& line : text.split('\n')) {
        const QRegularExpressionMatch m = quoted.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        const QString header = appHeaderOf(path, m.captured(1));
        if (!header.isEmpty() && !kAllowed.contains(QFileInfo(header).fileName()))
            found << QDir(kRoot).relativeFilePath(path) + ": " + m.captured(1);
    }
    return found;
}

// The platform library's own sources (its tests may use the application's classes).
QStringList platformSources()
{
    QStringList files;
    QDirIterator it(kRoot + "/platform", {"*.h", "*.cpp"}, QDir::Files);
    while (it.hasNext())
        files << it.next();
    return files;
}

TEST(Layering, NoPlatformSourceIncludesAnApplicationHeader)
{
    const QStringList files = platformSources();
    ASSERT_GT(files.size(), 20) << "platform sources not found under " << kRoot.toStdString();
    QStringList found;
    for (const QString& path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        found += appIncludesOf(path, f.readAll());
    }
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST(Layering, TheCheckSeesEveryFormOfAnApplicationInclude)
{
    const QString path = kRoot + "/platform/Probe.cpp";
    const QStringList found = appIncludesOf(path, "#include \"ClipartDetectionObserver.h\"\n"
                                                  "  #  include \"../app/MainWindow.h\"\n"
                                                  "#include \"app/OpenFileManager.h\"\n"
                                                  "#include \"QLMVParams.h\"\n"
                                                  "#include \"Environment.h\"\n"
                                                  "#include \"ImageIO.h\"\n"
                                                  "#include <QString>\n");
    EXPECT_EQ(found, (QStringList{"platform/Probe.cpp: ClipartDetectionObserver.h",
                                  "platform/Probe.cpp: ../app/MainWindow.h",
                                  "platform/Probe.cpp: app/OpenFileManager.h"}));
}

}  // namespace
