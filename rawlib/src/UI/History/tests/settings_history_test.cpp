// The settings history panel over an imported version (offscreen): one row per history record
// after "Initial Settings", the current row selected, a chosen row reverting through one history
// command, preliminary notices ignored and no hot version leaving one row.
#include "../../../Commands/tests/BulkSettingsFixture.h"

#include "Commands/CHistoryCommand.h"
#include "Options/OptionIds.h"
#include "UI/History/CHistoryItem.h"
#include "UI/History/CSettingsHistoryController.h"
#include "UI/History/CSettingsHistoryModel.h"
#include "UI/History/CSettingsHistoryWidget.h"
#include "UI/Kit/KestravonStyle.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Asset/VersionAsset.h"

#include "../../../Asset/tests/QtApp.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QListView>

namespace {
using namespace bulkfixture;

QApplication* guiApp()
{
    static int argc = 1;
    static char name[] = "settings_history_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// With LMV_SCREENSHOT_DIR set, the widget in the library's style is saved there as name.png.
void saveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    static KestravonStyle::Style* style = KestravonStyle::Style::makePlatformStyle();
    // Styled once: applying the sheet again re-polishes the views.
    if (!w->property("lmvStyled").toBool()) {
        style->applyTo(w);
        w->setProperty("lmvStyled", true);
    }
    w->show();
    // Views lay out their items on a timer: let it run before the grab.
    QEventLoop settle;
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

class SettingsHistory : public BulkSettings
{
protected:
    void SetUp() override
    {
        guiApp();
        BulkSettings::SetUp();
        stack()->clear();
    }
    void TearDown() override
    {
        stack()->hotVersion = AssetPtr<VersionAsset>();
        stack()->clear();
        BulkSettings::TearDown();
    }

    AssetPtr<VersionAsset> versionOf(const DbID& id)
    {
        AssetPtr<VersionAsset> v(assets->getAsset(id, "", false));
        AutoUser user;
        v->waitBlock(user);
        return v;
    }
    AssetPtr<SettingsAsset> settingsOf(const AssetPtr<VersionAsset>& v)
    {
        AutoUser user;
        AssetPtr<SettingsAsset> s = v->settingsAsset();
        s->waitBlock(user);
        return s;
    }
    // Three closed records "Exposure 1" .. "Exposure 3", then a revert to the second: current index 1.
    AssetPtr<VersionAsset> versionWithThreeRecords()
    {
        const DbID id = importVersions(1, db).first();
        AssetPtr<VersionAsset> v = versionOf(id);
        for (int i = 1; i <= 3; ++i) {
            std::unique_ptr<Settings> s(mainOptions([&](OptionList& o) { o.setDouble(OptionId::kExposureval, 0,
                                        0.1 * i, false); }));
            EXPECT_TRUE(stack()->push(new SettingsChangedCmd({id}, new Settings(static_cast<const Settings*>(s.get())),
                                                             QStringLiteral("Exposure %1").arg(i), QStringList())));
            settingsOf(v)->closeCurrentHistory();
        }
        EXPECT_TRUE(stack()->push(new CHistoryCommand(id, 2, QStringLiteral("Revert History"))));
        EXPECT_EQ(settingsOf(v)->currentHistory, 1);
        stack()->clear();
        return v;
    }
    static QStringList rows(CSettingsHistoryWidget& w)
    {
        QStringList out;
        QAbstractItemModel* m = w.listView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0)).toString();
        return out;
    }
    static QList<int> selectedRows(CSettingsHistoryWidget& w)
    {
        QList<int> out;
        for (const QModelIndex& i : w.listView()->selectionModel()->selectedIndexes())
            out << i.row();
        return out;
    }
};

TEST_F(SettingsHistory, ThreeRecordsWithCurrentIndexOneShowFourRowsWithTheThirdSelected)
{
    AssetPtr<VersionAsset> v = versionWithThreeRecords();
    stack()->hotVersion = v; // hot before the panel is made: the controller reports at once
    CSettingsHistoryWidget widget;
    EXPECT_EQ(rows(widget), (QStringList{"Initial Settings", "Exposure 1", "Exposure 2", "Exposure 3"}));
    EXPECT_EQ(selectedRows(widget), QList<int>{2});
    EXPECT_EQ(widget.listView()->currentIndex().row(), 2);
    saveShot(&widget, "history-panel");
    EXPECT_EQ(stack()->count(), 0) << "showing the current row reverts nothing";
    CSettingsHistoryModel* model = widget.model();
    EXPECT_EQ(model->columnCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("History"));
    EXPECT_EQ(model->flags(model->index(1, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(model->index(4, 0).isValid());
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 0);
}

// A current record outside the list (a stored index before the initial row or past the last
// record) selects no row: the panel still lists every row and reverts nothing.
TEST_F(SettingsHistory, ACurrentRecordOutsideTheListSelectsNoRow)
{
    AssetPtr<VersionAsset> v = versionWithThreeRecords();
    for (int current : {-2, 3, 7}) {
        SCOPED_TRACE(current);
        AssetPtr<SettingsAsset> s = settingsOf(v);
        {
            QMutexLocker lock(s->dataLock());
            s->currentHistory = current;
        }
        stack()->hotVersion = v;
        CSettingsHistoryWidget widget;
        EXPECT_EQ(rows(widget), (QStringList{"Initial Settings", "Exposure 1", "Exposure 2", "Exposure 3"}));
        EXPECT_TRUE(selectedRows(widget).isEmpty());
        EXPECT_EQ(stack()->count(), 0);
        stack()->hotVersion = AssetPtr<VersionAsset>();
    }
}

TEST_F(SettingsHistory, ChoosingARowPushesOneHistoryCommandAndTheListFollows)
{
    AssetPtr<VersionAsset> v = versionWithThreeRecords();
    stack()->hotVersion = v;
    CSettingsHistoryWidget widget;
    widget.listView()->selectionModel()->select(widget.model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Revert History"));
    EXPECT_EQ(settingsOf(v)->currentHistory, 2);
    // The final notice arrives through the asset hub and rebuilds the list on the new row.
    spinUntil([&] { return widget.listView()->currentIndex().row() == 3; });
    EXPECT_EQ(widget.listView()->currentIndex().row(), 3);
    EXPECT_EQ(stack()->count(), 1) << "selecting the new current row pushes nothing";
    EXPECT_EQ(rows(widget).size(), 4);
}

TEST_F(SettingsHistory, APreliminaryNoticeRebuildsNothing)
{
    AssetPtr<VersionAsset> v = versionWithThreeRecords();
    stack()->hotVersion = v;
    CSettingsHistoryWidget widget;
    CSettingsHistoryController* c = widget.controller();
    c->getRootItem()->children[1]->text = QStringLiteral("marked"); // only a rebuild takes it away
    AssetPtr<SettingsAsset> s = settingsOf(v);
    c->settingsChanged(s, v, &s->settings, true);
    EXPECT_EQ(c->getRootItem()->children[1]->text, QStringLiteral("marked"));
    c->settingsChanged(s, v, &s->settings, false);
    EXPECT_EQ(c->getRootItem()->children[1]->text, QStringLiteral("Exposure 1"));
    EXPECT_EQ(selectedRows(widget), QList<int>{2});
}

TEST_F(SettingsHistory, WithoutAHotVersionOneInitialRowIsSelectedAndChoosingItDoesNothing)
{
    AssetPtr<VersionAsset> v = versionWithThreeRecords();
    stack()->hotVersion = v;
    CSettingsHistoryWidget widget;
    emit stack()->hotnessChanged(AssetPtr<VersionAsset>());
    EXPECT_EQ(rows(widget), QStringList{"Initial Settings"});
    EXPECT_EQ(widget.controller()->currentRow(), 0);
    EXPECT_EQ(selectedRows(widget), QList<int>{0});
    widget.controller()->revertToHistory(0);
    EXPECT_EQ(stack()->count(), 0);

    emit stack()->hotnessChanged(v); // back: listening again
    EXPECT_EQ(rows(widget).size(), 4);
    EXPECT_EQ(selectedRows(widget), QList<int>{2});
}

} // namespace
