// Every value the programs read from a settings or preferences file comes through here. A file
// edited by hand, by another version or by a broken disk may hold anything under a key: -1 as a
// count, 0 as a speed, 1e300 as a size, "nan", a word. Each read names the range its control or
// its use allows and a default; a number outside the range is held to its nearer end, and a value
// that is no number of the kind (text, NaN, an empty value) gives the default. Either says so in
// one debug line of the category "lmv.settings", so no caller meets a value it cannot take.
//
// Every read also leaves a line in "lmv.settings.reads" (debug, off unless enabled), with the
// file, the key, the range and the value handed out:
//   settings-read<TAB>file<TAB>key<TAB>kind<TAB>low<TAB>high<TAB>value
#pragma once

#include <QByteArray>
#include <QColor>
#include <QLoggingCategory>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lmv {

inline const QLoggingCategory& settingsLog()
{
    static const QLoggingCategory category("lmv.settings", QtDebugMsg);
    return category;
}

inline const QLoggingCategory& settingsReadLog()
{
    static const QLoggingCategory category("lmv.settings.reads", QtInfoMsg);
    return category;
}

namespace bounded {

// The number a stored value stands for: a number, or a text that reads as one (blanks around it
// allowed, "inf" and "1e9" too). False for NaN, for a text that is no number, for an empty value.
inline bool number(const QVariant& stored, double* out)
{
    bool ok = false;
    double v = 0;
    switch (stored.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        v = stored.toDouble(&ok);
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = stored.toString().trimmed();
        const qlonglong whole = text.toLongLong(&ok);
        v = ok ? double(whole) : text.toDouble(&ok);
        break;
    }
    default:
        break;
    }
    if (!ok || std::isnan(v))
        return false;
    *out = v;
    return true;
}

// The key as the file holds it: inside the store's current group, without a leading "/".
inline QString fullKey(const QSettings& s, const QString& key)
{
    QString k = key;
    while (k.startsWith(QLatin1Char('/')))
        k.remove(0, 1);
    const QString group = s.group();
    return group.isEmpty() ? k : group + QLatin1Char('/') + k;
}

inline void held(const QString& key, const QVariant& stored, const QString& given)
{
    qCDebug(settingsLog).noquote() << QStringLiteral("setting %1: the stored value \"%2\" is read as %3")
                                          .arg(key, stored.toString(), given);
}

inline void traced(const QSettings* s, const QString& key, const char* kind, const QString& low,
                   const QString& high, const QString& value)
{
    if (!settingsReadLog().isDebugEnabled())
        return;
    const QString file = s ? s->fileName() : QString();
    qCDebug(settingsReadLog).noquote() << QStringLiteral("settings-read\t%1\t%2\t%3\t%4\t%5\t%6")
                                              .arg(file, key, QLatin1String(kind), low, high, value);
}

// `stored` held to [low, high] (or, with `toDefault`, the default for a number outside it); the
// default for no number. `def` lies in the range.
inline double real(const QVariant& stored, const QString& key, double def, double low, double high,
                   bool toDefault = false)
{
    if (!stored.isValid())
        return def;
    double v = 0;
    if (!number(stored, &v)) {
        held(key, stored, QString::number(def));
        return def;
    }
    const double bound = toDefault ? (v >= low && v <= high ? v : def) : std::min(std::max(v, low), high);
    if (bound != v)
        held(key, stored, QString::number(bound));
    return bound;
}

inline qlonglong whole64(const QVariant& stored, const QString& key, qlonglong def, qlonglong low, qlonglong high)
{
    if (!stored.isValid())
        return def;
    double v = 0;
    if (!number(stored, &v)) {
        held(key, stored, QString::number(def));
        return def;
    }
    // A whole number keeps all its digits; a fraction or a number past the range goes to the
    // nearest whole number in it.
    bool exact = false;
    qlonglong n = 0;
    const int type = stored.userType();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        n = stored.toString().trimmed().toLongLong(&exact);
    else if (type != QMetaType::Double && type != QMetaType::Float)
        n = stored.toLongLong(&exact);
    if (!exact)
        n = v <= double(low) ? low : v >= double(high) ? high : qlonglong(std::llround(v));
    const qlonglong bound = std::min(std::max(n, low), high);
    if (bound != n || (!exact && double(bound) != v))
        held(key, stored, QString::number(bound));
    return bound;
}

inline int whole(const QVariant& stored, const QString& key, int def, int low, int high)
{
    return int(whole64(stored, key, def, low, high));
}

// true and false, also as 1 and 0 or any other number (0 is false), as a text or as a number.
inline bool flag(const QVariant& stored, const QString& key, bool def)
{
    if (!stored.isValid())
        return def;
    if (stored.userType() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double v = 0;
    if (number(stored, &v))
        return v != 0;
    held(key, stored, def ? QStringLiteral("true") : QStringLiteral("false"));
    return def;
}

// Any text; a list (a text the file holds unquoted with commas) as it was written.
inline QString text(const QVariant& stored, const QString&, const QString& def)
{
    if (!stored.isValid())
        return def;
    if (stored.userType() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

// One of `choices`; anything else gives the default.
inline QString choice(const QVariant& stored, const QString& key, const QString& def, const QStringList& choices)
{
    if (!stored.isValid())
        return def;
    const QString t = text(stored, key, def);
    if (choices.contains(t))
        return t;
    held(key, stored, def);
    return def;
}

inline QStringList list(const QVariant& stored, const QString&, const QStringList& def)
{
    if (!stored.isValid())
        return def;
    if (stored.userType() == QMetaType::QStringList || stored.userType() == QMetaType::QVariantList)
        return stored.toStringList();
    return QStringList{stored.toString()};
}

inline QByteArray bytes(const QVariant& stored, const QString&)
{
    return stored.isValid() ? stored.toByteArray() : QByteArray();
}

// A colour stored as a colour or as a name ("#rrggbb", "red"); the default when it names none.
inline QColor colour(const QVariant& stored, const QString& key, const QColor& def)
{
    if (!stored.isValid())
        return def;
    QColor c = stored.userType() == QMetaType::QColor ? stored.value<QColor>() : QColor(stored.toString().trimmed());
    if (c.isValid())
        return c;
    held(key, stored, def.name(QColor::HexArgb));
    return def;
}

// A size stored as a size, each side held to [low, high]; the default when it is none (a text).
inline QSize size(const QVariant& stored, const QString& key, const QSize& def, const QSize& low, const QSize& high)
{
    if (!stored.isValid())
        return def;
    if (stored.userType() != QMetaType::QSize) {
        held(key, stored, QStringLiteral("%1x%2").arg(QString::number(def.width()), QString::number(def.height())));
        return def;
    }
    const QSize v = stored.toSize();
    const QSize bound(std::min(std::max(v.width(), low.width()), high.width()),
                      std::min(std::max(v.height(), low.height()), high.height()));
    if (bound != v)
        held(key, stored, QStringLiteral("%1x%2").arg(QString::number(bound.width()), QString::number(bound.height())));
    return bound;
}

// A point stored as a point, held inside `area`; the default when it is none.
inline QPoint point(const QVariant& stored, const QString& key, const QPoint& def, const QRect& area)
{
    if (!stored.isValid())
        return def;
    if (stored.userType() != QMetaType::QPoint) {
        held(key, stored, QStringLiteral("%1,%2").arg(QString::number(def.x()), QString::number(def.y())));
        return def;
    }
    const QPoint v = stored.toPoint();
    const QPoint bound(std::min(std::max(v.x(), area.left()), area.right()),
                       std::min(std::max(v.y(), area.top()), area.bottom()));
    if (bound != v)
        held(key, stored, QStringLiteral("%1,%2").arg(QString::number(bound.x()), QString::number(bound.y())));
    return bound;
}

// A rectangle stored as one, its corner held inside `area` and its sides to [0, the area's];
// the default when it is none.
inline QRect rect(const QVariant& stored, const QString& key, const QRect& def, const QRect& area)
{
    if (!stored.isValid())
        return def;
    if (stored.userType() != QMetaType::QRect) {
        held(key, stored, QStringLiteral("the default"));
        return def;
    }
    const QRect v = stored.toRect();
    const QRect bound(std::min(std::max(v.x(), area.left()), area.right()),
                      std::min(std::max(v.y(), area.top()), area.bottom()),
                      std::min(std::max(v.width(), 0), area.width()), std::min(std::max(v.height(), 0), area.height()));
    if (bound != v)
        held(key, stored, QStringLiteral("%1,%2 %3x%4")
                              .arg(QString::number(bound.x()), QString::number(bound.y()),
                                   QString::number(bound.width()), QString::number(bound.height())));
    return bound;
}

inline QString numberText(double v) { return QString::number(v, 'g', 17); }

}  // namespace bounded

// ---- reads from a settings store: `key` as the store reads it (inside its current group) ----

inline int readWhole(const QSettings& s, const QString& key, int def, int low, int high)
{
    const QString k = bounded::fullKey(s, key);
    const int v = bounded::whole(s.value(key), k, def, low, high);
    // What the read may hand out: the range, and the default of a missing key.
    bounded::traced(&s, k, "whole", QString::number(std::min(low, def)), QString::number(std::max(high, def)),
                    QString::number(v));
    return v;
}

// One of the whole numbers low to high (an enumeration): any other value, a number outside
// included, gives `outside` (the default unless named), not the nearer end.
inline int readEnum(const QSettings& s, const QString& key, int def, int low, int high, int outside)
{
    const QString k = bounded::fullKey(s, key);
    const QVariant stored = s.value(key);
    int v = def;
    if (stored.isValid()) {
        double n = 0;
        const bool whole = bounded::number(stored, &n) && n == std::floor(n);
        v = whole && n >= low && n <= high ? int(n) : outside;
        if (v != n || !whole)
            bounded::held(k, stored, QString::number(v));
    }
    bounded::traced(&s, k, "whole", QString::number(std::min({low, outside, def})),
                    QString::number(std::max({high, outside, def})), QString::number(v));
    return v;
}

inline int readEnum(const QSettings& s, const QString& key, int def, int low, int high)
{
    return readEnum(s, key, def, low, high, def);
}

inline qlonglong readWhole64(const QSettings& s, const QString& key, qlonglong def, qlonglong low, qlonglong high)
{
    const QString k = bounded::fullKey(s, key);
    const qlonglong v = bounded::whole64(s.value(key), k, def, low, high);
    bounded::traced(&s, k, "whole", QString::number(std::min(low, def)), QString::number(std::max(high, def)),
                    QString::number(v));
    return v;
}

// Outside: what a number outside the range gives.
enum class Outside { Nearest, Default };

inline double readReal(const QSettings& s, const QString& key, double def, double low, double high,
                       Outside outside = Outside::Nearest)
{
    const QString k = bounded::fullKey(s, key);
    const double v = bounded::real(s.value(key), k, def, low, high, outside == Outside::Default);
    bounded::traced(&s, k, "real", bounded::numberText(std::min(low, def)), bounded::numberText(std::max(high, def)),
                    bounded::numberText(v));
    return v;
}

inline bool readFlag(const QSettings& s, const QString& key, bool def)
{
    const QString k = bounded::fullKey(s, key);
    const bool v = bounded::flag(s.value(key), k, def);
    bounded::traced(&s, k, "flag", QStringLiteral("false"), QStringLiteral("true"),
                    v ? QStringLiteral("true") : QStringLiteral("false"));
    return v;
}

inline QString readText(const QSettings& s, const QString& key, const QString& def = QString())
{
    const QString k = bounded::fullKey(s, key);
    const QString v = bounded::text(s.value(key), k, def);
    bounded::traced(&s, k, "text", QString(), QString(), QString());
    return v;
}

inline QString readChoice(const QSettings& s, const QString& key, const QString& def, const QStringList& choices)
{
    const QString k = bounded::fullKey(s, key);
    const QString v = bounded::choice(s.value(key), k, def, choices);
    bounded::traced(&s, k, "choice", QString::number(choices.size()), QString(), QString::number(choices.indexOf(v)));
    return v;
}

inline QStringList readList(const QSettings& s, const QString& key, const QStringList& def = QStringList())
{
    const QString k = bounded::fullKey(s, key);
    const QStringList v = bounded::list(s.value(key), k, def);
    bounded::traced(&s, k, "list", QString(), QString(), QString::number(v.size()));
    return v;
}

inline QByteArray readBytes(const QSettings& s, const QString& key)
{
    const QString k = bounded::fullKey(s, key);
    const QByteArray v = bounded::bytes(s.value(key), k);
    bounded::traced(&s, k, "bytes", QString(), QString(), QString::number(v.size()));
    return v;
}

inline QColor readColour(const QSettings& s, const QString& key, const QColor& def)
{
    const QString k = bounded::fullKey(s, key);
    const QColor v = bounded::colour(s.value(key), k, def);
    bounded::traced(&s, k, "colour", QString(), QString(), v.name(QColor::HexArgb));
    return v;
}

inline QSize readSize(const QSettings& s, const QString& key, const QSize& def, const QSize& low, const QSize& high)
{
    const QString k = bounded::fullKey(s, key);
    const QSize v = bounded::size(s.value(key), k, def, low, high);
    auto text = [](const QSize& z) {
        return QStringLiteral("%1x%2").arg(QString::number(z.width()), QString::number(z.height()));
    };
    bounded::traced(&s, k, "size", text(low), text(high), text(v));
    return v;
}

// Window and panel positions: the screen coordinates any display may have; and the largest
// window in them.
inline QRect screenArea() { return QRect(QPoint(-32768, -32768), QPoint(32767, 32767)); }
inline QSize largestWindow() { return QSize(32767, 32767); }

inline QPoint readPoint(const QSettings& s, const QString& key, const QPoint& def, const QRect& area = screenArea())
{
    const QString k = bounded::fullKey(s, key);
    const QPoint v = bounded::point(s.value(key), k, def, area);
    auto text = [](const QPoint& p) { return QStringLiteral("%1,%2").arg(QString::number(p.x()),
                                                                         QString::number(p.y())); };
    bounded::traced(&s, k, "point", text(area.topLeft()), text(area.bottomRight()), text(v));
    return v;
}

inline QRect readRect(const QSettings& s, const QString& key, const QRect& def = QRect(),
                      const QRect& area = screenArea())
{
    const QString k = bounded::fullKey(s, key);
    const QRect v = bounded::rect(s.value(key), k, def, area);
    bounded::traced(&s, k, "rect", QString(), QString(),
                    QStringLiteral("%1,%2 %3x%4")
                        .arg(QString::number(v.x()), QString::number(v.y()), QString::number(v.width()),
                             QString::number(v.height())));
    return v;
}

// ---- numbers in a file's own text: a queue or print-format file, a sidecar or XMP packet, the
// environment. `what` names the value in the debug line (the key, the property, the variable). ----

inline int wholeFrom(const QString& text, const QString& what, int def, int low, int high)
{
    return bounded::whole(QVariant(text), what, def, low, high);
}

inline qlonglong whole64From(const QString& text, const QString& what, qlonglong def, qlonglong low, qlonglong high)
{
    return bounded::whole64(QVariant(text), what, def, low, high);
}

inline double realFrom(const QString& text, const QString& what, double def, double low, double high)
{
    return bounded::real(QVariant(text), what, def, low, high);
}

// A time in seconds as a timer interval in milliseconds, held to [lowMs, highMs]; NaN gives
// lowMs. The one conversion for every time a setting or a caller gives in seconds.
inline int milliseconds(double seconds, int lowMs, int highMs)
{
    if (std::isnan(seconds))
        return lowMs;
    const double ms = seconds * 1000.0;
    if (ms <= double(lowMs))
        return lowMs;
    if (ms >= double(highMs))
        return highMs;
    return int(ms);
}

}  // namespace lmv
