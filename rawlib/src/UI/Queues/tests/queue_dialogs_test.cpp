// The output sharpening and outside-application dialogs and the job name prompt: their forms,
// the sharpening values kept in step with every control's signals blocked, the application
// chooser's folder and buttons, and the job names read from the renamer without changing it.
#include "UI/Queues/ExternalAppDialog.h"
#include "Globals/Globals.h"
#include "UI/Queues/JobNamePrompt.h"
#include "UI/Queues/OutputSharpeningDialog.h"
#include "Rename/Rename.h"

#include "../../../Globals/tests/XdgSandbox.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include "../../../../testsupport/FileDialogAnswer.h"

namespace {

// Counts the slots that run, so a test can tell whether setting a value ran one.
struct CountingSharpening : OutputSharpeningDialog
{
    // Each override counts and then hands on to the base slot, so the dialog still keeps its
    // controls in step while it is being counted.
    void on_m_amountSlider_valueChanged(int v) override { ++runs; OutputSharpeningDialog::on_m_amountSlider_valueChanged(v); }
    void on_m_radiusSlider_valueChanged(int v) override { ++runs; OutputSharpeningDialog::on_m_radiusSlider_valueChanged(v); }
    void on_m_thresholdSlider_valueChanged(int v) override { ++runs; OutputSharpeningDialog::on_m_thresholdSlider_valueChanged(v); }
    void on_m_amountSpin_valueChanged(int v) override { ++runs; OutputSharpeningDialog::on_m_amountSpin_valueChanged(v); }
    // The radius box reports a double where the other value slots take an int; override makes the
    // compiler refuse a signature that no longer matches the base.
    void on_m_radiusSpin_valueChanged(double v) override { ++runs; OutputSharpeningDialog::on_m_radiusSpin_valueChanged(v); }
    void on_m_thresholdSpin_valueChanged(int v) override { ++runs; OutputSharpeningDialog::on_m_thresholdSpin_valueChanged(v); }
    void on_m_enableCheck_toggled(bool v) override { ++runs; OutputSharpeningDialog::on_m_enableCheck_toggled(v); }
    // Never set back within a dialog's life, so the test compares running totals: 0 after the
    // setters, then 1, 2, 3 and 4.
    int runs = 0;
};

// At namespace scope because a Qt message handler is a plain function pointer and cannot capture a
// local list.
QStringList debugLog;
void recordDebug(QtMsgType, const QMessageLogContext&, const QString& text) { debugLog << text; }

// The Globals object outlives a test, while the home folder is new for each one, so whatever a
// test puts into globals has to be undone in TearDown.
class WithGlobals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        // Set before a test makes its Rename, which takes its counters from the sequences.txt
        // written in this folder.
        globals->userHome = BString(home.path());
    }
    void TearDown() override
    {
        // Deleting null does nothing, so tests without a renamer pass through here too. The
        // pointer must then be null again, because the last test relies on finding no renamer.
        delete globals->rename;
        globals->rename = nullptr;
        globals->settings.remove(QStringLiteral("/ExternalAppFolder"));
    }
    QTemporaryDir home;
};

} // namespace

// The dialog holds each value twice, in its own field and in its controls, so both are checked for
// the same start.
TEST(OutputSharpeningDialog, StartsWithTheFormValues)
{
    OutputSharpeningDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("OutputSharpeningDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Output Sharpening"));
    EXPECT_EQ(d.amount, 100);
    // The field is a float and the spin box holds a double. 0.8f widened to double is not 0.8,
    // hence the different comparisons for the two.
    EXPECT_FLOAT_EQ(d.radius, 0.8f);
    EXPECT_EQ(d.threshold, 0);
    EXPECT_FALSE(d.enabled);
    EXPECT_EQ(d.m_amountSlider->value(), 100);
    EXPECT_EQ(d.m_amountSpin->value(), 100);
    // A slider holds whole numbers only, so this one counts tenths: radius 0.8 stands at 8, and
    // its range of 1 to 30 means 0.1 to 3.0.
    EXPECT_EQ(d.m_radiusSlider->value(), 8);
    EXPECT_DOUBLE_EQ(d.m_radiusSpin->value(), 0.8);
    EXPECT_EQ(d.m_thresholdSlider->value(), 0);
    EXPECT_FALSE(d.m_enableCheck->isChecked());
    const struct {
        QAbstractSlider* slider;
        int min, max;
    } sliders[] = {{d.m_amountSlider, 1, 500}, {d.m_radiusSlider, 1, 30}, {d.m_thresholdSlider, 0, 128}};
    for (const auto& s : sliders) {
        EXPECT_EQ(s.slider->minimum(), s.min) << s.slider->objectName().toStdString();
        EXPECT_EQ(s.slider->maximum(), s.max) << s.slider->objectName().toStdString();
        EXPECT_EQ(s.slider->orientation(), Qt::Horizontal);
    }
    EXPECT_EQ(d.m_amountSpin->minimum(), 1);
    EXPECT_EQ(d.m_amountSpin->maximum(), 500);
    EXPECT_EQ(d.m_thresholdSpin->maximum(), 128);
    EXPECT_EQ(d.m_radiusSpin->decimals(), 1);
    // The box goes down to 0.0, below the 0.1 that is the slider's lowest position, so the two
    // controls do not cover the same range.
    EXPECT_DOUBLE_EQ(d.m_radiusSpin->minimum(), 0.0);
    EXPECT_DOUBLE_EQ(d.m_radiusSpin->singleStep(), 0.1);
    EXPECT_EQ(d.m_enableCheck->text(), QStringLiteral("Enable"));
    EXPECT_EQ(d.m_enableCheck->toolTip(), QStringLiteral("Apply Output Sharpening"));
    EXPECT_EQ(d.label_3->text(), QStringLiteral("Radius"));
    EXPECT_EQ(d.m_radiusSpin->toolTip(), QStringLiteral("Unsharp Mask radius"));
    EXPECT_EQ(d.label_2->text(), QStringLiteral("Threshold"));
    EXPECT_EQ(d.m_amountSlider->toolTip(), QStringLiteral("Unsharp Mask amount"));
    EXPECT_EQ(d.gridLayout->itemAtPosition(1, 2)->widget(), d.m_radiusSpin);
    EXPECT_EQ(d.gridLayout->itemAtPosition(3, 0)->widget(), d.m_enableCheck);
}

TEST(OutputSharpeningDialog, RadiusSliderAndSpinBoxStayInStep)
{
    OutputSharpeningDialog d;
    d.m_radiusSlider->setValue(25);
    EXPECT_FLOAT_EQ(d.radius, 2.5f);
    EXPECT_DOUBLE_EQ(d.m_radiusSpin->value(), 2.5);

    // 0.0 lies below the slider's range and shows as 1; 5.0 would be 50 and shows as 30. Values
    // such as 0.7 and 2.9 have no exact binary form, so a careless truncation could land one tenth
    // low.
    const struct {
        double typed;
        int slider;
    } typed[] = {{0.7, 7}, {0.0, 1}, {5.0, 30}, {3.0, 30}, {0.1, 1}, {2.9, 29}, {1.3, 13}};
    for (const auto& t : typed) {
        // setValue() signals only a real change, so each row has to differ from the one before it,
        // and the first from 2.5.
        d.m_radiusSpin->setValue(t.typed);
        EXPECT_FLOAT_EQ(d.radius, float(t.typed)) << t.typed;
        EXPECT_EQ(d.m_radiusSlider->value(), t.slider) << t.typed;
        // If the slider's signals were not blocked, its clamped 30 would come back through its own
        // slot as 3.0 and replace the typed 5.0.
        EXPECT_DOUBLE_EQ(d.m_radiusSpin->value(), t.typed) << "the slider's end does not clamp the radius";
    }
}

TEST(OutputSharpeningDialog, EveryOneDecimalRadiusGivesExactlyItsTenths)
{
    // The slider rule, seen where it does not clamp: ten times the radius in single precision,
    // truncated. A rounding slip shows as one tenth less on some radii.
    OutputSharpeningDialog d;
    // Only the slider's own range is walked; a radius of 0 would be clamped to 1 and hide the
    // rule.
    for (int tenths = 1; tenths <= 30; ++tenths) {
        d.setRadius(float(tenths / 10.0));
        EXPECT_EQ(d.m_radiusSlider->value(), tenths) << tenths;
    }
    // The same arithmetic without the dialog, up to 99.9. 0.7f lies just under 0.7, but its
    // single-precision product with 10 rounds to 7.0 and truncates to 7; worked out in double, it
    // would stay below 7 and give 6.
    for (int tenths = 0; tenths <= 999; ++tenths)
        EXPECT_EQ(int(10.0f * float(tenths / 10.0)), tenths) << tenths;
}

TEST(OutputSharpeningDialog, SettersShowTheirValuesWithoutRunningASlot)
{
    CountingSharpening d;
    // 1.3f is slightly less than 1.3, yet the box reads exactly 1.3 because it rounds to its one
    // decimal.
    d.setRadius(1.3f);
    EXPECT_DOUBLE_EQ(d.m_radiusSpin->value(), 1.3);
    EXPECT_EQ(d.m_radiusSlider->value(), 13);
    d.setAmount(250);
    d.setThreshold(12);
    d.setEnabled(true);
    // All four values differ from the starting 100, 0.8, 0 and off, so a control left unblocked
    // would have signalled and raised the count.
    EXPECT_EQ(d.runs, 0);
    EXPECT_EQ(d.amount, 250);
    EXPECT_EQ(d.m_amountSlider->value(), 250);
    EXPECT_EQ(d.m_amountSpin->value(), 250);
    EXPECT_EQ(d.m_thresholdSlider->value(), 12);
    EXPECT_EQ(d.m_thresholdSpin->value(), 12);
    EXPECT_TRUE(d.enabled);
    EXPECT_TRUE(d.m_enableCheck->isChecked());
    EXPECT_TRUE(d.isEnabled()) << "the switch is not the widget's enabled state";

    // One user change runs one slot, which sets the other control without running its own.
    d.m_amountSpin->setValue(300);
    EXPECT_EQ(d.runs, 1);
    EXPECT_EQ(d.amount, 300);
    EXPECT_EQ(d.m_amountSlider->value(), 300);
    d.m_thresholdSlider->setValue(40);
    EXPECT_EQ(d.runs, 2);
    EXPECT_EQ(d.m_thresholdSpin->value(), 40);
    EXPECT_EQ(d.threshold, 40);
    d.m_enableCheck->setChecked(false);
    EXPECT_EQ(d.runs, 3);
    EXPECT_FALSE(d.enabled);
    d.m_radiusSlider->setValue(20);
    EXPECT_EQ(d.runs, 4);
    EXPECT_DOUBLE_EQ(d.m_radiusSpin->value(), 2.0);
}

TEST(OutputSharpeningDialog, ButtonsAcceptAndReject)
{
    OutputSharpeningDialog d;
    QSignalSpy accepted(&d, &QDialog::accepted);
    QSignalSpy rejected(&d, &QDialog::rejected);
    // The dialog is neither shown nor run; click() works all the same. One signal in each spy
    // after both clicks also shows that neither button sets off the other's signal.
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    d.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(WithGlobals, ApplicationDialogResetsDefaultsAndPicks)
{
    ExternalAppDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("ExternalAppDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Choose External Application"));
    EXPECT_EQ(d.m_pickButton->text(), QStringLiteral("Select..."));
    // The blank at the end belongs to the expected text.
    EXPECT_EQ(d.m_pickButton->toolTip(), QStringLiteral("Selects an external viewing program "));
    EXPECT_EQ(d.m_argsEdit->toolTip(),
              QStringLiteral("Command line to pass to the selected application.  %1 represents the output filename"));
    EXPECT_EQ(d.m_clearButton->text(), QStringLiteral("Reset"));
    EXPECT_EQ(d.m_defaultButton->text(), QStringLiteral("Default"));
    EXPECT_EQ(d.label_3->text(), QStringLiteral("Application arguments"));
    EXPECT_EQ(d.gridLayout->itemAtPosition(2, 0)->widget(), d.m_clearButton);
    EXPECT_EQ(d.m_appLabel->text(), QString());
    EXPECT_EQ(d.m_argsEdit->text(), QStringLiteral("%1"));

    // The chooser starts in the stored folder and the choice becomes the application.
    const QString folder = home.path() + QStringLiteral("/apps");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString app = folder + QStringLiteral("/viewer");
    {
        QFile f(app);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Stored after the dialog was built, so the chooser can start there only if the folder is read
    // at the click.
    globals->settings.setValue(QStringLiteral("/ExternalAppFolder"), folder);
    // Presses the select button and answers the chooser it opens. The answer is queued first,
    // because click() does not return until the modal chooser has closed.
    auto answer = [&](bool choose) {
        QString startedIn;
        QString caption;
        // The zero timer fires inside the chooser's own event loop. The captured strings are still
        // alive then, since click() is still waiting.
        QTimer::singleShot(0, [&, choose] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // An assertion in a lambda leaves only the lambda; startedIn would stay empty and the
            // folder check after the click would fail as well.
            ASSERT_NE(chooser, nullptr);
            startedIn = chooser->directory().absolutePath();
            caption = chooser->windowTitle();
            if (choose) {
                // Typed, not selectFile(): the shown dialog's focused name field ignores
                // selectFile(), and accept() would then answer with the folder or stay open.
                testsupport::typeIntoFileDialog(chooser, app, "the chooser");
            } else {
                chooser->reject();
            }
        });
        d.m_pickButton->click();
        EXPECT_EQ(startedIn, folder);
        EXPECT_EQ(caption, QStringLiteral("Please choose an External Applicataion to use."));
    };
    answer(true);
    EXPECT_EQ(d.m_appLabel->text(), app);
    answer(false);
    EXPECT_EQ(d.m_appLabel->text(), app) << "a cancelled choice keeps the application";
    EXPECT_EQ(globals->settings.value(QStringLiteral("/ExternalAppFolder")).toString(), folder) << "never written";

    d.m_argsEdit->setText(QStringLiteral("-v %1"));
    // Default puts back the arguments alone, while Reset also clears the application. The
    // arguments are changed again in between so that Reset has something to undo.
    d.m_defaultButton->click();
    EXPECT_EQ(d.m_argsEdit->text(), QStringLiteral("%1"));
    EXPECT_EQ(d.m_appLabel->text(), app) << "Default keeps the application";
    d.m_argsEdit->setText(QStringLiteral("-v %1"));
    d.m_clearButton->click();
    EXPECT_EQ(d.m_appLabel->text(), QString());
    EXPECT_EQ(d.m_argsEdit->text(), QStringLiteral("%1"));
}

TEST_F(WithGlobals, ApplicationChooserWithoutAStoredFolderWritesNone)
{
    ExternalAppDialog d;
    globals->settings.remove(QStringLiteral("/ExternalAppFolder"));
    QTimer::singleShot(0, [] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            chooser->reject();
    });
    d.m_pickButton->click();
    EXPECT_EQ(d.m_appLabel->text(), QString());
    // contains() tells a missing key from one stored with an empty value, which reading the value
    // would not.
    EXPECT_FALSE(globals->settings.contains(QStringLiteral("/ExternalAppFolder")));
}

TEST_F(WithGlobals, JobPromptOffersTheRenamersJobsAndChangesNoCounter)
{
    const QString sequences = home.path() + QStringLiteral("/sequences.txt");
    {
        QFile f(sequences);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Of these eight lines only three start with exactly "job:". "JOB:Upper" differs in case,
        // "myjob:x" has the text further in, and "job:" alone gives an empty name.
        f.write("seq|||14\njob:Wedding|||3\ncseq|||2\njob:Trip:Day 1|||7\nJOB:Upper|||5\nqueue:Web|||4\n"
                "myjob:x|||1\njob:|||2\n");
    }
    auto read = [&] {
        QFile f(sequences);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    globals->rename = new Rename;
    // The counters as the renamer writes them before the prompt (it adds its global counters).
    globals->rename->saveHash();
    const QByteArray fileBefore = read();
    // A copy by value: later changes to the renamer's table do not reach it, so it can serve as
    // the reference.
    const QHash<QString, int> before = globals->rename->m_hash;

    JobNamePrompt prompt(nullptr, "jobname", false, Qt::WindowFlags());
    EXPECT_EQ(prompt.objectName(), QStringLiteral("jobname"));
    EXPECT_FALSE(prompt.isModal());
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Select a Job Name"));
    EXPECT_EQ(prompt.jobName_label->text(), QStringLiteral("Job Name"));
    EXPECT_EQ(prompt.m_resetJobSeq->text(), QStringLiteral("Reset job sequence"));
    EXPECT_FALSE(prompt.m_resetJobSeq->isChecked());
    EXPECT_TRUE(prompt.m_JobNameCombo->isEditable());
    EXPECT_EQ(prompt.m_JobNameCombo->insertPolicy(), QComboBox::InsertAtTop);

    QStringList offered;
    for (int i = 0; i < prompt.m_JobNameCombo->count(); ++i)
        offered << prompt.m_JobNameCombo->itemText(i);
    // In the counter table's own order, which a hash does not fix.
    QStringList expected;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (it.key().startsWith(QLatin1String("job:")))
            expected << it.key().mid(4);
    EXPECT_EQ(offered, expected);
    offered.sort();
    EXPECT_EQ(offered, QStringList({"", "Trip:Day 1", "Wedding"}));
    EXPECT_EQ(prompt.m_JobNameCombo->currentText(), QString()) << "the edit field starts empty";
    // The list itself offers an empty name, so empty text alone could mean that entry was chosen;
    // index -1 shows that none is.
    EXPECT_EQ(prompt.m_JobNameCombo->currentIndex(), -1);

    // As the callers use it: the last name in the edit field, then the list's text read back.
    prompt.m_JobNameCombo->setCurrentText(QStringLiteral("Portraits"));
    EXPECT_EQ(prompt.m_JobNameCombo->currentText(), QStringLiteral("Portraits"));

    EXPECT_EQ(globals->rename->m_hash, before);
    // tryLock() reports a lock still held as a failure, where lock() would hang the test.
    EXPECT_TRUE(globals->rename->m_mutex.tryLock()) << "the session's lock is released";
    // Released at once, since TearDown deletes the renamer and a mutex must not be destroyed while
    // locked.
    globals->rename->m_mutex.unlock();
    // Saving again would carry a changed counter into the file, so the comparison covers the table
    // and what is written from it.
    globals->rename->saveHash();
    EXPECT_EQ(read(), fileBefore);
    // read() gives empty bytes when the file cannot be opened; this rules out that two failed
    // reads merely matched.
    EXPECT_TRUE(fileBefore.contains("job:Wedding|||3\n") && fileBefore.contains("job:Trip:Day 1|||7\n"));
}

TEST_F(WithGlobals, JobPromptWithoutARenamerOpensWithAnEmptyList)
{
    debugLog.clear();
    // The handler serves the whole process, so it is swapped in around the constructor alone and
    // the previous one put back before the checks.
    const QtMessageHandler previous = qInstallMessageHandler(recordDebug);
    std::unique_ptr<JobNamePrompt> prompt(new JobNamePrompt);
    qInstallMessageHandler(previous);
    EXPECT_EQ(prompt->objectName(), QStringLiteral("JobNamePrompt"));
    EXPECT_EQ(prompt->m_JobNameCombo->count(), 0);
    EXPECT_TRUE(debugLog.contains(QStringLiteral("Job name dialog couldn't get renamer")));

    std::unique_ptr<JobNamePrompt> modal(new JobNamePrompt(nullptr, nullptr, true));
    EXPECT_TRUE(modal->isModal());
    // Queued before exec(), which blocks until a button closes the dialog. The same dialog is then
    // run again, and its second result is not left over from the first.
    QTimer::singleShot(0, [&] { modal->buttonBox->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(modal->exec(), QDialog::Accepted);
    QTimer::singleShot(0, [&] { modal->buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(modal->exec(), QDialog::Rejected);
}

LMV_XDG_SANDBOX_MAIN
