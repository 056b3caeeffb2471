// The grid over an imported catalogue: its loaders fill the real items from their task threads
// while the grid places them; the selected files of two folders become two import jobs, on the
// quick path and through the dialog; the master's folder opens as a local-file URL.
#include "../../../Browse/tests/BrowseLibrary.h"

#include "Commands/Commander.h"
#include "DbManager/DbManager.h"
#include "UI/Dialogs/ImportDialog.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportSettings.h"
#include "Asset/NContainerAsset.h"
#include "UI/Organize/StackItem.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbPopups.h"
#include "UI/Organize/ThumbView.h"

#include <QSet>
#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QToolButton>
#include <QSettings>
#include <QUrl>

#include <functional>

using namespace browselib;

extern std::function<int(ImportDialog&)> g_thumbRunImportDialog;
QUrl thumbMasterFolderUrl(const QString& file);

namespace {

void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_grid_catalogue_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

class CatalogueGrid : public Library
{
protected:
    void SetUp() override
    {
        widgets();
        Library::SetUp();
        assets->importJobTable.cleanUp(false);
        globals->settings.remove(QStringLiteral("/LastRun/SelectiveImportSettings"));
        // The default thumbnail size: every position of the 700x500 grid then lies in the
        // preload area, so every placed position gets its item.
        globals->settings.remove(QStringLiteral("/Browser/thumbIndex"));
    }
    void TearDown() override
    {
        g_thumbRunImportDialog = nullptr;
        ImportDialog::s_chooseCatalog = nullptr;
        view.reset();
        Library::TearDown();
    }
    void show(const DbID& folder)
    {
        view.reset(new ThumbView);
        view->m_animate = false;
        view->setMode(ThumbView::Grid);
        view->resize(700, 500);
        view->show();
        auto* c = new NContainerAsset;
        c->initialize(folder);
        view->setContainer(AssetPtr<NContainerAsset>(c));
    }
    void fiveFromTwoFolders(SelectionList& list)
    {
        list.beginChange();
        for (int i : {1, 2, 3, 25, 26}) {
            SelectionRecord r(photos[i].hid, folders[i < 20 ? 0 : 1], photos[i].version);
            r.flags = SelectionRecord::Visible;
            list.addItem(r);
        }
        list.endChange();
    }
    QList<ImportSettings> jobs()
    {
        QList<ImportSettings> out;
        for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(0)) {
            ImportSettings s;
            s.fromString(QString(job.data));
            out << s;
        }
        std::sort(out.begin(), out.end(), [](const ImportSettings& a, const ImportSettings& b) { return a.importPath < b.importPath; });
        return out;
    }
    std::unique_ptr<ThumbView> view;
};

TEST_F(CatalogueGrid, LoadersFillThePlacedItemsAndStacksShowOneMember)
{
    show(folders[0]);
    // 20 files, three of them in a stack: 18 positions while it is closed, 20 (maybe with
    // gaps before it) while it is open.
    ASSERT_TRUE(spinUntil([&] { return view->m_filter && view->m_filter->isAStack(stack) && view->count() >= 18; }))
        << view->count();
    const bool open = view->m_filter->stackIsOpen(stack);
    int placed = 0;
    for (const HID& h : qAsConst(view->m_hids))
        placed += h.isValid();
    EXPECT_EQ(placed, open ? 20 : 18);
    const int expected = placed;
    ASSERT_TRUE(spinUntil(
        [&] {
            QMutexLocker lock(&view->m_itemLock);
            if (view->m_items.size() < expected)
                return false;
            for (ThumbItem* item : qAsConst(view->m_items))
                if (!item->hasSettings())
                    return false;
            return true;
        }));
    int checked = 0;
    for (const Photo& p : qAsConst(photos)) {
        ThumbItem* item = view->m_items.value(p.hid);
        if (!item)
            continue;
        QMutexLocker lock(&view->m_itemLock);
        EXPECT_EQ(item->rating(), p.rating) << p.file.toStdString();
        EXPECT_EQ(item->label(), p.label) << p.file.toStdString();
        EXPECT_EQ(item->tag(), p.tag) << p.file.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(view->m_stackItems.size(), 1);
    EXPECT_EQ(view->m_stackMembers.values(stack).size(), 3);
    int badges = 0;
    for (ThumbItem* item : qAsConst(view->m_items))
        badges += item->stackCount() == 3;
    EXPECT_EQ(badges, 1) << "only the stack's first member shows the count";
    // Closing (or opening) the stack from its frame: one toggle command, and the layout follows.
    view->toggleStack(stack);
    ASSERT_TRUE(spinUntil([&] { return view->m_filter->stackIsOpen(stack) != open; }));
    EXPECT_TRUE(spinUntil([&] {
        int now = 0;
        for (const HID& h : qAsConst(view->m_hids))
            now += h.isValid();
        return now == (open ? 18 : 20);
    }));
    // Pictures arrive through the image loader.
    auto pictures = [&] {
        int n = 0;
        for (ThumbItem* item : qAsConst(view->m_items))
            n += !item->getImage().isNull();
        return n;
    };
    // The generated JPEGs have thumbnails to show.
    int jpegs = 0;
    for (const Photo& p : qAsConst(photos))
        jpegs += p.jpeg && view->m_items.contains(p.hid);
    EXPECT_TRUE(spinUntil([&] { return pictures() >= jpegs; })) << pictures() << " of " << jpegs;
    view->grab(); // paints every item with the loaders' values
    view->hide();
    QCoreApplication::processEvents();
}

// A settings change of one version, as the snoopers hear it, reaches that version's thumbnail in the
// grid and no other.
TEST_F(CatalogueGrid, ASnoopedSettingsChangeReachesOnlyItsVersionsThumbnail)
{
    show(folders[0]);
    ASSERT_TRUE(spinUntil(
        [&] {
            QMutexLocker lock(&view->m_itemLock);
            if (view->m_items.size() < 18)
                return false;
            for (ThumbItem* item : qAsConst(view->m_items))
                if (!item->hasSettings())
                    return false;
            return true;
        }));
    // With the stack closed, the photos after it sit two places earlier in the grid than in the
    // folder's list. Each shown photo in turn.
    ASSERT_TRUE(view->m_filter->stackIsOpen(stack));
    view->toggleStack(stack);
    ASSERT_TRUE(spinUntil([&] { return view->m_positions.size() == 18; }));
    QSet<const Photo*> changed;
    for (const Photo& target : qAsConst(photos)) {
        if (!view->m_items.value(target.hid) || target.rating == 5 || stacked.contains(target.version))
            continue;
        auto* s = new Settings(false);
        auto* options = new OptionList(true);
        options->setInt(OptionId::kRating, 0, 5, false);
        auto* layer = new SettingsLayer(options, QMap<int, SettingsRegion*>());
        layer->layerId = 0;
        s->addLayer(layer);
        std::unique_ptr<Settings> change(s);
        SnooperHub::postSettingsChanged(QList<DbID>{target.version}, change.get());
        QCoreApplication::processEvents();
        changed << &target;
        QMutexLocker lock(&view->m_itemLock);
        for (const Photo& p : qAsConst(photos)) {
            ThumbItem* item = view->m_items.value(p.hid);
            if (item) {
                EXPECT_EQ(item->rating(), changed.contains(&p) ? 5 : p.rating)
                    << p.file.toStdString() << " after the change of " << target.file.toStdString();
            }
        }
    }
    EXPECT_GT(changed.size(), 1);
}

TEST_F(CatalogueGrid, QuickImportMakesOneJobPerFolder)
{
    ImportSettings stored = settings(1, folders[0].id);
    globals->settings.setValue(QStringLiteral("/LastRun/SelectiveImportSettings"), stored.toString());
    int dialogs = 0;
    g_thumbRunImportDialog = [&](ImportDialog&) { return ++dialogs, 0; };
    ThumbView grid;
    SelectionList selection;
    fiveFromTwoFolders(selection);
    grid.importSelectedFiles(selection, 93);
    EXPECT_EQ(dialogs, 0);
    const QList<ImportSettings> made = jobs();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].importPath, library + "/in/alpha");
    EXPECT_EQ(made[0].folderFilter.size(), 3);
    EXPECT_EQ(made[1].importPath, library + "/in/o'brien");
    EXPECT_EQ((QSet<QString>(made[1].folderFilter.begin(), made[1].folderFilter.end())),
              (QSet<QString>{photos[25].file, photos[26].file}));

    // "Import Selected Files..." always asks; a cancelled dialog makes nothing and keeps the settings.
    assets->importJobTable.cleanUp(false);
    grid.importSelectedFiles(selection, 92);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_EQ(globals->settings.value(QStringLiteral("/LastRun/SelectiveImportSettings")).toString(), stored.toString());
}

// The previous settings name a catalogue that is not open (closed, or gone): the quick import asks
// in the dialog instead, and a cancelled dialog makes no job.
TEST_F(CatalogueGrid, AQuickImportIntoAClosedCatalogueShowsTheDialog)
{
    ImportSettings stored = settings(1, folders[0].id);
    stored.libraryUuid = QUuid::createUuid().toString();
    globals->settings.setValue(QStringLiteral("/LastRun/SelectiveImportSettings"), stored.toString());
    int dialogs = 0;
    g_thumbRunImportDialog = [&](ImportDialog&) { return ++dialogs, 0; };
    ThumbView grid;
    SelectionList selection;
    fiveFromTwoFolders(selection);
    assets->importJobTable.cleanUp(false);
    grid.importSelectedFiles(selection, 93);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_EQ(globals->settings.value(QStringLiteral("/LastRun/SelectiveImportSettings")).toString(), stored.toString());
}

TEST_F(CatalogueGrid, FirstUseAndRenamingGoThroughTheDialog)
{
    int dialogs = 0;
    ImportDialog::s_chooseCatalog = [&](QWidget*, const QString&, const DbID&, DbID& chosen, QString& path) {
        chosen = folders[1];
        path = library;
        return true;
    };
    g_thumbRunImportDialog = [&](ImportDialog& dialog) {
        ++dialogs;
        dialog.on_catalogButton_clicked();
        dialog.on_okButton_clicked();
        return 1; // the OK button accepts the dialog
    };
    ThumbView grid;
    SelectionList selection;
    fiveFromTwoFolders(selection);
    grid.importSelectedFiles(selection, 93);
    EXPECT_EQ(dialogs, 1) << "no stored settings: the quick import asks";
    EXPECT_EQ(jobs().size(), 2);
    const QString stored = globals->settings.value(QStringLiteral("/LastRun/SelectiveImportSettings")).toString();
    EXPECT_FALSE(stored.isEmpty());

    ImportSettings renaming;
    renaming.fromString(stored);
    renaming.renameOn = true;
    globals->settings.setValue(QStringLiteral("/LastRun/SelectiveImportSettings"), renaming.toString());
    assets->importJobTable.cleanUp(false);
    grid.importSelectedFiles(selection, 93);
    EXPECT_EQ(dialogs, 2) << "renaming needs the dialog";
}

TEST_F(CatalogueGrid, FeaturePressesChangeOnlyTheClickedVersion)
{
    ThumbView grid;
    // A version with tag 0: plain presses cycle it, each an undoable step with its text.
    const Photo* untagged = nullptr;
    for (const Photo& p : qAsConst(photos))
        if (p.tag == 0 && !stacked.contains(p.version)) {
            untagged = &p;
            break;
        }
    ASSERT_TRUE(untagged);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    Commander* commander = Commander::instance();
    EXPECT_TRUE(grid.thumbFeatureSelected(untagged->hid, ThumbController::TagFeature, &press));
    EXPECT_EQ(commander->undoText(), "Tag");
    EXPECT_TRUE(grid.thumbFeatureSelected(untagged->hid, ThumbController::TagFeature, &press));
    EXPECT_EQ(commander->undoText(), "Reject");
    EXPECT_TRUE(grid.thumbFeatureSelected(untagged->hid, ThumbController::TagFeature, &press));
    EXPECT_EQ(commander->undoText(), "Untag");
    const int steps = commander->count();
    EXPECT_TRUE(grid.thumbFeatureSelected(untagged->hid, ThumbController::RejectedImage, &press)) << "swallowed";
    EXPECT_FALSE(grid.thumbFeatureSelected(untagged->hid, ThumbController::CatalogueImage, &press)) << "not consumed";
    EXPECT_EQ(commander->count(), steps);
    // The rating feature opens the star popup for that version.
    press.setScreenPos(QPoint(400, 300));
    EXPECT_TRUE(grid.thumbFeatureSelected(untagged->hid, ThumbController::RatingFeature, &press));
    EXPECT_TRUE(grid.m_starPopup->isVisible());
    EXPECT_EQ(grid.m_starPopup->m_target, untagged->version);
    grid.m_starPopup->triggered(grid.m_starPopup->m_buttons[4]->defaultAction());
    EXPECT_EQ(commander->undoText(), "Rate 4 star(s)");
    EXPECT_FALSE(grid.m_starPopup->isVisible());
    // The version holds the rating of the button, as its settings store it.
    {
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.prepare(QStringLiteral("select s.value from Version v join settingsDb.NewSettings s on "
                                             "s.settingsID = v.settingID where v.id = ? and s.layer = 0 and "
                                             "s.name = 'rating'")));
        q.addBindValue(qlonglong(untagged->version.id));
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next()) << "no stored rating";
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("4"));
    }
    // An entry that is not a version is ignored and the press goes on.
    EXPECT_FALSE(grid.thumbFeatureSelected(HID(db, 987654), ThumbController::TagFeature, &press));
}

TEST(MasterFolder, AFolderNameWithHashOrQuestionMarkStaysAPath)
{
    const QUrl url = thumbMasterFolderUrl(QStringLiteral("/tmp/shots #3?/day/a.jpg"));
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(url.toLocalFile(), "/tmp/shots #3?/day");
    EXPECT_TRUE(url.fragment().isEmpty());
    EXPECT_TRUE(url.query().isEmpty());
}

} // namespace
