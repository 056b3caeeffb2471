// Settings copy and paste through the system clipboard (offscreen): the hot version's settings
// copied whole or through the selection dialog, pasted onto the selected or active versions as
// one step; an empty or foreign clipboard pastes nothing.
#include "Commands/BulkSettingsChangedCmd.h"
#include "BulkSettingsFixture.h"
#include "Options/OptionIds.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/SettingsTree/CSettingsTreeDialog.h"
#include "Commands/CommandServices.h"
#include "Commands/GroupedSettingsCommands.h"
#include "Asset/ImageMasterAsset.h"
#include "Browser/SelectionList.h"
#include "Asset/VersionAsset.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>

namespace {
// Supplies the selection that pasting works on and drives copy and paste through the shared undo
// stack and the clipboard. A test makes one version hot and copies from it, publishes a selection
// through this pointer, pastes, and reads the stored values back by SQL. The clipboard, the stack
// and this pointer outlive a single test, so the fixture resets them. The pointer does not own the
// list; the fixture does.
SelectionList* g_selection = nullptr;
}

// The organize window's selection, as the tests set it.
SelectionList* CommandServices::topSelectionList()
{
    // Null until a test calls select, and again after TearDown.
    return g_selection;
}

namespace {
using namespace bulkfixture;

QApplication* guiApp()
{
    // Qt keeps references to argc and argv for the life of the application, so they are static
    // like the object itself.
    static int argc = 1;
    static char name[] = "settings_clipboard_test";
    static char* argv[] = {name, nullptr};
    // The platform is read when the application is constructed, so it must be set before that. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class Clipboard : public BulkSettings
{
protected:
    void SetUp() override
    {
        // Comes before the base set-up, so that the GUI application the clipboard needs already
        // exists when the rest starts.
        guiApp();
        BulkSettings::SetUp();
        QGuiApplication::clipboard()->clear();
        stack()->clear();
    }
    void TearDown() override
    {
        // Cleared before the fixture destroys the list it points to.
        g_selection = nullptr;
        stack()->setHotness(AssetPtr<VersionAsset>());
        stack()->clear();
        BulkSettings::TearDown();
    }

    AssetPtr<VersionAsset> hot(const DbID& id)
    {
        AssetPtr<VersionAsset> v(assets->getAsset(id, "", false));
        AutoUser user;
        v->waitBlock(user);
        AssetPtr<ImageMasterAsset> master = v->imageMaster();
        master->waitBlock(user);
        // Copying does nothing when the master file is known to be missing, so the file is marked
        // as present before the version becomes hot.
        master->fileExistsHint(true);
        stack()->setHotness(v);
        return v;
    }

    // Selects the versions (and marks the first `active` of them active).
    void select(const QList<DbID>& versions, int active = 0)
    {
        list.reset(new SelectionList);
        QList<SelectionRecord> records;
        // Numbering restarts on each call, so the same versions in the same order get the same
        // record ids again.
        quint64 hid = 900000;
        for (int i = 0; i < versions.size(); ++i) {
            SelectionRecord r(HID(versions[i].db, ++hid), DbID(), versions[i]);
            r.setFlag(SelectionRecord::Visible, true);
            // With active at 2 and five versions, the records at index 0 and 1 become active and
            // the other three are just selected.
            r.setFlag(SelectionRecord::Active, i < active);
            records << r;
        }
        list->beginChange();
        list->setList(records);
        list->endChange();
        g_selection = list.get();
    }

    void setExposure(const QList<DbID>& versions, double value)
    {
        QList<DbID> copy = versions;
        std::unique_ptr<Settings> s(mainOptions([&](OptionList& o) { o.setDouble(OptionId::kExposureval, 0,
                                    value, false); }));
        // A local command that is never pushed: the change takes effect without an entry on the
        // stack, so the counts in the tests cover pastes alone.
        BulkSettingsChangedCmd command(copy, s.get(), QStringLiteral("Exposure"), QString());
    }

    // Returns the stored text, so the tests compare with "0.6" and not with a number.
    QString exposureOf(const DbID& v)
    {
        return value(db, QStringLiteral("select value from NewSettings where settingsID = %1 and name = 'exposureval' "
                                        "and layer = 0")
                             .arg(v.id))
            .toString();
    }

    std::unique_ptr<SelectionList> list;
};

TEST_F(Clipboard, WholeCopyOfOneVersionPastesOntoFive)
{
    const QList<DbID> versions = importVersions(7, db);
    setExposure({versions[0]}, 0.6);
    hot(versions[0]);
    stack()->copySettings();
    // The caller owns the settings read back from the clipboard; the result is null when they
    // cannot be read.
    std::unique_ptr<Settings> onClipboard(stack()->copySettingsFromClipboard());
    ASSERT_TRUE(onClipboard);
    EXPECT_TRUE(stack()->clipboardContainsSettings());

    // Versions 1 to 5 are the targets, 0 is the source and 6 stays unselected to show that the
    // paste goes no further.
    select(versions.mid(1, 5));
    stack()->pasteSettings(false);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Paste Image Settings"));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(exposureOf(versions[i]), QStringLiteral("0.6")) << i;
    EXPECT_NE(exposureOf(versions[6]), QStringLiteral("0.6")) << "not selected";
    stack()->undo();
    EXPECT_NE(exposureOf(versions[1]), QStringLiteral("0.6"));

    // The hot paste takes the active versions only.
    select(versions.mid(1, 5), 2);
    stack()->pasteSettingsHot();
    EXPECT_EQ(exposureOf(versions[1]), QStringLiteral("0.6"));
    EXPECT_EQ(exposureOf(versions[2]), QStringLiteral("0.6"));
    EXPECT_NE(exposureOf(versions[3]), QStringLiteral("0.6"));
}

TEST_F(Clipboard, SelectiveCopyPutsTheChoiceOnTheClipboardOnlyWhenAccepted)
{
    const QList<DbID> versions = importVersions(6, db);
    setExposure({versions[0]}, 0.4);
    {
        QList<DbID> hotOne = {versions[0]};
        // The source now has two options, exposure 0.4 and rating 4, so a narrowed choice can be
        // told apart from a whole copy.
        std::unique_ptr<Settings> s(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 4); }));
        BulkSettingsChangedCmd rate(hotOne, s.get(), QStringLiteral("Rate"), QString());
    }
    hot(versions[0]);
    // Answers the dialog once it runs; `only` narrows the choice to the options it holds.
    auto answer = [](int result, std::shared_ptr<Settings> only) {
        // The dialog runs its own event loop and blocks the copy call, so the answer has to be
        // queued beforehand; the timer fires once that loop runs. The shared pointer is captured
        // by value to keep the settings alive until then.
        QTimer::singleShot(0, [result, only] {
            auto* d = dynamic_cast<CSettingsTreeDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            if (only)
                d->controller()->enableForSpecificSettings(only.get());
            d->done(result);
        });
    };
    // A known text on the clipboard shows whether the cancelled dialog wrote to it.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    answer(0, nullptr);
    stack()->copySelectiveSettings();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept")) << "cancelled";

    // Names the option to keep; its value 0 does not matter, since the paste below yields the
    // rating 4 of the hot version.
    std::shared_ptr<Settings> ratingOnly(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 0); }));
    answer(1, ratingOnly);
    stack()->copySelectiveSettings();
    std::unique_ptr<Settings> copied(stack()->copySettingsFromClipboard());
    ASSERT_TRUE(copied) << QGuiApplication::clipboard()->text().toStdString();
    select(versions.mid(1, 5));
    stack()->pasteSettings(false);
    EXPECT_EQ(stack()->count(), 1);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(value(db, QStringLiteral("select rating from Version where id = %1").arg(versions[i].id)).toInt(), 4)
            << i;
        EXPECT_NE(exposureOf(versions[i]), QStringLiteral("0.4")) << "not chosen: " << i;
    }
    EXPECT_EQ(value(db, QStringLiteral("select rating from Version where id = %1").arg(versions[0].id)).toInt(), 4);

    // The whole choice of the dialog as it opens takes the exposure too.
    answer(1, nullptr);
    // The selection from before is still in place, so this paste goes to the same five versions.
    stack()->copySelectiveSettings();
    stack()->pasteSettings(false);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(exposureOf(versions[i]), QStringLiteral("0.4")) << i;
}

TEST_F(Clipboard, NothingIsPastedFromAnEmptyOrForeignClipboardOrWithoutSelection)
{
    const QList<DbID> versions = importVersions(2, db);
    const QStringList before = dump(db);
    select(versions);
    LogCapture log;
    // SetUp cleared the clipboard, so this is the empty case; the text set next is the foreign
    // one. They log different messages.
    stack()->pasteSettings(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("<not settings/>"));
    stack()->pasteSettings(false);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("No settings on the clipboard")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Error reading settings from the clipboard")));
    EXPECT_FALSE(stack()->clipboardContainsSettings());

    hot(versions[0]);
    // Now the clipboard holds valid settings, which leaves the empty selection as the reason why
    // nothing is pushed.
    stack()->copySettings();
    select({});
    stack()->pasteSettings(false);
    EXPECT_EQ(stack()->count(), 0) << "nothing selected";
    EXPECT_EQ(differ(dump(db), before), "");
}

TEST_F(Clipboard, MissingMasterFileLeavesTheClipboardAlone)
{
    const QList<DbID> versions = importVersions(1, db);
    AssetPtr<VersionAsset> v = hot(versions[0]);
    AssetPtr<ImageMasterAsset> master = v->imageMaster();
    ASSERT_TRUE(QFile::remove(master->filePathName().toQString()));
    // Removing the file is paired with the hint, and the wait below lets the asset take over the
    // new state before copying is tried.
    master->fileExistsHint(false);
    ASSERT_TRUE(spinUntil([&] { return !master->fileExists(); }));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    stack()->copySettings();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(Clipboard, LensOptionsGoThroughTheLensPaste)
{
    const QList<DbID> versions = importVersions(2, db);
    Settings lens(true);
    // A lens option among the settings is what should lead to PasteLensCommand in place of the
    // ordinary bulk paste.
    lens.layerByID(0)->options->setDouble(OptionId::kWarpfocal, 0, 35, false);
    XQString text;
    // Puts the settings on the clipboard as plain text without copySettings, so this test needs no
    // hot version.
    ASSERT_TRUE(lens.writeToString(text));
    QGuiApplication::clipboard()->setText(text.value());
    select(versions);
    LogCapture log;
    stack()->pasteSettings(false);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_NE(dynamic_cast<const PasteLensCommand*>(stack()->command(0)), nullptr);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Show message:  \"Paste Image Settings\"")))
        << log.lines().join('\n').toStdString();
}
} // namespace
