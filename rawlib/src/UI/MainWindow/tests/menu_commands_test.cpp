// The menu bar and its commands on real versions of an imported catalogue: the quick exposure,
// tint, white-balance and rotation steps (one undo step each), the batch preset submenu and its
// names, recent browsers, the DNG target, the menus of the bar with the external editor entry,
// and the correction step's settings.
#include "../../../Commands/tests/VersionCommandFixture.h"
#include "../../Kit/tests/UiDrain.h"

#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "Batch/FileExportBatch.h"
#include "Catalogue/CFileOpener.h"
#include "UI/Kit/CustomEvents.h"
#include "DbManager/DbManager.h"
#include "Globals/GlobalsServices.h"
#include "Catalogue/PathTable.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Kit/FramelessDialog.h"
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include "UI/ExternalEditor/ExternalEditorActions.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Kit/KestravonStyle.h"
#include "Asset/LumivantAsset.h"
#include "UI/Preferences/LumivantConfigDialog.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "Asset/VersionAsset.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "MainWindowFixture.h"
#include "UI/Batch/BatchConvertDialog.h"
#include "UI/Trees/DirectoryView.h"
#include <QFileDialog>

#include <QAction>
#include <QDirIterator>
#include <QPointer>
#include <QActionGroup>
#include <QDialog>
#include <QPushButton>
#include <QFile>
#include <QTimer>
#include <QMenu>

#include <gtest/gtest.h>

namespace {
using W = DorrinMainWindow;
using mainwindowfixture::settle;

class MenuCommands : public VersionCommands
{
protected:
    void SetUp() override
    {
        VersionCommands::SetUp();
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        globals->style = KestravonStyle::Style::makePlatformStyle();
        window = new DorrinMainWindow;
        bar = window->menuBarWidget();
    }
    void TearDown() override
    {
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        Commander::instance()->clear();
        settle();
        delete window;
        delete top;
        delete globals->style;
        globals->style = nullptr;
        VersionCommands::TearDown();
    }
    AssetPtr<VersionAsset> version(const SelectionRecord& r)
    {
        AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(r.id, "", false));
        AutoUser user;
        if (!v.isNull())
            v->waitBlock(user);
        return v;
    }
    void makeHot(const char* file)
    {
        hot = item(QLatin1String(file));
        Commander::instance()->setHotness(version(hot));
        settle();
    }
    OptionList* mainOptions(const SelectionRecord& r)
    {
        AssetPtr<VersionAsset> v = version(r);
        AutoUser user;
        settingsHeld = v->settingsAsset();
        settingsHeld->waitBlock(user);
        SettingsLayer* main = settingsHeld->settings.layerByID(0);
        return main ? main->options : nullptr;
    }
    double exposure()
    {
        bool found = false;
        return mainOptions(hot)->getDouble(QStringLiteral("exposureval"), 0, found);
    }
    int intOption(const char* name)
    {
        bool found = false;
        return mainOptions(hot)->getInt(QLatin1String(name), 0, found);
    }
    // Triggers a catalogue entry: one undo step named after it, or, for a repeat on the same
    // options, the step before it taking the change over (the settings history merges those).
    void run(int id)
    {
        const int steps = Commander::instance()->count();
        window->action(id)->setEnabled(true);
        window->action(id)->trigger();
        settle();
        const int now = Commander::instance()->count();
        ASSERT_TRUE(now == steps + 1 || (now == steps && steps > 0)) << id;
        EXPECT_EQ(Commander::instance()->text(now - 1), window->action(id)->text());
    }

    // An organize window behind the main window, its selection made of the given records.
    SelectionList& showSelection(const QList<SelectionRecord>& records)
    {
        top = new UberWindow(UberWindow::Bare);
        top->m_thumbView = new ThumbView(top);
        window->m_topWindow = top;
        SelectionList& s = top->m_thumbView->m_selection;
        s.beginChange();
        s.setList(records);
        s.endChange();
        return s;
    }

    DorrinMainWindow* window = nullptr;
    DorrinMenuBar* bar = nullptr;
    UberWindow* top = nullptr;
    SelectionRecord hot;
    AssetPtr<SettingsAsset> settingsHeld;
};

TEST_F(MenuCommands, ExposureStepsSnapNearZeroAndResetFromAnyValue)
{
    makeHot("IMG_0002.jpg");
    const double before = exposure();
    ASSERT_EQ(before, 0.0);
    run(W::ACT_SUBTRACT_1_10_STOP_EV);
    EXPECT_DOUBLE_EQ(exposure(), -0.10000000149011612);
    run(W::ACT_ADD_1_10_STOP_EV);
    EXPECT_EQ(exposure(), 0.0) << "the sum inside (-0.005, 0.005) becomes exactly 0";
    run(W::ACT_ADD_1_10_STOP_EV);
    EXPECT_DOUBLE_EQ(exposure(), 0.10000000149011612);
    run(W::ACT_ADD_1_3_STOP_EV);
    EXPECT_DOUBLE_EQ(exposure(), 0.10000000149011612 + 0.3334999978542328);
    run(W::ACT_SET_TO_0_EV);
    EXPECT_EQ(exposure(), 0.0);
    const int steps = Commander::instance()->count();
    run(W::ACT_TINT_PLUS_1);
    EXPECT_EQ(Commander::instance()->count(), steps + 1) << "another option: a step of its own";
    Commander::instance()->undo();
    settle();
    EXPECT_EQ(exposure(), 0.0);
    Commander::instance()->undo();
    settle();
    EXPECT_EQ(exposure(), before) << "undone back to the value before the steps";
}

TEST_F(MenuCommands, TintTemperatureAndAsShot)
{
    makeHot("IMG_0002.jpg");
    const int tint = intOption("tint");
    const int kelvin = intOption("kelvin");
    run(W::ACT_TINT_PLUS_1);
    EXPECT_EQ(intOption("tint"), tint + 1);
    EXPECT_EQ(intOption("whitetype"), 7);
    bool found = false;
    EXPECT_TRUE(mainOptions(hot)->getBool(QStringLiteral("whiteauto"), 0, found));
    run(W::ACT_TEMP_MINUS_50);
    EXPECT_EQ(intOption("kelvin"), kelvin - 50);
    run(W::ACT_RESET_WHITE_BALANCE);
    EXPECT_EQ(intOption("whitetype"), 8);
    EXPECT_EQ(intOption("kelvin"), intOption("okelvin"));
    EXPECT_EQ(intOption("tint"), intOption("otint"));
}

TEST_F(MenuCommands, RotationIsOneBulkStepOverTheVisibleSelection)
{
    SelectionRecord a = item(QStringLiteral("IMG_0002.jpg")), b = item(QStringLiteral("IMG_0003.tif")),
                    c = item(QStringLiteral("IMG_0004.tif"));
    a.flags = b.flags = c.flags = SelectionRecord::Visible;
    SelectionList& s = showSelection({a, b, c});
    QMenu* rotation = bar->rotationMenu();
    ASSERT_EQ(rotation->actions().size(), 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rotation->actions().at(i)->data().toInt(), i);
    run(W::ACT_ROTATE_LEFT_90);
    bool found = false;
    for (const SelectionRecord& r : {a, b, c})
        EXPECT_EQ(mainOptions(r)->getInt(QStringLiteral("autorotate"), 0, found), 1);

    s.beginChange();
    s.setList({});
    s.endChange();
    const int steps = Commander::instance()->count();
    window->action(W::ACT_ROTATE_180)->trigger();
    EXPECT_EQ(Commander::instance()->count(), steps) << "nothing visible, nothing done";
}

TEST_F(MenuCommands, NewBatchPresetNamesAndTheSubmenu)
{
    // In place of the list the window loaded.
    delete globals->batchQueues;
    globals->batchQueues = new QList<BatchQueue*>;
    EXPECT_EQ(DorrinMenuBar::freeBatchName(), QStringLiteral("new queue"));
    auto* plain = new BatchQueue(BString("new queue"));
    auto* first = new BatchQueue(BString("new queue_1"));
    auto* excluded = new BatchQueue(BString("Importer"));
    excluded->importJobId = QUuid::createUuid();
    plain->hotkey = QKeySequence(QStringLiteral("Ctrl+7"));
    globals->batchQueues->append({plain, first, excluded});
    EXPECT_EQ(DorrinMenuBar::freeBatchName(), QStringLiteral("new queue_2"));
    bar->updateExprotPresetMenu();
    const QList<QAction*> entries = bar->batchPresetMenu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0), window->action(W::ACT_NEW_BATCH_PRESET));
    EXPECT_FALSE(entries.at(0)->isEnabled()) << "no active version";
    EXPECT_EQ(entries.at(1)->iconText(), QStringLiteral("new queue"));
    EXPECT_EQ(entries.at(1)->shortcut(), QKeySequence(QStringLiteral("Ctrl+7")));
    EXPECT_EQ(window->m_exportMenuShortcuts.size(), 2);
    QString owner;
    QKeySequence key(QStringLiteral("Ctrl+7"));
    EXPECT_TRUE(window->hotkeyInUse(key, owner, nullptr));
    EXPECT_EQ(owner, QStringLiteral("Batch|new queue"));
    // The submenu's key presses go to the hotkeys, nothing else it or the bar receives.
    QObject* filter = bar;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_7, Qt::ControlModifier);
    EXPECT_TRUE(filter->eventFilter(bar->batchPresetMenu(), &press));
    EXPECT_FALSE(filter->eventFilter(bar->batchPresetMenu(), &release));
    EXPECT_FALSE(filter->eventFilter(bar, &press));
    globals->batchQueues->clear();
    bar->updateExprotPresetMenu();
    EXPECT_EQ(bar->batchPresetMenu()->actions().size(), 1);
    delete plain;
    delete first;
    delete excluded;
}

// A batch preset's hotkey pressed in the submenu sends the organize window's visible selection to
// every preset with that hotkey, and to no other.
TEST_F(MenuCommands, EveryPresetWithThePressedHotkeyGetsTheSelection)
{
    SelectionRecord a = item(QStringLiteral("IMG_0002.jpg")), b = item(QStringLiteral("IMG_0003.tif"));
    a.flags = b.flags = SelectionRecord::Visible;
    showSelection({a, b});
    delete globals->batchQueues;
    globals->batchQueues = new QList<BatchQueue*>;
    auto* first = new BatchQueue(BString("first"));
    auto* other = new BatchQueue(BString("other key"));
    auto* second = new BatchQueue(BString("second"));
    auto* none = new BatchQueue(BString("no key"));
    const QKeySequence key(QStringLiteral("Ctrl+7"));
    first->hotkey = second->hotkey = key;
    other->hotkey = QKeySequence(QStringLiteral("Ctrl+8"));
    const QList<BatchQueue*> queues = {first, other, second, none};
    for (BatchQueue* q : queues)
        q->setPaused(true);  // the items wait; nothing renders them
    globals->batchQueues->append(queues);
    // The export command's own queue is no preset: the key never reaches it, even when it matches.
    FileExportBatch* exporting = FileExportBatch::instance(FileExportBatch::exportFiles);
    ASSERT_NE(exporting, nullptr);
    const QKeySequence exportingKey = exporting->hotkey;
    exporting->hotkey = key;
    const bool exportingPaused = exporting->isPaused();
    exporting->setPaused(true);
    const int exportingItems = exporting->totalCount();
    globals->batchQueues->insert(1, exporting);
    bar->HotkeyPress(key);
    globals->batchQueues->removeAll(exporting);
    EXPECT_EQ(exporting->totalCount(), exportingItems);
    for (BatchItem* i : exporting->waitingItems())
        if (exporting->totalCount() > exportingItems)
            exporting->removeItem(i);
    exporting->hotkey = exportingKey;
    exporting->setPaused(exportingPaused);
    EXPECT_EQ(first->totalCount(), 2);
    EXPECT_EQ(second->totalCount(), 2);
    EXPECT_EQ(other->totalCount(), 0);
    EXPECT_EQ(none->totalCount(), 0);
    // Another key: its preset alone.
    bar->HotkeyPress(QKeySequence(QStringLiteral("Ctrl+8")));
    EXPECT_EQ(other->totalCount(), 2);
    EXPECT_EQ(first->totalCount(), 2);
    globals->batchQueues->clear();
    for (BatchQueue* q : queues) {
        for (BatchItem* i : q->waitingItems())
            q->removeItem(i);
        delete q;
    }
}

// Before the queue list is loaded (and after it is gone) there is no list at all: a hotkey, a
// submenu entry and the submenu itself find no preset and nothing is sent anywhere.
TEST_F(MenuCommands, WithoutAQueueListNoPresetIsListedOrSentTo)
{
    top = new UberWindow(UberWindow::Bare);
    top->m_thumbView = new ThumbView(top);
    window->m_topWindow = top;
    QList<BatchQueue*>* kept = globals->batchQueues;
    globals->batchQueues = nullptr;
    bar->HotkeyPress(QKeySequence(QStringLiteral("Ctrl+7")));
    QAction entry(QStringLiteral("first"), nullptr);
    entry.setIconText(QStringLiteral("first"));
    bar->DoSendToBatch(&entry);
    bar->updateExprotPresetMenu();
    EXPECT_EQ(bar->batchPresetMenu()->actions(), (QList<QAction*>{window->action(W::ACT_NEW_BATCH_PRESET)}));
    EXPECT_EQ(DorrinMenuBar::freeBatchName(), QStringLiteral("new queue"));
    globals->batchQueues = kept;
}

TEST_F(MenuCommands, MenusRecentBrowsersAndTheDngTarget)
{
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
    for (int i = 0; i < 10; ++i)
        bar->addRecentBrowser(QStringLiteral("/photos/%1").arg(i));
    EXPECT_EQ(bar->recentBrowsers().size(), 9);
    EXPECT_EQ(bar->recentBrowsers().first(), QStringLiteral("/photos/9"));
    bar->addRecentBrowser(QStringLiteral("/photos/5"));
    EXPECT_EQ(bar->recentBrowsers().size(), 9);
    EXPECT_EQ(bar->recentBrowsers().first(), QStringLiteral("/photos/5"));
    EXPECT_TRUE(globals->settings.value(QStringLiteral("/recentbrowsers")).toString().startsWith("/photos/5|/photos/9|"));
    EXPECT_EQ(DorrinMenuBar::dngTarget(QStringLiteral("/photos/IMG_1.CR2")), QStringLiteral("/photos/IMG_1.dng"));
    EXPECT_EQ(DorrinMenuBar::dngTarget(QStringLiteral("/photos/a.b.nef")), QStringLiteral("/photos/a.dng"));
}

// "Recent Files" shows the folder the file opener gathers opened files in, not the top of the
// temporary catalogue.
TEST_F(MenuCommands, RecentFilesShowsTheFolderOfOpenedFiles)
{
    struct Shown : QObject {
        QList<DbID> ids;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == ShowContainerEvent::kType)
                ids << static_cast<ShowContainerEvent*>(e)->id();
            return false;
        }
    } shown;
    ASSERT_TRUE(globals->eventHandler);
    QObject* handler = GlobalsServices::eventHandlerObject(globals->eventHandler);
    handler->installEventFilter(&shown);
    const DbIndex savedTmp = DbManager::s_tmpDb;
    DbManager::s_tmpDb = db;

    QString folder = QString(DbManager::instance()->spec(db).url);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const BString stored = DbManager::instance()->compressFilesystemPath(db, BString(folder + "Opened Files"));
    PathTable& paths = AssetManager::instance()->pathTable;
    PathTableItem row;
    EXPECT_FALSE(paths.doesPathExist(row, db, stored));
    // Nothing opened yet: the folder's row is added, but there is no container to show.
    bar->showOpenedFiles();
    settle();
    EXPECT_TRUE(paths.doesPathExist(row, db, stored));
    EXPECT_TRUE(shown.ids.isEmpty());

    // A photograph the catalogue holds is opened: the opener makes the folder and shows it.
    QDirIterator it(library, {QStringLiteral("IMG_0002.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    QPointer<CFileOpener> opener(new CFileOpener(QStringList{it.next()}, false));
    ASSERT_TRUE(spinUntil([&] { return opener.isNull() && !shown.ids.isEmpty(); }));
    const DbID opened = shown.ids.first();
    EXPECT_EQ(opened.db, db);
    EXPECT_NE(opened.id, 0u);
    EXPECT_NE(opened, DbID(db, 1));

    shown.ids.clear();
    bar->showOpenedFiles();
    ASSERT_TRUE(spinUntil([&] { return !shown.ids.isEmpty(); }));
    EXPECT_EQ(shown.ids, QList<DbID>{opened});

    DbManager::s_tmpDb = savedTmp;
    handler->removeEventFilter(&shown);
}

TEST_F(MenuCommands, ExportDngNeverWritesOverAnExistingFile)
{
    makeHot("IMG_0002.jpg");
    AssetPtr<ImageMasterAsset> master = version(hot)->imageMaster();
    ASSERT_FALSE(master.isNull());
    const QString target = DorrinMenuBar::dngTarget(QString(master->filePathName()));
    QFile occupied(target);
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.write("keep me");
    occupied.close();
    // The refusal's message box is closed by the timer when it opens.
    bool refused = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            refused = true;
            box->close();
            poll.stop();
        }
    });
    poll.start(10);
    bar->exportDNG();
    EXPECT_TRUE(refused) << "the refusal was shown";
    ASSERT_TRUE(occupied.open(QIODevice::ReadOnly));
    EXPECT_EQ(occupied.readAll(), QByteArray("keep me"));
}

TEST_F(MenuCommands, DefaultSettingsGoToTheFileTheMastersKindNames)
{
    const QString folder = dir.path() + QStringLiteral("/defaults/");
    QDir().mkpath(folder);
    globals->defaultsFolder = folder;
    if (!globals->defaultOptions)
        globals->defaultOptions = new OptionList(false);
    // Both entries of a raw-or-rendered pair write the rendered defaults for a JPEG master.
    for (int id : {W::ACT_SAVE_AS_RAW_DEFAULT_SETTINGS, W::ACT_SAVE_AS_RENDERED_DEFAULT_SETTINGS}) {
        QFile::remove(folder + QStringLiteral("DefaultRendered.xmp"));
        makeHot("IMG_0002.jpg");
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                d->accept();
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(10);
        window->action(id)->setEnabled(true);
        window->action(id)->trigger();
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("DefaultRendered.xmp"))) << id;
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("DefaultRaw.xmp")));
    }
}

TEST_F(MenuCommands, TheEditMenuEndsWithTheExternalEditorEntryUnderItsRegisteredName)
{
    QMenu* edit = bar->actions().at(1)->menu();
    ASSERT_NE(edit, nullptr);
    ASSERT_FALSE(edit->actions().isEmpty());
    EXPECT_EQ(edit->actions().last(), ExternalEditorActions::action());
    EXPECT_TRUE(edit->actions().last()->text().startsWith(QStringLiteral("Edit with ")));
    EXPECT_TRUE(window->actionShortcutModel()->entries().contains(QStringLiteral("Edit with External Editor")));
}

TEST_F(MenuCommands, ConfigureLumivantIsOneNamedStepOnTheActiveVersion)
{
    // Answers the dialog once: a tint mode and scale, then OK (true) or Cancel (false).
    auto answer = [](int tintMode, double tintScale, bool ok) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [=] {
            auto* d = qobject_cast<LumivantConfigDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            d->tint_comboBox->setCurrentIndex(tintMode);
            d->tintscale_doubleSpinBox->setValue(tintScale);
            d->buttonBox->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        poll->start(10);
    };
    auto lvtintmeta = [this] {
        bool found = false;
        const int value = mainOptions(hot)->getInt(QStringLiteral("lvtintmeta"), 0, found);
        return found ? value : -1;
    };

    // No active version: no dialog, no step.
    bar->configureLumivant();
    EXPECT_EQ(Commander::instance()->count(), 0);

    makeHot("IMG_0002.jpg");
    answer(1, 0.5, false);
    bar->configureLumivant();
    EXPECT_EQ(Commander::instance()->count(), 0) << "a cancelled dialog changes nothing";

    const struct {
        int tintMode;
        double tintScale;
        bool tintMeta;
    } rows[] = {{2, 0.35, true}, {0, 0.8, false}, {1, 0.5, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tintMode);
        // The history merges repeats on the same options: each row starts on an empty one.
        Commander::instance()->clear();
        const int steps = Commander::instance()->count();
        answer(r.tintMode, r.tintScale, true);
        bar->configureLumivant();
        settle();
        ASSERT_EQ(Commander::instance()->count(), steps + 1);
        EXPECT_EQ(Commander::instance()->text(steps), QStringLiteral("Configure Lumivant"));
        EXPECT_EQ(lvtintmeta(), r.tintMeta ? 1 : 0);
        EXPECT_EQ(globals->settings.value(QStringLiteral("/Dialogs/LumivantConfig/tinttype")).toInt(), r.tintMode);
    }
    // This catalogue's pipe has no correction step (a plug-in adds it): no engine asset to give
    // the variables to, and the command still runs.
    EXPECT_TRUE(AssetPtr<LumivantAsset>(AssetRef(version(hot)->lumivant())).isNull());
}

} // namespace

LMV_XDG_SANDBOX_MAIN

// The white-balance keys in the program's window: Ctrl+F and Ctrl+G step the temperature, each
// once, and Full Screen has a key of its own (a key that two actions share triggers neither).
TEST_F(MenuCommands, TemperatureKeysAndFullScreenEachTriggerOneAction)
{
    makeHot("IMG_0002.jpg");
    // Holds the window while the keys are pressed. It goes at the end: a later test's dialog would
    // otherwise change the activation of a frame whose window is gone.
    auto* frame = new FramelessDialog(nullptr);
    frame->addWidget(window);
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(uidrain::waitActive(frame));
    settle();
    QSignalSpy minus(window->action(W::ACT_TEMP_MINUS_50), &QAction::triggered);
    QSignalSpy plus(window->action(W::ACT_TEMP_PLUS_50), &QAction::triggered);
    QSignalSpy full(window->action(W::ACT_FULL_SCREEN_MENU), &QAction::triggered);
    const int kelvin = intOption("kelvin");
    QTest::keyClick(frame, Qt::Key_F, Qt::ControlModifier);
    settle();
    EXPECT_EQ(minus.count(), 1);
    EXPECT_EQ(full.count(), 0);
    EXPECT_EQ(intOption("kelvin"), kelvin - 50);
    QTest::keyClick(frame, Qt::Key_G, Qt::ControlModifier);
    settle();
    EXPECT_EQ(plus.count(), 1);
    EXPECT_EQ(intOption("kelvin"), kelvin);
    const QKeySequence fullKey = window->action(W::ACT_FULL_SCREEN_MENU)->shortcut();
    ASSERT_EQ(fullKey.count(), 1);
    QTest::keyClick(frame, Qt::Key(fullKey[0] & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(fullKey[0] & Qt::KeyboardModifierMask));
    EXPECT_EQ(full.count(), 1);
    EXPECT_EQ(minus.count() + plus.count(), 2);
    window->setParent(nullptr);
    delete frame;
}

// "Batch Convert" opens the batch conversion dialog over the library's presets; accepted, the
// versions visible in the organize window's selection go to the chosen preset and no other.
TEST_F(MenuCommands, BatchConvertSendsTheSelectionToTheChosenPreset)
{
    SelectionRecord a = item(QStringLiteral("IMG_0002.jpg")), b = item(QStringLiteral("IMG_0003.tif")),
                    hidden = item(QStringLiteral("IMG_0004.tif"));
    a.flags = b.flags = SelectionRecord::Visible;
    hidden.flags = 0;
    showSelection({a, b, hidden});
    delete globals->batchQueues;
    globals->batchQueues = new QList<BatchQueue*>;
    auto* one = new BatchQueue(BString("One"));
    auto* two = new BatchQueue(BString("Two"));
    // Held: the items stay waiting where the test can read them.
    one->setPaused(true);
    two->setPaused(true);
    globals->batchQueues->append({one, two});
    const auto waiting = [](BatchQueue* q) {
        QList<DbID> ids;
        for (const BatchItem* i : q->waitingItems())
            ids << i->versionId;
        return ids;
    };

    QStringList offered;
    mainwindowfixture::whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<BatchConvertDialog*>(modal);
        if (!dialog) {
            QMetaObject::invokeMethod(modal, "reject");
            return;
        }
        offered = dialog->presetNames();
        EXPECT_TRUE(dialog->choosePreset(QStringLiteral("Two")));
        dialog->accept();
    });
    bar->doBatch();
    EXPECT_EQ(offered, (QStringList{"One", "Two"}));
    EXPECT_EQ(waiting(two), (QList<DbID>{a.id, b.id}));
    EXPECT_TRUE(waiting(one).isEmpty());

    // Cancelled, nothing is sent; a preset the list no longer holds is no choice.
    {
        BatchConvertDialog dialog;
        ASSERT_TRUE(dialog.choosePreset(QStringLiteral("One")));
        EXPECT_FALSE(dialog.choosePreset(QStringLiteral("Three")));
        dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        globals->batchQueues->removeAll(one);
        EXPECT_EQ(dialog.chosenQueue(), nullptr);
        dialog.accept();
    }
    EXPECT_TRUE(waiting(one).isEmpty());
    EXPECT_EQ(waiting(two).size(), 2);
    globals->batchQueues->clear();
    {
        BatchConvertDialog none;
        EXPECT_TRUE(none.presetNames().isEmpty());
        EXPECT_EQ(none.chosenQueue(), nullptr);
    }
    delete one;
    delete two;
}

// "Open File..." with no folder stored starts in the folder tree's last folder; without one, in
// the home folder; a stored folder wins over both.
TEST_F(MenuCommands, OpenFileStartsInTheFolderTreesLastFolder)
{
    QTemporaryDir tree;
    QTemporaryDir stored;
    ASSERT_TRUE(tree.isValid() && stored.isValid());
    globals->settings.remove(QStringLiteral("/Dialogs/FileOpen/LastFolder"));
    const auto startFolder = [&] {
        QString folder;
        mainwindowfixture::whenModal([&](QWidget* modal) {
            if (auto* files = qobject_cast<QFileDialog*>(modal))
                folder = files->directory().absolutePath();
            QMetaObject::invokeMethod(modal, "reject");
        });
        bar->fileOpen();
        return folder;
    };
    EXPECT_EQ(startFolder(), QDir(QDir::homePath()).absolutePath()) << "no organize window";

    top = new UberWindow(UberWindow::Bare);
    top->m_folderView = new DirectoryView(top);
    window->m_topWindow = top;
    globals->settings.setValue(QStringLiteral("/Browser/dir"), tree.path());
    EXPECT_EQ(startFolder(), QDir(tree.path()).absolutePath());
    EXPECT_FALSE(globals->settings.contains(QStringLiteral("/Dialogs/FileOpen/LastFolder"))) << "cancelled: nothing kept";

    globals->settings.setValue(QStringLiteral("/Dialogs/FileOpen/LastFolder"), stored.path());
    EXPECT_EQ(startFolder(), QDir(stored.path()).absolutePath());
    globals->settings.remove(QStringLiteral("/Dialogs/FileOpen/LastFolder"));
    globals->settings.remove(QStringLiteral("/Browser/dir"));
}

// Each submenu made for a group of the main window's actions holds every action of that group,
// in the group's order.
TEST_F(MenuCommands, EachGroupsSubmenuHoldsEveryActionOfItsGroupInOrder)
{
    auto submenu = [this](const QString& top, const QString& title) -> QMenu* {
        for (QAction* a : bar->actions())
            if (a->text() == top && a->menu())
                for (QAction* inner : a->menu()->actions())
                    if (inner->menu() && inner->text() == title)
                        return inner->menu();
        return nullptr;
    };
    const struct {
        const char* top;
        const char* title;
        int group;
    } cases[] = {
        {"&File", "Export", W::GROUP_OUTPUT},           {"&View", "Magnifier Sizing", W::GROUP_MAGNIFIER},
        {"&View", "Zoom", W::GROUP_ZOOM_MENU},          {"&Edit", "Cursor Mode", W::GROUP_CURSOR_MENU},
        {"&Edit", "White Balance", W::GROUP_WHITE_BALANCE}, {"&Edit", "Rating", W::GROUP_RATING_MENU},
        {"&Edit", "Labels", W::GROUP_LABEL},            {"&Edit", "Flags", W::GROUP_FLAG_MENU},
        {"&Edit", "Settings", W::GROUP_SETTINGS},       {"&Edit", "Version", W::GROUP_VERSION},
        {"&Edit", "Stacking", W::GROUP_STACK},          {"&Edit", "XMP", W::GROUP_XMP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " > " + c.title);
        QMenu* menu = submenu(QString::fromLatin1(c.top), QString::fromLatin1(c.title));
        ASSERT_NE(menu, nullptr);
        QActionGroup* group = window->group(c.group);
        ASSERT_NE(group, nullptr);
        ASSERT_FALSE(group->actions().isEmpty());
        const QList<QAction*> shown = menu->actions();
        int last = -1;
        for (QAction* a : group->actions()) {
            const int at = shown.indexOf(a);
            EXPECT_GT(at, last) << a->text().toStdString();
            last = std::max(last, at);
        }
    }
}

namespace {

// The rotation menu's last two entries turn the visible versions a quarter from where each is, as
// one step; only the four entries before them set an angle.
TEST_F(MenuCommands, TheRotationMenusTurnEntriesStepFromTheCurrentAngle)
{
    SelectionRecord a = item(QStringLiteral("IMG_0002.jpg")), b = item(QStringLiteral("IMG_0003.tif"));
    a.flags = b.flags = SelectionRecord::Visible;
    showSelection({a, b});
    QMenu* rotation = bar->rotationMenu();
    ASSERT_EQ(rotation->actions().size(), 6);
    ASSERT_EQ(rotation->actions().at(4), window->action(W::ACT_ROTATE_CCW_MENU));
    ASSERT_EQ(rotation->actions().at(5), window->action(W::ACT_ROTATE_CW_MENU));
    run(W::ACT_ROTATE_180);
    const auto angle = [&](const SelectionRecord& r) {
        bool found = false;
        return mainOptions(r)->getInt(QStringLiteral("autorotate"), 0, found);
    };
    ASSERT_EQ(angle(a), 2);
    struct Case { int id; int angle; } cases[] = {
        {W::ACT_ROTATE_CCW_MENU, 3}, {W::ACT_ROTATE_CCW_MENU, 0}, {W::ACT_ROTATE_CW_MENU, 3}, {W::ACT_ROTATE_CW_MENU, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(window->action(c.id)->text().toStdString());
        const int steps = Commander::instance()->count();
        window->action(c.id)->setEnabled(true);
        window->action(c.id)->trigger();
        settle();
        EXPECT_EQ(Commander::instance()->count(), steps + 1) << "one step";
        EXPECT_EQ(angle(a), c.angle);
        EXPECT_EQ(angle(b), c.angle);
    }
}

} // namespace
