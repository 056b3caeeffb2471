#include "Environment.h"

#include "FileTypes.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>
#include <QUrlQuery>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

QByteArray Environment::m_productId;
QString Environment::m_workDir;
QString Environment::m_binDir;
QString Environment::m_resourcesDir;
QString Environment::m_logFileName = QStringLiteral("LumivantOmnisV3");
QStringList Environment::m_supportedFileTypes;
std::vector<Environment::ClipartCallback> Environment::m_clipartDetectionObservers;
QMap<QString, QString> Environment::m_configMap = {{QString(""), QString("")}};
bool Environment::m_doClipartDetection = true;
bool Environment::m_isPhotoshopPlugin = false;
void* Environment::m_rawLibHandle = nullptr;
ILMVAIEngine* Environment::m_aiEngine = nullptr;
ILMVAIEngine* Environment::m_aiEngineDynamic = nullptr;

namespace {

const char* const kSharedFolderName = "/Lumivant Shared";
// Host names of the maker's web site and companion service. The defaults are reserved
// names that never resolve; a deployment names the real hosts in the configuration file,
// keyed by these defaults.
const char* const kWebSite = "https://www.orvalis.example";
const char* const kServiceHost = "hubwell.orvalis.example";
const int kServicePort = 443;
const int kAppCastPort = 20080;
const char* const kPlatformName = "macosx";
const qint64 kLogSizeLimit = 1000000;

QString writable(QStandardPaths::StandardLocation kind)
{
    return QStandardPaths::writableLocation(kind);
}

QString serviceHost()
{
    return Environment::configString(kServiceHost);
}

// The largest number among the runs of decimal digits in a text (0 when there is none).
int largestNumberIn(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    int best = 0;
    auto it = digits.globalMatch(text);
    while (it.hasNext()) {
        bool ok = false;
        const int value = it.next().captured(0).toInt(&ok);
        if (ok && value > best)
            best = value;
    }
    return best;
}

// Text between the first and the second double quote; false when there are not two.
bool quoted(const QString& part, QString* out)
{
    const int first = part.indexOf('"');
    if (first < 0)
        return false;
    const int second = part.indexOf('"', first + 1);
    if (second < 0)
        return false;
    *out = part.mid(first + 1, second - first - 1);
    return true;
}

QSettings companionSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvalis"),
                     QStringLiteral("Orvalis Hubwell"));
}

}  // namespace

// ---- identity ------------------------------------------------------------------------

void Environment::initApp(const QString& organisation, const QString& application, const QString& version)
{
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setApplicationVersion(version);
}

void Environment::setProductId(const char* productId)
{
    m_productId = productId ? QByteArray(productId) : QByteArray();
}

const char* Environment::productId()
{
    return m_productId.isNull() ? nullptr : m_productId.constData();
}

QString Environment::getLMVProductID()
{
    return m_productId.isNull() ? QStringLiteral("unsupported") : QString::fromUtf8(m_productId);
}

// ---- folders -------------------------------------------------------------------------

QString Environment::lumivantSharedlocation(bool allUsers)
{
    if (allUsers) {
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
        if (all.size() >= 2) {
            const QString machineWide = all.at(1);
            return machineWide.left(machineWide.lastIndexOf('/')) + kSharedFolderName;
        }
        // No machine-wide location: the per-user shared folder stands in.
    }
    return QDir::cleanPath(QDir(writable(QStandardPaths::AppDataLocation) + "/..").absolutePath()) +
           kSharedFolderName;
}

QString Environment::dataLocation() { return writable(QStandardPaths::AppDataLocation); }
QString Environment::cacheLocation() { return writable(QStandardPaths::CacheLocation); }
QString Environment::genericCacheLocation() { return writable(QStandardPaths::GenericCacheLocation); }

QString Environment::appTrackLocation()
{
    return genericCacheLocation() + '/' + QCoreApplication::organizationName() + "/apptrack/";
}

QString Environment::presetsLocation() { return lumivantSharedlocation(false) + "/presets-v3/"; }
QString Environment::looksLocation() { return lumivantSharedlocation(false) + "/Looks/"; }
QString Environment::rawCacheLocation() { return lumivantSharedlocation(false) + "/rawengine"; }
QString Environment::pendingUploadsLocation() { return lumivantSharedlocation(false) + "/PendingUploads/"; }
QString Environment::channelsLocation() { return dataLocation() + "/channels.xml"; }
QString Environment::getLastPresetFilePath() { return dataLocation() + "/lastused.preset"; }

QString Environment::productHelpLocation(const QString& name)
{
    const QString path = genericCacheLocation() + '/' + QCoreApplication::organizationName() + "/help/" + name;
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(path);
    return QDir(path).absolutePath();
}

QString Environment::productResourceLocation(const QString& name)
{
    const QString path = genericCacheLocation() + '/' + QCoreApplication::organizationName() + "/resources/" + name;
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(path);
    return QDir(path).absolutePath();
}

QPair<int, QFileInfo> Environment::findHelpFile(const QString& name)
{
    QPair<int, QFileInfo> best(0, QFileInfo());
    const QDir folder(productHelpLocation(name));
    for (const QFileInfo& entry : folder.entryInfoList({QStringLiteral("*.rcc")}, QDir::Files)) {
        bool ok = false;
        const int number = entry.completeBaseName().toInt(&ok);
        if (ok && number > best.first)
            best = qMakePair(number, entry);
    }
    return best;
}

QString Environment::workDirectory()
{
    if (m_workDir.isEmpty()) {
        m_workDir = writable(QStandardPaths::TempLocation);
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir().mkpath(m_workDir);
    }
    return m_workDir;
}

void Environment::setWorkDirectory(const QString& path) { m_workDir = path; }
QString Environment::binDirectory() { return m_binDir; }
void Environment::setBinDirectory(const QString& path) { m_binDir = path; }

QString Environment::resourcesDirectory()
{
    return m_resourcesDir.isNull() ? m_binDir : m_resourcesDir;
}

void Environment::setResourcesDirectory(const QString& path)
{
    // An empty text is a value of its own: only a folder never set falls back.
    m_resourcesDir = path.isNull() ? QString("") : path;
}

void Environment::ensurePathsExist()
{
    QDir dir;
    // A folder that cannot be made fails the write into it, which says so.
    (void)dir.mkpath(cacheLocation());
    (void)dir.mkpath(dataLocation());
    (void)dir.mkpath(genericCacheLocation());
    (void)dir.mkpath(appTrackLocation());
    (void)dir.mkpath(presetsLocation());
    (void)dir.mkpath(looksLocation());
    (void)dir.mkpath(rawCacheLocation());
    (void)dir.mkpath(pendingUploadsLocation());
}

QString Environment::getHWLPath()
{
    // The companion program lives with the suite's programs: <prefix>/bin beside the
    // library folder <prefix>/lib/lumivant.
    if (!m_binDir.isEmpty())
        return QDir::cleanPath(m_binDir + "/../../bin/Hubwell");
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/Hubwell");
}

QString Environment::getPhotoshopPath()
{
    // Linux has no installed editor to find: the user names the program in the settings.
    const QString editor = lmv::readText(QSettings(), QStringLiteral("ExternalEditorPath"));
    const QFileInfo info(editor);
    if (editor.isEmpty() || !info.isFile() || !info.isExecutable())
        return QString();
    return info.absoluteFilePath();
}

QString Environment::getPhotoshopPath(const QString& preferencesFolder, const QString& applicationsFolder)
{
    int bestVersion = -1;
    QString result;
    auto consider = [&](int version, const QString& candidate) {
        if (version > bestVersion && QFileInfo(candidate).isDir()) {
            bestVersion = version;
            result = candidate;
        }
    };

    QDirIterator prefs(preferencesFolder, QDir::Files);
    while (prefs.hasNext()) {
        prefs.next();
        const QString fileName = prefs.fileName();
        const QStringList words = fileName.split(' ');
        if (words.size() <= 2 || words.last() != "Paths" || words[0] + ' ' + words[1] != "Adobe Photoshop")
            continue;
        QFile file(prefs.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        const int slash = text.indexOf('/');
        if (slash > 0)
            text = text.mid(slash);
        const int zero = text.indexOf(QChar(0));
        if (zero >= 0)
            text = text.left(zero);
        const QString appName = QStringList(words.mid(0, words.size() - 1)).join(' ').trimmed() + ".app";
        consider(largestNumberIn(fileName), text + appName);
    }

    QDirIterator apps(applicationsFolder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (apps.hasNext()) {
        apps.next();
        const QString name = apps.fileName();
        if (!name.startsWith("Adobe Photoshop"))
            continue;
        consider(largestNumberIn(name), apps.fileInfo().absoluteFilePath() + '/' + name + ".app");
    }
    return result;
}

// ---- configuration and addresses -----------------------------------------------------

void Environment::setConfigFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList kept;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith('"') && line.endsWith(';'))
            kept << line.left(line.lastIndexOf(';'));
    }
    for (const QString& line : kept) {
        const QStringList parts = line.split('=');
        if (parts.size() != 2)
            continue;
        QString key, value;
        if (quoted(parts[0], &key) && quoted(parts[1], &value))
            m_configMap.insert(key, value);
    }
}

QString Environment::configString(const QString& key)
{
    const auto it = m_configMap.constFind(key);
    return it == m_configMap.constEnd() ? key : it.value();
}

QUrl Environment::learnMoreUrl()
{
    return QUrl(configString(QString(kWebSite) + "/assets/redirect/lumivantomnis-learn.html"));
}

QUrl Environment::supportUrl()
{
    return QUrl(configString(QString(kWebSite) + "/assets/redirect/support.html"));
}

QUrl Environment::userManualUrl()
{
    return QUrl(configString(QString(kWebSite) + "/assets/redirect/lumivantomnis-manual.html"));
}

QPair<QString, int> Environment::server() { return qMakePair(serviceHost(), kServicePort); }
QString Environment::platform() { return QString(kPlatformName); }

QString Environment::scheme()
{
    const QByteArray value = qgetenv("ORVALIS_HUBWELL_SCHEME");
    return value.isNull() ? QStringLiteral("https") : QString::fromUtf8(value);
}

QUrl Environment::productCatalogUrl()
{
    QUrl url;
    url.setScheme(scheme());
    url.setHost(serviceHost());
    url.setPort(kServicePort);
    url.setPath("/products/" + QCoreApplication::applicationVersion() + '/' + kPlatformName + "/uid");
    return url;
}

QUrl Environment::messageCatalogUrl()
{
    QUrl url;
    url.setScheme(scheme());
    url.setHost(serviceHost());
    url.setPort(kServicePort);
    url.setPath("/messages/" + QCoreApplication::applicationVersion() + '/');
    QUrlQuery query;
    query.addQueryItem("lang", QLocale::system().name());
    url.setQuery(query);
    return url;
}

QUrl Environment::appTrackUrl()
{
    QUrl url;
    url.setScheme(scheme());
    url.setHost(serviceHost());
    url.setPort(kServicePort);
    url.setPath(QStringLiteral("/v0.1/metrics/") + kPlatformName + "/uid");
    return url;
}

QUrl Environment::appCastUrl()
{
    QUrl url;
    url.setScheme("https");
    url.setHost(serviceHost());
    url.setPort(kAppCastPort);
    url.setPath(QStringLiteral("/") + kPlatformName + "/appcast.xml");
    return url;
}

// ---- language and translations -------------------------------------------------------

namespace {
// What the language choice does, for whoever looks (QT_LOGGING_RULES=lmv.locale.debug=true):
// every program and test sets it, so it is not said by default.
const QLoggingCategory& localeLog()
{
    static const QLoggingCategory category("lmv.locale", QtInfoMsg);
    return category;
}
}  // namespace

QLocale Environment::locale()
{
    const QSettings store = companionSettings();
    return store.contains("SelectedLocale") ? QLocale(lmv::readText(store, "SelectedLocale")) : QLocale::system();
}

void Environment::setLocale(const QLocale& locale)
{
    qCDebug(localeLog) << "setting language to" << locale.bcp47Name();
    companionSettings().setValue("SelectedLocale", locale.bcp47Name());
}

void Environment::setLocale(const QString& code)
{
    qCDebug(localeLog) << "setting language for" << code;
    static const QMap<QString, QLocale::Language> languages = {
        {"en", QLocale::English}, {"de", QLocale::German},  {"fr", QLocale::French},
        {"es", QLocale::Spanish}, {"zh", QLocale::Chinese}, {"ru", QLocale::Russian},
    };
    const auto it = languages.constFind(code);
    if (it == languages.constEnd()) {
        qDebug() << "no localization for" << code;
        return;
    }
    setLocale(QLocale(it.value(), QLocale::AnyCountry));
}

QString Environment::languageIsoCode()
{
    const QString language = locale().bcp47Name().section('-', 0, 0);
    return language.isEmpty() ? QStringLiteral("en") : language;
}

QTranslator* Environment::loadTranslation(const QLocale& locale)
{
    return loadTranslation(locale, QStringLiteral("language"), QStringLiteral(":/translations"));
}

QTranslator* Environment::loadTranslation(const QLocale& locale, const QString& fileName, const QString& folder)
{
    auto* translator = new QTranslator();
    if (translator->load(locale, fileName, QStringLiteral("_"), folder, QStringLiteral(".qm")))
        return translator;
    delete translator;
    return nullptr;
}

QTranslator* Environment::loadQtTranslation(const QLocale& locale)
{
    return loadTranslation(locale, QStringLiteral("translations/qt"), QCoreApplication::applicationDirPath());
}

// ---- logging -------------------------------------------------------------------------

QString Environment::logFileName() { return m_logFileName; }
void Environment::setLogFileName(const QString& name) { m_logFileName = name; }

QString Environment::logFilePath()
{
    return lumivantSharedlocation(false) + '/' + m_logFileName + ".log";
}

void Environment::initLogging()
{
    const QFileInfo log(logFilePath());
    if (log.exists() && log.size() > kLogSizeLimit)
        // An old log that stays is removed at a later start.
        (void)QFile::remove(log.absoluteFilePath());
    qInstallMessageHandler(redirectMessageOutput);
}

void Environment::redirectMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray path = QDir::toNativeSeparators(logFilePath()).toUtf8();
    FILE* out = std::fopen(path.constData(), "a");
    if (out) {
        const QByteArray text = message.toLocal8Bit();
        const QByteArray time = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
        // Release builds of Qt carry no file or function name in the context.
        const char* file = context.file ? context.file : "unknown";
        const char* function = context.function ? context.function : "unknown";
        const unsigned line = static_cast<unsigned>(context.line);
        const char* format = nullptr;
        switch (type) {
        case QtDebugMsg: format = "%s Debug: %s (%s:%u, %s)\n"; break;
        case QtInfoMsg: format = "%s Info: %s (%s:%u, %s)\n"; break;
        case QtWarningMsg: format = "%s Warning: %s (%s:%u, %s)\n"; break;
        case QtCriticalMsg: format = "%s Critical: %s (%s:%u, %s)\n"; break;
        case QtFatalMsg: format = "%s Fatal: %s (%s:%u, %s)\n"; break;
        }
        if (format)
            std::fprintf(out, format, time.constData(), text.constData(), file, line, function);
        // A log line that cannot be written is lost alone: there is nowhere else to say it.
        (void)std::fclose(out);
    }
    if (type == QtFatalMsg) {
        // The program ends here: the reason goes where the user looks, not only into the log
        // (a display that went away between the start-up check and the toolkit's connection).
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.toLocal8Bit().constData());
        std::fflush(stderr);
        std::abort();
    }
}

const QLoggingCategory& Environment::libraryLogCategory()
{
    static QLoggingCategory category("core.lib");
    static const bool allLevels = [] {
        for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category.setEnabled(type, true);
        return true;
    }();
    Q_UNUSED(allLevels);
    return category;
}

// ---- file types ----------------------------------------------------------------------

void Environment::setSupportedFileTypes(const QStringList& types) { m_supportedFileTypes = types; }
QStringList Environment::supportedFileTypes() { return m_supportedFileTypes; }

QStringList Environment::supportedExtensions()
{
    QStringList extensions;
    // A type the image layer writes gives all its extensions ("TIF": "tif", "tiff"); any other
    // (the raw extensions) is passed through as given.
    for (const QString& type : m_supportedFileTypes) {
        const lmv::imageio::FileTypeInfo* row =
            lmv::imageio::fileTypeInfoOfExtension(type.toLower().toStdString());
        if (row && row->writable) {
            for (const char* ext : row->extensions)
                if (ext)
                    extensions << QString::fromLatin1(ext);
        } else {
            extensions << type;
        }
    }
    return extensions;
}

QStringList Environment::supportedRawExtensions()
{
    return {"nef", "orf", "cr2", "raw", "pef", "arw", "nrw", "srw", "rw2",
            "dng", "rwl", "raf", "crw", "mrw", "dcr", "psd", "cr3"};
}

bool Environment::isSupportedRawExtension(const QString& extension)
{
    return supportedRawExtensions().contains(extension, Qt::CaseInsensitive);
}

bool Environment::isSupportedExtension(const QString& extension)
{
    const QStringList extensions = supportedExtensions();
    return extensions.isEmpty() || extensions.contains(extension, Qt::CaseInsensitive);
}

// ---- switches and handles ------------------------------------------------------------

bool Environment::isClipartDetectionEnabled() { return m_doClipartDetection; }

void Environment::setClipartDetectionEnabled(bool enabled)
{
    if (enabled == m_doClipartDetection)
        return;
    m_doClipartDetection = enabled;
    // Each observer registered when the change began is called once, while it is still
    // registered: one may remove itself or another in its call (a removal erases its entry, so
    // positions in the list shift), and one added meanwhile learns of the next change. Each is
    // called through a copy, which outlives the removal of its entry.
    std::vector<unsigned long long> due;
    due.reserve(m_clipartDetectionObservers.size());
    for (const ClipartCallback& c : m_clipartDetectionObservers)
        due.push_back(c.serial);
    for (const unsigned long long serial : due) {
        const auto& list = m_clipartDetectionObservers;
        const auto live = std::find_if(list.begin(), list.end(), [serial](const ClipartCallback& c) { return c.serial == serial; });
        if (live == list.end())
            continue;
        const std::function<void(bool)> callback = live->callback;
        callback(enabled);
    }
}

void Environment::addClipartDetectionObserver(const void* owner, std::function<void(bool)> callback)
{
    static unsigned long long s_nextSerial = 0;
    m_clipartDetectionObservers.push_back({owner, std::move(callback), ++s_nextSerial});
}

void Environment::removeClipartDetectionObserver(const void* owner)
{
    auto& list = m_clipartDetectionObservers;
    list.erase(std::remove_if(list.begin(), list.end(), [owner](const ClipartCallback& c) { return c.owner == owner; }),
               list.end());
}

bool Environment::isPhotoshopPlugin() { return m_isPhotoshopPlugin; }
void Environment::setIsPhotoshopPlugin(bool flag) { m_isPhotoshopPlugin = flag; }
void* Environment::rawLibHandle() { return m_rawLibHandle; }
void Environment::setRawLibHandle(void* handle) { m_rawLibHandle = handle; }
ILMVAIEngine* Environment::aiEngine() { return m_aiEngine; }
void Environment::setAiEngine(ILMVAIEngine* engine) { m_aiEngine = engine; }
ILMVAIEngine* Environment::aiEngineDynamic() { return m_aiEngineDynamic; }
void Environment::setAiEngineDynamic(ILMVAIEngine* engine) { m_aiEngineDynamic = engine; }
bool Environment::useHWL() { return true; }
QString Environment::windowTitle() { return QStringLiteral("Lumivant Omnis"); }

QString Environment::FavoritesName()
{
    return QCoreApplication::translate("QObject", "Favorites");
}

// ---- small services ------------------------------------------------------------------

bool Environment::doOnceaNumerOfMinutes(const QString& key, int minutes)
{
    return doOnceaNumerOfMinutes(key, minutes, QDateTime::currentMSecsSinceEpoch());
}

bool Environment::doOnceaNumerOfMinutes(const QString& key, int minutes, qint64 now)
{
    QSettings settings;
    // A time after now (a clock set back, a hand edit) counts as now: it never waits longer.
    const qint64 last = lmv::readWhole64(settings, key, 0, 0, now);
    // 64-bit: an interval of more than 35791 minutes must not wrap into the past.
    if (now - last <= static_cast<qint64>(minutes) * 60000)
        return false;
    settings.setValue(key, QString::number(now));
    return true;
}

void Environment::saveLastSaveFolder(const QString& path)
{
    QSettings().setValue("sLastSaveFolder", path);
}

QString Environment::getLastSaveFolder()
{
    return lmv::readText(QSettings(), "sLastSaveFolder");
}

QPair<bool, QString> Environment::readFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        qCWarning(libraryLogCategory) << "Can't find file:" << info.absoluteFilePath();
        return qMakePair(false, QString());
    }
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(libraryLogCategory) << "Can't open file:" << info.absoluteFilePath();
        return qMakePair(false, QString());
    }
    QByteArray bytes = file.readAll();
    file.close();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return qMakePair(false, QString::fromUtf8(bytes));
}

QString Environment::getRegValue(const QString& path, const QString& name, bool machineWide)
{
    // The native store's name becomes a settings file below the configuration folder; a
    // name that climbs out of it is refused.
    const QString root = machineWide ? QStringLiteral("HKEY_LOCAL_MACHINE") : QStringLiteral("HKEY_CURRENT_USER");
    const QString store = root + '/' + QString(path).replace('\\', '/');
    if (store.split('/').contains(QStringLiteral("..")))
        return QString();
    QSettings settings(QSettings::NativeFormat, machineWide ? QSettings::SystemScope : QSettings::UserScope, store);
    return lmv::readText(settings, name);
}
