// The full display name of a browse item: its value with what kind of value it is, from its type
// and, for keywords, dates and EXIF or IPTC values, its ancestors.
#include "MetaBrowser/MetaDataModel.h"

#include "Metadata/BModulator.h"
#include "Globals/Globals.h"

#include <QCoreApplication>

namespace {

// Strings are looked up under the "QObject" context, so their translations must be filed there to
// be found.
QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }

// Uses the shared modulator once globals holds one. Before that, a local instance, built on first
// need, stands in, so names can be formed without the globals being set up.
BModulator& modulator()
{
    if (globals && globals->modulator)
        return *globals->modulator;
    static BModulator own;
    return own;
}

} // namespace

QString BrowseItem::FullDisplayName() const
{
    const QString& n = m_name;
    const QString& k = m_type;
    BModulator& m = modulator();

    if (k.compare(QLatin1String("RATING"), Qt::CaseInsensitive) == 0) {
        if (n.compare(QLatin1String("Rating"), Qt::CaseInsensitive) == 0)
            return tr("Rating");
        if (n.contains(QLatin1String("Unrated")))
            return tr("Unrated");
        // Text that is not a number converts to 0. "1" gives "1 Star" and "3" gives "3 Stars".
        const int stars = n.toInt();
        return stars == 1 ? tr("%1 Star").arg(stars) : tr("%1 Stars").arg(stars);
    }
    if (k.compare(QLatin1String("LABEL"), Qt::CaseInsensitive) == 0 ||
        n.compare(QLatin1String("Color Label"), Qt::CaseInsensitive) == 0) {
        if (n == QLatin1String("Color Label"))
            return tr("Label");
        if (n == QLatin1String("0"))
            return tr("Label: None");
        QVariant value(n.toInt());
        return tr("Label: %1").arg(QString(m.displayString(value, QStringLiteral("label"))));
    }
    if (k.compare(QLatin1String("TAG"), Qt::CaseInsensitive) == 0 || n == QLatin1String("Tag")) {
        if (n == QLatin1String("1"))
            return tr("Flag as Pick");
        if (n == QLatin1String("2"))
            return tr("Flag as Reject");
        if (n == QLatin1String("0"))
            return tr("No Flag");
        // A name other than 0, 1 or 2, such as the heading "Tag", ends up here.
        return tr("Flag");
    }
    if (k.compare(QLatin1String("KW"), Qt::CaseInsensitive) == 0) {
        QStringList names;
        // The climb goes from the item outwards and prepending reverses it, so "Paris" under
        // "France" reads "Keywords: France; Paris". It stops at the first ancestor that is not a
        // keyword.
        for (const BrowseItem* item = this; item && item->m_type == QLatin1String("KW"); item = item->m_parent)
            names.prepend(item->m_name);
        QString text = tr("Keywords:");
        for (int i = 0; i < names.size(); ++i)
            text += (i == 0 ? QStringLiteral(" %1") : QStringLiteral("; %1")).arg(names[i]);
        return text;
    }
    if (k == QLatin1String("DATETIME")) {
        QStringList names; // the item first, then its ancestors up to the EXIF property node
        // The number of names collected tells how deep the item lies. Three names "14", "5",
        // "2023" are day, month and year, so the case for 3 prints the short name of month 5, then
        // 14, then 2023. With four names the time comes first and the others move up one index.
        for (const BrowseItem* item = this; item && item->m_parent && item->m_type != QLatin1String("EXIF");
             item = item->m_parent)
            names.append(item->m_name);
        QString text = tr("Date: ");
        switch (names.size()) {
        case 1:
            return text + names[0];
        case 2:
            return text + QStringLiteral("%1 %2").arg(m.shortMonthName(names[0].toInt()), names[1]);
        case 3:
            return text + QStringLiteral("%1 %2 %3").arg(m.shortMonthName(names[1].toInt()), names[0], names[2]);
        case 4:
            return text + QStringLiteral("%1 %2 %3 %4")
                              .arg(m.shortMonthName(names[2].toInt()), names[1], names[3], m.timeString(names[0].toInt()));
        // Reached with no names, when the item is the EXIF node itself or has no parent, or with
        // more than four.
        default:
            return text;
        }
    }
    QString text = m.displayString(BString(n));
    // The nearest EXIF or IPTC ancestor decides and its name becomes the prefix. Without one, the
    // plain display string stands.
    for (const BrowseItem* up = m_parent; up; up = up->m_parent) {
        if (up->m_type == QLatin1String("EXIF")) {
            // An EXIF property that has no tag (-1) cannot have its value formatted by property,
            // so the plain text is kept.
            if (m.getTag(BString(up->m_name)) != -1) {
                QVariant value(n);
                text = QString(m.displayString(BString(up->m_name))) + QStringLiteral(": ") +
                       QString(m.displayString(value, up->m_name));
            }
            break;
        }
        if (up->m_type == QLatin1String("IPTC")) {
            text = QString(m.displayString(BString(up->m_name))) + QStringLiteral(": ") +
                   QString(m.displayString(BString(n)));
            break;
        }
    }
    return text;
}
