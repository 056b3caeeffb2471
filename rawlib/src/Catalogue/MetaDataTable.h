#pragma once
// Table MetaData of a catalogue's metadata database: the metadata tree, one row per node,
// named by its path (the names from "Root of All Meta" down, joined by ";").

#include "Catalogue/AssetDB.h"
#include "Catalogue/MetaTableItem.h"

#include <QList>

struct BUndoData;
class QTextStream;

class MetaDataTable : public AssetDB
{
public:
    MetaDataTable() : AssetDB("MetaData") {}

    static const char* const kRootPath; // "Root of All Meta"

    [[nodiscard]] bool initialize(unsigned long long db);
    // The first live node whose path matches, letters compared without regard to case; 0:0 when none.
    DbID getIDForPath(const BString& path, unsigned long long db);
    [[nodiscard]] bool isIDValid(DbID id);
    [[nodiscard]] bool getItem(MetaTableItem& item, unsigned long long db);
    [[nodiscard]] bool addItem(MetaTableItem& item, unsigned long long db);
    [[nodiscard]] bool updateItem(MetaTableItem& item);
    [[nodiscard]] bool getMetaRoot(MetaTableItem& item, unsigned long long db);
    DbID getMetaRootID(unsigned long long db);
    [[nodiscard]] bool addChildren(MetaTableItem parent, QList<MetaChildItem>& children, bool inTransaction);
    [[nodiscard]] bool addPath(MetaTableItem& item, unsigned long long db, BUndoData* undo);
    [[nodiscard]] bool setRemoved(DbID id, bool removed);
    [[nodiscard]] bool setPathRemoved(BString& path, bool removed, unsigned long long db);
    [[nodiscard]] bool getChildren(MetaTableItem& item);
    [[nodiscard]] bool getPopulatedChildren(MetaTableItem& item);
    // Steps 12 (the table rebuilt) and 15 (keywords stored with a leading space merged into
    // their twins or renamed).
    [[nodiscard]] bool upgrade(unsigned int version, unsigned long long db, BSqlQuery& query) override;

    // Reads a tab-indented keyword list into keyword nodes below `parent` (the keyword root for
    // the zero id) through a command on the application's command stack. False when the import
    // raised an error; the nodes made before it stay.
    [[nodiscard]] bool importKeywords(QTextStream& stream, DbID parent);
    // The statement that lists the version links (Browse.childID) of the nodes whose path holds
    // the comma-separated keywords: all of them in one path (`matchAll`) or any. False, `sql`
    // untouched, when no keyword is given.
    [[nodiscard]] bool buildQueryForKeywords(const QString& keywords, bool matchAll, QString& sql);

    // The table's definition, as set-up and the rebuild of step 12 make it.
    static QString createStatement();

    // A path as a LIKE pattern that matches only itself (up to the case of letters): "%", "_"
    // and the escape character are escaped with "\".
    static QString likePattern(const QString& path);

private:
    [[nodiscard]] bool insert(BSqlQuery& query, DbID id, DbID parent, const QString& path, const QString& type, bool isPrivate);
};
