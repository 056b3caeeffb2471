// The option-list form of settings packets (one "bopt:" field per set option under a struct)
// and of catalogue settings rows, with the rules for legacy packets and damaged crop values.
#include "Options/BaseOptionList.h"
#include "Catalogue/NewSettingsItem.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Moves option values between a list and its text forms. On the way in, a name is split into
// plug-in group and option, resolved to an id, and its text is parsed by the type in the option's
// definition, in storeParsed. importXMP adds repairs for captions, keywords, dates and crops
// before that step, while setOption and fromSettingsItems go to it directly. exportXMP does the
// reverse for the options the list holds. Two static lists carry fields of unknown plug-in groups
// from a preserving import to a later preserving export.
const int kLegacySettingsVersion = 65;

QString translated(const char* text)
{
    return QCoreApplication::translate("OptionList", text);
}

bool hasLanguageTag(const QString& text)
{
    // A text without a bar is tested whole, so a bare "en-US" counts as tagged. The tag needs a
    // hyphen: "x-default|Beach" passes, "Beach" does not.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{1,8}-[0-9A-Za-z]{1,8}$"));
    int bar = text.indexOf(QLatin1Char('|'));
    return tag.match(bar < 0 ? text : text.left(bar)).hasMatch();
}

// Whether a crop value read from a packet cannot be a crop the pipeline can use.
bool badCropValue(const QString& name, double d)
{
    if (name == QLatin1String("cropleft") || name == QLatin1String("croptop"))
        return d != -1 && d < 0;
    if (name == QLatin1String("cropheight") || name == QLatin1String("cropwidth"))
        return d < 1e-14;
    if (name == QLatin1String("cropdpi"))
        return d != -1 && (d < 0 || d > 5e7);
    if (name == QLatin1String("croppercent"))
        return d < 0 || d > 1;
    return false;
}

} // namespace

void BaseOptionList::splitGroup(QString& name, int& owner)
{
    owner = kspOptionOwner;
    // Only the first dot splits: "Grain.amount" becomes "amount" with the owner of group "Grain".
    // With no dot, or with nothing before it, the owner stays 0.
    int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    QString group = name.left(dot);
    name = name.mid(dot + 1);
    if (!group.isEmpty())
        owner = optionPluginGroupId(group);
}

// Takes an index from the table's lookUp and ignores one without a definition. The typed setters
// do the writing, so the option becomes present in this list.
void BaseOptionList::storeParsed(int index, const QString& value)
{
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(index) : nullptr;
    if (!d)
        return;
    switch (d->type) {
    // The table gives an option no range of its own: a packet's number is held to its type's, and
    // a text that is no number (a word, NaN) gives the option's default.
    case OptionTable::IntType:
        setInt(d->id, d->owner, lmv::wholeFrom(value, d->name, d->defaultInt, INT_MIN, INT_MAX), false);
        break;
    case OptionTable::DoubleType: {
        // No option holds an infinity: one, or a number past every double, gives the default too.
        const double v = lmv::realFrom(value, d->name, d->defaultDouble, -DBL_MAX, DBL_MAX);
        setDouble(d->id, d->owner, std::fabs(v) == DBL_MAX ? d->defaultDouble : v, false);
        break;
    }
    case OptionTable::BoolType:
        // True is "true" in any letter case or a text that reads as the integer 1. Everything
        // else, such as "yes" or "2", stores false.
        setBool(d->id, d->owner, value.toLower() == QLatin1String("true") || value.toInt() == 1, false);
        break;
    case OptionTable::StringType:
        setString(d->id, d->owner, value, false);
        break;
    case OptionTable::VariantType: {
        bool found = false;
        const BaseOptionList* defaults = t->constDefaultList();
        // The table says only that the option is a variant. The default value shows which array
        // class has to parse the text, so without a default nothing can be stored.
        QVariant fallback = defaults ? defaults->getVariant(d->id, d->owner, found) : QVariant();
        if (!fallback.isValid()) {
            qDebug("importing, variant not in default list");
            return;
        }
        if (fallback.userType() == qMetaTypeId<int2Array>()) {
            int2Array array;
            bool ok = true;
            array.setString(value, ok);
            // A text that does not parse leaves the option as it was.
            if (ok)
                setVariant(d->id, d->owner, QVariant::fromValue(array), false);
            else
                qDebug("int2Array::setString failed to parse %s", value.toLocal8Bit().constData());
        } else if (fallback.userType() == qMetaTypeId<float2Array>()) {
            float2Array array;
            bool ok = true;
            array.setString(value, ok);
            if (ok)
                setVariant(d->id, d->owner, QVariant::fromValue(array), false);
            else
                qDebug("float2Array::setString failed to parse %s", value.toLocal8Bit().constData());
        }
        break;
    }
    default:
        break;
    }
}

bool BaseOptionList::importXMP(TXMPMeta<XQString>& meta, QString path, QString nameSpace, int settingsVersion,
                               bool merge, bool preserve)
{
    // Without merge, options that the packet does not name end up absent from the list. With merge
    // they keep their present values.
    if (!merge)
        clearAll();
    // These lists are static, so a preserving import drops what an earlier one kept, even if that
    // ran on another list.
    if (preserve) {
        s_ListBackupName.clear();
        s_ListBackupVal.clear();
    }
    const OptionTable* t = constTable();
    // The repairs below apply only when this object is an OptionList; other kinds of list store
    // their fields as they come.
    const bool processing = dynamic_cast<OptionList*>(this) != nullptr;
    const bool legacy = settingsVersion <= kLegacySettingsVersion;
    bool cropInvalid = false;
    QString legacyDate, legacyTime;
    bool hasDate = false, hasTime = false;

    QByteArray ns = nameSpace.toUtf8();
    QByteArray structPath = path.toUtf8();
    // Visits only the direct fields of the struct and reports leaf names, such as "bopt:title".
    // The part up to the colon is cut off below.
    TXMPIterator<XQString> fields(meta, ns.constData(), structPath.constData(),
                                  kXMP_IterJustChildren | kXMP_IterJustLeafName);
    XQString fieldNs, fieldName, fieldValue;
    while (fields.Next(&fieldNs, &fieldName, &fieldValue)) {
        const QString field = fieldName.value();
        QString value = fieldValue.value();
        int colon = field.indexOf(QLatin1Char(':'));
        QString name = colon < 0 ? field : field.mid(colon + 1);
        int owner = kspOptionOwner;
        splitGroup(name, owner);
        // The field is kept under its full name, prefix included, because exportXMP appends that
        // name to the path unchanged.
        if (owner == -1 && preserve) {
            s_ListBackupName << field;
            s_ListBackupVal << value;
        }
        int id = idFromName(name, owner);

        if (owner == kspOptionOwner && processing) {
            const QString group = groupName(name, kspOptionOwner);
            // In packets up to version 65, date and time are separate fields and may come in
            // either order, so both are held back until the loop ends. Other texts of the group
            // are stored at once. Setting id to -1 keeps the general store below from writing the
            // field again, and blank values are dropped.
            if (legacy && (group == translated("IPTC") || name == QLatin1String("Time"))) {
                int found = id;
                id = -1;
                if (!value.trimmed().isEmpty()) {
                    if (name == QLatin1String("Date")) {
                        legacyDate = value;
                        hasDate = true;
                    } else if (name == QLatin1String("Time")) {
                        legacyTime = value;
                        hasTime = true;
                    } else {
                        setString(found, kspOptionOwner, value, false);
                    }
                }
            }
            if (id > 0) {
                // A caption without a language gets the default one: "Sunset" becomes
                // "x-default|Sunset", while "en-US|Sunset" stays as it is.
                if (!value.isEmpty()
                    && (name == QLatin1String("title") || name == QLatin1String("rights")
                        || name == QLatin1String("description") || name == QLatin1String("UsageTerms"))
                    && !hasLanguageTag(value))
                    value.prepend(QStringLiteral("x-default|"));
                // "Paris; Rome" becomes "Paris;Rome" before the list is trimmed.
                if (!value.isEmpty() && name == QLatin1String("keywordlist")) {
                    value.replace(QStringLiteral("; "), QStringLiteral(";"));
                    value = trimKeywordList(value);
                }
                // Only noted here. The value is still stored, and the whole crop is cleared after
                // the loop, since further crop fields may follow this one.
                if (group == translated("Crop") && badCropValue(name, value.toDouble()))
                    cropInvalid = true;
                // A blank date is skipped so that it cannot overwrite one the list already holds
                // in a merge.
                if (group == translated("IPTC")
                    && (name == QLatin1String("Date") || name == QLatin1String("DigitizedDateTime"))
                    && value.trimmed().isEmpty())
                    id = -1;
            }
        }

        // Unknown names and the fields taken out above have a negative id and end here.
        if (id >= 0 && t) {
            int index = t->lookUp(id, owner);
            if (t->definition(index))
                storeParsed(index, value);
        }
    }

    // The date is stored only when both parts came; "2004:05:01" and "10:30:00" are joined with a
    // space.
    if (hasDate && hasTime)
        setString(OptionId::kDate, kspOptionOwner, legacyDate + QLatin1Char(' ') + legacyTime, false);
    // One bad value discards the crop as a whole, including crop options held before a merge. The
    // loop relies on the crop ids forming an unbroken run from kCropon to kCroppercent.
    if (cropInvalid) {
        qDebug("bad crop values in xmp. clearing crop values");
        for (int id = OptionId::kCropon; id <= OptionId::kCroppercent; ++id)
            clear(id, kspOptionOwner);
    }
    return true;
}

// The result tells whether the name is known, not whether the value could be parsed: a malformed
// array text for a known option still returns true.
bool BaseOptionList::setOption(QString name, QString value)
{
    int owner = kspOptionOwner;
    splitGroup(name, owner);
    int id = idFromName(name, owner);
    if (id < 0)
        return false;
    const OptionTable* t = constTable();
    int index = t ? t->lookUp(id, owner) : -1;
    if (t && t->definition(index))
        storeParsed(index, value);
    return true;
}

bool BaseOptionList::fromSettingsItems(const QList<NewSettingsItem>& items, bool flag, bool useNewValue)
{
    (void)flag;
    const OptionTable* t = constTable();
    for (const NewSettingsItem& item : items) {
        QString value = useNewValue ? item.value : item.oldValue;
        // Items whose name starts with a minus sign are never applied.
        if (item.name.startsWith(QLatin1Char('-')))
            continue;
        QString name = item.name;
        int owner = kspOptionOwner;
        splitGroup(name, owner);
        int id = idFromName(name, owner);
        const OptionDefinition* d = (id >= 0 && t) ? t->definition(t->lookUp(id, owner)) : nullptr;
        if (!d)
            continue;
        // Options with this flag gather values instead of replacing them: "a,b" in the list and
        // "c" in the item give "a,b,c".
        if (d->flags & OptionTable::ListMerge) {
            bool found = false;
            QString current = QString(getString(id, owner, found)).trimmed();
            if (!current.isEmpty())
                current += QLatin1Char(',');
            value = current + value;
        }
        // The full name is passed, not the split one, because setOption separates the group
        // itself.
        setOption(item.name, value);
    }
    return true;
}

// Writes the options this list holds and leaves out those it would answer with a default. The path
// must already end in whatever separates it from a field name, since nothing is put between them.
bool BaseOptionList::exportXMP(TXMPMeta<XQString>& meta, QString path, QString nameSpace, bool preserve)
{
    const OptionTable* t = constTable();
    QByteArray ns = nameSpace.toUtf8();
    for (int i = 0; t && i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (!contains(i))
            continue;
        QString name = d->name;
        // Builds the "group.name" form that splitGroup takes apart on import. If the group has no
        // name, the option is written under its plain name.
        if (d->owner > 0) {
            QString group = optionPluginGroupName(d->owner);
            if (!group.isEmpty())
                name = group + QLatin1Char('.') + name;
        }
        if (name.isEmpty()) {
            qDebug("Invalid settings name in XMP export ignored. id: %d", i);
            continue;
        }
        bool found = false;
        QString text;
        switch (d->type) {
        case OptionTable::IntType:
            text = QString::number(getInt(d->id, d->owner, found));
            break;
        case OptionTable::DoubleType:
            text = QVariant(getDouble(d->id, d->owner, found)).toString();
            break;
        case OptionTable::BoolType:
            text = getBool(d->id, d->owner, found) ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case OptionTable::StringType:
            text = getString(d->id, d->owner, found);
            break;
        case OptionTable::VariantType: {
            QVariant value = getVariant(d->id, d->owner, found);
            if (!value.isValid())
                continue;
            text = variantToString(value);
            break;
        }
        default:
            continue;
        }
        QByteArray fieldPath = (path + QStringLiteral("bopt:") + name).toUtf8();
        try {
            // Deleting first removes the old property with its qualifiers, so the new text does
            // not inherit any of them.
            if (meta.DoesPropertyExist(ns.constData(), fieldPath.constData()))
                meta.DeleteProperty(ns.constData(), fieldPath.constData());
            meta.SetProperty(ns.constData(), fieldPath.constData(), XQString(text), 0);
        } catch (const XMP_Error& e) {
            // The error is logged and the loop goes on, so one refused option does not stop the
            // others.
            qDebug() << "exportXMP -  XMP Error " << e.GetID() << ", " << e.GetErrMsg();
        }
    }
    // The kept names already carry their prefix, so "bopt:" is not added. Names and values are
    // paired by position, which is why the import appends to both lists together.
    if (preserve)
        for (int k = 0; k < s_ListBackupName.size(); ++k) {
            QByteArray fieldPath = (path + s_ListBackupName.at(k)).toUtf8();
            meta.SetProperty(ns.constData(), fieldPath.constData(), XQString(s_ListBackupVal.value(k)), 0);
        }
    return true;
}
