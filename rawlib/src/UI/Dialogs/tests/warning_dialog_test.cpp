// The warning dialogs, answered by a timer: hidden warnings, the stored choice, the dual option
// and the fixed width.
#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "UI/Kit/BSplashScreen.h"
#include "Utilities/UserPrompt.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Filled by recordLog, emptied in SetUp, and emptied again mid-test where only later lines count.
QStringList g_log;
QtMessageHandler g_previous = nullptr;

// Qt message handler that keeps the bare text for the tests to search, then passes the message on
// unchanged, so the output of a failing run still shows it.
void recordLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_log.append(text);
    if (g_previous)
        g_previous(type, context, text);
}

// Answers the next modal dialog while the returned poll lives: `act` gets it once it is shown.
std::unique_ptr<QTimer> answer(const std::function<void(CWarningDialog*)>& act)
{
    // The caller must hold the returned pointer until the dialog has been answered: destroying the
    // timer ends the polling, and a modal dialog nobody answers would block the test.
    std::unique_ptr<QTimer> poll(new QTimer);
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Null until a modal dialog is up, and also null when the modal widget is of another
        // class. In both cases the timer keeps ticking and looks again 5 ms later.
        auto* dialog = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before `act` runs, so one poll gives one answer. A dialog opened later in the
        // same test needs a poll of its own, even while this one is still alive.
        timer->stop();
        act(dialog);
    });
    // Ticks are delivered only while an event loop runs. The test body runs none between this call
    // and the dialog, so the first useful tick comes from the dialog's own modal loop.
    timer->start(5);
    return poll;
}

// Gives each test an empty "WarningDialog" settings group, an empty log and the recording message
// handler, so no stored choice or log line carries over from the test before.
struct WarningDialogTest : ::testing::Test {
    void SetUp() override
    {
        // Removing a group name in QSettings removes the keys below it too, which covers both the
        // hide choices and the dual dialogs' options.
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        g_log.clear();
        g_previous = qInstallMessageHandler(recordLog);
    }
    // Puts back the handler that SetUp replaced; otherwise the next SetUp would save recordLog as
    // its own predecessor and the handler would call itself without end.
    void TearDown() override { qInstallMessageHandler(g_previous); }
    QSettings& store() { return CWarningDialog::store(); }
};

TEST_F(WarningDialogTest, HiddenWarningReturnsTrueWithItsLogLineAndNoWindow)
{
    // A stored false under the dialog's key means "do not show again"; a missing key means the
    // dialog is shown.
    store().setValue(CWarningDialog::settingsKey("deleteAll"), false);
    bool shown = false;
    auto poll = answer([&](CWarningDialog* d) {
        shown = true;
        d->on_btnCancel_clicked();
    });
    CWarningDialog dialog("Delete?", "deleteAll", nullptr, "All of it", "Delete", "");
    EXPECT_TRUE(dialog.runWarning());
    // The stored choice also covers runInform() on a dialog that has an id. The static inform(),
    // tested further down, is shown regardless.
    EXPECT_TRUE(dialog.runInform());
    EXPECT_FALSE(shown);
    // The line is built from the id and the message, here "deleteAll" and "All of it"; the heading
    // "Delete?" is not part of it. On failure the whole log is printed.
    EXPECT_TRUE(g_log.contains("Hidden warning dialog: deleteAll - All of it")) << g_log.join('|').toStdString();
}

TEST_F(WarningDialogTest, AnswersAndWhatTheyStore)
{
    // The four combinations of the tick box and the two buttons. Only "tick and accept" may write:
    // cancelling a ticked dialog must not hide the question for good.
    const struct {
        const char* name;
        bool tick;
        bool accept;
        bool expected;
        QVariant stored; // invalid: nothing stored
    } cases[] = {
        {"accept", false, true, true, QVariant()},
        {"tick and accept", true, true, true, QVariant(false)},
        {"tick and cancel", true, false, false, QVariant()},
        {"cancel", false, false, false, QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per row, so the false written by "tick and accept"
        // has to go here, or the next row's dialog would stay hidden.
        store().remove(QStringLiteral("WarningDialog"));
        auto poll = answer([&](CWarningDialog* d) {
            d->chkDontAsk->setChecked(c.tick);
            if (c.accept)
                d->btnAccept->click();
            else
                d->btnCancel->click();
        });
        CWarningDialog dialog("Go on?", "goOn", nullptr, "text", "", "");
        EXPECT_EQ(dialog.runWarning(), c.expected);
        // value() gives an invalid QVariant for a missing key, so one comparison checks both the
        // stored false and the absence of any entry.
        EXPECT_EQ(store().value(CWarningDialog::settingsKey("goOn")), c.stored);
    }
}

// QDialog turns the Escape key into reject(), so the test calls that directly. The box is ticked
// first to show that this way out drops the tick, as the Cancel button does.
TEST_F(WarningDialogTest, EscapeRejectsAndStoresNothing)
{
    auto poll = answer([](CWarningDialog* d) {
        d->chkDontAsk->setChecked(true);
        d->reject();
    });
    CWarningDialog dialog("Go on?", "esc", nullptr, "text", "", "");
    EXPECT_FALSE(dialog.runWarning());
    EXPECT_FALSE(store().contains(CWarningDialog::settingsKey("esc")));
}

// setIgnoreWarning(false) takes the dialog out of the hiding scheme in both directions: a stored
// choice does not suppress it, and accepting it with a tick stores none. The first half starts
// with a stored false, the second with no key.
TEST_F(WarningDialogTest, SwitchedOffTouchesNoKeyAndAlwaysShows)
{
    store().setValue(CWarningDialog::settingsKey("must"), false);
    bool shown = false;
    auto poll = answer([&](CWarningDialog* d) {
        shown = true;
        // isHidden() reports that the box itself was hidden explicitly, whatever the state of the
        // window around it.
        EXPECT_TRUE(d->chkDontAsk->isHidden());
        d->chkDontAsk->setChecked(true); // even a ticked box is not stored
        d->btnAccept->click();
    });
    CWarningDialog dialog("Must see", "must", nullptr, "text", "", "");
    dialog.setIgnoreWarning(false);
    EXPECT_TRUE(dialog.runWarning());
    EXPECT_TRUE(shown);
    // The entry from the start of the test is still there, so the dialog has neither removed nor
    // overwritten it.
    EXPECT_EQ(store().value(CWarningDialog::settingsKey("must")), QVariant(false));

    // With the key gone, a write would now show up as a new entry; in the first half it would have
    // been the same false as before.
    store().remove(QStringLiteral("WarningDialog"));
    auto poll2 = answer([](CWarningDialog* d) {
        d->chkDontAsk->setChecked(true);
        d->btnAccept->click();
    });
    CWarningDialog other("Must see", "must", nullptr, "text", "", "");
    other.setIgnoreWarning(false);
    // The repeated call must leave the same state as a single one: it sets the mode and does not
    // toggle it.
    other.setIgnoreWarning(false);
    EXPECT_TRUE(other.runWarning());
    EXPECT_FALSE(store().contains(CWarningDialog::settingsKey("must")));
}

// Empty button texts fall back to "Yes" and "Cancel", given texts replace them, and a notice shows
// a lone "OK".
TEST_F(WarningDialogTest, ButtonTextsAndInform)
{
    CWarningDialog plain("h", "id", nullptr, "m", "", "");
    EXPECT_EQ(plain.btnAccept->text(), QString("Yes"));
    EXPECT_EQ(plain.btnCancel->text(), QString("Cancel"));
    EXPECT_TRUE(plain.btnAccept->isDefault());
    EXPECT_EQ(plain.lblText->font().weight(), 75);
    CWarningDialog named("h", "id", nullptr, "m", "Remove", "Keep");
    EXPECT_EQ(named.btnAccept->text(), QString("Remove"));
    EXPECT_EQ(named.btnCancel->text(), QString("Keep"));

    store().setValue(CWarningDialog::settingsKey("none"), false); // inform is never hidden
    QString accept;
    // Starts as true, the opposite of what is expected, so the check fails if the poll never
    // reached the dialog.
    bool cancelShown = true;
    auto poll = answer([&](CWarningDialog* d) {
        accept = d->btnAccept->text();
        cancelShown = d->btnCancel->isVisible();
        d->btnAccept->click();
    });
    CWarningDialog::inform(nullptr, "Note", "Something happened");
    EXPECT_EQ(accept, QString("OK"));
    EXPECT_FALSE(cancelShown);
}

// The option follows the stored value through the whole test: nothing after Cancel, false after
// the first accept, true after the second, and that true is what the hidden dialog hands back at
// the end.
TEST_F(WarningDialogTest, DualOptionStoredOnlyOnAccept)
{
    const QString optionKey = QStringLiteral("WarningDialog/removeFiles/alsoDisk");
    // Cancel: the option comes back as stored (false the first time) and nothing is written.
    auto poll = answer([](CWarningDialog* d) {
        static_cast<CDualWarningDialog*>(d)->optionBox()->setChecked(true);
        d->btnCancel->click();
    });
    // Starts as true although nothing is stored, so the false checked below must have been written
    // by runWarning().
    bool option = true;
    {
        CDualWarningDialog dialog("Remove?", "removeFiles", "Also from disk\nThe files go to the bin.", "alsoDisk",
                                  nullptr, "text", "Remove");
        EXPECT_FALSE(dialog.runWarning(option));
    }
    EXPECT_FALSE(option);
    EXPECT_FALSE(store().contains(optionKey));

    // Accept with the box unchanged still stores it; then accept with it ticked.
    for (bool tick : {false, true}) {
        // For the first round this is true, so the expected false can come only from the callback
        // having read the box.
        bool startState = !tick;
        auto poll = answer([tick, &startState](CWarningDialog* d) {
            auto* dual = static_cast<CDualWarningDialog*>(d);
            startState = dual->optionBox()->isChecked();
            dual->optionBox()->setChecked(tick);
            d->btnAccept->click();
        });
        CDualWarningDialog dialog("Remove?", "removeFiles", "Also from disk", "alsoDisk", nullptr, "text", "Remove");
        EXPECT_TRUE(dialog.runWarning(option));
        // Holds in both rounds: in the first nothing is stored yet, in the second the stored value
        // is the false accepted in the first.
        EXPECT_FALSE(startState) << "starts from the stored option";
        EXPECT_EQ(option, tick);
        EXPECT_EQ(store().value(optionKey), QVariant(tick));
    }

    // Hidden: true at once with the stored option, no log line.
    store().setValue(CWarningDialog::settingsKey("removeFiles"), false);
    g_log.clear();
    // The reverse of the stored true, so the check shows that a hidden dialog still fills in the
    // option.
    option = false;
    CDualWarningDialog hidden("Remove?", "removeFiles", "Also from disk", "alsoDisk", nullptr, "text", "Remove");
    EXPECT_TRUE(hidden.runWarning(option));
    EXPECT_TRUE(option);
    EXPECT_TRUE(g_log.filter("Hidden warning dialog").isEmpty());
}

TEST_F(WarningDialogTest, DualLayoutOrder)
{
    // The text is split at the line break: the first line is the tick box's caption, the rest goes
    // into a label of its own below it.
    CDualWarningDialog withText("h", "id", "Caption\nExplanation", "key", nullptr, "m", "");
    QVBoxLayout* q = withText.QuestionLayout;
    ASSERT_EQ(q->count(), 6);
    EXPECT_EQ(q->itemAt(0)->widget(), withText.lblText);
    EXPECT_EQ(q->itemAt(1)->widget(), withText.lblInfoText);
    EXPECT_EQ(q->itemAt(2)->widget(), withText.optionBox());
    EXPECT_EQ(qobject_cast<QLabel*>(q->itemAt(3)->widget())->text(), QString("Explanation"));
    EXPECT_NE(q->itemAt(4)->spacerItem(), nullptr);
    EXPECT_EQ(q->itemAt(5)->widget(), withText.chkDontAsk);
    CDualWarningDialog single("h", "id", "Caption", "key", nullptr, "m", "");
    // A text without a line break gets no explanation label, which leaves five of the six items.
    EXPECT_EQ(single.QuestionLayout->count(), 5);
}

TEST_F(WarningDialogTest, WidthStaysAt480)
{
    // Enough text to wrap over many lines, so the dialog has to grow, and the checks show that it
    // does so in height.
    const QString longText = QString("A long message with <b>bold</b> words that wraps. ").repeated(30);
    int width = 0;
    int height = 0;
    // The size is read while the dialog is on screen, after layout has settled it.
    auto poll = answer([&](CWarningDialog* d) {
        width = d->width();
        height = d->height();
        d->btnAccept->click();
    });
    CWarningDialog dialog("Long", "long", nullptr, longText, "", "");
    dialog.runWarning();
    EXPECT_EQ(width, 480);
    EXPECT_GT(height, 255);
}

// A prompt from below the interface hides the start-up screen first (a modal question left behind
// it could not be answered) and builds the dialog it names: its object name, and no offer to hide
// it when the prompt says so; the hook's answer is the prompt's.
TEST_F(WarningDialogTest, APromptHidesTheStartUpScreenAndBuildsTheDialogItNames)
{
    // Creates the global object only if there is none, and deletes at the end only what it created
    // here.
    const bool ownGlobals = !globals;
    if (ownGlobals)
        globals = new Globals;
    BSplashScreen splash;
    splash.show();
    BSplashScreen* savedSplash = globals->splashScreen;
    // Points the global at a local object, so the saved pointer must be put back before `splash`
    // goes out of scope.
    globals->splashScreen = &splash;
    for (const bool offerHide : {true, false}) {
        SCOPED_TRACE(offerHide ? "hide offered" : "no hide offered");
        // The prompt of the previous round has hidden the splash screen, so it is shown again for
        // this one.
        splash.show();
        ASSERT_TRUE(splash.isVisible());
        UserPrompt::Warning w;
        w.heading = QStringLiteral("Replace?");
        w.id = QStringLiteral("replaceAll");
        w.message = QStringLiteral("The files are there already.");
        w.objectName = QStringLiteral("replacePrompt");
        w.offerHide = offerHide;
        // Both flags start at the opposite of the expected value, so a hook that is never called
        // fails the test.
        bool splashHidden = false, hideOffered = !offerHide;
        QString name;
        w.answerInstead = [&](CWarningDialog& d) {
            splashHidden = !splash.isVisible();
            hideOffered = !d.chkDontAsk->isHidden();
            name = d.objectName();
            // Refuses in the first round and accepts in the second, so both answers are seen to
            // come through run().
            return !offerHide;
        };
        EXPECT_EQ(UserPrompt::run(w), !offerHide);
        EXPECT_TRUE(splashHidden);
        EXPECT_EQ(hideOffered, offerHide);
        EXPECT_EQ(name, QStringLiteral("replacePrompt"));
    }
    globals->splashScreen = savedSplash;
    if (ownGlobals) {
        delete globals;
        globals = nullptr;
    }
}

// A hook that answers from the running dialog sees it shown, with the prompt's text, and its answer
// is the prompt's, for a question and for a notice alike. (A dialog the hook never reached is
// closed by the test, which then fails.)
TEST_F(WarningDialogTest, AnAnswerGivenFromTheShownDialogIsThePrompts)
{
    struct Case {
        bool inform;
        bool answer;
    };
    // Both kinds of prompt with both answers; a notice can be answered with false as well,
    // although it asks nothing.
    const Case cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inform ? "notice" : "question") + (c.answer ? ", accepted" : ", cancelled"));
        UserPrompt::Warning w;
        w.heading = QStringLiteral("Replace?");
        w.message = QStringLiteral("The files are there already.");
        w.offerHide = false;
        w.inform = c.inform;
        bool asked = false, shown = false;
        QString text;
        w.answerWhenShown = [&](CWarningDialog& d) {
            asked = true;
            shown = d.isVisible();
            text = d.lblInfoText->text();
            return c.answer;
        };
        // Fires after the prompt's own zero timer: closes a dialog left waiting for nobody.
        auto leftOpen = std::make_shared<bool>(false);
        // Shared with the timer callbacks, which hold copies of their own and so do not depend on
        // this round's locals.
        auto looked = std::make_shared<bool>(false);
        // Two steps, because a single timer armed here, before run(), would fire ahead of one
        // armed inside it. The inner timer is armed only once the event loop is running.
        QTimer::singleShot(0, [leftOpen, looked] {
            QTimer::singleShot(0, [leftOpen, looked] {
                *looked = true;
                if (auto* dialog = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget())) {
                    *leftOpen = true;
                    dialog->reject();
                }
            });
        });
        EXPECT_EQ(UserPrompt::run(w), c.answer);
        // The hook may answer before the inner timer has fired. Waiting for it makes `leftOpen`
        // final and keeps a late callback from closing the dialog of the next round.
        while (!*looked)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(*leftOpen);
        EXPECT_EQ(text, w.message);
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
