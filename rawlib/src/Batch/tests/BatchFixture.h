#pragma once
// Globals whose user folder is a fresh temporary folder per test, with an empty queue list, and
// a way to read the debug log.
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Globals/tests/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class BatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        savedHome = globals->userHome;
        globals->userHome = BString(home.path());
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        globals->batchQueues->clear();
    }
    void TearDown() override
    {
        // Each queue leaves the list before it goes: the removal waits for a controller's scan
        // that may still be reading it on its processing thread.
        for (BatchQueue* q : globals->batchQueueList()) {
            globals->removeBatchQueue(q);
            if (!BatchQueue::isExcluded(q))
                delete q;
        }
        globals->userHome = savedHome;
    }

    QString batches() const { return home.path() + QStringLiteral("/batches"); }

    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    }

    QTemporaryDir home;
    BString savedHome;
};
