// The outside editor's interface over stand-in programs: the editor controls' controller (load,
// save and its limits, the chooser, removal, the selection signal), the preferences page, the
// no-editor dialog's OK, Cancel and "Preferences..." paths, and the "Edit with" actions' texts,
// icons, image options and sends.
#include "Metadata/BModulator.h"
#include "../../Kit/tests/UiDrain.h"
#include "UI/ExternalEditor/ExternalEditorActions.h"
#include "UI/ExternalEditor/ExternalEditorConfigurationUi.h"
#include "UI/ExternalEditor/ExternalEditorServices.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "UI/ExternalEditor/ExternalEditorWidget.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "Globals/GlobalsServices.h"
#include "UI/ExternalEditor/NoExternalEditorDialog.h"
#include "UI/ExternalEditor/NoExternalEditorDialogForm.h"
#include "Batch/RoundtripQueue.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "UI/Organize/UberWindow.h"

#include "../../../Globals/tests/XdgSandbox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QPainter>
#include <QTimer>

#include <functional>
#include <memory>

using ExternalEditor::App;
using ExternalEditor::ImageOptions;
using EditorSettings = ExternalEditor::Settings;

namespace {
// The path that the replaced file chooser returns; left empty, it stands for a cancelled chooser.
QString g_chooserAnswer;
int g_chooserCalls = 0;
// Arguments of the latest chooser call. SetUp doesn't clear them, so read them only after the test
// has opened the chooser itself.
QString g_chooserFolder, g_chooserFilter, g_chooserCaption;
// Paths the user would have been told are no programs, in the order they were refused.
QStringList g_notPrograms;

// One call of the queue send as it arrived. The queue is a borrowed pointer, compared and not
// used.
struct Send {
    QStringList files;
    QList<HID> ids;
    BatchQueue* queue;
    bool interactive;
};
QList<Send> g_sends;
// The parent widget and the pane number of the calls that asked for the preferences.
QList<QPair<QWidget*, int>> g_preferences;
// While this is null there is no organize window, and triggering an edit action sends nothing.
QWidget* g_topWindow = nullptr;
QWidget* g_mainWidget = nullptr;
} // namespace

// The organize and main windows come with their own issues; here the test's stand for them.
namespace GlobalsServices {
// The argument is ignored, so a test can put a pointer to a plain widget into globals->mainWindow.
QWidget* topWindowOf(DorrinMainWindow*) { return g_topWindow; }
QWidget* mainWindowWidget(DorrinMainWindow*) { return g_mainWidget; }
} // namespace GlobalsServices

namespace {
// The queue send and the preferences dialog come with their own subsystems; here they record.
void recordSend(const QStringList& files, const QList<HID>& ids, BatchQueue* queue, bool interactive)
{
    // Returns without touching the queue, so no conversion starts and a test can check the call as
    // soon as trigger() is back.
    g_sends << Send{files, ids, queue, interactive};
}
void recordPreferences(QWidget* parent, int pane)
{
    g_preferences << qMakePair(parent, pane);
}

QString supportFolder() { return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"); }

// Writes a shell script that ends at once with success and returns its path, or a null string if
// the file can't be opened. Missing folders are created first, and an existing file is
// overwritten.
QString program(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    // A newly written file has no execute bit, and without it the system wouldn't run the script.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Lists the entries from top to bottom. The separator counts as an entry with an empty text, hence
// the QString() before "Choose..." in the expected lists.
QStringList itemTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// QIcon has no comparison of its own, so icons are rendered at one size and compared by their
// pixels.
QImage picture(const QIcon& icon) { return icon.pixmap(24, 24).toImage(); }

// Runs `act` on the next modal dialog as soon as it shows, however long it takes to show.
void onModal(std::function<void(QDialog*)> act)
{
    // The timer ticks inside the event loop that exec() runs, so onModal has to be called before
    // the dialog is opened; afterwards the caller is blocked until the dialog closes.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before act runs, so act happens once even if it starts an event loop of its own.
        timer->stop();
        // A plain delete would destroy this lambda while it is still running, as it belongs to the
        // timer's connection.
        timer->deleteLater();
        act(dialog);
    });
    timer->start(10);
}

class EditorUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Made by the first test that finds none and kept for the later ones, as TearDown doesn't
        // delete it.
        if (!globals)
            globals = new Globals;
        globals->systemHome = BString(supportFolder());
        // An explicit file in the temporary folder keeps these values apart from the process-wide
        // settings in globals.
        store.reset(new QSettings(dir.path() + QStringLiteral("/store.ini"), QSettings::IniFormat));
        first = program(dir.path() + QStringLiteral("/bin/first-editor"));
        // The blank in this name passes through the list texts, the action texts and the quoted
        // Exec line.
        second = program(dir.path() + QStringLiteral("/bin/second editor"));
        g_chooserAnswer.clear();
        g_chooserCalls = 0;
        g_notPrograms.clear();
        g_sends.clear();
        g_preferences.clear();
        // These hooks are static and outlive the test, so they are set afresh here and not put
        // back in TearDown.
        ExternalEditorActions::s_sendToQueue = recordSend;
        ExternalEditorActions::s_openPreferences = recordPreferences;
        ExternalEditor::ChooseEditorDialog::s_getOpenFileName = [](QWidget*, const QString& caption,
                                                                   const QString& folder, const QString& filter) {
            ++g_chooserCalls;
            g_chooserCaption = caption;
            g_chooserFolder = folder;
            g_chooserFilter = filter;
            return g_chooserAnswer;
        };
        ExternalEditor::ChooseEditorDialog::s_notAProgram = [](QWidget*, const QString& path) { g_notPrograms << path; };
    }
    void TearDown() override
    {
        // The sandbox folder is shared by the tests of this process: an entry left behind would be
        // detected by the next test and add an editor to its list.
        QDir(sandboxPath("data/applications")).removeRecursively();
        globals->mainWindow = nullptr;
        g_topWindow = nullptr;
    }

    // A settings object over the test's store holding `apps`, `selected` and `options`.
    std::unique_ptr<EditorSettings> settingsWith(const QStringList& apps, int selected, ImageOptions options = {})
    {
        // Drops what an earlier call in the same test stored, so a second object starts from the
        // given values alone.
        store->clear();
        store->setValue(QStringLiteral("ExternalEditor/apps"), apps);
        store->setValue(QStringLiteral("ExternalEditor/selectedEditorIndex"), selected);
        store->setValue(QStringLiteral("ExternalEditor/fileFormat"), options.fileFormat);
        store->setValue(QStringLiteral("ExternalEditor/colorSpace"), options.colorSpace);
        store->setValue(QStringLiteral("ExternalEditor/dpi"), options.dpi);
        // The object works on the fixture's store without owning it, so it has to go first; as a
        // local of the test body it does.
        return std::unique_ptr<EditorSettings>(new EditorSettings(store.get()));
    }

    // Makes the program at exec look installed by writing a desktop entry for it. It has to run
    // before the controls load, as that is when detected editors join the list.
    void detectable(const QString& id, const QString& exec)
    {
        const QString folder = sandboxPath("data/applications");
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + id);
        // A failed ASSERT returns from this helper and not from the test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The quotes keep a path with a blank, such as "second editor", in one piece; %F stands
        // for a list of files in the desktop entry format.
        f.write(("[Desktop Entry]\nType=Application\nName=Stand-in\nExec=\"" + exec + "\" %F\n").toUtf8());
    }

    // Declared before the store, so it is destroyed after it: QSettings can still write its file
    // before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    QString first, second;
};

// Four bare controls and a controller over them.
struct Controls {
    explicit Controls(EditorSettings& s)
        : editor(new QComboBox(&host)), format(new QComboBox(&host)), space(new QComboBox(&host)),
          dpi(new QSpinBox(&host)), ui(&host, s, editor, format, space, dpi)
    {
        // The items have to be there before loadSettings, which can only choose a position that
        // exists.
        format->addItems({QStringLiteral("8"), QStringLiteral("16")});
        // A new spin box ends at 99 and would cut a loaded 300 down to that.
        dpi->setRange(0, 10000);
    }
    // Members are built in this order and destroyed in reverse, so host has to be first: the
    // controls are its children and are deleted with it.
    QWidget host;
    QComboBox* editor;
    QComboBox* format;
    QComboBox* space;
    QSpinBox* dpi;
    // Last on purpose of order: it is built from the pointers above, and it goes before host,
    // which would otherwise delete this member as one of its children.
    ExternalEditorConfigurationUi ui;
};
} // namespace

TEST_F(EditorUi, LoadFillsTheControlsAndAlwaysSignalsTheSelection)
{
    // Format 1 shows as position 0, while color space 5 and dpi 300 are shown unchanged. Index 1
    // selects the second editor.
    auto s = settingsWith({first, second}, 1, ImageOptions{1, 5, 300});
    Controls c(*s);
    QStringList spaces;
    // The table ends with an empty entry, whose first character is zero and stops the loop.
    for (int i = 0; profilesDisplay[i][0]; ++i)
        spaces << QString::fromUtf8(profilesDisplay[i]);
    ASSERT_EQ(spaces.size(), 14);
    EXPECT_EQ(itemTexts(c.space), spaces) << "filled at construction, before any load";
    // The entries carry no data, as the position itself is the stored value.
    EXPECT_TRUE(c.space->itemData(0).isNull());
    EXPECT_EQ(c.ui.selectedIndex(), -1);

    QSignalSpy selected(&c.ui, &ExternalEditorConfigurationUi::isEditorSelectedChanged);
    c.ui.loadSettings();
    // Two editors at 0 and 1, the separator at 2 and the chooser entry at 3.
    EXPECT_EQ(itemTexts(c.editor),
              QStringList({"first-editor", "second editor", QString(), "Choose..."}));
    EXPECT_EQ(c.editor->itemData(1, Qt::UserRole).value<App>().path(), second);
    EXPECT_TRUE(c.editor->itemData(3, Qt::UserRole).isNull());
    // One past the last editor, which is also the separator's position.
    EXPECT_EQ(c.ui.appsEndIndex(), 2);
    EXPECT_EQ(c.editor->currentIndex(), 1);
    EXPECT_EQ(c.format->currentIndex(), 0);
    EXPECT_EQ(c.space->currentIndex(), 5);
    EXPECT_EQ(c.dpi->value(), 300);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected[0][0].toBool());
    c.ui.loadSettings();
    EXPECT_EQ(selected.size(), 2) << "even when the state did not change";
    EXPECT_EQ(g_chooserCalls, 0) << "loading never opens the chooser";

    // Choosing another listed editor only moves the working index; the settings wait for save.
    c.editor->setCurrentIndex(0);
    // The controller keeps its own index and list while the controls are used; here it is at 0
    // while the settings still say 1.
    EXPECT_EQ(c.ui.selectedIndex(), 0);
    EXPECT_EQ(selected.size(), 2) << "still selected: no signal";
    EXPECT_EQ(s->selectedEditorIndex(), 1);

    // A stored 16-bit format or anything else shows position 1.
    auto t = settingsWith({}, -1, ImageOptions{2, 0, 150});
    Controls d(*t);
    d.ui.loadSettings();
    EXPECT_EQ(d.format->currentIndex(), 1);
    // A combo box makes the first item added to it current by itself, so -1 shows that the
    // controller has undone this.
    EXPECT_EQ(d.editor->currentIndex(), -1);
    EXPECT_EQ(itemTexts(d.editor), QStringList({QString(), "Choose..."}));
}

TEST_F(EditorUi, SaveBringsTheControlsIntoRange)
{
    // Positions and dpi as set in the controls, then what must be stored. Position 0 gives format
    // 1 and anything else 2, so {-1, -1, 72} becomes {2, 0, 72}: no color space counts as 0. In
    // the first row dpi 0 is raised to 1.
    const struct {
        int format, space, dpi;
        ImageOptions expected;
    } cases[] = {
        {0, 0, 0, {1, 0, 1}},     {1, 13, 10000, {2, 13, 10000}}, {-1, -1, 72, {2, 0, 72}},
        {1, 1, 1, {2, 1, 1}},     {0, 7, 150, {1, 7, 150}},
    };
    for (const auto& k : cases) {
        auto s = settingsWith({first, second}, 0);
        Controls c(*s);
        c.ui.loadSettings();
        c.format->setCurrentIndex(k.format);
        c.space->setCurrentIndex(k.space);
        c.dpi->setValue(k.dpi);
        // Moves away from the loaded index 0, so the 1 expected below can only come from saving.
        c.editor->setCurrentIndex(1);
        c.ui.saveSettings();
        EXPECT_EQ(s->imageOptions(), k.expected) << k.format << " " << k.space << " " << k.dpi;
        EXPECT_EQ(s->selectedEditorIndex(), 1);
        EXPECT_EQ(s->apps(), QList<App>({App(first), App(second)}));
        // Read from the store and not from the object, which shows that the value was written out.
        EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/dpi")).toInt(), k.expected.dpi) << "stored";
    }
}

TEST_F(EditorUi, TheChooserAddsSelectsOrLeavesTheSelectionAlone)
{
    auto s = settingsWith({first}, -1);
    Controls c(*s);
    c.ui.loadSettings();
    QSignalSpy selected(&c.ui, &ExternalEditorConfigurationUi::isEditorSelectedChanged);

    // Cancelled with no editor chosen: back to no item, no signal.
    c.editor->setCurrentIndex(c.editor->count() - 1);
    // Making the last entry current opens the chooser, and the replaced one answers within
    // setCurrentIndex, so the outcome can be checked on the next line.
    EXPECT_EQ(g_chooserCalls, 1);
    EXPECT_EQ(g_chooserFolder, QStringLiteral("/usr/bin"));
    EXPECT_EQ(g_chooserFilter, QStringLiteral("Applications (*)"));
    EXPECT_EQ(g_chooserCaption, QStringLiteral("Select External Editor"));
    // The "Choose..." entry is a command and doesn't stay current; the box goes back to what was
    // selected before, here nothing.
    EXPECT_EQ(c.editor->currentIndex(), -1);
    EXPECT_EQ(c.ui.selectedIndex(), -1);
    EXPECT_EQ(selected.size(), 0);

    // A program already listed, named through a link: that entry is selected, none is added.
    const QString link = dir.path() + QStringLiteral("/link-to-first");
    // The link has a different path but leads to the same file, so the two must be recognised as
    // one program.
    ASSERT_TRUE(QFile::link(first, link));
    g_chooserAnswer = link;
    c.editor->setCurrentIndex(c.editor->count() - 1);
    EXPECT_EQ(c.editor->count(), 3);
    EXPECT_EQ(c.ui.selectedIndex(), 0);
    EXPECT_EQ(c.editor->currentIndex(), 0);
    // The first change from no editor to some editor since the spy was set up.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected[0][0].toBool());

    // A new program goes to the top and is selected.
    g_chooserAnswer = second;
    c.editor->setCurrentIndex(c.editor->count() - 1);
    EXPECT_EQ(itemTexts(c.editor), QStringList({"second editor", "first-editor", QString(), "Choose..."}));
    // The index is 0 as before, but it now means the new program; first-editor has moved to 1.
    EXPECT_EQ(c.ui.selectedIndex(), 0);
    EXPECT_EQ(selected.size(), 1) << "selected before and after";

    // A file that is no program is refused and the user told; the selection stays.
    const QString text = dir.path() + QStringLiteral("/notes.txt");
    QFile f(text);
    // Creates an empty file without the execute bit, which is why it is refused.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Selects position 1, so an unchanged selection can be told from one that fell back to the
    // first entry.
    c.editor->setCurrentIndex(1);
    g_chooserAnswer = text;
    c.editor->setCurrentIndex(c.editor->count() - 1);
    EXPECT_EQ(g_notPrograms, QStringList({text}));
    EXPECT_EQ(c.ui.selectedIndex(), 1);
    EXPECT_EQ(c.editor->currentIndex(), 1);
    EXPECT_EQ(c.editor->count(), 4);

    // Saved, the chosen order is stored.
    c.ui.saveSettings();
    // The list is stored in the order shown, so index 1 still means first-editor.
    EXPECT_EQ(s->apps(), QList<App>({App(second), App(first)}));
    EXPECT_EQ(s->selectedEditorIndex(), 1);
}

TEST_F(EditorUi, RemovingEditorsAndTheDetectedOneStaysRemoved)
{
    // The stored list holds just the first editor; the second can only get into the box by
    // detection.
    detectable(QStringLiteral("gimp.desktop"), second);
    auto s = settingsWith({first}, 0);
    Controls c(*s);
    c.ui.loadSettings();
    EXPECT_EQ(itemTexts(c.editor), QStringList({"first-editor", "second editor", QString(), "Choose..."}))
        << "the detected editor is appended";
    QSignalSpy selected(&c.ui, &ExternalEditorConfigurationUi::isEditorSelectedChanged);

    c.editor->setCurrentIndex(1);
    c.ui.removeCurrentApp();
    EXPECT_EQ(itemTexts(c.editor), QStringList({"first-editor", QString(), "Choose..."}));
    EXPECT_EQ(c.ui.selectedIndex(), 0) << "the first editor takes over";
    EXPECT_EQ(c.editor->currentIndex(), 0);
    // One editor took over from another, so there was a selected editor before and after.
    EXPECT_EQ(selected.size(), 0);

    c.ui.removeCurrentApp();
    // What is left is the separator and "Choose...".
    EXPECT_EQ(c.editor->count(), 2);
    EXPECT_EQ(c.editor->currentIndex(), -1);
    EXPECT_EQ(c.ui.selectedIndex(), -1);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_FALSE(selected[0][0].toBool());
    c.ui.removeCurrentApp();
    EXPECT_EQ(c.editor->count(), 2) << "nothing selected: nothing removed";
    EXPECT_EQ(selected.size(), 1);

    EXPECT_EQ(s->selectedEditorIndex(), 0) << "nothing reaches the settings before saving";
    // Saves an empty list, where -1 stands for no selected editor.
    c.ui.saveSettings();
    EXPECT_EQ(s->selectedEditorIndex(), -1);
    EXPECT_TRUE(s->apps().isEmpty());
    EXPECT_EQ(store->value(QStringLiteral("ExternalEditor/selectedEditorIndex")).toInt(), -1);
    EXPECT_TRUE(store->value(QStringLiteral("ExternalEditor/apps")).toStringList().isEmpty());

    // The desktop entry is still on disk, so the editor would come back on loading if its removal
    // hadn't been remembered with the save.
    c.ui.loadSettings();
    EXPECT_EQ(itemTexts(c.editor), QStringList({QString(), "Choose..."})) << "the removed detected editor stays out";

    // An editor whose program went away is dropped when the controls load.
    auto t = settingsWith({first, second}, 1);
    // Deleted after the settings object was made, so the stored list still names the program when
    // the controls load.
    QFile::remove(first);
    Controls d(*t);
    d.ui.loadSettings();
    EXPECT_EQ(itemTexts(d.editor), QStringList({"second editor", QString(), "Choose..."}));
    // The selection follows the program and not the number: the stored index 1 meant the second
    // editor, which is at 0 once the first is dropped.
    EXPECT_EQ(d.editor->currentIndex(), 0);
}

TEST_F(EditorUi, ThePreferencesPage)
{
    // The page is bound to the process-wide settings, so the fixture's store isn't used here.
    // Their values outlast the test, so they are set before the page is made.
    EditorSettings& s = EditorSettings::instance();
    s.set({App(first)}, 0, ImageOptions{2, 1, 150});
    ExternalEditorWidget page;
    EXPECT_EQ(page.objectName(), QStringLiteral("ExternalEditorUi"));
    EXPECT_TRUE(page.windowTitle().isEmpty());
    // Where the widgets are expected in the grid; a null text marks a control, for which no
    // caption is checked.
    const struct {
        const char* name;
        int row, column;
        const char* text;
    } grid[] = {{"label", 0, 0, "Editor:"},       {"cbbEditor", 0, 1, nullptr},   {"btnClear", 0, 2, nullptr},
                {"label_2", 1, 0, "File Format:"}, {"cbbFileFormat", 1, 1, nullptr}, {"spinDpi", 1, 2, nullptr},
                {"label_3", 1, 3, "dpi"},           {"label_4", 2, 0, "Color Space:"}, {"cbbColorSpace", 2, 1, nullptr}};
    for (const auto& g : grid) {
        QWidget* w = page.findChild<QWidget*>(QLatin1String(g.name));
        ASSERT_TRUE(w) << g.name;
        // getItemPosition wants the item's index within the layout, which indexOf finds.
        const int at = page.gridLayout->indexOf(w);
        int row, column, rows, columns;
        page.gridLayout->getItemPosition(at, &row, &column, &rows, &columns);
        EXPECT_EQ(row, g.row) << g.name;
        EXPECT_EQ(column, g.column) << g.name;
        if (g.text) {
            auto* label = qobject_cast<QLabel*>(w);
            EXPECT_EQ(label->text(), QLatin1String(g.text));
            // Captions in front of a control are right-aligned; "dpi" in column 3 follows its box
            // and is left out.
            if (g.column == 0) {
                EXPECT_TRUE(label->alignment() & Qt::AlignRight) << g.name;
            }
        }
    }
    EXPECT_EQ(page.cbbEditor->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(page.btnClear->toolTip(), QStringLiteral("Remove Editor"));
    // The picture is found through globals->systemHome, which SetUp sets before the page is built.
    EXPECT_FALSE(page.btnClear->icon().isNull()) << "close16.svg of the support folder";
    EXPECT_EQ(itemTexts(page.cbbFileFormat), QStringList({"TIFF (8-bit)", "TIFF (16-bit)"}));
    EXPECT_EQ(page.spinDpi->minimum(), 0);
    EXPECT_EQ(page.spinDpi->maximum(), 10000);
    EXPECT_EQ(page.spinDpi->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(page.spinDpi->maximumWidth(), 63);
    // Filled by the controller's constructor, as the page hasn't loaded anything yet.
    EXPECT_EQ(page.cbbColorSpace->count(), 14);

    page.loadSettings();
    EXPECT_EQ(page.cbbEditor->currentText(), QStringLiteral("first-editor"));
    EXPECT_EQ(page.spinDpi->value(), 150);

    // The remove button reaches the controller; applying stores what the page shows.
    QSignalSpy changed(&s, &EditorSettings::selectedEditorChanged);
    page.btnClear->click();
    EXPECT_EQ(page.cbbEditor->currentIndex(), -1);
    EXPECT_EQ(s.selectedEditorIndex(), 0) << "not before applying";
    // The box itself allows 0; saving is what raises it to 1.
    page.spinDpi->setValue(0);
    page.saveSettings();
    EXPECT_EQ(s.selectedEditorIndex(), -1);
    EXPECT_EQ(s.imageOptions().dpi, 1) << "0 is stored as 1";
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(globals->settings.value(QStringLiteral("ExternalEditor/dpi")).toInt(), 1);

    // A stand-in chosen on the page and applied becomes the selected editor.
    ExternalEditorWidget again;
    // Starts without editors, since the save above stored an empty list. The chosen program
    // therefore lands at 0 and is stored alone.
    again.loadSettings();
    g_chooserAnswer = second;
    again.cbbEditor->setCurrentIndex(again.cbbEditor->count() - 1);
    EXPECT_EQ(again.cbbEditor->currentText(), QStringLiteral("second editor"));
    again.saveSettings();
    // Fatal on failure, because at(0) on an empty list would abort the program.
    ASSERT_EQ(s.selectedEditorIndex(), 0);
    EXPECT_EQ(s.apps().at(0).path(), second);
    EXPECT_EQ(globals->settings.value(QStringLiteral("ExternalEditor/apps")).toStringList(), QStringList({second}));
}

TEST_F(EditorUi, DialogFormAndTheOkButtonFollowTheSelection)
{
    auto s = settingsWith({}, -1);
    // The dialog keeps using the settings, so s is declared first and destroyed after it.
    NoExternalEditorDialog d(*s, nullptr);
    Ui_NoExternalEditorDialog* f = d.form();
    EXPECT_EQ(d.objectName(), QStringLiteral("NoExternalEditorDialog"));
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.windowTitle(), QCoreApplication::applicationName());
    EXPECT_EQ(f->lblText->text(), QStringLiteral("The editor is not configured."));
    EXPECT_TRUE(f->lblText->font().bold());
    EXPECT_EQ(f->lblInfoText->text(),
              QStringLiteral("The editor can be configured in the Preferences. Would you like to configure it now?"));
    EXPECT_TRUE(f->lblInfoText->wordWrap());
    EXPECT_EQ(f->QuestionLayout->spacing(), 15);
    EXPECT_EQ(f->horizontalLayout_2->contentsMargins().bottom(), 20);
    EXPECT_EQ(f->lblIcon->maximumSize(), QSize(48, 48));
    EXPECT_FALSE(f->lblIcon->pixmap(Qt::ReturnByValue).isNull());
    QPushButton* ok = f->buttonBox->button(QDialogButtonBox::Ok);
    EXPECT_EQ(f->buttonBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(f->buttonBox->button(QDialogButtonBox::Reset)->text(), QStringLiteral("Preferences..."));
    EXPECT_EQ(itemTexts(f->cbbFileFormat), QStringList({"TIFF (8-bit)", "TIFF (16-bit)"}));
    EXPECT_EQ(f->spinDpi->maximum(), 10000);
    QList<QWidget*> order;
    const QList<QWidget*> controls = {f->cbbEditor, f->cbbFileFormat, f->cbbColorSpace, f->spinDpi};
    // The focus chain is a ring that also passes through other widgets, so just the four controls
    // are collected, in the order they are met; the loop ends when it has them all.
    for (QWidget* w = f->cbbEditor; order.size() < 4; w = w->nextInFocusChain())
        if (controls.contains(w) && !order.contains(w))
            order << w;
    EXPECT_EQ(order, controls) << "tab order";
    int row, column, rows, columns;
    f->gridLayout->getItemPosition(f->gridLayout->indexOf(f->spinDpi), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 2);

    EXPECT_FALSE(ok->isEnabled()) << "no editor";
    f->cbbEditor->setCurrentIndex(f->cbbEditor->count() - 1); // chooser cancelled
    EXPECT_FALSE(ok->isEnabled());
    g_chooserAnswer = first;
    // The same index as before works again because cancelling put the box back to -1; setting the
    // index that is already current would do nothing.
    f->cbbEditor->setCurrentIndex(f->cbbEditor->count() - 1);
    EXPECT_TRUE(ok->isEnabled());
    // Removes the last editor, so the controller signals false and OK is disabled again.
    d.controller()->removeCurrentApp();
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(EditorUi, DialogResultsAndWhatEachSaves)
{
    for (int button : {int(QDialogButtonBox::Ok), int(QDialogButtonBox::Cancel), int(QDialogButtonBox::Reset)}) {
        // New settings and a new dialog for the button under test, so a save in one round can't
        // show up in the next.
        auto s = settingsWith({}, -1);
        NoExternalEditorDialog d(*s, nullptr);
        g_chooserAnswer = first;
        d.form()->cbbEditor->setCurrentIndex(d.form()->cbbEditor->count() - 1);
        d.form()->spinDpi->setValue(240);
        // Set up before exec(), which doesn't return until the click has closed the dialog.
        onModal([button](QDialog* shown) {
            static_cast<NoExternalEditorDialog*>(shown)->form()->buttonBox->button(QDialogButtonBox::StandardButton(button))->click();
        });
        const int result = d.exec();
        const bool saves = button != QDialogButtonBox::Cancel;
        EXPECT_EQ(result, button == QDialogButtonBox::Ok ? 1 : button == QDialogButtonBox::Cancel ? 0 : 2);
        EXPECT_EQ(s->selectedEditorIndex(), saves ? 0 : -1) << button;
        // The settings start at the default of 150 dpi, and Cancel leaves that in place although
        // the box showed 240.
        EXPECT_EQ(s->imageOptions().dpi, saves ? 240 : 150) << button;
    }
}

TEST_F(EditorUi, ActionTextsIconsAndImageOptions)
{
    auto s = settingsWith({}, -1, ImageOptions{2, 1, 150});
    RoundtripQueue* queue = RoundtripQueue::instance();
    auto* file = static_cast<FileOutputFormat*>(queue->outputs.first());
    // The queue is shared by the whole process, so a value other than 150 is put in first;
    // otherwise an old 150 could pass for the hand-over.
    file->dpi = 1;
    ExternalEditorActions actions(*s, *queue);
    EXPECT_EQ(file->dpi, 150) << "the options are handed over at once";
    QAction* menu = actions.menuAction();
    QAction* bar = actions.barAction();
    EXPECT_EQ(menu->text(), QStringLiteral("Edit with External Editor..."));
    EXPECT_EQ(bar->text(), menu->text());
    EXPECT_EQ(menu->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    // Only the menu's action has the shortcut: Qt treats one shortcut on two active actions as
    // ambiguous and triggers neither.
    EXPECT_TRUE(bar->shortcut().isEmpty());
    EXPECT_EQ(menu->parent(), nullptr);
    const QIcon dark(supportFolder() + QStringLiteral("/images/external_editor_noselection_dark.png"));
    const QIcon light(supportFolder() + QStringLiteral("/images/external_editor_noselection.png"));
    ASSERT_FALSE(dark.isNull());
    // The menu's action takes the "_dark" picture and the tool bar's the plain one.
    EXPECT_EQ(picture(menu->icon()), picture(dark));
    EXPECT_EQ(picture(bar->icon()), picture(light));
    EXPECT_NE(picture(dark), picture(light));

    // Choosing an editor on a page and applying renames both actions at once; a program without a
    // theme icon shows the "failtoextract" pictures.
    {
        // The controller ends with this block, but the actions listen to the settings and keep the
        // new name.
        Controls c(*s);
        c.ui.loadSettings();
        g_chooserAnswer = second;
        c.editor->setCurrentIndex(c.editor->count() - 1);
        c.ui.saveSettings();
    }
    EXPECT_EQ(menu->text(), QStringLiteral("Edit with second editor..."));
    EXPECT_EQ(bar->text(), menu->text());
    EXPECT_EQ(picture(menu->icon()),
              picture(QIcon(supportFolder() + QStringLiteral("/images/external_editor_failtoextract_dark.png"))));
    EXPECT_EQ(picture(bar->icon()),
              picture(QIcon(supportFolder() + QStringLiteral("/images/external_editor_failtoextract.png"))));

    // Only the dpi changed: the queue hears it once, the actions stay as they are.
    QSignalSpy editors(s.get(), &EditorSettings::selectedEditorChanged);
    QSignalSpy options(s.get(), &EditorSettings::imageOptionsChanged);
    // A text the actions wouldn't set themselves: if they refreshed for any reason, it would be
    // overwritten.
    menu->setText(QStringLiteral("marker"));
    s->set(s->apps(), 0, ImageOptions{2, 1, 600});
    EXPECT_EQ(file->dpi, 600);
    EXPECT_EQ(options.size(), 1);
    EXPECT_EQ(editors.size(), 0);
    EXPECT_EQ(menu->text(), QStringLiteral("marker")) << "appearance untouched";
    // The queue outlives this test, so the shared format is put back to 150.
    file->dpi = 150;
}

TEST_F(EditorUi, TheProcessWideActionsAndTheToolBarsOne)
{
    // The page test may have left an editor selected in the process-wide settings; this clears it
    // and keeps the image options.
    EditorSettings::instance().set({}, -1, EditorSettings::instance().imageOptions());
    QAction* bar = ExternalEditorActions::toolBarAction();
    ASSERT_TRUE(bar);
    // The tool bar gets its action through this service, and it has to be the same object, not a
    // second one.
    EXPECT_EQ(bar, GlobalsServices::externalEditorToolBarAction());
    EXPECT_EQ(&ExternalEditorActions::instance(), &ExternalEditorActions::instance());
    EXPECT_NE(ExternalEditorActions::action(), bar);
    EXPECT_EQ(ExternalEditorActions::action()->text(), QStringLiteral("Edit with External Editor..."));

    EXPECT_TRUE(globals->getIconByName(QStringLiteral("no-such-icon.png")).isNull());
    EXPECT_FALSE(globals->getIconByName(QStringLiteral("close16.svg")).isNull());
}

namespace {
// An organize window whose thumbnail view selects four versions, three of them visible.
struct Organize {
    Organize()
    {
        window.m_thumbView = &view;
        SelectionList& s = view.m_selection;
        // Selecting and showing are separate steps: all four are added, but n = 3 isn't made
        // visible. The visible HIDs are thus 10, 20 and 40, and 30 is selected but hidden.
        s.beginChange();
        for (int n = 1; n <= 4; ++n)
            s.addItem(SelectionRecord(HID(1, 10 * n), DbID(1, 2), DbID(1, 100 + n)));
        for (int n : {1, 2, 4})
            s.setVisible(HID(1, 10 * n), true);
        s.endChange();
        // Taken from the list itself, so the tests also compare the order in which the versions
        // are sent.
        for (const SelectionRecord& r : s.visibleRecords())
            visible << r.hid;
    }
    UberWindow window{UberWindow::Bare};
    ThumbView view;
    QList<HID> visible;
};
} // namespace

TEST_F(EditorUi, EditSendsTheVisibleSelectionToTheRoundtripQueue)
{
    Organize organize;
    ASSERT_EQ(organize.visible.size(), 3);
    QWidget main;
    g_mainWidget = &main;
    auto s = settingsWith({first}, 0);
    ExternalEditorActions actions(*s, *RoundtripQueue::instance());

    // Without an organize window nothing is sent.
    actions.barAction()->trigger();
    // An editor is selected here, so the missing window is the reason and no dialog comes up.
    EXPECT_TRUE(g_sends.isEmpty());

    globals->mainWindow = reinterpret_cast<DorrinMainWindow*>(&main);
    g_topWindow = &organize.window;
    actions.menuAction()->trigger();
    ASSERT_EQ(g_sends.size(), 1);
    // Versions are passed by HID, so the list of files stays empty.
    EXPECT_TRUE(g_sends[0].files.isEmpty());
    EXPECT_EQ(g_sends[0].ids, organize.visible);
    EXPECT_EQ(g_sends[0].queue, RoundtripQueue::instance());
    EXPECT_TRUE(g_sends[0].interactive);
    actions.barAction()->trigger();
    EXPECT_EQ(g_sends.size(), 2) << "the tool-bar action does the same";

    // The selected program went away: the dialog lists the rest and the detected editors, and
    // Cancel sends nothing.
    program(dir.path() + QStringLiteral("/bin/third"));
    // Installed but not in the list set below, so it can reach the dialog only by detection, after
    // the listed editors.
    detectable(QStringLiteral("org.kde.krita.desktop"), second);
    s->set({App(first), App(dir.path() + QStringLiteral("/bin/third"))}, 0, s->imageOptions());
    // Removed after set(), so the settings still have this program selected when the action is
    // triggered.
    QFile::remove(first);
    QStringList listed;
    QWidget* parent = nullptr;
    // Capturing by reference works because the lambda runs inside trigger() below, while these
    // locals still exist.
    onModal([&](QDialog* shown) {
        auto* d = static_cast<NoExternalEditorDialog*>(shown);
        listed = itemTexts(d->form()->cbbEditor);
        parent = d->parentWidget();
        // The selected program is gone and no other takes its place, so OK waits for a choice.
        EXPECT_FALSE(d->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
        d->form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    actions.menuAction()->trigger();
    EXPECT_EQ(listed, QStringList({"third", "second editor", QString(), "Choose..."}));
    EXPECT_EQ(parent, &main) << "the library's dialog parent";
    EXPECT_EQ(g_sends.size(), 2);
    // Cancel saves nothing, so the general text shows that the missing program lost its selection
    // without the dialog's help.
    EXPECT_EQ(actions.menuAction()->text(), QStringLiteral("Edit with External Editor..."));

    // OK with an editor chosen goes on and sends.
    onModal([](QDialog* shown) {
        auto* d = static_cast<NoExternalEditorDialog*>(shown);
        // Needed for the click below: a disabled button ignores click(), and the dialog would stay
        // open.
        d->form()->cbbEditor->setCurrentIndex(0);
        d->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    actions.menuAction()->trigger();
    ASSERT_EQ(g_sends.size(), 3);
    EXPECT_EQ(g_sends[2].ids, organize.visible);
    EXPECT_EQ(actions.menuAction()->text(), QStringLiteral("Edit with third..."));
    EXPECT_TRUE(g_preferences.isEmpty());
}

TEST_F(EditorUi, PreferencesSavesTheDialogOpensThePageAndSendsNothing)
{
    Organize organize;
    QWidget main;
    g_mainWidget = &main;
    globals->mainWindow = reinterpret_cast<DorrinMainWindow*>(&main);
    // With the window and its selection in place, a send would be possible, so the empty g_sends
    // below is due to the button pressed.
    g_topWindow = &organize.window;
    auto s = settingsWith({}, -1);
    ExternalEditorActions actions(*s, *RoundtripQueue::instance());

    onModal([this](QDialog* shown) {
        auto* d = static_cast<NoExternalEditorDialog*>(shown);
        // The chooser's answer is set before the last entry becomes current, as that opens the
        // chooser at once.
        g_chooserAnswer = first;
        d->form()->cbbEditor->setCurrentIndex(d->form()->cbbEditor->count() - 1);
        d->form()->cbbColorSpace->setCurrentIndex(2);
        d->form()->buttonBox->button(QDialogButtonBox::Reset)->click();
    });
    actions.menuAction()->trigger();
    ASSERT_EQ(g_preferences.size(), 1);
    EXPECT_EQ(g_preferences[0].first, &main);
    EXPECT_EQ(g_preferences[0].second, 12);
    EXPECT_TRUE(g_sends.isEmpty()) << "even with an editor chosen";
    EXPECT_EQ(s->selectedEditorIndex(), 0) << "what the dialog showed is saved";
    EXPECT_EQ(s->imageOptions().colorSpace, 2);

    // Cancel without an editor: nothing at all.
    auto t = settingsWith({}, -1);
    ExternalEditorActions other(*t, *RoundtripQueue::instance());
    // reject() is what the Escape key calls; it ends the dialog with 0, the same value as
    // Cancelled.
    onModal([](QDialog* shown) { static_cast<NoExternalEditorDialog*>(shown)->reject(); });
    other.menuAction()->trigger();
    EXPECT_TRUE(g_sends.isEmpty());
    // Still the single call from the first half of the test.
    EXPECT_EQ(g_preferences.size(), 1);
}

// The page and the dialog as the user sees them, in the library's style; saved when a folder is given.
TEST_F(EditorUi, Screenshots)
{
    KitResources::ensureRegistered();
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    EditorSettings::instance().set({App(first), App(second)}, 1, ImageOptions{2, 1, 300});
    // Empty when the variable isn't set; the pictures are then drawn and checked but not written.
    const QByteArray folder = qgetenv("LMV_SCREENSHOT_DIR");
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        // Lets the pending events run first, so layout and style are in place when the widget is
        // grabbed.
        uidrain::deliverPosted();
        const QImage shot = w.grab().toImage();
        EXPECT_FALSE(shot.isNull()) << name;
        if (!folder.isEmpty())
            shot.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
    };
    ExternalEditorWidget page;
    style->applyTo(&page);
    page.loadSettings();
    page.resize(460, 160);
    save(page, "external_editor_page.png");

    auto s = settingsWith({}, -1);
    NoExternalEditorDialog dialog(*s, nullptr);
    style->applyTo(&dialog);
    // Shown with show() and not exec(), so the test goes on. The dialog is taken twice: here
    // without an editor, and below with one chosen and OK enabled.
    save(dialog, "no_external_editor_dialog.png");
    g_chooserAnswer = first;
    dialog.form()->cbbEditor->setCurrentIndex(dialog.form()->cbbEditor->count() - 1);
    save(dialog, "no_external_editor_dialog_chosen.png");

    // The actions' pictures side by side: tool bar and menu forms, without and with a failed icon.
    QImage sheet(4 * 32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    sheet.fill(QColor(0x3d, 0x3d, 0x3d));
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&sheet);
        int x = 0;
        for (const char* name : {"external_editor_noselection.png", "external_editor_failtoextract.png"}) {
            p.drawPixmap(x + 4, 4, globals->getIconByName(QLatin1String(name)).pixmap(24, 24));
            x += 32;
        }
        // Lightens the right half, from x = 64, for the dark pictures; x has reached 64 after the
        // first two, so the next loop goes on there.
        p.fillRect(64, 0, 64, 32, QColor(0xee, 0xee, 0xee));
        for (const char* name : {"external_editor_noselection_dark.png", "external_editor_failtoextract_dark.png"}) {
            p.drawPixmap(x + 4, 4, globals->getIconByName(QLatin1String(name)).pixmap(24, 24));
            x += 32;
        }
    }
    if (!folder.isEmpty())
        sheet.save(QString::fromLocal8Bit(folder) + QStringLiteral("/external_editor_icons.png"));
}

LMV_XDG_SANDBOX_MAIN
