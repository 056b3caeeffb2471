#pragma once
// Root-database queues over three catalogues on disk: one mounted, one standing in for the
// cache catalogue (open, never mounted) and one unmounted, i.e. closed; each test starts with
// the queues empty.
#include "Asset/AssetHub.h"
#include "Tasks/TMMangler.h"

#include "../../Asset/tests/ImportJobFixture.h"

class Queues : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        DbManager* m = DbManager::instance();
        m->mount(db);
        cache = registerTestCatalogue(dir.path() + QStringLiteral("/cache"), true, QStringLiteral("cachedb"));
        closed = registerTestCatalogue(dir.path() + QStringLiteral("/closed"), true, QStringLiteral("closed"));
        ASSERT_NE(cache, 0u);
        ASSERT_NE(closed, 0u);
        m->unmount(cache);
        m->unmount(closed);
        savedTmp = DbManager::s_tmpDb;
        DbManager::s_tmpDb = cache;
        for (const char* table : {"ImportPreview", "XmpExport", "BXmpExport"})
            rootSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
    void TearDown() override
    {
        DbManager::s_tmpDb = savedTmp;
        DbManager::instance()->unmount(db);
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }
    void rootSql(const QString& sql, const QVariantList& values = QVariantList())
    {
        BSqlQuery q(DbManager::instance()->rootConnection(), true);
        ASSERT_TRUE(AssetDB::run(q, sql, values)) << sql.toStdString();
    }
    // The rows of a root queue as "index:id:inflight", index 0 for a catalogue not open here.
    QStringList rows(const QString& table)
    {
        QStringList out;
        BSqlQuery q(DbManager::instance()->rootConnection(), false);
        if (!AssetDB::run(q, QStringLiteral("select db, id, inflight from %1 order by db, id").arg(table)))
            return out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3")
                       .arg(DbManager::instance()->index(QUuid(q.value(0).toString())))
                       .arg(q.value(1).toULongLong())
                       .arg(q.value(2).toInt());
        return out;
    }
    static QString row(DbIndex index, quint64 id, int inflight)
    {
        return QStringLiteral("%1:%2:%3").arg(index).arg(id).arg(inflight);
    }

    DbIndex cache = 0;
    DbIndex closed = 0;
    DbIndex savedTmp = 0;
};
