// The presets model and panel (offscreen): flags and texts of both columns, dragged URLs, the
// favourites combo box, manage mode, applying from the tree and the combo box, and the title.
#include "PresetsFixture.h"

#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsWidget.h"
#include "UI/Panels/DWidget.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Presets/SimplePresetsView.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace presetsfixture;

namespace {

// The handler is a plain function, so the log it fills is global. Tests count applied presets by
// reading it.
QStringList g_log;
QtMessageHandler g_previous = nullptr;

// With LMV_SCREENSHOT_DIR set, the widget in the library's style is saved there as name.png.
void saveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    // Without the variable the widget is not even shown, so an ordinary run is not affected by
    // these calls.
    if (dir.isEmpty())
        return;
    // One style is built on first use and shared by later shots.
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
void catchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_log << text;
    Q_UNUSED(type);
    Q_UNUSED(context);
}

// Gives each panel test the same small tree and a fresh log. Presets count as applied when the log
// says so, which lets the tests see an application without looking into the settings.
class PresetsPanel : public Presets
{
protected:
    void SetUp() override
    {
        // The base class prepares the home and globals first, because the presets below are
        // written into it.
        Presets::SetUp();
        // Looks (expanded, both favourites on the first run), then Warm at the top.
        writePreset("Looks/Cool");
        writePreset("Looks/Soft");
        writePreset("Warm");
        // An empty folder to serve as a drop target. As a folder it stands before Warm in the
        // tree.
        makeDir("Zero");
        g_log.clear();
        g_previous = qInstallMessageHandler(catchMessage);
    }
    void TearDown() override
    {
        // Taken off before the base class tears down, so that messages from there go to the usual
        // handler.
        qInstallMessageHandler(g_previous);
        Presets::TearDown();
    }
    static int applied(const QString& name)
    {
        int n = 0;
        // Adds one for each line that holds the name right after the prefix. A longer name with
        // the same start would count too, so the presets here have distinct beginnings.
        for (const QString& line : g_log)
            n += line.contains(QStringLiteral("Applied Preset: ") + name);
        return n;
    }
    // Includes entry 0, the heading "My Favorites", so the first favourite is entry 1.
    static QStringList combo(CPresetsWidget& w)
    {
        QStringList out;
        for (int i = 0; i < w.favouritesCombo()->count(); ++i)
            out << w.favouritesCombo()->itemText(i);
        return out;
    }
    // Builds the index from the path each time, always for the name column. An index kept from
    // before a change to the tree could point to an old item.
    static QModelIndex at(CPresetsWidget& w, const QString& path)
    {
        return w.dataModel()->createModelIndex(w.controller()->findItem(w.controller()->getPresetsRoot(), path));
    }
};

// Reads the model directly, without user input: what each column returns, how the flags change
// with manage mode, and what a drag carries.
TEST_F(PresetsPanel, ModelColumnsFlagsAndTextsFollowTheItemAndManageMode)
{
    CPresetsWidget panel;
    CPresetsDataModel* model = panel.dataModel();
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->rowCount(), 3); // Looks, Zero, Warm
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Show"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Show in My Favorites presets Menu"));
    EXPECT_EQ(model->mimeTypes(), QStringList{"text/uri-list"});
    EXPECT_EQ(model->supportedDropActions(), Qt::MoveAction);

    const QModelIndex looks = at(panel, "Presets/Looks");
    const QModelIndex cool = at(panel, "Presets/Looks/Cool");
    const QModelIndex warm = at(panel, "Presets/Warm");
    EXPECT_EQ(model->parent(cool), looks);
    EXPECT_FALSE(model->parent(looks).isValid());
    EXPECT_EQ(model->data(cool).toString(), QStringLiteral("Cool"));
    EXPECT_FALSE(model->data(looks, Qt::DecorationRole).isNull());
    EXPECT_TRUE(model->data(cool, Qt::DecorationRole).isNull());
    // Cool is checked because the first run made the presets in Looks favourites. Warm lies
    // outside that folder and is not.
    EXPECT_EQ(model->data(cool.sibling(cool.row(), 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model->data(warm.sibling(warm.row(), 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(model->data(looks.sibling(looks.row(), 1), Qt::CheckStateRole).isNull()); // no box on folders
    // Only the name column holds children: a folder's Show cell has none, or a view shows its
    // presets a second time beneath it.
    EXPECT_EQ(model->rowCount(looks), 2);
    for (const QModelIndex& i : {looks, cool, warm}) {
        EXPECT_EQ(model->rowCount(i.sibling(i.row(), 1)), 0) << model->data(i).toString().toStdString();
        EXPECT_FALSE(model->hasChildren(i.sibling(i.row(), 1))) << model->data(i).toString().toStdString();
    }

    struct Case {
        QModelIndex index;
        Qt::ItemFlags outside;
        Qt::ItemFlags managing;
    };
    const Qt::ItemFlags on = Qt::ItemIsEnabled;
    // A folder accepts drops in both modes but can be selected and renamed only while managing. A
    // preset can be selected in both, and dragged or renamed while managing. The Show cell of a
    // preset keeps its check box throughout.
    const QList<Case> cases = {
        {looks, on | Qt::ItemIsDropEnabled, on | Qt::ItemIsDropEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable},
        {warm, on | Qt::ItemIsSelectable, on | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEditable},
        {warm.sibling(warm.row(), 1), on | Qt::ItemIsUserCheckable, on | Qt::ItemIsUserCheckable},
        {looks.sibling(looks.row(), 1), on, on},
        {QModelIndex(), Qt::NoItemFlags, Qt::NoItemFlags},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model->flags(c.index), c.outside) << c.index.row() << "," << c.index.column();
    panel.setManageMode(true);
    // The indexes are made anew after the mode switch, and the expected flags come from the table
    // above.
    for (const Case& c : {Case{at(panel, "Presets/Looks"), {}, cases[0].managing},
                          Case{at(panel, "Presets/Warm"), {}, cases[1].managing}})
        EXPECT_EQ(model->flags(c.index), c.managing);

    const QModelIndex w = at(panel, "Presets/Warm");
    // Two cells of Warm's row are passed in, as a row selection would do, and they must give one
    // URL and not two. The caller owns the returned object.
    std::unique_ptr<QMimeData> data(model->mimeData({w, w.sibling(w.row(), 1), at(panel, "Presets/Looks")}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(presets() + "/Warm.xmp"),
                                         QUrl::fromLocalFile(presets() + "/Looks")}));
    EXPECT_EQ(model->mimeData({}), nullptr);
    // The target would take a move, so it is the copy action that is refused.
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::CopyAction, 0, 0, at(panel, "Presets/Zero")));
}

// Shows that a change of favourites refills the combo box and that the box then holds on to the
// entry's number, not to the preset it stood for.
TEST_F(PresetsPanel, CheckingShowMakesAFavouriteAndTheComboKeepsItsEntryNumber)
{
    CPresetsWidget panel;
    EXPECT_EQ(combo(panel), (QStringList{"My Favorites", "Cool", "Soft"}));
    EXPECT_EQ(panel.favouritesCombo()->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("Soft"));
    panel.setManageMode(true);
    {
        // Blocks the box's signals, so that setting its index does not also act as a choice by the
        // user.
        const QSignalBlocker block(panel.favouritesCombo());
        panel.favouritesCombo()->setCurrentIndex(2);
    }
    const QModelIndex warm = at(panel, "Presets/Warm");
    EXPECT_TRUE(panel.dataModel()->setData(warm.sibling(warm.row(), 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(combo(panel), (QStringList{"My Favorites", "Cool", "Soft", "Warm"}));
    // Warm was added behind Soft, so number 2 is still Soft.
    EXPECT_EQ(panel.favouritesCombo()->currentIndex(), 2);
    EXPECT_EQ(stored("MenuItems"), (QStringList{"Presets/Looks/Cool", "Presets/Looks/Soft", "Presets/Warm"}));
    {
        const QSignalBlocker block(panel.favouritesCombo());
        panel.favouritesCombo()->setCurrentIndex(3);
    }
    const QModelIndex cool = at(panel, "Presets/Looks/Cool");
    // The box stood on 3, Warm. Without Cool there are three entries, numbered 0 to 2, so 3 no
    // longer exists and the box returns to 0, although Warm is still listed as 2.
    panel.dataModel()->setData(cool.sibling(cool.row(), 1), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(combo(panel), (QStringList{"My Favorites", "Soft", "Warm"}));
    EXPECT_EQ(panel.favouritesCombo()->currentIndex(), 0); // entry 3 is gone
    EXPECT_FALSE(panel.dataModel()->setData(cool, Qt::Checked, Qt::CheckStateRole)); // column 0 has no box
}

// Follows a choice in both directions, from the tree to the combo box and back. Each side updates
// the other, and the preset must still be applied once.
TEST_F(PresetsPanel, ClickingAPresetAppliesItAndTheComboShowsFavouritesOnly)
{
    // Gives the presets versions to be applied to.
    select({DbID(1, 10), DbID(1, 11)});
    CPresetsWidget panel;
    QTreeView* tree = panel.treeView();
    tree->selectionModel()->select(at(panel, "Presets/Looks"), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(tree->selectionModel()->selectedIndexes().isEmpty()); // folders are not selectable

    tree->selectionModel()->select(at(panel, "Presets/Looks/Soft"), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(applied("Soft"), 1);
    // Soft is a favourite, so the box moves to its entry. Warm is not, and the box falls back to
    // the heading.
    EXPECT_EQ(panel.favouritesCombo()->currentIndex(), 2);
    tree->selectionModel()->select(at(panel, "Presets/Warm"), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(applied("Warm"), 1);
    EXPECT_EQ(panel.favouritesCombo()->currentIndex(), 0);

    panel.favouritesCombo()->setCurrentIndex(1);
    // Choosing in the box also selects Cool in the tree. A count of one shows that this selection
    // does not apply it again.
    EXPECT_EQ(applied("Cool"), 1);
    EXPECT_EQ(panel.selectedItem(), panel.controller()->findItem(panel.controller()->getPresetsRoot(), "Presets/Looks/Cool"));
    panel.favouritesCombo()->setCurrentIndex(0); // "My Favorites" applies nothing
    // Soft, Warm and Cool make three. Neither the heading nor the deselection below may add a
    // fourth.
    EXPECT_EQ(g_log.filter("Applied Preset").size(), 3);

    panel.deselect();
    EXPECT_TRUE(tree->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(g_log.filter("Applied Preset").size(), 3);
}

// Enters and leaves manage mode through its button and checks what the tools do in between.
TEST_F(PresetsPanel, ManageModeShowsTheToolsSelectsFavouritesWithoutApplyingAndRenames)
{
    select({DbID(1, 10), DbID(1, 11)});
    CPresetsWidget panel;
    // isVisible is true only if the parents are shown as well, so the panel has to be on screen
    // before the buttons are checked.
    panel.show();
    panel.form().btnManage->click();
    EXPECT_TRUE(panel.inManageMode());
    EXPECT_EQ(panel.form().btnManage->text(), QStringLiteral("Done"));
    EXPECT_FALSE(panel.treeView()->isHeaderHidden());
    EXPECT_FALSE(panel.treeView()->isColumnHidden(1));
    EXPECT_EQ(panel.treeView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(panel.form().btnAddFolder->isVisible());
    EXPECT_TRUE(panel.form().btnDelete->isVisible());
    EXPECT_TRUE(panel.form().btnView->isVisible());
    panel.resize(260, 300);
    panel.treeView()->expandAll();
    saveShot(&panel, "presets-panel-manage");
    saveShot(panel.titleWidget(), "presets-panel-title");

    panel.favouritesCombo()->setCurrentIndex(2);
    // The same choice outside manage mode would apply Soft. Here it only becomes the selected
    // item, ready to be managed.
    EXPECT_EQ(applied("Soft"), 0);
    EXPECT_EQ(panel.selectedItem()->name(), QStringLiteral("Soft"));

    // The edit passes through the model to the controller, which renames the file as well as the
    // item.
    EXPECT_TRUE(panel.dataModel()->setData(at(panel, "Presets/Warm"), QStringLiteral("Golden"), Qt::EditRole));
    EXPECT_TRUE(exists("Golden.xmp"));
    EXPECT_FALSE(exists("Warm.xmp"));
    // A refused rename still answers true; the file and the name stay.
    EXPECT_TRUE(panel.dataModel()->setData(at(panel, "Presets/Looks/Cool"), QStringLiteral("Soft"), Qt::EditRole));
    EXPECT_TRUE(exists("Looks/Cool.xmp"));
    EXPECT_EQ(panel.dataModel()->data(at(panel, "Presets/Looks/Cool")).toString(), QStringLiteral("Cool"));

    panel.form().btnAddFolder->click();
    EXPECT_TRUE(exists("Untitled Folder"));

    panel.form().btnManage->click();
    EXPECT_EQ(panel.form().btnManage->text(), QStringLiteral("Manage"));
    EXPECT_TRUE(panel.treeView()->isHeaderHidden());
    EXPECT_TRUE(panel.treeView()->isColumnHidden(1));
    EXPECT_FALSE(panel.form().btnDelete->isVisible());
    // The box stood on Soft, entry 2, and goes back to the heading when the mode ends.
    EXPECT_EQ(panel.favouritesCombo()->currentIndex(), 0);
}

TEST_F(PresetsPanel, DialogsOpenOnlyWithASelectionOrAPresetInManageMode)
{
    CPresetsWidget panel;
    int opened = 0;
    QTimer poll;
    // A modal dialog blocks the call that opened it but runs its own event loop, in which this
    // timer still fires. Rejecting the dialog from here lets that call return; without it the test
    // would hang.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++opened;
            // The cast assumes that a modal widget in this test is a QDialog.
            static_cast<QDialog*>(w)->reject();
        }
    });
    poll.start(5);
    panel.showAddPresetDialog(); // no selected version
    panel.viewSelected();         // not in manage mode
    panel.setManageMode(true);
    panel.treeView()->selectionModel()->select(at(panel, "Presets/Looks"),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel.viewSelected(); // a folder
    // Had one of the three calls opened a dialog, it would have returned only after the timer
    // closed and counted it, so the count is complete here.
    EXPECT_EQ(opened, 0);
    panel.treeView()->selectionModel()->select(at(panel, "Presets/Warm"),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel.viewSelected();
    EXPECT_EQ(opened, 1);
}

TEST_F(PresetsPanel, TheTitleGoesToTheFirstDockOnlyAndTheLastPanelIsKnown)
{
    // Created on the heap so that it can be deleted while both docks still exist.
    auto* first = new CPresetsWidget;
    EXPECT_EQ(CPresetsWidget::lastCreatedInstance(), first);
    {
        CPresetsWidget second;
        EXPECT_EQ(CPresetsWidget::lastCreatedInstance(), &second);
    }
    // When the newest panel goes, the result is null; it does not fall back to the older panel,
    // which is still alive.
    EXPECT_EQ(CPresetsWidget::lastCreatedInstance(), nullptr);
    DWidget dock, other;
    first->addedToDWidget(&dock);
    EXPECT_EQ(first->titleWidget()->parentWidget()->window(), dock.window());
    first->treeView()->setColumnHidden(1, false); // a hidden column reports no width
    EXPECT_EQ(first->treeView()->columnWidth(1), 70);
    // The title has found its place already, so a second dock must not take it away.
    first->addedToDWidget(&other);
    EXPECT_EQ(first->titleWidget()->parentWidget()->window(), dock.window());
    EXPECT_EQ(first->addPresetButton()->toolTip(), QStringLiteral("Add Preset"));
    EXPECT_EQ(first->addPresetButton()->size(), QSize(18, 18));
    delete first; // the dock keeps the title widget
}

// Uses the view without the whole panel: controller and model are built by hand and attached to
// it.
TEST_F(PresetsPanel, TheSimpleViewServesItsOwnController)
{
    SimplePresetsView view(nullptr);
    // The view is passed as the controller's owner, so that the controller can reach the model
    // through it when it inserts items.
    auto* controller = new CPresetsController(&view);
    auto* model = new CPresetsDataModel(controller);
    view.setModel(model);
    EXPECT_EQ(view.dataModel(), model);
    EXPECT_FALSE(view.inManageMode());
    view.setCurrentIndex(model->createModelIndex(controller->findItem(controller->getPresetsRoot(), "Presets/Warm")));
    EXPECT_EQ(view.selectedItem()->name(), QStringLiteral("Warm"));
    controller->pushAddFolder(controller->getPresetsRoot()); // inserts through the view's model
    // Looks, Zero, Warm and the new folder.
    EXPECT_EQ(model->rowCount(), 4);
    // Detached first, so that the view holds no pointer to the model when it is deleted.
    view.setModel(nullptr);
    delete model; // and the controller with it
}

} // namespace


#include "UI/SettingsTree/CSettingsTreeDialog.h"

#include <QLineEdit>

namespace {

// The view dialog names the preset it shows, in a field that cannot be edited.
TEST_F(PresetsPanel, ViewingAPresetNamesItInAReadOnlyField)
{
    CPresetsWidget panel;
    // Filled in while the dialog is open and checked after it has closed, because the dialog does
    // not outlive the call that shows it.
    QString title, name;
    bool haveField = false, readOnly = false;
    int opened = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Gives null when no modal widget is open or when it is of another type. The timer then
        // just tries again on its next turn.
        auto* dialog = qobject_cast<CSettingsTreeDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ++opened;
        title = dialog->windowTitle();
        // The field may be absent, and haveField records that separately from an empty name.
        if (QLineEdit* field = dialog->nameField()) {
            haveField = true;
            name = field->text();
            readOnly = field->isReadOnly();
        }
        // Ends the dialog's own event loop, so that viewSelected below can return.
        dialog->reject();
    });
    poll.start(5);
    panel.setManageMode(true);
    panel.treeView()->selectionModel()->select(at(panel, "Presets/Looks/Cool"),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel.viewSelected();
    // One means that the dialog was seen a single time. Without it the texts below would still be
    // empty, so the test stops here.
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(title, QStringLiteral("View Preset"));
    ASSERT_TRUE(haveField);
    EXPECT_EQ(name, QStringLiteral("Cool"));
    EXPECT_TRUE(readOnly);
}

} // namespace
