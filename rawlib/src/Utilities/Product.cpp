// Product names and versions, languages and the current language.

#include "Utilities/Product.h"

#include "Utilities/UtilitiesServices.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QLocale>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <atomic>

namespace {
// Holds the version numbers, builds the product name texts from them, and keeps the process-wide
// current language. Names and version texts are built once, on first use, and returned by
// reference from then on. Version texts are parsed by the general splitter and compared part by
// part. The language is a single atomic index into the code table, filled from the settings or the
// system locale by initFromSettings and replaced by set.
const int kMajor = 3;
const int kMinor = 3;
const int kBuild = 0;
const int kFix = 249;

// The position in this table is the index that initFromSettings reads from the settings, so
// reordering would change the meaning of saved choices. The first entry is also the fallback for
// unknown locales and bad indexes.
const char* const kLanguageCodes[Language::count] = {"en", "de", "ja"};

std::atomic<int> s_currentLanguage{0};
} // namespace

// The translation is fixed at the first call, so a translator installed later does not change this
// name or those built from it.
const QString& Product::applicationNameShort()
{
    static const QString name = QObject::tr("Kestravon");
    return name;
}

const QString& Product::applicationName()
{
    static const QString name = applicationNameShort() + QLatin1Char(' ') + QObject::tr("Pro");
    return name;
}

const QString& Product::applicationNameShortWithVersion()
{
    static const QString name = QStringLiteral("%1 %2").arg(applicationNameShort(), majorVersionStr());
    return name;
}

const QString& Product::applicationNameWithVersion()
{
    static const QString name = QStringLiteral("%1 %2").arg(applicationName(), majorVersionStr());
    return name;
}

const QString& Product::organizationName()
{
    static const QString name = QObject::tr("Veltro");
    return name;
}

const QString& Product::majorVersionStr()
{
    static const QString text = QString::number(kMajor);
    return text;
}

const QString& Product::minorVersionStr()
{
    static const QString text = QString::number(kMinor);
    return text;
}

const QString& Product::buildVersionStr()
{
    static const QString text = QString::number(kBuild);
    return text;
}

const QString& Product::fixVersionStr()
{
    static const QString text = QString::number(kFix);
    return text;
}

Product::Version Product::currentVersion()
{
    return Version{kMajor, kMinor, kBuild, kFix};
}

// The major version is part of the key, so a new major version gets a different settings key; at
// major version 3 it ends in "v3".
QString Product::settingsKeyName(Type type)
{
    if (type == LibraryType)
        return QStringLiteral("DorrinPro5SDK v%1").arg(majorVersionStr());
    return QStringLiteral("Kestravon Pro v%1").arg(majorVersionStr());
}

// Bad text only logs a warning and still returns a version: "3.x.1" gives 3, 0, 1, 0. Empty text
// gives all zeros with no warning.
Product::Version Product::Version::fromString(const QString& text)
{
    Version v;
    if (!Utilities::splitIntegersByDot(text, &v.major, &v.minor, &v.build, &v.fix))
        qWarning() << "Wrong Product Version string format:" << text;
    return v;
}

bool operator<(const Product::Version& a, const Product::Version& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    if (a.build != b.build)
        return a.build < b.build;
    return a.fix < b.fix;
}

// Missing parts are set to 0, so "7" gives 7, 0, 0, 0 and succeeds. A null pointer means that the
// caller accepts no number at that place, and text that has one there fails. Outputs are written
// even when the result is false.
bool Utilities::splitIntegersByDot(const QString& text, int* first, int* second, int* third, int* fourth)
{
    const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char('.'));
    bool result;
    if (parts.isEmpty()) {
        result = true;
        if (first)
            *first = 0;
    } else if (first) {
        *first = parts.at(0).toInt(&result, 10);
    } else {
        result = false;
    }
    // A fifth part makes the call fail, though the first four are still stored below.
    if (parts.size() >= 5)
        result = false;
    int* const rest[3] = {second, third, fourth};
    for (int i = 0; i < 3; ++i) {
        const int at = i + 1;
        if (at < parts.size()) {
            if (rest[i]) {
                bool ok = false;
                *rest[i] = parts.at(at).toInt(&ok, 10);
                if (!ok)
                    result = false;
            } else {
                result = false;
            }
        } else if (rest[i]) {
            *rest[i] = 0;
        }
    }
    return result;
}

// An index out of range becomes 0, which keeps the table lookup in name() within bounds.
Language::Language(int index) : m_index(index >= 0 && index < count ? index : 0) {}

QString Language::name() const
{
    return QString::fromLatin1(kLanguageCodes[m_index]);
}

// Differs from name() only for Japanese, whose code in the table is "ja".
QString Language::nameOrJpIfJapanese() const
{
    return isJapanese() ? QStringLiteral("jp") : name();
}

bool Language::isEnglish() const
{
    return name() == QLatin1String("en");
}

bool Language::isJapanese() const
{
    return name() == QLatin1String("ja");
}

const QString& CurrentLanguage::settingsKey()
{
    static const QString key = QStringLiteral("/Preferences/General/Language");
    return key;
}

Language CurrentLanguage::get()
{
    return Language(s_currentLanguage.load());
}

void CurrentLanguage::set(Language language, bool systemOnly)
{
    // Stored before the notification, so code reached from languageChosen already sees the new
    // language.
    s_currentLanguage.store(language.index());
    UtilitiesServices::languageChosen(language.index(), settingsKey(), systemOnly);
}

int CurrentLanguage::defaultIndexForLocale(const QString& localeName)
{
    // Only the two-letter start counts: "de_AT" gives 1, while "fr_FR" matches nothing and gives
    // 0.
    const QString head = localeName.left(2);
    for (int i = 0; i < Language::count; ++i) {
        if (head.compare(QLatin1String(kLanguageCodes[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

void CurrentLanguage::initFromSettings(const QSettings& settings)
{
    const int def = defaultIndexForLocale(QLocale::system().name());
    // Stores the index directly, without the languageChosen call that set makes. The system locale
    // supplies only the default.
    s_currentLanguage.store(lmv::readEnum(settings, settingsKey(), def, 0, Language::count - 1, 0));
}
