#pragma once
// Table Info: text properties of a catalogue or of the root database ("guid", "dbname",
// "SchemaVersion", "StationID", "cachedbId", the path remappings).

#include "Catalogue/AssetDB.h"

#include <QList>
#include <QPair>

class InfoTable : public AssetDB
{
public:
    InfoTable() : AssetDB("Info") {}

    [[nodiscard]] bool initialize(unsigned long long db);
    [[nodiscard]] bool initialize(DbConnection& connection);
    [[nodiscard]] bool initialize(BSqlQuery& query);

    // The property replaced, or none of it; false when the catalogue refused the write.
    [[nodiscard]] bool setProperty(unsigned long long db, const QString& key, const QVariant& value);
    [[nodiscard]] bool setProperty(DbConnection& connection, const QString& key, const QVariant& value);
    // The stored value, or an invalid QVariant.
    QVariant property(unsigned long long db, const QString& key);
    QVariant property(DbConnection& connection, const QString& key);
    // Rows whose key matches the LIKE pattern, as (key, value).
    QList<QPair<QString, QVariant>> properties(unsigned long long db, const QString& pattern);
    QList<QPair<QString, QVariant>> properties(DbConnection& connection, const QString& pattern);
    [[nodiscard]] bool removeProperty(unsigned long long db, const QString& key);
    [[nodiscard]] bool removeProperty(DbConnection& connection, const QString& key);

    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }

private:
    [[nodiscard]] static bool setProperty(BSqlQuery& query, const QString& key, const QVariant& value);
    static QVariant property(BSqlQuery& query, const QString& key);
    static QList<QPair<QString, QVariant>> properties(BSqlQuery& query, const QString& pattern);
    [[nodiscard]] static bool removeProperty(BSqlQuery& query, const QString& key);
};
