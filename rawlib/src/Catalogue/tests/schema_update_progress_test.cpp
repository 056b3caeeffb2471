// The schema update's progress figures, in a program of its own because the dialog needs a
// widget application.
#include "Asset/AssetManager.h"
#include "Catalogue/DBUpdate.h"
#include "DbManager/DbManager.h"

#include "../../../testsupport/CatalogueSupport.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SchemaUpdateProgress, StepsFromEighteenCountEveryTableOnce)
{
    static int argc = 1;
    static char name[] = "rawlib_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv); // lives to the end, like the other test programs' application
    (void)app;

    QTemporaryDir dir;
    const DbIndex db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
    ASSERT_NE(db, 0u);
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE info SET value = '18' WHERE key = 'SchemaVersion'")));
    }
    QProgressDialog progress;
    auto* bar = progress.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    QList<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values << v; });

    ASSERT_TRUE(DBUpdate::instance()->Update(db, false, &progress));
    const int tables = AssetManager::instance()->tables().size();
    EXPECT_EQ(progress.maximum(), 2 * tables);
    QList<int> expected;
    for (int v = 0; v < 2 * tables; ++v)
        expected << v;
    values.removeAll(-1);
    EXPECT_EQ(values, expected);
}
