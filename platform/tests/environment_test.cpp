/*
 * Checks the application-wide settings of Environment: folders, service addresses, language,
 * logging, file types, observers and small stores. The names and version given once at suite start
 * reappear in the expected paths and addresses, and files are written under a temporary root or a
 * temporary folder. Environment keeps its state between tests of the same process, so tests that
 * look at a value never yet set depend on running before anything sets it. Tests that change
 * shared state needed later, such as the log name, the message handler or the scheme variable, put
 * it back themselves.
 */
#include "ClipartDetectionObserver.h"
#include "Environment.h"
#include "TestFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class EnvironmentTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because the folder, settings and address
    // expectations below contain these names and this version: the version, for instance, is a
    // path segment of the product and message catalogues.
    static void SetUpTestSuite()
    {
        Environment::initApp("Orvalis", "Lumivant Omnis v3", "3.12.2.2045");
    }
    static QString root() { return TempXdgFolders::root(); }

    // Creates the parent folders and replaces any previous content; the file is closed when f goes
    // out of scope, so a reader called next sees all of it. The ASSERT needs a function returning
    // void, and its failure leaves only this helper: the calling test goes on.
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file, so callers
    // look for expected content rather than for the absence of an error.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A Qt message handler is a plain function pointer and can capture nothing, hence this global
// list. A test clears it before installing captureMessages, then puts the previous handler back
// before judging what was collected.
QStringList g_messages;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

}  // namespace

TEST_F(EnvironmentTest, ProductIdIsAPrivateCopy)
{
    // With no id set the two getters differ: one gives a placeholder text, the other a null
    // pointer. This holds only until setProductId is first called in the process, so these lines
    // must come before it.
    EXPECT_EQ(Environment::getLMVProductID(), "unsupported");
    EXPECT_EQ(Environment::productId(), nullptr);
    char id[] = "Lumivant Omnis v3";
    Environment::setProductId(id);
    // Changing the caller's buffer after the call must not show in the stored id, which proves
    // that the characters were copied and not just the pointer.
    id[0] = 'X';
    EXPECT_STREQ(Environment::productId(), "Lumivant Omnis v3");
    EXPECT_EQ(Environment::getLMVProductID(), "Lumivant Omnis v3");
}

TEST_F(EnvironmentTest, FoldersFollowTheStandardLocations)
{
    const QString shared = root() + "/data/Orvalis/Lumivant Shared";
    // Folders and files are compared as exact strings, so a trailing slash is part of what is
    // expected: presets, looks, uploads and apptrack end in one, the raw cache and the data folder
    // do not. A caller that appends a file name depends on this difference.
    const std::pair<QString, QString> cases[] = {
        {Environment::lumivantSharedlocation(false), shared},
        {Environment::lumivantSharedlocation(true), root() + "/system-data/Orvalis/Lumivant Shared"},
        {Environment::dataLocation(), root() + "/data/Orvalis/Lumivant Omnis v3"},
        {Environment::cacheLocation(), root() + "/cache/Orvalis/Lumivant Omnis v3"},
        {Environment::genericCacheLocation(), root() + "/cache"},
        {Environment::appTrackLocation(), root() + "/cache/Orvalis/apptrack/"},
        {Environment::presetsLocation(), shared + "/presets-v3/"},
        {Environment::looksLocation(), shared + "/Looks/"},
        {Environment::rawCacheLocation(), shared + "/rawengine"},
        {Environment::pendingUploadsLocation(), shared + "/PendingUploads/"},
        {Environment::channelsLocation(), root() + "/data/Orvalis/Lumivant Omnis v3/channels.xml"},
        {Environment::getLastPresetFilePath(), root() + "/data/Orvalis/Lumivant Omnis v3/lastused.preset"},
        {Environment::logFilePath(), shared + "/LumivantOmnisV3.log"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);

    // The getters above only build names; this call makes the folders, which is why existence is
    // checked after it.
    Environment::ensurePathsExist();
    for (const QString& folder : {Environment::cacheLocation(), Environment::dataLocation(), Environment::appTrackLocation(),
                                  Environment::presetsLocation(), Environment::looksLocation(),
                                  Environment::rawCacheLocation(), Environment::pendingUploadsLocation()})
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
}

TEST_F(EnvironmentTest, ResourcesFolderFallsBackOnlyWhileNeverSet)
{
    Environment::setBinDirectory("/opt/lumivant/lib/lumivant");
    // No resources folder has been set yet, so the binary folder answers for it. An earlier call
    // to setResourcesDirectory in the same process would make this fail.
    EXPECT_EQ(Environment::resourcesDirectory(), "/opt/lumivant/lib/lumivant");
    EXPECT_EQ(Environment::getHWLPath(), "/opt/lumivant/bin/Hubwell");
    // An empty name counts as set: the getter returns it as it is and does not go back to the
    // binary folder.
    Environment::setResourcesDirectory("");
    EXPECT_EQ(Environment::resourcesDirectory(), "");
    Environment::setResourcesDirectory("/opt/lumivant/share/lumivant");
    EXPECT_EQ(Environment::resourcesDirectory(), "/opt/lumivant/share/lumivant");
}

TEST_F(EnvironmentTest, WorkFolderDefaultsToTheTemporaryFolder)
{
    // Has to be read before setWorkDirectory is called, as the default shows only while no folder
    // was given.
    EXPECT_EQ(Environment::workDirectory(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    Environment::setWorkDirectory("/somewhere");
    EXPECT_EQ(Environment::workDirectory(), "/somewhere");
}

TEST_F(EnvironmentTest, NewestNumberedHelpFile)
{
    const QString help = Environment::productHelpLocation("guide");
    EXPECT_EQ(help, root() + "/cache/Orvalis/help/guide");
    // The help folder does not exist at this point, and the number 0 stands for nothing found.
    EXPECT_EQ(Environment::findHelpFile("guide").first, 0);
    // Names are ordered as numbers, so 12 beats 9 although it sorts before it as text. The word,
    // the negative number and the .txt file are passed over; if the extension were ignored, 40
    // would win.
    for (const char* name : {"3.rcc", "12.rcc", "abc.rcc", "-5.rcc", "40.txt", "9.rcc"})
        writeFile(help + '/' + name, "x");
    const auto found = Environment::findHelpFile("guide");
    EXPECT_EQ(found.first, 12);
    EXPECT_EQ(found.second.fileName(), "12.rcc");
    EXPECT_EQ(Environment::productResourceLocation("pack"), root() + "/cache/Orvalis/resources/pack");
}

TEST_F(EnvironmentTest, ConfigurationOverrides)
{
    // The default addresses are read before any override, because the default text is itself the
    // key under which the configuration file replaces it.
    const QString learn = Environment::learnMoreUrl().toString();
    const QString support = Environment::supportUrl().toString();
    EXPECT_TRUE(learn.endsWith("/assets/redirect/lumivantomnis-learn.html"));
    EXPECT_TRUE(support.endsWith("/assets/redirect/support.html"));
    EXPECT_TRUE(Environment::userManualUrl().toString().endsWith("/assets/redirect/lumivantomnis-manual.html"));
    // A text without an override comes back unchanged, so a key doubles as its own default; the
    // refused lines further down are recognised by the same rule.
    EXPECT_EQ(Environment::configString("https://example.invalid/x"), "https://example.invalid/x");
    EXPECT_EQ(Environment::configString(""), "");

    const QString serviceHost = Environment::server().first;
    QTemporaryDir dir;
    const QString path = dir.filePath("config.txt");
    // The accepted shape is a quoted key, an equals sign, a quoted value and a semicolon ending
    // the line. Blanks around the equals sign or before the semicolon are allowed, and so is a
    // carriage return at the end. A leading blank, a blank after the last semicolon, an unquoted
    // value or an equals sign inside the value makes the line count for nothing.
    writeFile(path, QString("\"%1\" = \"https://local/learn\";\n"
                            "\"" + serviceHost + "\"=\"127.0.0.1\";\n"
                            "\"blank\"=\"before the semicolon\" ;\n"
                            "\"after\"=\"a blank after the semicolon\"; \n"
                            "\"eq\"=\"a=b\";\n"
                            " \"leading\"=\"blank\";\n"
                            "\"noquotes\"=plain;\n"
                            "\"twice\"=\"first\";\n"
                            "\"twice\"=\"second\";\r\n"
                            "\"spaced\"   =   \"value\"  ;  trailing;\n")
                        .arg(learn)
                        .toUtf8());
    Environment::setConfigFile(path);
    EXPECT_EQ(Environment::learnMoreUrl().toString(), "https://local/learn");
    EXPECT_EQ(Environment::productCatalogUrl().host(), "127.0.0.1") << "the service can be pointed elsewhere";
    EXPECT_EQ(Environment::server(), qMakePair(QString("127.0.0.1"), 443));
    EXPECT_EQ(Environment::supportUrl().toString(), support);
    // Where key and value are equal here, the line was not taken and the key came back. For
    // "twice" the later line wins, and "spaced" is accepted despite the text after its first
    // semicolon, since the line still ends in one.
    const std::pair<const char*, const char*> cases[] = {
        {"blank", "before the semicolon"}, {"after", "after"}, {"eq", "eq"}, {"leading", "leading"}, {"noquotes", "noquotes"},
        {"twice", "second"}, {"spaced", "value"},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(Environment::configString(key), value) << key;
    // A file that cannot be found leaves the earlier overrides in force instead of clearing them.
    // The host override therefore lasts beyond this test, and the next one compares with server()
    // rather than with a fixed name.
    Environment::setConfigFile(dir.filePath("missing.txt"));
    EXPECT_EQ(Environment::configString("twice"), "second");
}

TEST_F(EnvironmentTest, ServiceAddresses)
{
    qunsetenv("ORVALIS_HUBWELL_SCHEME");
    EXPECT_EQ(Environment::scheme(), "https");
    QUrl products = Environment::productCatalogUrl();
    EXPECT_EQ(products.scheme(), "https");
    EXPECT_EQ(products.port(), 443);
    EXPECT_EQ(products.path(), "/products/3.12.2.2045/macosx/uid");
    EXPECT_EQ(products.host(), Environment::server().first);

    // The variable is read at each call: the same getter that gave https a moment ago now gives
    // http, with no new setup.
    qputenv("ORVALIS_HUBWELL_SCHEME", "http");
    EXPECT_EQ(Environment::productCatalogUrl().scheme(), "http");
    // Removing the authority takes the two slashes with it, leaving "http:/v0.1/..."; the
    // comparison thus does not depend on host or port.
    EXPECT_EQ(Environment::appTrackUrl().toString(QUrl::RemoveAuthority), "http:/v0.1/metrics/macosx/uid");
    const QUrl cast = Environment::appCastUrl();
    EXPECT_EQ(cast.scheme(), "https") << "the update feed ignores the scheme variable";
    EXPECT_EQ(cast.port(), 20080);
    EXPECT_EQ(cast.path(), "/macosx/appcast.xml");
    const QUrl messages = Environment::messageCatalogUrl();
    EXPECT_EQ(messages.path(), "/messages/3.12.2.2045/");
    EXPECT_EQ(messages.query(), "lang=" + QLocale::system().name());
    qunsetenv("ORVALIS_HUBWELL_SCHEME");
}

TEST_F(EnvironmentTest, InterfaceLanguageIsSharedWithTheCompanion)
{
    // Holds only while no language has been chosen in this process.
    EXPECT_EQ(Environment::locale(), QLocale::system());
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    Environment::setLocale(QString("ru"));
    EXPECT_EQ(Environment::languageIsoCode(), "ru");
    // Both of these are refused, the second for its upper-case code. Each leaves one message and
    // the language stays Russian, which is why exactly two messages are expected below.
    Environment::setLocale(QString("pt"));
    Environment::setLocale(QString("DE"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(Environment::locale().language(), QLocale::Russian);
    EXPECT_TRUE(g_messages.filter("no localization for").size() == 2) << g_messages.join('|').toStdString();

    // The choice is read back from the companion's own settings file, so file name, key and the
    // two-letter value are a contract with another program.
    QSettings companion(root() + "/config/Orvalis/Orvalis Hubwell.conf", QSettings::IniFormat);
    EXPECT_EQ(companion.value("SelectedLocale").toString(), "ru");

    // The overload taking a QLocale accepts a country as well, but the code reported is the
    // language alone: "de", not "de_CH".
    Environment::setLocale(QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(Environment::languageIsoCode(), "de");
    EXPECT_EQ(Environment::loadTranslation(QLocale(QLocale::German), "missing", root()), nullptr);
}

TEST_F(EnvironmentTest, LogLineFormats)
{
    // The folder must exist, because a message whose log folder is missing is dropped. The old log
    // is then removed so that the file holds just the four lines written here.
    QDir().mkpath(Environment::lumivantSharedlocation(false));
    QFile::remove(Environment::logFilePath());
    const QMessageLogContext context("src/panel.cpp", 42, "void Panel::apply()", "core.lib");
    const QMessageLogContext bare;
    Environment::redirectMessageOutput(QtWarningMsg, context, "levels differ");
    Environment::redirectMessageOutput(QtDebugMsg, bare, "no context");
    Environment::redirectMessageOutput(QtInfoMsg, context, QString::fromUtf8("caf\u00e9"));
    Environment::redirectMessageOutput(QtCriticalMsg, context, "c");

    const QStringList lines = QString::fromLocal8Bit(readAll(Environment::logFilePath())).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QString stamp = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d";
    const QString patterns[] = {
        stamp + " Warning: levels differ \\(src/panel\\.cpp:42, void Panel::apply\\(\\)\\)",
        stamp + " Debug: no context \\(unknown:0, unknown\\)",
        stamp + " Info: caf\u00e9 \\(src/panel\\.cpp:42, void Panel::apply\\(\\)\\)",
        stamp + " Critical: c \\(src/panel\\.cpp:42, void Panel::apply\\(\\)\\)",
    };
    // The pattern is anchored at both ends, so anything extra before the time stamp or after the
    // closing bracket fails.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(QRegularExpression("^" + patterns[i] + "$").match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST_F(EnvironmentTest, FatalMessageIsWrittenBeforeTheProcessEnds)
{
    QDir().mkpath(Environment::lumivantSharedlocation(false));
    QFile::remove(Environment::logFilePath());
    const QMessageLogContext context("f.cpp", 1, "g", nullptr);
    // The statement runs in a child process, which must die. What the child wrote to the log stays
    // on disk for the parent to read; the old log was removed first, so the line found can only
    // come from this run.
    EXPECT_DEATH(Environment::redirectMessageOutput(QtFatalMsg, context, "gone"), "");
    EXPECT_TRUE(readAll(Environment::logFilePath()).contains(" Fatal: gone (f.cpp:1, g)\n"));
}

TEST_F(EnvironmentTest, LogFileIsTrimmedAtStartAndMessagesWithoutAFolderAreDropped)
{
    const QString log = Environment::logFilePath();
    // The limit is exact: a log of 1000000 bytes is kept and one byte more gets the file deleted
    // at start.
    for (auto [size, kept] : {std::pair<int, bool>{1000001, false}, {1000000, true}}) {
        writeFile(log, QByteArray(size, 'x'));
        Environment::initLogging();
        // initLogging installs the logging handler; passing null restores Qt's default one, so
        // that later messages do not go to the log.
        qInstallMessageHandler(nullptr);
        EXPECT_EQ(QFile::exists(log), kept) << size;
    }

    Environment::initLogging();
    qWarning("through the handler");
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(readAll(log).contains("Warning: through the handler ("));

    QTemporaryDir elsewhere;
    // The name is used as part of a path, which here leads into a folder that does not exist. The
    // message is lost without an error, and neither folder nor file is created for it.
    Environment::setLogFileName("../missing-folder/x/log");
    Environment::redirectMessageOutput(QtWarningMsg, QMessageLogContext(), "lost");
    EXPECT_FALSE(QFile::exists(Environment::logFilePath()));
    // The name is shared state and later tests log too, so the usual one is put back.
    Environment::setLogFileName("LumivantOmnisV3");
}

TEST_F(EnvironmentTest, FileTypesAndExtensions)
{
    Environment::setSupportedFileTypes({});
    EXPECT_TRUE(Environment::isSupportedExtension("anything")) << "no list accepts everything";

    struct Case { QStringList types; QStringList extensions; };
    // Either spelling of JPEG or TIFF, in any of the cases tried, yields both lower-case
    // extensions: "Jpeg" gives jpg and jpeg. A type without such a rule, like "NEF", keeps the
    // case it was given in.
    const Case cases[] = {
        {{"JPEG", "TIF", "BMP", "PNG"}, {"jpg", "jpeg", "tif", "tiff", "bmp", "png"}},
        {{"Jpeg", "tiff", "NEF"}, {"jpg", "jpeg", "tif", "tiff", "NEF"}},
        {{"jpg", "gif"}, {"jpg", "jpeg", "gif"}},
    };
    for (const auto& c : cases) {
        Environment::setSupportedFileTypes(c.types);
        EXPECT_EQ(Environment::supportedExtensions(), c.extensions) << c.types.join(',').toStdString();
    }

    const QStringList raw = Environment::supportedRawExtensions();
    EXPECT_EQ(raw, (QStringList{"nef", "orf", "cr2", "raw", "pef", "arw", "nrw", "srw", "rw2", "dng", "rwl",
                                "raf", "crw", "mrw", "dcr", "psd", "cr3"}));
    Environment::setSupportedFileTypes(QStringList{"JPEG", "TIF", "bmp", "png"} + raw);
    // Four types expand to six extensions, as jpg and tif each bring their longer form, and the
    // seventeen raw ones are added unchanged.
    EXPECT_EQ(Environment::supportedExtensions().size(), 6 + 17);
    const std::pair<const char*, bool> supported[] = {{"JPG", true}, {"tiff", true}, {"gif", false}, {"CR3", true}, {"heic", false}};
    for (const auto& [ext, expected] : supported)
        EXPECT_EQ(Environment::isSupportedExtension(ext), expected) << ext;
    EXPECT_TRUE(Environment::isSupportedRawExtension("CR3"));
    EXPECT_FALSE(Environment::isSupportedRawExtension("heic"));
    EXPECT_FALSE(Environment::isSupportedRawExtension("jpg"));
}

TEST_F(EnvironmentTest, ClipartSwitchNotifiesItsObservers)
{
    ASSERT_TRUE(Environment::isClipartDetectionEnabled());
    // Declared before the observers, whose callbacks hold a reference to it, so it is destroyed
    // after them.
    std::vector<std::pair<int, bool>> calls;
    ClipartDetectionObserver first([&](bool on) { calls.emplace_back(1, on); });
    ClipartDetectionObserver second([&](bool on) { calls.emplace_back(2, on); });
    {
        // Leaving the scope ends this registration, so 3 must not appear in any later list.
        ClipartDetectionObserver gone([&](bool on) { calls.emplace_back(3, on); });
    }
    Environment::setClipartDetectionEnabled(true);
    EXPECT_TRUE(calls.empty()) << "an unchanged value notifies nobody";
    Environment::setClipartDetectionEnabled(false);
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
    EXPECT_FALSE(Environment::isClipartDetectionEnabled());

    // An observer deleted by an earlier one during the same notification is not called.
    calls.clear();
    // The remover is registered before the observer it deletes, so the deletion happens while that
    // one is still waiting for its turn in the same notification. 5 must then be missing from the
    // calls.
    ClipartDetectionObserver* later = nullptr;
    ClipartDetectionObserver remover([&](bool on) {
        calls.emplace_back(4, on);
        delete later;
        later = nullptr;
    });
    later = new ClipartDetectionObserver([&](bool on) { calls.emplace_back(5, on); });
    Environment::setClipartDetectionEnabled(true);
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {4, true}}));
    EXPECT_EQ(later, nullptr);

    // An observer without a callback is accepted when made; the exception comes only when a change
    // tries to call it, and it reaches whoever made the change.
    ClipartDetectionObserver empty(nullptr);
    EXPECT_THROW(Environment::setClipartDetectionEnabled(false), std::bad_function_call);
}

TEST_F(EnvironmentTest, ClipartCallbacksRunInOrderAndGoByTheirOwner)
{
    // Earlier tests may have left the switch either way, and an unchanged value notifies nobody,
    // so the test works from the current value and its opposite.
    const bool initial = Environment::isClipartDetectionEnabled();
    std::vector<int> calls;
    int a = 0, b = 0;
    Environment::addClipartDetectionObserver(&a, [&](bool) { calls.push_back(1); });
    Environment::addClipartDetectionObserver(&a, [&](bool on) { calls.push_back(on ? 31 : 30); });
    std::string capture(1000, 'x');  // a callable too large to be stored inline
    Environment::addClipartDetectionObserver(&b, [&, capture](bool) {
        Environment::removeClipartDetectionObserver(&b);  // its own registration, while it runs
        // The capture is read after the registration has been removed: the callable must outlive
        // its own removal until it returns. If it were destroyed at once, this would read a dead
        // string instead of giving 1000.
        calls.push_back(int(capture.size()));
    });
    Environment::setClipartDetectionEnabled(!initial);
    // The new value is the opposite of the initial one: starting from on, the callbacks get false
    // and the second records 30. Both callbacks of owner a run, in the order they were added.
    EXPECT_EQ(calls, (std::vector<int>{1, initial ? 30 : 31, 1000}));

    calls.clear();
    Environment::setClipartDetectionEnabled(initial);
    EXPECT_EQ(calls, (std::vector<int>{1, initial ? 31 : 30})) << "b removed itself";
    Environment::removeClipartDetectionObserver(&a);  // both of its registrations
    calls.clear();
    Environment::setClipartDetectionEnabled(!initial);
    Environment::setClipartDetectionEnabled(initial);
    EXPECT_TRUE(calls.empty());
}

// Removals during a notification shift the list: every observer registered when the change began
// and still registered is called once, and one registered during it only at the next change.
TEST_F(EnvironmentTest, ClipartObserversRemovedOrAddedWhileNotifiedAreEachCalledOnceAtMost)
{
    const bool initial = Environment::isClipartDetectionEnabled();
    std::vector<int> calls;
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    Environment::addClipartDetectionObserver(&a, [&](bool) { calls.push_back(1); });
    Environment::addClipartDetectionObserver(&b, [&](bool) {
        calls.push_back(2);
        Environment::removeClipartDetectionObserver(&a);  // one already called, before this one
        Environment::removeClipartDetectionObserver(&d);  // one not called yet
        Environment::addClipartDetectionObserver(&e, [&](bool) { calls.push_back(5); });
    });
    Environment::addClipartDetectionObserver(&c, [&](bool) { calls.push_back(3); });
    Environment::addClipartDetectionObserver(&d, [&](bool) { calls.push_back(4); });
    Environment::setClipartDetectionEnabled(!initial);
    // The list starts as a, b, c, d. While b runs, a goes and c moves one place forward, yet c
    // must be neither skipped nor called twice; d is gone before its turn and e waits for the next
    // change.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    Environment::removeClipartDetectionObserver(&b);
    calls.clear();
    Environment::setClipartDetectionEnabled(initial);
    EXPECT_EQ(calls, (std::vector<int>{3, 5}));
    // Owners a and d were removed during the notification and b after it; these two remain, and
    // their callbacks refer to locals of this test.
    for (const int* owner : {&c, &e})
        Environment::removeClipartDetectionObserver(owner);
}

TEST_F(EnvironmentTest, OncePerInterval)
{
    QSettings settings;
    // Without a stored moment the first call is due at once; a stamp left by an earlier run could
    // make it refuse.
    settings.remove("check");
    // The clock's own moment: a run stamps it.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    EXPECT_TRUE(Environment::doOnceaNumerOfMinutes("check", 1440));
    EXPECT_FALSE(Environment::doOnceaNumerOfMinutes("check", 1440));
    const qint64 stamp = settings.value("check").toString().toLongLong();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentMSecsSinceEpoch());

    const qint64 now = 1700000000000;
    struct Case { QString stored; int minutes; bool expected; };
    // With the moment fixed, 61 seconds is past one minute and 30 seconds is not. A stored text
    // that is no number does not block the run.
    const Case cases[] = {
        {QString::number(now - 61000), 1, true}, {QString::number(now - 30000), 1, false},
        {"not a number", 1440, true}, {QString::number(now - 1000), 100000, false},
        // Stamped in the future (a clock set back): too soon until the span has passed from it.
        {QString::number(now + 1000), 1, false},
    };
    for (const auto& c : cases) {
        settings.setValue("check", c.stored);
        settings.sync();
        EXPECT_EQ(Environment::doOnceaNumerOfMinutes("check", c.minutes, now), c.expected) << c.stored.toStdString();
        EXPECT_EQ(settings.value("check").toString(), c.expected ? QString::number(now) : c.stored)
            << "a run stamps its moment, a refusal leaves the last one";
    }

    Environment::saveLastSaveFolder("/photos/out");
    EXPECT_EQ(Environment::getLastSaveFolder(), "/photos/out");
    // Shows that the settings land under the temporary root, in a file named after the
    // application, and not in the user's own configuration.
    EXPECT_TRUE(QFile::exists(root() + "/config/Orvalis/Lumivant Omnis v3.conf"));
}
// The interval is "at least N minutes since": exactly N minutes after the stored moment is still
// too soon, one millisecond more is not. The moment is given, so each boundary is met exactly;
// 100000 minutes is past what 32 bits of milliseconds hold.
TEST_F(EnvironmentTest, OncePerIntervalBoundsAreExact)
{
    QSettings settings;
    const qint64 last = 1700000000000;
    for (int minutes : {1, 1440, 100000}) {
        // The cast comes before the product because 100000 * 60000 is 6000000000, beyond a 32-bit
        // int.
        const qint64 span = static_cast<qint64>(minutes) * 60000;
        // For one minute these are 59999, 60000 and 60001 ms, and only the last may run. The
        // stored moment must change in that case alone.
        for (const qint64 after : {span - 1, span, span + 1}) {
            settings.setValue("check", QString::number(last));
            const bool ran = Environment::doOnceaNumerOfMinutes("check", minutes, last + after);
            EXPECT_EQ(ran, after > span) << minutes << " minutes, " << after << " ms since the last run";
            EXPECT_EQ(settings.value("check").toString().toLongLong(), ran ? last + after : last);
        }
    }
}

TEST_F(EnvironmentTest, ReadingSmallFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("note.txt");
    // The length is given because the text holds a zero byte: 6 + 1 + 5 = 12. Without it the array
    // would end at that byte and the test could not show that readFile itself stops there.
    writeFile(path, QByteArray("before\0after", 12));
    auto result = Environment::readFile(path);
    EXPECT_FALSE(result.first) << "the flag says nothing";
    EXPECT_EQ(result.second, "before");

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    result = Environment::readFile(dir.filePath("missing.txt"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(result.second.isEmpty());
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_TRUE(g_messages[0].startsWith("Can't find file:"));
    EXPECT_EQ(QString(Environment::libraryLogCategory().categoryName()), "core.lib");
    EXPECT_TRUE(Environment::libraryLogCategory().isDebugEnabled());
}

TEST_F(EnvironmentTest, NewestPhotoEditorBundle)
{
    QTemporaryDir dir;
    const QString prefs = dir.filePath("prefs"), apps = dir.filePath("apps");
    QDir().mkpath(prefs);
    QDir().mkpath(apps);
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps), "");

    const QString installed = dir.filePath("installed/");
    // The location is read from the preferences file up to the first zero character, so what
    // follows is ignored; in the next file the text ahead of the path is skipped. The third
    // belongs to another program, and its higher number must not count.
    writeFile(prefs + "/Adobe Photoshop 2023 Paths", (installed + QString(QChar(0)) + "junk").toUtf8());
    writeFile(prefs + "/Adobe Photoshop 2024 Paths", ("prefix " + installed).toUtf8());
    writeFile(prefs + "/Adobe Illustrator 2030 Paths", installed.toUtf8());
    // Only the 2023 bundle exists, so a newer preferences file alone is not enough: the bundle it
    // points to must be on disk.
    QDir().mkpath(installed + "Adobe Photoshop 2023.app");
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps), installed + "Adobe Photoshop 2023.app")
        << "the newer version's bundle is missing";
    QDir().mkpath(installed + "Adobe Photoshop 2024.app");
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps), installed + "Adobe Photoshop 2024.app");

    // The applications folder is searched as well, each bundle lying in a folder of its own name;
    // its 2025 is newer than the 2024 known from the preferences.
    QDir().mkpath(apps + "/Adobe Photoshop 2025/Adobe Photoshop 2025.app");
    QDir().mkpath(apps + "/Adobe Photoshop 2024/Adobe Photoshop 2024.app");
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps), apps + "/Adobe Photoshop 2025/Adobe Photoshop 2025.app");
}

TEST_F(EnvironmentTest, NativeStoreNamesStayInsideTheConfigurationFolder)
{
    EXPECT_EQ(Environment::getRegValue("Software\\Orvalis", "missing", false), "");
    // On Unix the native format is a file, and the slashes in this name become folders. The
    // backslashes of the registry-style key used below must lead to the same file.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "HKEY_CURRENT_USER/Software/Orvalis");
    store.setValue("Version", "3");
    store.sync();
    EXPECT_EQ(Environment::getRegValue("Software\\Orvalis", "Version", false), "3");
    // A key that climbs out with ".." is answered like a missing value.
    EXPECT_EQ(Environment::getRegValue("..\\..\\etc", "x", false), "");
}

// A message that ends the program is said on standard error as well as in the log, so that a
// start whose toolkit cannot reach its display is never a silent abort.
TEST_F(EnvironmentTest, AFatalMessageIsSaidOnStandardErrorBeforeTheProgramEnds)
{
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // it does not depend on threads already running in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The last argument is matched against what the child wrote to standard error, so dying
    // without the text fails the test.
    EXPECT_DEATH(Environment::redirectMessageOutput(QtFatalMsg, QMessageLogContext(),
                                                    QStringLiteral("could not connect to display :88")),
                 "could not connect to display :88");
}
