/*
 * Applies one settings change to many versions and keeps what is needed to undo and redo it. The
 * constructor stores pending edits, copies its inputs through init, prunes history and writes the
 * change through doSetttingsWork, so the first redo call only clears a flag. Later undo and redo
 * calls go through doUndoRedo, with the visibility of history revisions adjusted around it while
 * ownsHistory is set. The order matters: pending edits must be stored before new rows are written,
 * and old history pruned before the new step exists.
 */
#include "Commands/BulkSettingsChangedCmd.h"

#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "Asset/MemoryManager.h"
#include "Catalogue/NewSettingsTable.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAllocator.h"

#include <QDebug>
#include <QObject>
#include <QRegularExpression>

namespace {
// Null when the allocator registered under this name is not a VersionAllocator, so the constructor
// tests the result before each call through it.
VersionAllocator* versionAllocator()
{
    return dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
}

// Hands the current hotVersion back to setHotness: the hot version stays the same, but its
// settings may just have changed.
void reannounceHot()
{
    Commander* commander = Commander::instance();
    commander->setHotness(commander->hotVersion);
}
} // namespace

BulkSettingsChangedCmd::BulkSettingsChangedCmd(QList<DbID>& versions, Settings* settings, QString text,
                                               QString optionFilter)
{
    AssetManager::instance();
    VersionAllocator* allocator = versionAllocator();
    QStringList notStored;
    {
        // Held only while pending edits are stored; the block releases the lock before init and
        // doSetttingsWork run.
        QWriteLocker lock(&NewSettingsTable::s_rwLock);
        if (allocator)
            notStored = allocator->writeSettings(true, versions);
    }
    init(versions, settings, text);
    // Made over rows that lack a pending edit, the change would be lost with it at the next
    // write: it waits until the edit is stored (the step stays empty).
    if (!notStored.isEmpty()) {
        // newRevisions is still empty here, so a later doUndoRedo finds no catalogue to replay.
        Commander::instance()->tellFailure(VersionAllocator::notStoredText(text, notStored));
        reannounceHot();
        return;
    }
    pruneHistory(this->versions);
    // A catalogue that rolled back is left out of the step; the user is told, and the
    // catalogues that took the change stay undoable.
    if (!doSetttingsWork(versions, settings, text, optionFilter, -2, nullptr))
        Commander::instance()->showMessage(text + QObject::tr(" Failed"), 1.0, false);
    // The live settings are refreshed from the command's own copy; a command without settings has
    // nothing to pass on.
    if (!notified && this->settings && allocator)
        allocator->fakeSettingsChange(versions, this->settings);
    reannounceHot();
}

BulkSettingsChangedCmd::BulkSettingsChangedCmd() = default;

BulkSettingsChangedCmd::~BulkSettingsChangedCmd()
{
    delete settings;
}

void BulkSettingsChangedCmd::init(QList<DbID>& versions, Settings* settings, QString text)
{
    // The copy is made before the old object is deleted. Passing the command's own settings skips
    // both, as they would otherwise be deleted while still in use.
    if (settings != this->settings) {
        Settings* copy = settings ? new Settings(static_cast<const Settings*>(settings)) : nullptr;
        delete this->settings;
        this->settings = copy;
    }
    setText(text);
    this->text = text;
    firstRedo = true;
    if (&versions != &this->versions)
        this->versions = versions;
    mergeable = false;
    ownsHistory = true;
    // Takes the catalogue of the first version only, or 0 for an empty list.
    undoData.m_db = this->versions.isEmpty() ? 0 : this->versions.first().db;

    metaOnly = false;
    if (!this->settings)
        return;
    bool content = false;
    const int n = this->settings->layers.size();
    for (int position = 0; position < n; ++position) {
        SettingsLayer* layer = this->settings->layersByPosition.value(position, nullptr);
        if (!layer) {
            qDebug().noquote() << "Nonexistent layer " << position << "in BulkSettingsChangedCmd";
            continue;
        }
        if (!layer->options)
            continue;
        unsigned int any = 0;
        unsigned int none = 0;
        layer->options->flagsPresent(any, none);
        // One layer with either bit is enough to clear metaOnly, which makes doUndoRedo queue
        // previews. With any = 0x8000 in one layer and 0 in the others, content becomes true.
        if (any & (0x1000 | 0x8000))
            content = true;
    }
    metaOnly = !content;
}

bool BulkSettingsChangedCmd::redo()
{
    if (firstRedo) {
        firstRedo = false;
        return true;
    }
    if (ownsHistory) {
        QList<DbID> undone;
        for (const DbID& v : qAsConst(versions))
            if (undoneRevisions.contains(v))
                undone.append(v);
        if (!undone.isEmpty()) {
            pruneHistory(undone);
            QMap<DbID, QList<qint64>> own;
            // take moves the list out of undoneRevisions, so the same revisions are not shown
            // again by a further redo.
            for (const DbID& v : qAsConst(undone))
                own.insert(v, undoneRevisions.take(v));
            addRemoveRevisions(own, true);
        }
    }
    const bool result = doUndoRedo(false);
    if (ownsHistory)
        reannounceHot();
    return result;
}

bool BulkSettingsChangedCmd::undo()
{
    const bool result = doUndoRedo(true);
    if (ownsHistory) {
        restoreHistory();
        reannounceHot();
    }
    return result;
}

bool BulkSettingsChangedCmd::mergeWith(const BUndoCommand* other)
{
    // Only a bulk command whose mergeable flag is set is accepted, and init clears that flag. The
    // text is all that is adopted from it.
    const auto* bulk = dynamic_cast<const BulkSettingsChangedCmd*>(other);
    if (!bulk || !bulk->mergeable)
        return false;
    text = bulk->text;
    setText(bulk->text);
    mergeable = false;
    return true;
}

QStringList BulkSettingsChangedCmd::filterNames(const QString& optionFilter)
{
    QStringList names;
    const OptionTable* table = OptionList::s_table;
    for (QString part : optionFilter.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        // The closing quote must equal the opening one, and the length test keeps a lone quote
        // from counting as a pair. Given known options, 'rating', "label", rating yields rating
        // and label: the third part is a duplicate once unquoted.
        if (part.size() >= 2 && (part.startsWith(QLatin1Char('\'')) || part.startsWith(QLatin1Char('"'))) &&
            part.endsWith(part.at(0)))
            part = part.mid(1, part.size() - 2);
        if (part.isEmpty() || !table)
            continue;
        // A plug-in option is "group.name"; its group must be known to the plug-in manager.
        const int dot = part.indexOf(QLatin1Char('.'));
        // Owner 0 means a name without a group. For "g.opt" the group "g" gives the owner and
        // "opt" is looked up under it, but the full name is returned.
        const int owner = dot < 0 ? 0 : optionPluginGroupId(part.left(dot));
        if (owner < 0)
            continue;
        if (table->idFromName(dot < 0 ? part : part.mid(dot + 1), owner) < 0) {
            qDebug().noquote() << "Option filter: unknown option" << QStringLiteral("\"%1\"").arg(part);
            continue;
        }
        if (!names.contains(part))
            names.append(part);
    }
    return names;
}

bool BulkSettingsChangedCmd::isResetText(const QString& text)
{
    // The prefixes are translated, so a text matches only if it was built in the language now in
    // use.
    return text.startsWith(QObject::tr("Apply default:")) || text.startsWith(QObject::tr("Apply initial settings")) ||
           text.startsWith(QObject::tr("Reset all"));
}
