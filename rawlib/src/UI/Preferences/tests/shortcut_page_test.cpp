// Recording keys with real key events, the shortcut delegate's commit, the conflict question
// of a Shortcut cell's edit, and the keyboard page's backup, Cancel, Default, Apply and refill.
#include "UI/Panels/CIconButton.h"
#include "UI/Panels/CShortcutWidget.h"
#include "ShortcutFixture.h"
#include "UI/Preferences/ShortcutSettingsDelegate.h"
#include "UI/Preferences/ShortcutSettingsEditor.h"
#include "UI/Preferences/ShortcutWidget.h"
#include "UI/Kit/DummyPaletteEditingWidget.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QDomDocument>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include "UI/Kit/tests/ShotCheck.h"

#include <cmath>
#include "../../../../testsupport/FileDialogAnswer.h"

namespace {

// ---- the recording field ----

struct Recording : ShortcutFixture {
    // The base fixture comes up first because the field is built on top of it. The rest works
    // towards keyboard focus: press() and release() deliver to the application's focus widget, so
    // the host is shown, made the active window, and the field focused before events run. If the
    // last assertion fails, the test body is skipped.
    void SetUp() override
    {
        ShortcutFixture::SetUp();
        host.reset(new QWidget);
        auto* layout = new QVBoxLayout(host.get());
        editor = new ShortcutSettingsEditor(host.get(), false);
        other = new QLineEdit(host.get());
        layout->addWidget(editor);
        layout->addWidget(other);
        host->show();
        // Qt reports a focus widget just for the active window, so without this step focusWidget()
        // could be null when the first key is sent.
        QApplication::setActiveWindow(host.get());
        editor->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor->hasFocus());
    }
    // The widgets go before the base fixture is taken down, and host deletes its children, so
    // editor and other dangle from here on.
    void TearDown() override
    {
        host.reset();
        ShortcutFixture::TearDown();
    }
    // Key events as the system sends them: to the focus widget, through the application.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        // sendEvent() delivers synchronously and does not take ownership, so an event on the stack
        // is enough. The target is looked up on each call: if a key moved the focus, the next
        // event would go to the other widget.
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    }
    // Here mods is what is still held after the key went up. Letting go of Alt while Control stays
    // down is release(Key_Alt, ControlModifier), and the last modifier goes up with none.
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent e(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    }
    std::unique_ptr<QWidget> host;
    ShortcutSettingsEditor* editor = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(Recording, ControlThenK)
{
    press(Qt::Key_Control, Qt::ControlModifier);
    // With Control held the text that comes along is a control character: K is the eleventh
    // letter, hence 0x0b. The expected "Ctrl+K" therefore has to come from the key code, not from
    // the text.
    press(Qt::Key_K, Qt::ControlModifier, "\x0b");
    EXPECT_EQ(editor->text(), "Ctrl+K");
    release(Qt::Key_K, Qt::ControlModifier, "\x0b");
    release(Qt::Key_Control);
    // Releases must not wipe a finished combination, unlike a modifier prefix without a key.
    EXPECT_EQ(editor->text(), "Ctrl+K");
}

// A prefix lasts as long as its modifiers are held. Control and Alt go down, Alt goes up and
// leaves "Ctrl+", then Control goes up and leaves an empty field, so a half-made shortcut cannot
// stay behind.
TEST_F(Recording, ModifiersAlone)
{
    press(Qt::Key_Control, Qt::ControlModifier);
    release(Qt::Key_Control);
    EXPECT_EQ(editor->text(), QString());
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    release(Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "Ctrl+");
    release(Qt::Key_Control);
    EXPECT_EQ(editor->text(), QString());
}

TEST_F(Recording, ShiftWithLettersFunctionKeysAndDigits)
{
    struct Case {
        int key;
        const char* text;
        const char* expected;
    } cases[] = {
        {Qt::Key_A, "A", "Shift+A"},
        {Qt::Key_F5, "", "Shift+F5"},
        {Qt::Key_Exclam, "!", "!"}, // Shift with 1: the shifted character alone
    };
    // The field is not emptied between cases, so each one also shows that a new key replaces the
    // recorded one: the second starts from "Shift+A" and ends with "Shift+F5". The text is
    // compared while the keys are down and again once they are up.
    for (const Case& c : cases) {
        press(Qt::Key_Shift, Qt::ShiftModifier);
        press(c.key, Qt::ShiftModifier, QString::fromLatin1(c.text));
        EXPECT_EQ(editor->text(), c.expected) << c.expected;
        release(c.key, Qt::ShiftModifier, QString::fromLatin1(c.text));
        release(Qt::Key_Shift);
        EXPECT_EQ(editor->text(), c.expected) << c.expected;
    }
    // Control with Shift writes Shift also for a punctuation key.
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, "=");
    EXPECT_EQ(editor->text(), "Ctrl+Shift+=");
}

TEST_F(Recording, TabReturnEscapeAndMetaAreRecorded)
{
    struct Case {
        int key;
        const char* text;
        const char* expected;
    } cases[] = {
        {Qt::Key_Tab, "\t", "Tab"},
        {Qt::Key_Return, "\r", "Return"},
        {Qt::Key_Escape, "\x1b", "Esc"},
        {Qt::Key_F5, "", "F5"},
    };
    for (const Case& c : cases) {
        // Tab, Return and Escape normally move the focus, press a default button or close a
        // dialog, so the field has to take them before that handling does.
        press(c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        release(c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        EXPECT_EQ(editor->text(), c.expected) << c.expected;
        EXPECT_TRUE(editor->hasFocus()) << c.expected; // Tab did not move the focus
    }
    // Meta counts as a key, not a modifier: it is never written as "Meta+", its release does
    // not bring back the modifier text, and a letter after it replaces it.
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Meta, Qt::ControlModifier | Qt::MetaModifier);
    release(Qt::Key_Meta, Qt::ControlModifier);
    // These two checks say what the text must not be and leave the exact result open. Control is
    // still down at the first, which is when a returning "Ctrl+" prefix would show.
    EXPECT_NE(editor->text(), "Ctrl+");
    release(Qt::Key_Control);
    EXPECT_NE(editor->text(), QString("Ctrl+"));
    press(Qt::Key_Meta, Qt::MetaModifier);
    press(Qt::Key_J, Qt::MetaModifier, "j");
    EXPECT_EQ(editor->text(), "J");
}

// A key that an action of the window uses is recorded, and the action does not run.
TEST_F(Recording, AKeyInUseIsRecordedNotTriggered)
{
    // The action is on the stack yet has host as its parent. It is destroyed when the test body
    // ends, before TearDown() deletes host, and so removes itself from the parent in time.
    QAction refresh("Refresh", host.get());
    refresh.setShortcut(QKeySequence("F9"));
    host->addAction(&refresh);
    int runs = 0;
    QObject::connect(&refresh, &QAction::triggered, [&] { ++runs; });
    other->setFocus();
    // QTest::keyClick() is used instead of press() because it goes through Qt's shortcut handling.
    // An event sent straight to a widget does not, and could not show whether an action would run.
    QTest::keyClick(other, Qt::Key_F9);
    // This is the control for the check below: an unchanged count after the second F9 means
    // something just because the first F9 did trigger the action.
    ASSERT_EQ(runs, 1); // the shortcut works elsewhere in the window
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F9);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(editor->text(), "F9");
}

TEST_F(Recording, KeysOfOtherWidgetsPassWithoutTheFocus)
{
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    press(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(other->text(), "x");
    EXPECT_EQ(editor->text(), QString());

    // The second constructor argument differs from the one in SetUp(). The focus stays on the line
    // edit and the event is sent there, yet this field records it, so keys are taken without
    // having the focus.
    ShortcutSettingsEditor grabbing(host.get(), true);
    press(Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_EQ(grabbing.text(), "Y");
    EXPECT_EQ(other->text(), "x"); // taken by the grabbing field
}

// ---- delegate and conflicts ----

struct Editing : ShortcutFixture {
    void SetUp() override
    {
        ShortcutFixture::SetUp();
        proxy.setSourceModel(&window->current);
        proxy.sort(0);
        view.setModel(&proxy);
        view.setItemDelegate(&delegate);
        view.resize(400, 300);
    }
    // The proxy sorts by the shown text, so its rows differ from the model's. "Undo" is row 0 in
    // the model but row 1 here, because "&Redo" sorts before "&Undo". A name that is not listed
    // gives row -1 and thus an invalid index.
    QModelIndex cell(const char* name)
    {
        const int row = window->current.rowList().indexOf(QString::fromUtf8(name));
        return proxy.mapFromSource(window->current.index(row, 1));
    }
    // The field put into the cell, filled and committed as the view does.
    void commit(const char* name, const QString& text, bool viaClear = false)
    {
        const QModelIndex index = cell(name);
        // The field is a child of the viewport, but the pointer deletes it at the end of the call,
        // so repeated commits do not pile up fields in the view.
        std::unique_ptr<QWidget> w(delegate.createEditor(view.viewport(), QStyleOptionViewItem(), index));
        auto* field = qobject_cast<CShortcutWidget*>(w.get());
        ASSERT_TRUE(field);
        delegate.setEditorData(field, index);
        // There are three ways to go: the clear button, a given text, or a null QString, which
        // leaves the field just as setEditorData() filled it. An empty but non-null string would
        // count as a text and be set.
        if (viaClear)
            field->clearButtonWidget()->click();
        else if (!text.isNull())
            field->setText(text);
        delegate.setModelData(field, &proxy, index);
    }
    QSortFilterProxyModel proxy;
    QTreeView view;
    ShortcutSettingsDelegate delegate;
};

TEST_F(Editing, FieldShowsTheCellAndCommitsOnlyAChange)
{
    const QModelIndex soft = cell("Toggle Soft Proofing");
    std::unique_ptr<QWidget> w(delegate.createEditor(view.viewport(), QStyleOptionViewItem(), soft));
    auto* field = qobject_cast<CShortcutWidget*>(w.get());
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->acceptButtonWidget()); // a tree view's cell
    delegate.setEditorData(field, soft);
    EXPECT_EQ(field->text(), "( none )");
    // The style option has no constructor that takes a rectangle, so a lambda called on the spot
    // fills one in.
    delegate.updateEditorGeometry(field, [] {
        QStyleOptionViewItem o;
        o.rect = QRect(5, 6, 70, 18);
        return o;
    }(), soft);
    EXPECT_EQ(field->geometry(), QRect(5, 6, 70, 18));

    // The spy watches the model below the proxy and starts here, so it counts stored commits and
    // not the filling of the field above.
    QSignalSpy changes(&window->current, &QAbstractItemModel::dataChanged);
    commit("Toggle Soft Proofing", QString()); // "( none )" unchanged
    commit("Undo", QString());                 // "Ctrl+Z" unchanged
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(window->checks, 0);

    // The steps build on each other: clearing frees Ctrl+0 and leaves the cell at "( none )", and
    // the next commit starts from that empty cell.
    commit("Zoom to Fit", QString(), true); // emptied with the clear button
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(live("Zoom to Fit"), "");
    EXPECT_EQ(proxy.data(cell("Zoom to Fit")).toString(), "( none )");
    commit("Zoom to Fit", "Ctrl+9");
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+9");
    EXPECT_EQ(proxy.data(cell("Zoom to Fit"), Qt::UserRole).value<QKeySequence>(), QKeySequence("Ctrl+9"));
}

TEST_F(Editing, ReplacingTakesTheKeyFromTheOtherAction)
{
    // Zoom to Fit starts with Ctrl+0 and Undo with Ctrl+Z. Accepting moves Ctrl+Z to Zoom to Fit
    // and leaves Undo with no key; the two are not swapped, so Ctrl+0 does not pass to Undo.
    WarningAnswers answers(true);
    commit("Zoom to Fit", "Ctrl+Z");
    EXPECT_EQ(answers.headings, QStringList({"Replace existing shortcut?"}));
    EXPECT_EQ(answers.messages, QStringList({"This shortcut is already assigned to Undo"}));
    EXPECT_EQ(answers.buttons, QStringList({"Replace"}));
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+Z");
    EXPECT_EQ(live("Undo"), "");
    EXPECT_EQ(proxy.data(cell("Undo")).toString(), "( none )");
}

TEST_F(Editing, DecliningKeepsBoth)
{
    WarningAnswers answers(false);
    commit("Zoom to Fit", "Ctrl+Z");
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+0");
    EXPECT_EQ(live("Undo"), "Ctrl+Z");
    // The stored key is compared as well as the action's, since the two are separate values and a
    // declined change must reach neither.
    EXPECT_EQ(proxy.data(cell("Zoom to Fit"), Qt::UserRole).value<QKeySequence>(), QKeySequence("Ctrl+0"));
}

TEST_F(Editing, AHiddenWarningReplacesSilently)
{
    CWarningDialog::store().setValue(CWarningDialog::settingsKey("ShortcutInUse"), false);
    // The answer would be to decline if the question came up. The replacement below can therefore
    // happen just when nothing was asked.
    WarningAnswers answers(false);
    commit("Redo", "Ctrl+C");
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(live("Redo"), "Ctrl+C");
    EXPECT_EQ(live("Copy Settings"), "");
}

TEST_F(Editing, AQueuesKeyIsClearedThroughTheMainWindow)
{
    // Daily is not a row of the table, so its key cannot be cleared like another action's. The
    // window gets a call instead, recorded with nothing after the equals sign: the empty key.
    WarningAnswers answers(true);
    commit("Zoom to Fit", "Ctrl+D");
    EXPECT_EQ(answers.messages, QStringList({"This shortcut is already assigned to Daily"}));
    EXPECT_EQ(window->queueCalls, QStringList({"Batch|Daily="}));
    EXPECT_TRUE(window->queueKey.isEmpty());
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+D");
}

TEST_F(Editing, AcceptButtonStoresAtOnceInTheView)
{
    view.show();
    const QModelIndex index = cell("Zoom to Fit");
    view.setCurrentIndex(index);
    // Here the view opens the editor itself, so the accept button is tested along the whole path
    // through view and delegate, which commit() bypasses.
    view.edit(index);
    auto* field = qobject_cast<CShortcutWidget*>(view.indexWidget(index));
    ASSERT_TRUE(field);
    field->setText("F11");
    field->acceptButtonWidget()->click();
    // The key is checked before events run, to show that the click itself stored it. The field's
    // removal is checked after they ran.
    EXPECT_EQ(live("Zoom to Fit"), "F11");
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.indexWidget(index));
}

// ---- the page ----

struct Page : ShortcutFixture {
    // The page is not made here but in open(), because tests first change what it reads when it is
    // built: one gives Undo another key, another takes the main window away.
    void SetUp() override
    {
        ShortcutFixture::SetUp();
        dialog.reset(new QWidget);
        // A layout constructed with a widget installs itself there and belongs to it, so no
        // pointer is kept.
        new QVBoxLayout(dialog.get());
    }
    // The order matters. The page is a child of dialog and also held by its own pointer: deleting
    // dialog first would delete the page, and page.reset() would then delete it a second time.
    void TearDown() override
    {
        page.reset();
        dialog.reset();
        ShortcutFixture::TearDown();
    }
    void open()
    {
        page.reset(new ShortcutWidget(dialog.get()));
        dialog->layout()->addWidget(page.get());
        dialog->show();
        QCoreApplication::processEvents();
    }
    // Edits a Shortcut cell of the page as its delegate does.
    void edit(const char* name, const char* key)
    {
        // The edit goes to the page's own model and reaches the live action, but not
        // window->current. Unlike commit(), the field is not filled from the cell first.
        ShortcutSettingsModel* m = page->pageModel();
        const int row = m->rowList().indexOf(QString::fromUtf8(name));
        const QModelIndex index = page->proxy()->mapFromSource(m->index(row, 1));
        std::unique_ptr<QWidget> w(page->delegate()->createEditor(page->shortcutSettingsView->viewport(),
                                                                   QStyleOptionViewItem(), index));
        auto* field = qobject_cast<CShortcutWidget*>(w.get());
        field->setText(QString::fromUtf8(key));
        page->delegate()->setModelData(field, page->proxy(), index);
    }
    // A key can be seen in several places, and the tests below compare them: listed() reads the
    // page's table, live() the action, inFile() a file, and window->current holds its own entry.
    // After an edit or Default they differ on purpose.
    QString listed(const char* name)
    {
        ShortcutSettingsModel* m = page->pageModel();
        return m->entries().value(QString::fromUtf8(name)).keySeq().toString(QKeySequence::PortableText);
    }
    // The fallback text keeps an action without an element apart from one whose key is empty,
    // which gives an empty string. A document that failed to parse has no elements and ends there
    // too.
    QString inFile(const QString& path, const char* name)
    {
        QDomDocument doc;
        doc.setContent(read(path));
        const QDomNodeList list = doc.elementsByTagName("Action");
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).toElement().attribute("name") == QLatin1String(name))
                return list.at(i).toElement().attribute("keysequence");
        return "(missing)";
    }
    // The name is appended without a separator, so the file lies beside the user folder: a home of
    // ".../user" gives ".../user.hotkeys_backup.xml".
    QString backup() const { return globals->userHome.toQString() + ".hotkeys_backup.xml"; }
    std::unique_ptr<QWidget> dialog;
    std::unique_ptr<ShortcutWidget> page;
};

TEST_F(Page, FormAndBackup)
{
    open();
    EXPECT_EQ(ShortcutWidget::backupPath(), dir.path() + "/user.hotkeys_backup.xml");
    EXPECT_TRUE(QFile::exists(backup()));
    EXPECT_EQ(inFile(backup(), "Undo"), "Ctrl+Z");
    QTreeView* v = page->shortcutSettingsView;
    EXPECT_EQ(v->model(), page->proxy());
    EXPECT_EQ(page->proxy()->sourceModel(), page->pageModel());
    EXPECT_EQ(v->itemDelegate(), page->delegate());
    EXPECT_EQ(page->delegate()->parent(), dialog.get());
    EXPECT_TRUE(v->isSortingEnabled());
    EXPECT_EQ(page->proxy()->sortColumn(), 0);
    EXPECT_EQ(v->editTriggers(), QAbstractItemView::AllEditTriggers);
    EXPECT_FALSE(v->rootIsDecorated());
    EXPECT_TRUE(v->alternatingRowColors());
    EXPECT_EQ(page->groupBox->title(), "Keyboard Shortcuts");
    EXPECT_EQ(page->windowTitle(), "Keyboard Shortcut Settings");
    EXPECT_EQ(page->proxy()->rowCount(), 5);
    // Row 2, because the ampersand of "&Redo" and "&Undo" sorts before letters.
    EXPECT_EQ(page->proxy()->data(page->proxy()->index(2, 0)).toString(), "Copy & Paste Settings");
    // Closing the page is done by hand so that the removal of its backup can be seen; the reset in
    // TearDown() then finds a null pointer and does nothing.
    page.reset();
    EXPECT_FALSE(QFile::exists(backup()));
}

// Under the library's palette the alternate rows stay dark enough for the light text.
TEST_F(Page, AlternateRowsKeepTheTextReadable)
{
    const QPalette before = QApplication::palette();
    // The palette has to be in place before the page is built and shown. It is put back before the
    // comparisons, which work on a copy, so later tests start from the old one.
    QApplication::setPalette(Ui_DummyPaletteEditingWidget::formPalette());
    open();
    const QPalette shown = page->shortcutSettingsView->palette();
    QApplication::setPalette(before);
    // Both groups count, since Qt draws the rows with the inactive colours once the window is no
    // longer the active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        SCOPED_TRACE(int(group));
        EXPECT_GE(shotcheck::contrast(shown.color(group, QPalette::Text), shown.color(group, QPalette::AlternateBase)), 4.5);
        EXPECT_GE(shotcheck::contrast(shown.color(group, QPalette::Text), shown.color(group, QPalette::Base)), 4.5);
    }
}

TEST_F(Page, CancelGivesTheLiveShortcutsBack)
{
    open();
    edit("Zoom to Fit", "Ctrl+9");
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+9"); // works at once
    // The edit above went into the page's model, so the window's flag is raised by hand; otherwise
    // its being clear after Cancel would prove nothing.
    window->current.setChanged(true);
    page->cancelChanges();
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+0");
    EXPECT_FALSE(window->current.isChanged());
    EXPECT_FALSE(QFile::exists(hotkeys()));
}

TEST_F(Page, DefaultThenOk)
{
    // This has to precede open(), which copies the keys into the page. From there F9 stays on the
    // action to the end, while Default puts Ctrl+Z into the page's table and saving carries it to
    // the file and to window->current.
    window->current.setKeyforAction("Undo", QKeySequence("F9"));
    open();
    EXPECT_EQ(listed("Undo"), "F9");
    page->defaultButton->click();
    EXPECT_EQ(listed("Undo"), "Ctrl+Z");
    EXPECT_EQ(live("Undo"), "F9"); // until the next start
    page->saveSettings();
    EXPECT_EQ(inFile(hotkeys(), "Undo"), "Ctrl+Z");
    EXPECT_EQ(window->current.entries().value("Undo").keySeq(), QKeySequence("Ctrl+Z"));
    EXPECT_TRUE(window->current.isChanged());
    EXPECT_EQ(live("Undo"), "F9");
}

TEST_F(Page, ApplyThenCancel)
{
    open();
    edit("Zoom to Fit", "Ctrl+9");
    page->saveSettings();
    EXPECT_EQ(inFile(hotkeys(), "Zoom to Fit"), "Ctrl+9");
    EXPECT_TRUE(window->current.isChanged());
    // Cancel after Apply takes back the action's key but not the file: Ctrl+9 stays on disk while
    // the action returns to Ctrl+0.
    page->cancelChanges();
    EXPECT_EQ(inFile(hotkeys(), "Zoom to Fit"), "Ctrl+9");
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+0");
    EXPECT_FALSE(window->current.isChanged()); // the window will not write the file again
}

TEST_F(Page, ShowingAgainRefillsFromTheCurrentModel)
{
    open();
    edit("Zoom to Fit", "Ctrl+9");
    EXPECT_EQ(listed("Zoom to Fit"), "Ctrl+9");
    page->hide();
    page->show();
    // Showing refills the table from window->current, which still has Ctrl+0 because nothing was
    // saved. The action is not touched by the refill and keeps the edited key.
    EXPECT_EQ(listed("Zoom to Fit"), "Ctrl+0");
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+9");
}

// Answers the file dialogs with `path` while it lives (empty: cancels them).
struct FileAnswer {
    // A modal file dialog blocks the click that opened it, so the answer has to come from a timer
    // running in the dialog's own event loop. The timer is the last member and so is destroyed
    // first, before the lists its handler writes to.
    explicit FileAnswer(const QString& path)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The timer can fire several times on one dialog. Removing the title before appending
            // it keeps a single entry, so the tests can compare with a list of one.
            titles.removeAll(dialog->windowTitle());
            titles << dialog->windowTitle();
            filters = dialog->nameFilters();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            // The folder is read on another thread and may clear the selection, and selectFile()
            // leaves the name field alone once it has the focus: the name is typed into that field
            // too, and accepting is tried again until the dialog is gone.
            dialog->selectFile(path);
            testsupport::typeIntoFileDialog(dialog, path, "the file dialog");
        });
        poll.start(5);
    }
    QStringList titles, filters;
    QTimer poll;
};

TEST_F(Page, SaveAndLoadShortcutFiles)
{
    open();
    edit("Zoom to Fit", "Ctrl+9");
    const QString saved = dir.path() + "/mine.xml";
    {
        // The object must exist before the click, which does not return until the dialog is gone.
        // The block ends its timer before the next dialog needs another answer.
        FileAnswer answer(saved);
        page->saveButton->click();
        EXPECT_EQ(answer.titles, QStringList({"Save Shortcuts to File"}));
        EXPECT_EQ(answer.filters, QStringList({"XML files (*.xml)"}));
    }
    EXPECT_EQ(inFile(saved, "Zoom to Fit"), "Ctrl+9");
    // A different key in between makes the load visible: without it the table would already show
    // the Ctrl+9 that the file brings back.
    edit("Zoom to Fit", "Ctrl+8");
    {
        FileAnswer answer(saved);
        page->loadButton->click();
        EXPECT_EQ(answer.titles, QStringList({"Open Shortcuts file"}));
    }
    EXPECT_EQ(listed("Zoom to Fit"), "Ctrl+9");
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+9"); // at once
    {
        // The braces are needed: with round brackets this line would declare a function instead of
        // an object, and nothing would close the dialog.
        FileAnswer cancel{QString()};
        page->loadButton->click();
    }
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+9");
}

TEST_F(Page, WithoutAMainWindowThePageIsEmpty)
{
    // The pointer is cleared before the page is built, so its table gets no rows. Saving and
    // cancelling must still run through, and no file appears because writeKeys() writes nothing
    // for a model without entries.
    windowDouble() = nullptr;
    open();
    EXPECT_EQ(page->proxy()->rowCount(), 0);
    EXPECT_FALSE(QFile::exists(backup())); // nothing to back up
    page->saveSettings();
    page->cancelChanges();
    EXPECT_FALSE(QFile::exists(hotkeys()));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
