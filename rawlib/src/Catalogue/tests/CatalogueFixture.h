#pragma once
// A fresh catalogue in a temporary folder for each test, and a way to read the debug log. The
// fixed rows every catalogue is made with (root container, its folder, the metadata root and
// branches) are cleared unless the test keeps them, so that tests count their own rows only.
#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Tasks/TmTask.h"
#include "Catalogue/XmpManager.h"

#include "../../Asset/tests/QtApp.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

// Runs the event loop until no background task is left (some run on this thread) and the sidecar
// writers have written what they were given: masters writing sidecars or catalogue rows must be
// done before the test's folder goes. Work that never ends fails the case at the caller's line
// once the tests' wait limit has passed, naming the tasks still running.
// No task counts as idle only once the events already posted have been delivered: one of them may
// queue the next task (a count refresh after a print controller's run), and the count of tasks is
// zero in between.
inline bool waitForBackgroundWork(const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    const auto idle = [] {
        return TmTask::activeCount() == 0 && XmpManager::instanceStandard()->isIdle() &&
               XmpManager::instanceDorrin()->isIdle();
    };
    const lmvtest::WaitLimit limit;
    for (;;) {
        spinUntil(idle, file, line);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (idle())
            return true;
        if (limit.over()) {
            const std::string what = "the background work to end (" + std::to_string(TmTask::activeCount()) +
                                     " tasks still running, the sidecar writers " +
                                     (XmpManager::instanceStandard()->isIdle() && XmpManager::instanceDorrin()->isIdle()
                                          ? "idle)"
                                          : "busy)");
            lmvtest::waitGaveUp(file, line, what.c_str());
            return false;
        }
    }
}

class Catalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
        ASSERT_NE(db, 0u);
        assets = AssetManager::instance();
        if (!keepFixedRows) {
            BSqlQuery q(db, true);
            for (const char* sql : {"delete from ID where id != 1023", "delete from Paths", "delete from ContainerInfo",
                                    "delete from MetaData"})
                ASSERT_TRUE(q.exec(QLatin1String(sql)));
        }
    }

    void TearDown() override
    {
        waitForBackgroundWork();
        // Sidecar writes still queued name this test's masters: a later test's writer would reach
        // for a catalogue whose folder has gone.
        if (assets) {
            assets->xmpExportTable.removeAll();
            assets->bXmpExportTable.removeAll();
        }
    }

    // Runs one statement and gives the first column of the first row.
    QVariant scalar(const QString& sql)
    {
        BSqlQuery q(db, false);
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    QTemporaryDir dir;
    bool keepFixedRows = false;
    DbIndex db = 0;
    AssetManager* assets = nullptr;
};

// Collects the debug messages written while it lives.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler)) { s_lines = QStringList(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
