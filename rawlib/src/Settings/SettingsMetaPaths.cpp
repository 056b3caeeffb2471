// The metadata-browser nodes that the metadata options of settings need: each option's own path
// and the parent paths above it or above its values.
#include "Catalogue/MetaTableItem.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

namespace {
// The options whose value is a date, which metaPaths turns into a path of year, month and day.
const int kDateOptionIds[] = {OptionId::kDate, OptionId::kDigitizedDateTime};

bool isDateOption(int id)
{
    return id == kDateOptionIds[0] || id == kDateOptionIds[1];
}

// Enters every shorter path of `path`, cut at its last ";" again and again, as a parent node.
void enterParents(QMap<QString, MetaChildItem>& paths, QString path, const MetaChildItem& item)
{
    // "A;B;C" enters "A;B" and then "A". Stopping at 0 keeps a leading ";" from producing an empty
    // path.
    for (int cut = path.lastIndexOf(QLatin1Char(';')); cut > 0; cut = path.lastIndexOf(QLatin1Char(';'))) {
        path.truncate(cut);
        MetaChildItem parent = item;
        parent.name = path;
        parent.implied = true;
        paths.insert(path, parent);
    }
}
} // namespace

bool Settings::metaPaths(QMap<QString, MetaChildItem>& paths, bool withParents, bool) const
{
    for (SettingsLayer* layer : layersByPosition) {
        OptionList* list = layer ? layer->options : nullptr;
        if (!list)
            continue;
        const OptionTable* table = list->constTable();
        for (int i = 0; i < table->count(); ++i) {
            int id = 0;
            int owner = 0;
            if (!table->getIdGroup(i, id, owner))
                continue;
            const OptionDefinition* d = table->definition(i);
            if (!list->contains(id, owner) || !(d->flags & OptionTable::MetaIndex))
                continue;
            MetaChildItem item = list->getMetaItem(id, owner);
            const QString path = item.name.toQString();
            if (path.isEmpty())
                continue;
            // The parent nodes are copies of this item, so what is cleared here is cleared in them
            // too.
            item.id = DbID();
            item.versionCount = 0;
            item.implied = false;
            const bool multiValued = (d->flags & OptionTable::ListMerge) != 0;
            // A single value that is no date needs only the option's own path, with parents on
            // request. Multi-valued options and dates get their parents whatever withParents says.
            if (!multiValued && !isDateOption(id)) {
                paths.insert(path, item);
                if (withParents)
                    enterParents(paths, path, item);
                continue;
            }
            bool found = false;
            QString value = list->getString(id, owner, found).toQString();
            if (isDateOption(id)) {
                // Thirteen characters reach as far as the hour: "2024-05-17T10:30" is cut to
                // "2024-05-17T10" and ends as "2024;05;17;10".
                value = value.left(13);
                value.replace(QLatin1Char('-'), QLatin1Char(';'));
                // A date without a time gets the separator appended.
                if (value.size() > 10)
                    value[10] = QLatin1Char(';');
                else if (value.size() == 10)
                    value.append(QLatin1Char(';'));
            }
            if (!found || value.isEmpty())
                continue;
            paths.insert(path, item);
            // enterParents leaves out the last part of what it is given. For a date that is the
            // hour, so the day is the deepest node; the ";" appended to a date without a time
            // keeps its day from being dropped instead. An element "a;b" enters the nodes for "a"
            // and for the option's path. A date holds no comma and makes one pass.
            for (const QString& element : value.split(QLatin1Char(',')))
                enterParents(paths, path + QLatin1Char(';') + element, item);
        }
    }
    return true;
}
