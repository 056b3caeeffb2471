// The running build's identity, folders, service addresses, language, log file, file types
// and process-wide switches. Static only: a shell fills it once at start-up, before other
// threads exist; afterwards it is read from anywhere. Nothing here takes a lock.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QLoggingCategory>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <vector>

class ILMVAIEngine;
class QTranslator;

class Environment {
public:
    Environment() = delete;

    // identity
    static void initApp(const QString& organisation, const QString& application, const QString& version);
    static void setProductId(const char* productId);
    static const char* productId();
    static QString getLMVProductID();

    // folders and files ("the shared folder" is lumivantSharedlocation(false))
    static QString lumivantSharedlocation(bool allUsers);
    static QString dataLocation();
    static QString cacheLocation();
    static QString genericCacheLocation();
    static QString appTrackLocation();
    static QString presetsLocation();
    static QString looksLocation();
    static QString rawCacheLocation();
    static QString pendingUploadsLocation();
    static QString channelsLocation();
    static QString getLastPresetFilePath();
    static QString productHelpLocation(const QString& name);
    static QString productResourceLocation(const QString& name);
    static QPair<int, QFileInfo> findHelpFile(const QString& name);
    static QString workDirectory();
    static void setWorkDirectory(const QString& path);
    static QString binDirectory();
    static void setBinDirectory(const QString& path);
    static QString resourcesDirectory();
    static void setResourcesDirectory(const QString& path);
    static void ensurePathsExist();
    static QString getHWLPath();
    static QString getPhotoshopPath();
    static QString getPhotoshopPath(const QString& preferencesFolder, const QString& applicationsFolder);

    // configuration overrides and service addresses
    static void setConfigFile(const QString& path);
    static QString configString(const QString& key);
    static QUrl learnMoreUrl();
    static QUrl supportUrl();
    static QUrl userManualUrl();
    static QPair<QString, int> server();
    static QString platform();
    static QString scheme();
    static QUrl productCatalogUrl();
    static QUrl messageCatalogUrl();
    static QUrl appTrackUrl();
    static QUrl appCastUrl();

    // language, translations and the log file
    static QLocale locale();
    static void setLocale(const QLocale& locale);
    static void setLocale(const QString& code);
    static QString languageIsoCode();
    static QTranslator* loadTranslation(const QLocale& locale);
    static QTranslator* loadTranslation(const QLocale& locale, const QString& fileName, const QString& folder);
    static QTranslator* loadQtTranslation(const QLocale& locale);
    static QString logFileName();
    static void setLogFileName(const QString& name);
    static QString logFilePath();
    static void initLogging();
    static void redirectMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static const QLoggingCategory& libraryLogCategory();

    // file types
    static void setSupportedFileTypes(const QStringList& types);
    static QStringList supportedFileTypes();
    static QStringList supportedExtensions();
    static QStringList supportedRawExtensions();
    static bool isSupportedRawExtension(const QString& extension);
    static bool isSupportedExtension(const QString& extension);

    // switches and handles
    static bool isClipartDetectionEnabled();
    static void setClipartDetectionEnabled(bool enabled);
    // Callbacks of the switch, called in registration order, synchronously, whenever it changes;
    // `owner` names a registration for its removal (the application's observers register here).
    static void addClipartDetectionObserver(const void* owner, std::function<void(bool)> callback);
    static void removeClipartDetectionObserver(const void* owner);
    static bool isPhotoshopPlugin();
    static void setIsPhotoshopPlugin(bool flag);
    static void* rawLibHandle();
    static void setRawLibHandle(void* handle);
    static ILMVAIEngine* aiEngine();
    static void setAiEngine(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineDynamic();
    static void setAiEngineDynamic(ILMVAIEngine* engine);
    static bool useHWL();
    static QString windowTitle();
    static QString FavoritesName();

    // small services
    static bool doOnceaNumerOfMinutes(const QString& key, int minutes);
    // The same, at the moment `nowMs` (milliseconds since the epoch) instead of the clock's.
    static bool doOnceaNumerOfMinutes(const QString& key, int minutes, qint64 nowMs);
    static void saveLastSaveFolder(const QString& path);
    static QString getLastSaveFolder();
    static QPair<bool, QString> readFile(const QString& path);
    static QString getRegValue(const QString& path, const QString& name, bool machineWide);

private:
    static QByteArray m_productId;  // owned copy; null before setProductId
    static QString m_workDir;
    static QString m_binDir;
    static QString m_resourcesDir;
    static QString m_logFileName;
    static QStringList m_supportedFileTypes;
    struct ClipartCallback {
        const void* owner;
        std::function<void(bool)> callback;
        unsigned long long serial;  // tells a registration from a later one of the same owner
    };
    static std::vector<ClipartCallback> m_clipartDetectionObservers;
    static QMap<QString, QString> m_configMap;
    static bool m_doClipartDetection;
    static bool m_isPhotoshopPlugin;
    static void* m_rawLibHandle;
    static ILMVAIEngine* m_aiEngine;
    static ILMVAIEngine* m_aiEngineDynamic;
};
