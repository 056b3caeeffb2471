#pragma once
// The library's fixed identity (names, versions, settings store names) and its user-interface
// language.

#include <QString>

class QSettings;

class Product
{
public:
    struct Version {
        int major = 0;
        int minor = 0;
        int build = 0;
        int fix = 0;
        static Version fromString(const QString& text);
    };
    // 0: the library's own store; 1: the application's store.
    enum Type { LibraryType = 0, ApplicationType = 1 };

    static const QString& applicationNameShort();
    static const QString& applicationName();
    static const QString& applicationNameShortWithVersion();
    static const QString& applicationNameWithVersion();
    static const QString& organizationName();
    static const QString& majorVersionStr();
    static const QString& minorVersionStr();
    static const QString& buildVersionStr();
    static const QString& fixVersionStr();
    static Version currentVersion();
    static QString settingsKeyName(Type type);
};

bool operator<(const Product::Version& a, const Product::Version& b);

namespace Utilities {
// Reads up to four dot-separated integers; see the callers for the result rules.
bool splitIntegersByDot(const QString& text, int* first, int* second, int* third, int* fourth);
}

class Language
{
public:
    explicit Language(int index = 0);
    static const int count = 3;

    int index() const { return m_index; }
    QString name() const;
    QString nameOrJpIfJapanese() const;
    bool isEnglish() const;
    bool isJapanese() const;

private:
    int m_index;
};

class CurrentLanguage
{
public:
    static Language get();
    // Makes the language current, updates the translations and stores it in the library settings.
    static void set(Language language, bool systemOnly);
    static void initFromSettings(const QSettings& settings);
    // The start-up choice for a given system locale name (exposed for tests).
    static int defaultIndexForLocale(const QString& localeName);
    static const QString& settingsKey();
};
