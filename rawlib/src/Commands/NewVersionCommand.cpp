/*
 * Makes a new version of each selected one, with settings taken from the current version, the
 * master version, the import settings or fresh defaults. The constructor does the work, calling
 * makeOne() for each record; each call writes its rows in one transaction and then brings assets,
 * browse links and counters into line. What it made is kept in m_records, which undoOne() and
 * redoOne() use to hide and restore the same rows under the same ids. Metadata links are recorded
 * in m_undo, which undo() and redo() replay after the records. Settings are really deleted on
 * undo, so their contents are held in memory for redo.
 */
#include "Commands/NewVersionCommand.h"

#include "Catalogue/AssetDB.h"
#include "Catalogue/BrowseTable.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/ContainerInfoTable.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataAsset.h"
#include "Catalogue/NewSettingsTable.h"
#include "Catalogue/SettingsTable.h"
#include "Browser/SnooperHub.h"
#include "Catalogue/ThumbTable.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QReadWriteLock>

using namespace versioncommands;

namespace {

void say(const char* text)
{
    qDebug().noquote() << QString::fromLatin1(text);
}

// The new version's rating, label and tag follow its own stored main-layer options.
void readMainValues(const DbID& settings, int& rating, int& label, int& tag)
{
    // A name that has no row leaves its value at zero: rows for rating 3 and tag 1 alone give 3,
    // 0, 1. This is also the result when the read fails.
    QMultiMap<int, NewSettingsItem> items;
    // Unread, the values are those of settings that hold none of the three.
    (void)AssetManager::instance()->newSettingsTable.getItems(items, settings, 0);
    rating = label = tag = 0;
    for (const NewSettingsItem& item : qAsConst(items)) {
        if (item.name == QLatin1String("rating"))
            rating = item.value.toInt();
        else if (item.name == QLatin1String("label"))
            label = item.value.toInt();
        else if (item.name == QLatin1String("tag"))
            tag = item.value.toInt();
    }
}

// The temporary catalogue always qualifies. Any other needs the user's preference, and counts as
// refused while there are no globals to ask.
bool mayQueueSidecars(unsigned long long db)
{
    return db == DbManager::s_tmpDb || (globals && globals->DoAllowCatalogXMPCreation);
}

} // namespace

// Throws 400 for an empty selection. In other failures the command still exists: with no records
// when pending edits could not be stored, or with the versions made before the record that failed.
NewVersionCommand::NewVersionCommand(const SelectionList& selection, int action) : SelectionCommand(selection)
{
    const QList<SelectionRecord> records = selection.selectedRecords();
    if (records.isEmpty()) {
        say("Don't send empty selection lists to NewVersionCommand");
        throw 400;
    }
    Progress progress(QStringLiteral("Creating new versions"), records.size());
    m_undo.m_firstRedo = true;
    m_undo.m_db = records.first().id.db;

    // The other two actions do not copy the edits shown now, so they need nothing stored
    // beforehand.
    if (action == FromCurrent || action == FromMaster) {
        // Pending edits of versions held in memory reach the catalogue before they are copied:
        // a copy of rows that lack one would not be what the user sees, so none is made.
        QStringList notStored;
        {
            // The lock ends with this block. Neither the message to the user nor the copying below
            // runs under it.
            QWriteLocker lock(&NewSettingsTable::s_rwLock);
            auto* versions = dynamic_cast<VersionAllocator*>(
                MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
            if (versions) {
                QList<DbID> ids;
                for (const SelectionRecord& r : records)
                    ids.append(r.id);
                notStored = versions->writeSettings(true, ids);
            }
        }
        // One version that could not be stored stops the whole command, also for the versions
        // whose edits did reach the catalogue.
        if (!notStored.isEmpty()) {
            progress.close();
            Commander::instance()->tellFailure(
                VersionAllocator::notStoredText(QObject::tr("New Version"), notStored));
            return;
        }
    }

    QList<DbID> made;
    bool completed = true;
    int count = 0;
    for (const SelectionRecord& r : records) {
        // The first failure ends the loop; later records are not tried.
        if (!makeOne(r, action)) {
            completed = false;
            break;
        }
        // makeOne() puts its record at the front of the list, so the first one is the version just
        // made.
        made.append(m_records.first().newVersionRow.childID);
        progress.setValue(++count);
    }
    // Versions made before a failing record stay made: they need their previews all the same.
    if (!made.isEmpty())
        CommandServices::queuePreviews(made, false);
    // Sidecars are queued only when the whole selection succeeded, unlike the previews. The
    // masters were collected by makeOne().
    if (completed) {
        if (!m_undo.m_xmpMasters.isEmpty()) {
            CommandServices::queueXmpMasters(m_undo.m_xmpMasters, m_undo.m_db == DbManager::s_tmpDb);
            CommandServices::wakeXmpWriter();
        }
    }
    progress.close();
}

NewVersionCommand::~NewVersionCommand() = default;

// Works in three stages whose order matters: load the assets and choose the sources, write all
// rows in one transaction, then update what lies outside it. False in the first two stages means
// that no version was made. Problems in the last stage are logged or passed over, because the rows
// are already committed.
bool NewVersionCommand::makeOne(const SelectionRecord& r, int action)
{
    AssetManager* tables = AssetManager::instance();
    if (r.hid.isNull() || r.id.isNull()) {
        say("NewVersionCommand - Invalid hid or version id in the selection list");
        return false;
    }
    AssetPtr<VersionAsset> source = live<VersionAsset>(r.id);
    if (source.isNull()) {
        say("New Version Command failed to get version");
        return false;
    }
    AssetPtr<ImageMasterAsset> master = source->imageMaster();
    if (!ready(master)) {
        say("New Version Command failed to get image master");
        return false;
    }
    // The table is asked which container holds this row, since the selection record gives only the
    // hid and the version.
    ContainerChildItem held;
    held.hid = r.hid;
    if (!tables->containerTable.getItemByHid(held) || held.id.isNull()) {
        say("New Version failed to get hid info");
        return false;
    }
    AssetPtr<ContainerAsset> parent(tables->getAsset(held.id, "", false));
    if (parent.isNull()) {
        say("New Version Commandfailed to get parent container");
        return false;
    }
    {
        AutoUser user;
        parent->waitBlock(user);
    }
    NvRecord rec;
    // Undo writes this row back, so it has to be the state before anything changes. The parent's
    // own copy is preferred; the row just read from the table stands in when the parent does not
    // know the hid.
    rec.sourceRowBefore.hid = r.hid;
    if (!parent->getChildByHid(rec.sourceRowBefore))
        rec.sourceRowBefore = held;
    const unsigned long long db = r.id.db;

    // Where the new version's settings, thumbnail, sort date and metadata links come from.
    DbID sourceThumb;
    QString sortDate;
    // Browse links come from the selected version unless the master version is the source, in
    // which case that branch replaces the id.
    DbID linksFrom = source->dbId();
    NewVersionDefaults defaults;
    const VersionTableItem sourceRow = source->row();
    switch (action) {
    case FromCurrent:
        rec.sourceSettings = sourceRow.settingID;
        sourceThumb = sourceRow.thumbID;
        sortDate = sourceRow.sortdate.toQString();
        break;
    // Settings, thumbnail, sort date and links all come from the master version, which need not be
    // the selected one. It is found through the hid stored in the image master; a missing hid, row
    // or asset fails the record before anything is written.
    case FromMaster: {
        const HID masterHid = master->row().masterVersionHID;
        if (masterHid.isNull())
            return false;
        ContainerChildItem row;
        row.hid = masterHid;
        if (!tables->containerTable.getItemByHid(row) || row.childID.isNull())
            return false;
        AssetPtr<VersionAsset> masterVersion = live<VersionAsset>(row.childID);
        if (masterVersion.isNull())
            return false;
        const VersionTableItem mv = masterVersion->row();
        rec.sourceSettings = mv.settingID;
        sourceThumb = mv.thumbID;
        sortDate = mv.sortdate.toQString();
        linksFrom = masterVersion->dbId();
        break;
    }
    // No thumbnail is named here or for the defaults: the existing pictures show other settings.
    // The thumb id stays null and the copy further down is skipped.
    case FromImport:
        rec.sourceSettings = sourceRow.importSettingID;
        sortDate = sourceRow.sortdate.toQString();
        break;
    case FromDefaults:
        // Built before the transaction is open; only storing the result happens inside it.
        defaults = buildNewVersionDefaults(master);
        sortDate = defaults.sortDate;
        break;
    default:
        return false;
    }

    if (action == FromDefaults && !defaults.settings) {
        say("Failed to duplicate settings in NewVersionCommand");
        return false;
    }
    // The connection is held only for the rows: assets loaded afterwards need it on their threads.
    DbID newVersion;
    {
    // From here to the end of the block a plain return is enough to drop the rows, because the
    // level rolls back when it is destroyed uncommitted. Changes to assets in memory are not
    // covered and have to be reversed by hand.
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    // Everything below is written in this one transaction, the built default settings too, so
    // a rollback leaves no settings behind that nothing refers to.
    if (action == FromDefaults && defaults.settings)
        rec.sourceSettings = storeNewVersionDefaults(defaults.settings.get(), db);
    if (rec.sourceSettings.isNull()) {
        say("Failed to duplicate settings in NewVersionCommand");
        return false;
    }
    // The built defaults are the new version's import settings; any other source is copied for them.
    rec.newImportSettings = action == FromDefaults
                                ? rec.sourceSettings
                                : tables->newSettingsTable.duplicateSettings(rec.sourceSettings, DbID(), true);
    if (rec.newImportSettings.isNull()) {
        say("Failed to duplicate settings in NewVersionCommand");
        return false;
    }
    // The version is created with its import settings first, because its id is needed as the key
    // of its own settings. The row's settingID is set further down, once those exist.
    newVersion = master->createVersion(DbID(), rec.newImportSettings);
    if (newVersion.isNull()) {
        say("New Version Command failed to make new version");
        return false;
    }
    // The version's settings are kept under its own id, where its settings asset, the bulk
    // commands and every reader through settingID meet.
    rec.newSettings = newVersion;
    // Two tables are involved: the options themselves are copied to the given id, and the settings
    // table gets a row of its own for that id. Undo and redo have to treat both.
    if (!tables->newSettingsTable.duplicateSettings(rec.sourceSettings, rec.newSettings, true).isValid() ||
        !tables->settingsTable.addSettings(rec.newSettings, db)) {
        say("Failed to duplicate settings in NewVersionCommand");
        return false;
    }
    {
        SettingsTableItem from, to;
        from.id = rec.sourceSettings;
        to.id = rec.newSettings;
        if (tables->settingsTable.getItem(from) && tables->settingsTable.getItem(to)) {
            to.modifiedDate = from.modifiedDate;
            // The date only tells when the settings last changed; the version is whole without it.
            if (!tables->settingsTable.updateSettings(to))
                qDebug() << "The new version's settings keep their own date:" << rec.newSettings;
        }
    }
    // The row written by createVersion() is read back, so that the update changes the chosen
    // columns and carries the others along.
    VersionTableItem row;
    row.id = newVersion;
    if (!tables->versionTable.getItem(row)) {
        say("New Version Command failed to make new version");
        return false;
    }
    row.settingID = rec.newSettings;
    readMainValues(rec.newSettings, row.rating, row.label, row.tag);
    row.sortdate = BString(sortDate);
    if (!tables->versionTable.updateItem(row)) {
        say("New Version Command failed to make new version");
        return false;
    }

    if ((action == FromCurrent || action == FromMaster) && sourceThumb.isValid()) {
        ThumbTable::ThumbTableData blob = tables->thumbTable.getThumb(sourceThumb);
        // Takes ownership of the picture data, so it is freed on each of the returns below as
        // well. An empty blob is not a failure: the version is then made without a thumbnail.
        std::unique_ptr<unsigned char[]> owned(blob.data);
        if (blob.data && blob.size) {
            rec.newThumb = tables->thumbTable.addThumb(blob, db);
            if (rec.newThumb.isNull()) {
                say("Failure to make new thumbnail");
                return false;
            }
            // Read anew, so that this update keeps the settings id, rating, label, tag and sort
            // date stored just above.
            VersionTableItem withThumb;
            withThumb.id = newVersion;
            if (!tables->versionTable.getItem(withThumb)) {
                say("Failure to make new thumbnail vers");
                return false;
            }
            withThumb.thumbID = rec.newThumb;
            if (!tables->versionTable.updateItem(withThumb)) {
                say("Failure to make new thumbnail vers 2");
                return false;
            }
        }
    }

    // Copied under the data lock; the decision below then works on a stable copy.
    ContainerItem parentInfo;
    {
        QMutexLocker lock(parent->dataLock());
        parentInfo = parent->item;
    }
    rec.newVersionRow.childID = newVersion;
    rec.newVersionRow.type = 2;
    rec.newVersionRow.master = master->dbId();
    rec.newVersionRow.name = row.name;
    // A valid path id marks a folder. With any other parent, such as a stack made by an earlier
    // call, the new version simply joins the source there and no stack is made.
    if (parentInfo.pathID.isValid()) {
        // The source lies in a folder: a new stack takes it and the new version.
        ContainerItem info;
        info.open = true;
        info.parentID = parent->dbId();
        if (!tables->containerInfoTable.addItem(info, IDTable::Container, db)) {
            say("New\tVersion Command failed to add new  cotainer");
            return false;
        }
        // The id that addItem() gave the record. A valid newStack is also what undo and redo test
        // to tell the two cases apart.
        rec.newStack = info.id;
        ContainerItem stackItem;
        stackItem.id = rec.newStack;
        rec.newVersionRow.id = rec.newStack;
        if (!tables->containerTable.addChildItem(stackItem, rec.newVersionRow, true)) {
            say("New\tVersion Command failed to add new  version to cotainer");
            return false;
        }
        // Starting from the old row keeps its hid, so the source's row moves into the stack
        // instead of a second one being added. Selections that refer to the hid still find it.
        rec.sourceRowInStack = rec.sourceRowBefore;
        rec.sourceRowInStack.childID = source->dbId();
        rec.sourceRowInStack.type = 2;
        rec.sourceRowInStack.master = master->dbId();
        rec.sourceRowInStack.id = rec.newStack;
        rec.sourceRowInStack.userOrder = 0;
        rec.sourceRowInStack.isStack = false;
        if (!tables->containerTable.updateChildItem(rec.sourceRowInStack)) {
            say("New\tVersion Command failed to add old  version to cotainer");
            return false;
        }
        QList<ContainerChildItem> stackRow{ContainerChildItem()};
        stackRow[0].childID = rec.newStack;
        stackRow[0].type = 4;
        stackRow[0].isStack = true;
        stackRow[0].id = parent->dbId();
        QList<ContainerChildItem> before{rec.sourceRowBefore};
        // In the folder's child list the source gives way to the stack. The source's row was
        // already moved by the table update above; this call brings the list into line.
        parent->removeChildrenRefs(before, true, true);
        if (!parent->addChildren(stackRow, true, true)) {
            // Memory goes back with the rows.
            parent->addChildrenRefs(before, true);
            say("New\tVersion Command failed to add new  cotainer");
            return false;
        }
        rec.stackRow = stackRow.first().hid;
        // The parent's child list was changed before the commit. When that fails, the stack is
        // taken out of the list and the source put back, in the reverse order of the change.
        if (!level.commit()) {
            parent->removeChildrenRefs(stackRow, true, true);
            parent->addChildrenRefs(before, true);
            say("New Version Command failed to make new version");
            return false;
        }
    } else {
        rec.newVersionRow.id = parent->dbId();
        QList<ContainerChildItem> rows{rec.newVersionRow};
        if (!parent->addChildren(rows, true, true)) {
            say("New\tVersion Command failed to add new  version to cotainer");
            return false;
        }
        // addChildren() was given a list holding a copy, so the row is copied back from it: undo
        // and redo look the new row up by its hid.
        rec.newVersionRow = rows.first();
        if (!level.commit()) {
            parent->removeChildrenRefs(rows, true, true);
            say("New Version Command failed to make new version");
            return false;
        }
    }
    }

    // The transaction is closed by now, so the stack can be loaded. The working selection, when
    // there is one, has to learn that the source now lives in the stack, or it would go on naming
    // the folder as its parent.
    if (rec.newStack.isValid()) {
        if (m_working) {
            m_working->setParentId(r.hid, rec.newStack);
            m_working->setVisible(r.hid, true);
            m_working->setActive(r.hid, true);
        }
        AssetPtr<ContainerAsset> stack(tables->getAsset(rec.newStack, "", false));
        if (!stack.isNull()) {
            AutoUser user;
            stack->waitBlock(user);
            // Both rows are announced, since from the view of the new stack the source is a
            // newcomer too.
            SnooperHub::postContainerChildrenAdded(stack, {rec.sourceRowInStack, rec.newVersionRow});
        }
        if (m_working)
            m_working->setParentId(r.hid, rec.newStack);
    }

    // The links are recorded in m_undo, which is how undo() removes them and a later redo() brings
    // them back. A failure is only logged, as the version itself is already committed.
    if (!tables->browseTable.copyToNewVersion(linksFrom, newVersion, &m_undo))
        say("Problem copying browse data");
    master->appendVersion(newVersion);

    // For the other two actions the copied links already belong to the settings that were copied.
    if (action == FromImport || action == FromDefaults) {
        // The links follow the new version's own settings, not the source's.
        AssetPtr<VersionAsset> made = live<VersionAsset>(newVersion);
        QHash<QString, MetaVersionList> meta;
        if (!made.isNull() && made->appendMetadata(meta)) {
            for (auto it = meta.begin(); it != meta.end(); ++it) {
                // The map is keyed by the metadata path, and the node is looked up in the
                // catalogue of the source version. A node that cannot be loaded is passed over and
                // the rest are still linked.
                AssetPtr<MetaDataAsset> node(tables->getAsset(BString(it.key()), "metadata", DbID(db, 0)));
                if (!ready(node))
                    continue;
                QList<BrowseTableItem> items = it.value().browseItems;
                // Recorded, so that undo and redo replay them with the copied links.
                if (!node->removeVersions(items, true, &m_undo))
                    say("Problem detaching the new version's metadata");
                if (!node->addVersions(items, true, &m_undo))
                    say("Problem attaching the new version's metadata");
            }
        }
    }

    CommandServices::countNewVersions({newVersion});

    // A master is listed once however many versions it gains: three new versions of two images
    // give two entries.
    if (mayQueueSidecars(db) && !m_undo.m_xmpMasters.contains(master->dbId()))
        m_undo.m_xmpMasters.append(master->dbId());
    // This is the container that held the source before, also when a stack was made. Undo needs it
    // to put the source back.
    rec.parentContainer = parent->dbId();
    // Newest first: versions made as A, B, C are kept as C, B, A. The constructor relies on this
    // to find the latest, and undo() thereby starts with the last one made.
    m_records.prepend(rec);
    return true;
}

bool NewVersionCommand::redo()
{
    // While the flag is set, the versions are still those the constructor made, so only the
    // recorded links and the base command are run. Calling redoOne() then would try to restore
    // rows that were never removed.
    if (m_doneInConstructor) {
        if (!m_undo.redo())
            return false;
        m_doneInConstructor = false;
        SelectionCommand::redo();
        return true;
    }
    Progress progress(QStringLiteral("Recreating new versions"), m_records.size());
    QList<DbID> made;
    for (const NvRecord& rec : qAsConst(m_records)) {
        if (!redoOne(rec))
            return false;
        made.append(rec.newVersionRow.childID);
        progress.advance();
    }
    // Links are replayed after all versions are back, because they refer to those versions by id.
    if (!m_undo.redo())
        return false;
    CommandServices::recountVersions(made);
    m_doneInConstructor = false;
    SelectionCommand::redo();
    return true;
}

// Brings back one version under its old ids, so later commands that name the version or its
// settings still fit. Rows that undo hid are unhidden; settings, which it deleted, are written
// again.
bool NewVersionCommand::redoOne(const NvRecord& rec)
{
    AssetManager* tables = AssetManager::instance();
    // Fetched afresh through the ids in the record, which holds no asset pointers.
    AssetPtr<VersionAsset> source = live<VersionAsset>(rec.sourceRowBefore.childID);
    if (source.isNull())
        return false;
    AssetPtr<ImageMasterAsset> master = source->imageMaster();
    if (!ready(master))
        return false;
    AssetPtr<ContainerAsset> parent = live<ContainerAsset>(rec.parentContainer);
    if (parent.isNull())
        return false;

    // The stack's record comes back first: its asset loads from it, outside the transaction.
    AssetPtr<ContainerAsset> stack;
    // The stack's two rows are restored before the transaction opens, so a rollback cannot remove
    // them; this does it by hand. It returns false so that a failing step can return its result
    // directly, and does nothing when no stack was made.
    auto takeStackBack = [&] {
        // The answer is false whatever these do: a stack row that stays holds no version.
        if (rec.newStack.isValid()) {
            (void)tables->containerTable.removeHID(rec.stackRow);
            (void)tables->containerInfoTable.removeID(rec.newStack);
        }
        return false;
    };
    if (rec.newStack.isValid()) {
        if (!tables->containerInfoTable.unRemoveID(rec.newStack) || !tables->containerTable.unRemoveHID(rec.stackRow))
            return takeStackBack();
        stack = AssetPtr<ContainerAsset>(tables->getAsset(rec.newStack, "", false));
        if (stack.isNull())
            return takeStackBack();
        AutoUser user;
        stack->waitBlock(user);
    }
    BSqlQuery query(source->dbId().db, true);
    TransactionLevel level(query);
    // The order matters: the rollback ends the transaction first, so that the stack's removal is
    // not undone along with it.
    auto fail = [&] {
        (void)level.rollback(); // failing already; the handle logs a refused one
        return takeStackBack();
    };
    // The rows undo took away, exactly as they were; a source edited since does not leak in.
    for (const DbID& id : {rec.newSettings, rec.newImportSettings}) {
        // undoOne() stored the rows under this id. Without an entry, the options are copied once
        // more from the settings the version was first made from.
        auto kept = m_keptSettings.constFind(id);
        const bool ok = kept != m_keptSettings.constEnd()
                            ? writeStoredSettings(id, kept.value())
                            : tables->newSettingsTable.duplicateSettings(rec.sourceSettings, id, true).isValid();
        if (!ok)
            return fail();
        // The history too: a later command's redo (a rating, say) steps through it.
        auto history = m_keptHistory.constFind(id);
        if (history != m_keptHistory.constEnd() && !writeStoredHistory(id, history.value()))
            return fail();
    }
    const DbID newVersion = rec.newVersionRow.childID;
    if (newVersion.isValid()) {
        if (!tables->containerTable.unRemoveHID(rec.newVersionRow.hid) || !tables->versionTable.unRemoveID(newVersion))
            return fail();
        // Undo hid the Settings rows with the version; they come back with it.
        if (!tables->settingsTable.unRemoveID(rec.newSettings) || !tables->settingsTable.unRemoveID(rec.newImportSettings))
            return fail();
        if (rec.newThumb.isValid() && !tables->thumbTable.unRemoveID(rec.newThumb))
            return fail();
    }
    // The source's row goes back into the stack under its own hid.
    if (rec.newStack.isValid()) {
        ContainerChildItem inStack = rec.sourceRowInStack;
        if (!tables->containerTable.updateChildItem(inStack))
            return fail();
        QList<ContainerChildItem> stackRow{ContainerChildItem()};
        stackRow[0].childID = rec.newStack;
        // The old hid is reused, and the order and name come from the source's row, so the stack
        // appears in the folder where the source stood.
        stackRow[0].hid = rec.stackRow;
        stackRow[0].type = 4;
        stackRow[0].isStack = true;
        stackRow[0].id = parent->dbId();
        stackRow[0].master = rec.sourceRowBefore.master;
        stackRow[0].userOrder = rec.sourceRowBefore.userOrder;
        stackRow[0].name = rec.sourceRowBefore.name;
        QList<ContainerChildItem> before{rec.sourceRowBefore};
        parent->removeChildrenRefs(before, true, true);
        QList<ContainerChildItem> members{rec.newVersionRow, rec.sourceRowInStack};
        // If the stack refuses its members, the folder is not asked. The clean-up below takes the
        // rows out of both lists either way and puts the source back, before fail() deals with the
        // tables.
        if (!stack->addChildren(members, true, true) || !parent->addChildren(stackRow, true, true)) {
            stack->removeChildrenRefs(members, true, true);
            parent->removeChildrenRefs(stackRow, true, true);
            parent->addChildrenRefs(before, true);
            return fail();
        }
    } else {
        QList<ContainerChildItem> rows{rec.newVersionRow};
        if (!parent->addChildren(rows, true, true))
            return fail();
    }
    if (!level.commit())
        return fail();
    // The master learns of the version only after the commit, as in makeOne(), so a failed redo
    // leaves its list as it was.
    master->appendVersion(newVersion);
    return true;
}

// Walks the records newest first and stops at the first failure. Each record has its own
// transaction, so those already undone stay undone.
bool NewVersionCommand::undo()
{
    Progress progress(QStringLiteral("Undo new versions"), m_records.size());
    for (const NvRecord& rec : qAsConst(m_records))
        if (!undoOne(rec))
            return false;
    if (!m_undo.undo())
        return false;
    SelectionCommand::undo();
    return true;
}

// The reverse of makeOne() for one record: read what will be deleted, change the rows in one
// transaction, then adjust the assets in memory.
bool NewVersionCommand::undoOne(const NvRecord& rec)
{
    AssetManager* tables = AssetManager::instance();
    const DbID newVersion = rec.newVersionRow.childID;
    AssetPtr<VersionAsset> version = live<VersionAsset>(newVersion);
    if (version.isNull())
        return false;
    CommandServices::uncountVersions({newVersion});
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (!ready(master))
        return false;
    AssetPtr<ContainerAsset> parent = live<ContainerAsset>(rec.parentContainer);
    if (parent.isNull())
        return false;
    // Loaded while its rows still exist, since the child list has to be emptied after they are
    // gone.
    AssetPtr<ContainerAsset> stack;
    if (rec.newStack.isValid()) {
        stack = live<ContainerAsset>(rec.newStack);
        if (stack.isNull())
            return false;
    }

    // Keep what is deleted, to write exactly that back on redo.
    QMap<DbID, QList<StoredSettingsRow>> kept;
    QMap<DbID, StoredHistory> keptHistory;
    // Both sets are read before the transaction opens. If either cannot be read in full, undo
    // stops here, because a later redo could not restore what was deleted.
    for (const DbID& id : {rec.newSettings, rec.newImportSettings}) {
        QList<StoredSettingsRow> rows;
        StoredHistory history;
        if (!readStoredSettings(id, rows) || !readStoredHistory(id, history))
            return false;
        kept.insert(id, rows);
        keptHistory.insert(id, history);
    }
    BSqlQuery query(newVersion.db, true);
    TransactionLevel level(query);
    // These deletions are final, unlike the removeID() and removeHID() calls below, which redo
    // reverses with unRemoveID() and unRemoveHID().
    if (!tables->newSettingsTable.deleteSettings(rec.newSettings) ||
        !tables->newSettingsTable.deleteSettings(rec.newImportSettings))
        return false;
    if (rec.newStack.isValid() &&
        (!tables->containerInfoTable.removeID(rec.newStack) || !tables->containerTable.removeHID(rec.stackRow)))
        return false;
    if (!tables->containerTable.removeHID(rec.newVersionRow.hid) || !tables->versionTable.removeID(newVersion))
        return false;
    if (rec.newThumb.isValid() && !tables->thumbTable.removeID(rec.newThumb))
        return false;
    if (rec.newStack.isValid()) {
        // The source's row goes back into the folder with the columns it had.
        ContainerChildItem back = rec.sourceRowBefore;
        // The row still has the hid it carried in the stack, so setting its owner to the folder
        // moves it back without adding a row.
        back.id = parent->dbId();
        if (!tables->containerTable.updateChildItem(back))
            return false;
    }
    if (!level.commit())
        return false;
    // Handed to the members only after the commit: an undo that fails leaves the contents kept by
    // an earlier one untouched.
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        m_keptSettings.insert(it.key(), it.value());
    for (auto it = keptHistory.constBegin(); it != keptHistory.constEnd(); ++it)
        m_keptHistory.insert(it.key(), it.value());
    // From here on only memory changes, and no step below can fail the undo. The early returns
    // above therefore had no lists to repair.
    master->removeVersion(newVersion);
    if (rec.newStack.isValid()) {
        QList<ContainerChildItem> members{rec.sourceRowInStack, rec.newVersionRow};
        stack->removeChildrenRefs(members, true, true);
        QList<ContainerChildItem> stackRow{ContainerChildItem()};
        stackRow[0].childID = rec.newStack;
        stackRow[0].hid = rec.stackRow;
        stackRow[0].type = 4;
        stackRow[0].id = parent->dbId();
        parent->removeChildrenRefs(stackRow, true, true);
        // The stack has left the folder's list, and the source returns with the row saved before
        // the version was made.
        QList<ContainerChildItem> before{rec.sourceRowBefore};
        parent->addChildrenRefs(before, true);
    } else {
        QList<ContainerChildItem> rows{rec.newVersionRow};
        parent->removeChildrenRefs(rows, true, true);
    }
    return true;
}
