#pragma once
// A fresh catalogue in a temporary folder for each test, and a way to read the debug log.
#include "AssetManager.h"
#include "DbManager.h"

#include "../../Asset/tests/QtApp.h"
#include "../../../testsupport/CatalogueSupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class Catalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
        ASSERT_NE(db, 0u);
        assets = AssetManager::instance();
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
