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

    bool initialize(unsigned long long db);
    bool initialize(DbConnection& connection);
    bool initialize(BSqlQuery& query);

    void setProperty(unsigned long long db, const QString& key, const QVariant& value);
    void setProperty(DbConnection& connection, const QString& key, const QVariant& value);
    // The stored value, or an invalid QVariant.
    QVariant property(unsigned long long db, const QString& key);
    QVariant property(DbConnection& connection, const QString& key);
    // Rows whose key matches the LIKE pattern, as (key, value).
    QList<QPair<QString, QVariant>> properties(unsigned long long db, const QString& pattern);
    QList<QPair<QString, QVariant>> properties(DbConnection& connection, const QString& pattern);
    void removeProperty(unsigned long long db, const QString& key);
    void removeProperty(DbConnection& connection, const QString& key);

    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }

private:
    static void setProperty(BSqlQuery& query, const QString& key, const QVariant& value);
    static QVariant property(BSqlQuery& query, const QString& key);
    static QList<QPair<QString, QVariant>> properties(BSqlQuery& query, const QString& pattern);
    static void removeProperty(BSqlQuery& query, const QString& key);
};
