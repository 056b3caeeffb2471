// The rename dialog without a hot version: its choices, the reserved entries, the completion of
// the template's extension, the job names and the job sequence reset, and what it keeps for the
// next time.
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Rename/Rename.h"
#include "UI/Rename/RenameDialog.h"
#include "Rename/RenameFormats.h"
#include "Browser/SelectionList.h"

#include "../../../Globals/tests/XdgSandbox.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QTest>
#include <QTimer>

namespace {
class RenameDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(home.path());
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        globals->settings.remove(QStringLiteral("/Dialogs/Rename"));
        QDir().mkpath(QFileInfo(RenameFormats::filePath()).absolutePath());
        QFile f(RenameFormats::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Alpha|||[name]_[rseq]\ncustom|||[name]_stored\ndefault|||[name]_mine\n"
                "Jobbed|||[jobname]_[jobseq]\nQueued|||[queseq]_[name]\n");
        f.close();
        delete globals->renameFormats;
        globals->renameFormats = new RenameFormats;
        delete globals->rename;
        globals->rename = new Rename;
        globals->rename->m_hash.insert(QStringLiteral("job:Wedding"), 7);
        globals->rename->m_hash.insert(QStringLiteral("job:Party"), 3);
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
    }
    void TearDown() override
    {
        delete globals->rename;
        globals->rename = nullptr;
        delete globals->renameFormats;
        globals->renameFormats = nullptr;
    }
    QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    void typeTemplate(RenameDialog& d, const QString& text)
    {
        d.renameStringEdit->setText(text);
        emit d.renameStringEdit->editingFinished();
    }

    QTemporaryDir home;
    SelectionList selection;
};
} // namespace

TEST_F(RenameDialogTest, FormAndChoices)
{
    RenameDialog d(selection);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Rename Versions"));
    EXPECT_FALSE(d.isModal());
    // Reserved names and templates that use the queue sequence are not offered.
    EXPECT_EQ(items(d.renameCombo).join(QLatin1Char(',')).toStdString(), "custom,last format used,default,Alpha,Jobbed,custom");
    EXPECT_EQ(d.renameCombo->currentIndex(), 0);
    EXPECT_TRUE(d.renameStringEdit->text().isEmpty());
    EXPECT_EQ(d.seqSpinBox->maximum(), 10000);
    EXPECT_EQ(d.seqSpinBox->minimum(), 0);
    EXPECT_EQ(d.seqSpinBox->value(), 1);
    EXPECT_FALSE(d.addRenameButton->icon().isNull());
    EXPECT_TRUE(d.childVersionsCheck->isChecked()) << "IncludeVersions defaults to true";
    EXPECT_TRUE(d.m_needsOriginalExtension);
    EXPECT_FALSE(d.m_hasMasters);
    QStringList jobs = items(d.m_JobNameCombo);
    jobs.sort();
    EXPECT_EQ(jobs, (QStringList{"Party", "Wedding"}));

    d.renameCombo->setCurrentText(QStringLiteral("default"));
    EXPECT_EQ(d.renameStringEdit->text(), QStringLiteral("[vname]"));
    // The stored "custom" is reserved: it clears the edit instead of loading its own text.
    d.renameCombo->setCurrentIndex(5);
    EXPECT_TRUE(d.renameStringEdit->text().isEmpty());
    d.renameCombo->setCurrentText(QStringLiteral("Jobbed"));
    EXPECT_EQ(d.renameStringEdit->text(), QStringLiteral("[jobname]_[jobseq]"));
    EXPECT_TRUE(d.m_JobNameCombo->isEnabled());
    EXPECT_TRUE(d.m_resetJobSeq->isEnabled());
    EXPECT_FALSE(d.seqSpinBox->isEnabled());
    d.renameCombo->setCurrentText(QStringLiteral("Alpha"));
    EXPECT_FALSE(d.m_resetJobSeq->isEnabled());
    EXPECT_TRUE(d.seqSpinBox->isEnabled());
    // Departing from the stored template shows "custom".
    d.renameStringEdit->setText(QStringLiteral("[name]_x"));
    EXPECT_EQ(d.renameCombo->currentIndex(), 0);
    EXPECT_FALSE(d.seqSpinBox->isEnabled());
    d.renameCombo->setCurrentText(QStringLiteral("default"));
    d.renameCombo->setCurrentIndex(0);
    EXPECT_TRUE(d.renameStringEdit->text().isEmpty());
    EXPECT_FALSE(d.buttonBox->button(QDialogButtonBox::Ok)->isEnabled()) << "empty template";
}

TEST_F(RenameDialogTest, ExtensionCompletion)
{
    globals->settings.setValue(QStringLiteral("/Dialogs/Rename/IncludeVersions"), false);
    RenameDialog d(selection);
    EXPECT_FALSE(d.childVersionsCheck->isChecked());
    EXPECT_FALSE(d.m_needsOriginalExtension);
    const struct {
        const char* typed;
        const char* after;
    } cases[] = {
        {"[name]  x[ext]", "[name] x[oext]"},   {"a[>EXT]", "a[>oext]"},    {"a[<ext]", "a[<oext]"},
        {"a[OEXT]", "a[OEXT]"},                 {"a[>ofullname]", "a[>ofullname]"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        typeTemplate(d, QString::fromUtf8(c.typed));
        EXPECT_EQ(d.renameStringEdit->text(), QString::fromUtf8(c.after)) << c.typed;
    }
    // Without masters and with the switch off, OK leaves the template as it is.
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.renameStringEdit->text(), QStringLiteral("plain"));
}

TEST_F(RenameDialogTest, OkKeepsInputsCompletesTheTemplateAndResetsTheJob)
{
    {
        RenameDialog d(selection);
        EXPECT_TRUE(d.m_JobNameCombo->currentText().isEmpty());
        d.renameCombo->setCurrentText(QStringLiteral("last format used"));
        EXPECT_TRUE(d.renameStringEdit->text().isEmpty()) << "first run";
        d.renameStringEdit->setText(QStringLiteral("[jobname]_[3jobseq]"));
        d.m_JobNameCombo->setEditText(QStringLiteral("Wedding"));
        d.m_resetJobSeq->setChecked(true);
        d.buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.renameStringEdit->text(), QStringLiteral("[jobname]_[3jobseq][oext]"));
        EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("job:Wedding")), 1);
        EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("job:Party")), 3);
    }
    QSettings& s = globals->settings;
    EXPECT_EQ(s.value(QStringLiteral("/Dialogs/Rename/LastFormat")).toString(), QStringLiteral("custom"));
    EXPECT_EQ(s.value(QStringLiteral("/Dialogs/Rename/LastRenameString")).toString(),
              QStringLiteral("[jobname]_[3jobseq]")) << "as typed";
    EXPECT_EQ(s.value(QStringLiteral("/Dialogs/Rename/JobName")).toString(), QStringLiteral("Wedding"));
    EXPECT_TRUE(s.value(QStringLiteral("/Dialogs/Rename/IncludeVersions")).toBool());

    RenameDialog again(selection);
    EXPECT_EQ(again.m_JobNameCombo->currentText(), QStringLiteral("Wedding"));
    again.renameCombo->setCurrentText(QStringLiteral("last format used"));
    EXPECT_EQ(again.renameStringEdit->text(), QStringLiteral("[jobname]_[3jobseq]"));
    // An empty job name resets nothing; Cancel writes nothing.
    again.m_JobNameCombo->setEditText(QString());
    again.m_resetJobSeq->setChecked(true);
    globals->rename->m_hash[QStringLiteral("job:Wedding")] = 9;
    again.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("job:Wedding")), 9);
    RenameDialog cancelled(selection);
    cancelled.childVersionsCheck->setChecked(false);
    cancelled.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(s.value(QStringLiteral("/Dialogs/Rename/IncludeVersions")).toBool());
}

TEST_F(RenameDialogTest, NewShortcutIsStoredAtOnce)
{
    RenameDialog d(selection);
    d.renameStringEdit->setText(QStringLiteral("[name]_short"));
    QTimer::singleShot(0, [] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("New Shortcut"));
        EXPECT_EQ(input->labelText(), QStringLiteral("Enter a name for the renaming shortcut."));
        EXPECT_EQ(input->textValue(), QStringLiteral("new shortcut"));
        input->setTextValue(QStringLiteral("Short"));
        input->accept();
    });
    d.addRenameButton->click();
    EXPECT_EQ(d.renameCombo->currentText(), QStringLiteral("Short"));
    EXPECT_EQ(d.renameStringEdit->text(), QStringLiteral("[name]_short"));
    RenameFormats reread;
    EXPECT_EQ(reread.format(QStringLiteral("Short")), QStringLiteral("[name]_short"));
}

TEST_F(RenameDialogTest, RejectedCharactersCannotBeTyped)
{
    RenameDialog d(selection);
    d.renameStringEdit->setFocus();
    QTest::keyClicks(d.renameStringEdit, QStringLiteral("a\\b/c:d*e?f\"g|h_i"));
    EXPECT_EQ(d.renameStringEdit->text(), QStringLiteral("abcdefgh_i"));
}

LMV_XDG_SANDBOX_MAIN
