// The copy-set table and what pressing a copy set's key does: the chosen options of a hot
// version imported from a generated JPEG reach the clipboard (offscreen) as settings text that
// pastes back to the same options; key edits in the table take a key from its holder only when
// the user agrees. The main window is a double with one batch queue and one action.
#include "Commands/BulkSettingsChangedCmd.h"
#include "BulkSettingsFixture.h"
#include "Options/OptionIds.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Commands/CommandServices.h"
#include "Commands/CopySetData.h"
#include "Commands/CopySetDataController.h"
#include "Commands/CopySetDataModel.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Asset/ImageMasterAsset.h"
#include "Browser/SelectionList.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "Asset/VersionAsset.h"

#include <QApplication>
#include <QClipboard>
#include <QShortcut>
#include <QTimer>

namespace {
// The main window's other holders: a batch queue "Daily" on Ctrl+D and the action "Undo" on Ctrl+Z.
struct WindowDouble {
    // Cleared to an empty sequence once a test lets the table take this key; SetUp assigns a fresh
    // struct, so the next test finds Ctrl+D held again.
    QKeySequence queueKey{QStringLiteral("Ctrl+D")};
    QKeySequence actionKey{QStringLiteral("Ctrl+Z")};
    // Key assignments received by the doubles, in call order, as holder=key in portable text. A
    // released key leaves nothing after the sign, as in "Batch|Daily=".
    QStringList calls;
} g_window;
// Not owned: it points at the list held by the fixture, and TearDown nulls it before the fixture's
// members are destroyed.
SelectionList* g_selection = nullptr;
} // namespace

// Finds the holder by asking the queue, then the copy sets, then the action; the first match wins.
// A queue's owner reads kind|name, as in "Batch|Daily", while the action's is a bare name.
bool DorrinMainWindow::hotkeyInUse(QKeySequence& key, QString& owner, ShortcutSettingsModel*)
{
    owner.clear();
    // Without this test an empty key would match queueKey or actionKey after either has been
    // emptied, and a cell without a key would seem taken.
    if (key.isEmpty())
        return false;
    if (key == g_window.queueKey) {
        owner = QStringLiteral("Batch|Daily");
        return true;
    }
    if (globals->copySetDataController && globals->copySetDataController->hotkeyInUse(key, owner))
        return true;
    if (key == g_window.actionKey) {
        owner = QStringLiteral("Undo");
        return true;
    }
    return false;
}

// Records the request before acting on it, so calls shows even a kind or name that matches nothing
// here. An empty key means the holder gives its key up.
void DorrinMainWindow::setHotkeyForQueue(QString kind, QString name, QKeySequence key)
{
    g_window.calls << kind + "|" + name + "=" + key.toString(QKeySequence::PortableText);
    if (kind == QLatin1String("Batch") && name == QLatin1String("Daily"))
        g_window.queueKey = key;
    // Copy sets come through this queue entry point too. Forwarding to the controller is what
    // empties the key of set A when the table hands Ctrl+1 to B.
    if (kind.compare(QLatin1String("CopySet"), Qt::CaseInsensitive) == 0 && globals->copySetDataController)
        globals->copySetDataController->setHotkeyForCopySet(name, key);
}

ShortcutSettingsModel* DorrinMainWindow::shortcutModel()
{
    static ShortcutSettingsModel actions;
    return &actions;
}

int ShortcutSettingsModel::setKeyforAction(QString action, QKeySequence key)
{
    // Actions have their own prefix without a bar, so a test can tell this route from the queue
    // one: "action Undo=" against "Batch|Daily=".
    g_window.calls << "action " + action + "=" + key.toString(QKeySequence::PortableText);
    if (action == QLatin1String("Undo"))
        g_window.actionKey = key;
    return 0;
}

SelectionList* CommandServices::topSelectionList()
{
    return g_selection;
}

namespace {
using namespace bulkfixture;

// Creates the application on the first call and returns the same one for every later test; it is
// never deleted.
QApplication* guiApp()
{
    // QApplication keeps references to argc and argv for its whole life, so these must be static
    // rather than locals of the call.
    static int argc = 1;
    static char name[] = "copy_set_list_test";
    static char* argv[] = {name, nullptr};
    // The platform is read while the application is constructed, so it has to be set before that.
    // A value already in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// The index ranges of a model's dataChanged signals, and its resets, inserts and removals.
struct Notices {
    // The lambdas capture this and have no context object to end the connections, so the model
    // must not signal after its Notices object has gone out of scope.
    explicit Notices(QAbstractItemModel* m)
    {
        QObject::connect(m, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) { changed << qMakePair(a, b); });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int f, int) { inserted << f; });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int f, int) { removed << f; });
    }
    QList<QPair<QModelIndex, QModelIndex>> changed;
    int resets = 0;
    QList<int> inserted;
    QList<int> removed;
};

// Answers the next warning dialog (true: accept) and keeps its text.
QString* answerWarning(bool accept)
{
    // The caller owns the string. It starts with a marker so that a comparison with the expected
    // text fails clearly if no dialog was open.
    auto* text = new QString(QStringLiteral("<no dialog>"));
    // Must be armed before the call that opens the dialog: that call blocks in the modal dialog's
    // own event loop, and the zero timer fires inside it to read the labels and close it.
    QTimer::singleShot(0, [accept, text] {
        auto* dialog = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *text = dialog->lblText->text() + " / " + dialog->lblInfoText->text() + " / " + dialog->btnAccept->text();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    return text;
}

class CopySetList : public BulkSettings
{
protected:
    void SetUp() override
    {
        // The application must exist before the window, which is a widget, and before the
        // clipboard is used.
        guiApp();
        BulkSettings::SetUp();
        window.reset(new DorrinMainWindow);
        globals->mainWindow = window.get();
        // Puts back the two keys and empties calls, since g_window outlives a single test and
        // accepted replacements change it.
        g_window = WindowDouble();
        // The key questions are asked, not hidden from an earlier run.
        CWarningDialog::store().remove(CWarningDialog::settingsKey(QStringLiteral("ShortcutInUse")));
        QGuiApplication::clipboard()->clear();
        stack()->clear();
    }
    void TearDown() override
    {
        // Drops the stack's hold on the hot version before the base fixture is torn down.
        stack()->setHotness(AssetPtr<VersionAsset>());
        stack()->clear();
        g_selection = nullptr;
        // The controller goes before the page's sets, because its editList still points at page.
        delete globals->copySetDataController;
        globals->copySetDataController = nullptr;
        globals->mainWindow = nullptr;
        window.reset();
        qDeleteAll(page);
        BulkSettings::TearDown();
    }

    // Makes the version hot on the command stack, which is where trigger finds its source. Both
    // the version and its master are waited for first, so neither is still loading when a test
    // goes on.
    AssetPtr<VersionAsset> hot(const DbID& id)
    {
        AssetPtr<VersionAsset> v(assets->getAsset(id, "", false));
        AutoUser user;
        v->waitBlock(user);
        AssetPtr<ImageMasterAsset> master = v->imageMaster();
        master->waitBlock(user);
        master->fileExistsHint(true);
        stack()->setHotness(v);
        return v;
    }

    // Writes options to the versions by building the command directly. It is never pushed, so the
    // stack stays empty and a test can still check that triggering adds nothing.
    void set(const QList<DbID>& versions, std::function<void(OptionList&)> fill)
    {
        QList<DbID> copy = versions;
        std::unique_ptr<Settings> s(mainOptions(fill));
        BulkSettingsChangedCmd command(copy, s.get(), QStringLiteral("Set"), QString());
    }

    // Reads the stored value from the database, main layer only. The name is spliced into the SQL
    // as it stands, so pass plain option names.
    QString option(const DbID& v, const QString& name)
    {
        return value(db, QStringLiteral("select value from NewSettings where settingsID = %1 and name = '%2' and layer = 0")
                             .arg(v.id)
                             .arg(name))
            .toString();
    }

    // A copy set that names the exposure and the rating (their values here do not matter).
    static CopySetData* exposureAndRating(const QString& name, const QString& shown)
    {
        // The caller owns the result. The values -3.0 and 1 differ from the 0.7 and 4 given to the
        // hot version, so a copy that took the set's own values would fail the test.
        auto* s = new CopySetData;
        s->name = name;
        s->displayName = shown;
        s->settings = mainOptions([](OptionList& o) {
            o.setDouble(OptionId::kExposureval, 0, -3.0, false);
            o.setInt(QStringLiteral("rating"), 0, 1);
        });
        return s;
    }

    // A controller with no stored sets and the page's working copies in editing state.
    CopySetDataModel* pageModel(const QList<QPair<QString, QString>>& sets)
    {
        // Made once per test, with userHome pointed into the test's own directory before the
        // constructor runs.
        if (!globals->copySetDataController) {
            globals->userHome = dir.path() + "/user";
            globals->copySetDataController = new CopySetDataController;
        }
        for (const auto& s : sets) {
            // The first string of a pair serves as both name and display name; an empty second
            // string gives a set without a key.
            CopySetData* c = exposureAndRating(s.first, s.first);
            c->hotkey = QKeySequence(s.second);
            page << c;
        }
        CopySetDataController* controller = globals->copySetDataController;
        // Controller and model share this one list. While editing is on, a key held by a page copy
        // counts as taken, and releasing it changes that copy.
        controller->editList = &page;
        controller->editing = true;
        model.reset(new CopySetDataModel(controller));
        model->addList(&page);
        return model.get();
    }

    std::unique_ptr<DorrinMainWindow> window;
    QList<CopySetData*> page;
    std::unique_ptr<CopySetDataModel> model;
    std::unique_ptr<SelectionList> list;
};

TEST_F(CopySetList, TriggerPutsTheChosenOptionsOfTheHotVersionOnTheClipboard)
{
    // The three versions are the source, the paste target and one left unselected to show that the
    // paste reaches no further.
    const QList<DbID> versions = importVersions(3, db);
    set({versions[0]}, [](OptionList& o) {
        o.setDouble(OptionId::kExposureval, 0, 0.7, false);
        o.setInt(QStringLiteral("rating"), 0, 4);
        o.setDouble(QStringLiteral("contrastval"), 0, 0.3);
    });
    hot(versions[0]);
    std::unique_ptr<CopySetData> copySet(exposureAndRating(QStringLiteral("Portrait"), QString::fromUtf8("Portr\xc3\xa4t")));
    copySet->copyLayers(CopySetData::CurrentLayer); // the current layer is the main one: no layer

    LogCapture log;
    copySet->trigger();
    EXPECT_EQ(stack()->count(), 0) << "triggering pushes nothing";
    EXPECT_TRUE(log.lines().contains(QString::fromUtf8("Show message:  \"Copy Set: Portr\xc3\xa4t\"")))
        << log.lines().join('\n').toStdString();
    std::unique_ptr<Settings> copied(stack()->copySettingsFromClipboard());
    ASSERT_TRUE(copied) << QGuiApplication::clipboard()->text().toStdString();
    // Key 0 is the main layer; nothing else may be in the copied text.
    EXPECT_EQ(copied->layers.keys(), QList<int>{0});
    OptionList* main = copied->layerByID(0)->options;
    bool found = false;
    EXPECT_DOUBLE_EQ(main->getDouble(QStringLiteral("exposureval"), 0, found), 0.7);
    EXPECT_EQ(main->getInt(QStringLiteral("rating"), 0, found), 4);
    EXPECT_FALSE(main->contains(QStringLiteral("contrastval"), 0)) << "not named by the set";

    // The ordinary paste applies exactly those options.
    list.reset(new SelectionList);
    SelectionRecord r(HID(versions[1].db, 900001), DbID(), versions[1]);
    r.setFlag(SelectionRecord::Visible, true);
    list->beginChange();
    list->setList({r});
    list->endChange();
    // From here topSelectionList returns this list, which makes versions[1] the paste target.
    g_selection = list.get();
    const QString contrastBefore = option(versions[1], QStringLiteral("contrastval"));
    stack()->pasteSettings(false);
    EXPECT_EQ(option(versions[1], QStringLiteral("exposureval")), QStringLiteral("0.7"));
    // The rating is checked in the Version table, while the other options are read from
    // NewSettings.
    EXPECT_EQ(value(db, QStringLiteral("select rating from Version where id = %1").arg(versions[1].id)).toInt(), 4);
    EXPECT_EQ(option(versions[1], QStringLiteral("contrastval")), contrastBefore);
    EXPECT_NE(option(versions[2], QStringLiteral("exposureval")), QStringLiteral("0.7")) << "not selected";
}

TEST_F(CopySetList, WithoutAHotVersionTheClipboardKeepsItsText)
{
    // No version is hot here, so trigger has nothing to copy: it must neither clear the clipboard
    // nor announce a copy.
    std::unique_ptr<CopySetData> copySet(exposureAndRating(QStringLiteral("A"), QStringLiteral("A")));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    LogCapture log;
    copySet->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("Show message")));
}

TEST_F(CopySetList, AnAmbiguousKeyOnlyLogs)
{
    const QList<DbID> versions = importVersions(1, db);
    hot(versions[0]);
    // Name and display name differ to show that the log uses the name "A", whereas the message
    // after a copy uses the display name.
    std::unique_ptr<CopySetData> copySet(exposureAndRating(QStringLiteral("A"), QStringLiteral("Shown")));
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), window.get());
    copySet->shortcut(shortcut);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    LogCapture log;
    emit shortcut->activatedAmbiguously();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("The shortcut \"Ctrl+K\" for CopySet \"A\" is also assigned to "
                                                    "something else. \"A\" cannot be run until this is resolved.")))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // Called directly, the slot has no sender to take the key from, so the log still holds the
    // single line from the signal above.
    copySet->triggerAmbiguous(); // no shortcut as sender: nothing
    EXPECT_EQ(log.lines().size(), 1);
    // The ordinary signal triggers the set.
    emit shortcut->activated();
    EXPECT_NE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(CopySetList, ModelShape)
{
    CopySetDataModel* m = pageModel({{"A", "Ctrl+1"}, {"B", ""}});
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->columnCount(), 2);
    const QModelIndex a1 = m->index(0, 1);
    ASSERT_TRUE(a1.isValid());
    // Each index carries its set's pointer.
    EXPECT_EQ(a1.internalPointer(), page[0]);
    EXPECT_EQ(m->rowCount(a1), 0);
    EXPECT_FALSE(m->index(0, 0, a1).isValid());
    EXPECT_FALSE(m->index(2, 0).isValid());
    EXPECT_FALSE(m->index(0, 2).isValid());
    EXPECT_FALSE(m->parent(a1).isValid());
    // True even though the row count under the same index is 0.
    EXPECT_TRUE(m->hasChildren(a1));
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::UserRole)}) {
        EXPECT_EQ(m->data(m->index(0, 0), role).toString(), QStringLiteral("A")) << role;
        EXPECT_EQ(m->data(a1, role).value<QKeySequence>(), QKeySequence(QStringLiteral("Ctrl+1"))) << role;
    }
    EXPECT_FALSE(m->data(a1, Qt::ToolTipRole).isValid());
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Shortcut"));
    EXPECT_FALSE(m->headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(m->headerData(2, Qt::Horizontal).isValid());
    EXPECT_EQ(m->flags(a1), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // Only the key column can be edited or selected; the name cell is merely enabled.
    EXPECT_EQ(m->flags(m->index(0, 0)), Qt::ItemIsEnabled);

    EXPECT_EQ(m->createModelIndex(page[1]).row(), 1);
    EXPECT_FALSE(m->createModelIndex(nullptr).isValid());
    Notices notices(m);
    // A null end gives no row range to report, so the model resets instead.
    m->dataChanged(nullptr, page[0]);
    EXPECT_EQ(notices.resets, 1);
    // A range of sets is reported once per column: rows 0 to 1 of the names, then rows 0 to 1 of
    // the keys.
    m->dataChanged(page[0], page[1]);
    ASSERT_EQ(notices.changed.size(), 2);
    EXPECT_EQ(notices.changed[0], qMakePair(m->index(0, 0), m->index(1, 0)));
    EXPECT_EQ(notices.changed[1], qMakePair(m->index(0, 1), m->index(1, 1)));
    // The page itself is changed between begin and end, and the model counts the new row because
    // it reads the same list.
    m->beginInsert(nullptr, 2, 2);
    page << exposureAndRating("C", "C");
    m->endInsert();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(notices.inserted, QList<int>{2});
    // Called while the set is still in the page, since its row is looked up there; only then is it
    // taken out and deleted.
    m->beginRemove(page[0]);
    delete page.takeFirst();
    m->endRemove();
    EXPECT_EQ(notices.removed, QList<int>{0});
}

TEST_F(CopySetList, SetDataWithAFreeKeyMarksTheCopyWithoutRegistering)
{
    CopySetDataModel* m = pageModel({{"A", ""}});
    Notices notices(m);
    EXPECT_TRUE(m->setData(m->index(0, 1), QStringLiteral("Ctrl+Shift+F")));
    EXPECT_EQ(page[0]->hotkey, QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    EXPECT_TRUE(page[0]->modified);
    ASSERT_EQ(notices.changed.size(), 1);
    EXPECT_EQ(notices.changed[0], qMakePair(m->index(0, 1), m->index(0, 1)));
    // An edit touches the page's copy alone: no shortcut object appears, and no holder is asked to
    // release anything.
    EXPECT_TRUE(globals->copySetDataController->shortcuts.isEmpty());
    EXPECT_TRUE(window->findChildren<QShortcut*>().isEmpty());
    EXPECT_TRUE(g_window.calls.isEmpty());

    page[0]->modified = false;
    // The name column reports success yet changes nothing, while a wrong role or an invalid index
    // is refused. None of the three marks the copy as modified.
    EXPECT_TRUE(m->setData(m->index(0, 0), QStringLiteral("renamed")));
    EXPECT_EQ(page[0]->displayName, QStringLiteral("A"));
    EXPECT_FALSE(m->setData(m->index(0, 1), QStringLiteral("Ctrl+G"), Qt::DisplayRole));
    EXPECT_FALSE(m->setData(QModelIndex(), QStringLiteral("Ctrl+G")));
    EXPECT_FALSE(page[0]->modified);

    // Storing the page registers the key.
    globals->copySetDataController->editing = false;
    // The controller is handed duplicates, so the page keeps its own objects for TearDown to
    // delete.
    QList<CopySetData*> fresh;
    for (CopySetData* c : page) {
        auto* f = new CopySetData;
        c->copy(f);
        fresh << f;
    }
    QDir().mkpath(globals->userHome + "/CopySets");
    EXPECT_TRUE(globals->copySetDataController->addList(&fresh));
    EXPECT_EQ(globals->copySetDataController->shortcuts.size(), 1);
}

TEST_F(CopySetList, SetDataWithATakenKeyAsksBeforeTakingIt)
{
    CopySetDataModel* m = pageModel({{"A", "Ctrl+1"}, {"B", ""}});
    struct Case {
        const char* key;
        bool accept;
        const char* holder;
        QStringList calls;
    };
    // The order matters, as the cases share state. Declining Ctrl+D leaves it with Daily, so the
    // second case can still take it; the last one takes Ctrl+1 from the page's own set A.
    const QList<Case> cases = {
        {"Ctrl+D", false, "Daily", {}},
        {"Ctrl+D", true, "Daily", {"Batch|Daily="}},
        {"Ctrl+Z", true, "Undo", {"action Undo="}},
        {"Ctrl+1", true, "A", {"CopySet|A="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.accept ? " accepted" : " declined"));
        g_window.calls.clear();
        // Row B starts each case without a key, so one accepted earlier cannot be mistaken for the
        // result of this case.
        page[1]->hotkey = QKeySequence();
        page[1]->modified = false;
        std::unique_ptr<QString> text(answerWarning(c.accept));
        // setData returns the user's answer: declined, it gives false and leaves key, mark and
        // holder untouched.
        EXPECT_EQ(m->setData(m->index(1, 1), QString(c.key)), c.accept);
        EXPECT_EQ(*text, QStringLiteral("Replace existing shortcut? / This shortcut is already assigned to %1 / Replace")
                             .arg(c.holder));
        // A release reaches the holder with an empty key, hence nothing after the equals sign; a
        // declined case records no call.
        EXPECT_EQ(g_window.calls, c.calls);
        EXPECT_EQ(page[1]->hotkey, c.accept ? QKeySequence(QString(c.key)) : QKeySequence());
        EXPECT_EQ(page[1]->modified, c.accept);
    }
    EXPECT_TRUE(page[0]->hotkey.isEmpty()) << "the copy A gave its key away";
    EXPECT_TRUE(g_window.queueKey.isEmpty());
    EXPECT_TRUE(g_window.actionKey.isEmpty());

    // The copy that already holds the key is its own holder: asked, it keeps the key, marked.
    page[1]->modified = false;
    std::unique_ptr<QString> text(answerWarning(true));
    EXPECT_TRUE(m->setData(m->index(1, 1), QStringLiteral("Ctrl+1")));
    EXPECT_EQ(*text, QStringLiteral("Replace existing shortcut? / This shortcut is already assigned to B / Replace"));
    EXPECT_EQ(page[1]->hotkey, QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_TRUE(page[1]->modified);
}

} // namespace
