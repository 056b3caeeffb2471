// Option values filed into the catalogue's metadata browse index: the node path and type of an
// option, and the filing of one value of a list under the path that ends in it.
#include "Metadata/BModulator.h"
#include "Options/BaseOptionList.h"
#include "Catalogue/MetaTableItem.h"
#include "Catalogue/MetaVersionList.h"
#include "Options/OptionServices.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Builds semicolon-separated node paths for option values and hands them to
// MetaVersionList::recursiveMetaInsert, which files them in the caller's index. The getMeta
// methods answer from the option's definition alone: where its node lies and which type it has.
// The appendMeta methods read one value of this list under owner 0, extend the path with it and
// insert the result. They take a missing value as success with nothing to file, and otherwise pass
// on the result of the insertion.
const QString kRoot = QStringLiteral("Root of All Meta;");

// The definition of an option that has a node of its own in the index, or null.
const OptionDefinition* indexed(const BaseOptionList& list, int id, int owner)
{
    const OptionTable* table = list.constTable();
    if (!table)
        return nullptr;
    const OptionDefinition* d = table->definition(table->lookUp(id, owner));
    // An option without the MetaIndex flag is treated like an unknown one, so the callers need a
    // single null test to return their empty result.
    return d && (d->flags & OptionTable::MetaIndex) ? d : nullptr;
}

// The catalogue declares its groups in this translation context.
bool inIptcGroup(const OptionDefinition& d)
{
    return d.group == QCoreApplication::translate("OptionList", "IPTC");
}

} // namespace

QString BaseOptionList::getMetaName(const QString& name, int owner) const
{
    return getMetaName(idFromName(name, owner), owner);
}

QString BaseOptionList::getMetaName(int id, int owner) const
{
    const OptionDefinition* d = indexed(*this, id, owner);
    if (!d)
        return QString();
    // The group decides which set of ids applies, so it is tested first. Id 130 in the IPTC group
    // gives "Root of All Meta;IPTC;Content;" plus the option's name, while the same number in
    // another group goes to the second switch.
    if (inIptcGroup(*d)) {
        switch (id) {
        // This date is filed beside the EXIF dates, not under the IPTC node, and its path ends
        // without the option's name.
        case 126:
            return QStringLiteral("Root of All Meta;EXIF;Date/Time");
        case 130:
        case 131:
        case 142:
            return kRoot + QStringLiteral("IPTC;Content;") + d->name;
        case 134:
        case 144:
        case 145:
            return kRoot + QStringLiteral("IPTC;Status;") + d->name;
        case 138:
        case 139:
        case 140:
        case 228:
        case 338:
        case 340:
            return kRoot + QStringLiteral("IPTC;Image;") + d->name;
        default:
            return kRoot + QStringLiteral("IPTC;Other;") + d->name;
        }
    }
    switch (id) {
    case 2:
        return kRoot + QStringLiteral("Tag");
    case 170:
        return kRoot + QStringLiteral("Keywords");
    case 171:
        return kRoot + QStringLiteral("Rating");
    case 207:
        return kRoot + QStringLiteral("EXIF;Lens");
    case 226:
        return kRoot + QStringLiteral("Color Label");
    // An indexed option with no case here gets the bare root, which already ends in a semicolon,
    // unlike the paths above.
    default:
        return kRoot;
    }
}

// Names a type only for ids 130 and 131 in the IPTC group and for 170 outside it. Other options
// give an empty string here, even where getMetaItem has a type such as RATING for them.
QString BaseOptionList::getMetaType(int id, int owner) const
{
    const OptionDefinition* d = indexed(*this, id, owner);
    if (!d)
        return QString();
    if (inIptcGroup(*d)) {
        if (id == 130)
            return QStringLiteral("IPTC_CAT");
        if (id == 131)
            return QStringLiteral("IPTC_SUPCAT");
        return QString();
    }
    return id == 170 ? QStringLiteral("KW") : QString();
}

// Joins the path from getMetaName with a type picked here by group and id. An option that is not
// indexed gives a default-constructed item.
MetaChildItem BaseOptionList::getMetaItem(int id, int owner) const
{
    const OptionDefinition* d = indexed(*this, id, owner);
    if (!d)
        return MetaChildItem();
    QString type;
    if (inIptcGroup(*d)) {
        type = id == 126 ? QStringLiteral("DATETIME")
             : id == 130 ? QStringLiteral("IPTC_CAT")
             : id == 131 ? QStringLiteral("IPTC_SUPCAT")
                         : QStringLiteral("STRING");
    } else {
        switch (id) {
        case 2:
            type = QStringLiteral("TAG");
            break;
        case 170:
            type = QStringLiteral("KW");
            break;
        case 171:
            type = QStringLiteral("RATING");
            break;
        case 207:
            type = QStringLiteral("LENSINFO");
            break;
        case 226:
            type = QStringLiteral("LABEL");
            break;
        default:
            // The item is still returned, with an empty type. The table needs no null test here
            // because indexed has already found the definition in it.
            qDebug() << "getMetaItem - no index type for option" << id << owner << constTable()->lookUp(id, owner)
                     << d->name << d->group << d->flags;
            break;
        }
    }
    return MetaChildItem(DbID(), BString(getMetaName(id, owner)), BString(type), 0);
}

bool BaseOptionList::appendMetaString(int id, int owner, QHash<QString, MetaVersionList>& index,
                                      QList<BrowseTableItem> entries, BString prefix, BString label)
{
    (void)owner;
    bool found = false;
    QString value = getString(id, kspOptionOwner, found);
    // simplified serves only this test for blank text; the value that is filed keeps its inner and
    // outer spaces.
    if (!found || value.simplified().isEmpty())
        return true;
    const QString name = getName(id, kspOptionOwner);
    // These four texts can carry a language tag before a bar. "x-default|Sunset" is filed as
    // "Sunset", while "A|B" stays whole because "A" has no hyphenated tag form.
    const int bar = value.indexOf(QLatin1Char('|'));
    if (bar >= 0
        && (name == QLatin1String("title") || name == QLatin1String("description")
            || name == QLatin1String("UsageTerms") || name == QLatin1String("rights"))) {
        static const QRegularExpression language(QStringLiteral("^[A-Za-z]{1,8}-[0-9A-Za-z]{1,8}$"));
        if (language.match(value.left(bar)).hasMatch())
            value = value.mid(bar + 1);
    }
    // A semicolon separates path levels, so leading ones would put empty levels before the text:
    // ";;Paris" becomes "Paris". Semicolons further inside are kept.
    while (value.startsWith(QLatin1Char(';')))
        value.remove(0, 1);
    QString path;
    // Without a prefix the option's own node path is used and the label is ignored. A given prefix
    // must end in its own semicolon, since nothing is put between it and the level name; the
    // label, if any, replaces the converter's name for that level.
    if (prefix.isEmpty()) {
        path = getMetaName(id, kspOptionOwner) + QLatin1Char(';') + value;
    } else {
        const QString level = label.isEmpty() ? QString(optionValueConverter().getName(id)) : QString(label);
        path = QString(prefix) + level + QLatin1Char(';') + value;
    }
    return MetaVersionList::recursiveMetaInsert(path, QStringLiteral("STRING"), index, entries);
}

bool BaseOptionList::appendMetaDate(int id, int owner, QHash<QString, MetaVersionList>& index,
                                    QList<BrowseTableItem> entries, BString prefix)
{
    (void)owner;
    bool found = false;
    const QString value = QString(getString(id, kspOptionOwner, found)).simplified();
    if (!found || value.isEmpty())
        return true;
    BModulator& converter = optionValueConverter();
    QString path = prefix.isEmpty() ? QStringLiteral("Root of All Meta;EXIF;") : QString(prefix);
    path += QString(converter.getName(id)) + QLatin1Char(';');
    // A readable date becomes four levels down to the hour: 3 May 2021, 14:20 gives
    // "2021;05;03;14". Minutes are dropped, so values from the same hour share a path.
    const QDateTime when = converter.toQDateTime(BString(value));
    if (when.isValid())
        path += when.toString(QStringLiteral("yyyy;MM;dd;HH"));
    else
        path += QString(value).remove(QLatin1Char(';'));
    return MetaVersionList::recursiveMetaInsert(path, QStringLiteral("DATETIME"), index, entries);
}

bool BaseOptionList::appendMetaInteger(int id, int owner, QHash<QString, MetaVersionList>& index,
                                       QList<BrowseTableItem> entries, BString prefix)
{
    (void)owner;
    bool found = false;
    const int value = getInt(id, kspOptionOwner, found);
    if (!found)
        return true;
    // Unlike the date form, there is no path to fall back on when the prefix is empty, so the
    // caller supplies the whole prefix with its closing semicolon.
    const QString path =
        QString(prefix) + QString(optionValueConverter().getName(id)) + QLatin1Char(';') + QString::number(value, 10);
    return MetaVersionList::recursiveMetaInsert(path, QStringLiteral("INTEGER"), index, entries);
}

bool BaseOptionList::appendMetaRational(int id, int owner, QHash<QString, MetaVersionList>& index,
                                        QList<BrowseTableItem> entries, BString prefix)
{
    (void)owner;
    bool found = false;
    const double value = getDouble(id, kspOptionOwner, found);
    if (!found)
        return true;
    // Rounding to float and six significant digits gives values that differ only by tiny amounts
    // the same node: 2.8 and 2.80000001 both end in "2.8". Large values turn to exponent form, as
    // 1234567 gives "1.23457e+06".
    const QString path = QString(prefix) + QString(optionValueConverter().getName(id)) + QLatin1Char(';')
                       + QString::number(double(float(value)), 'g', 6);
    return MetaVersionList::recursiveMetaInsert(path, QStringLiteral("RATIONAL"), index, entries);
}
