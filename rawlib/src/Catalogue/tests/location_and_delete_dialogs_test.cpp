// The delete prompt and the settings location dialog: forms, texts, stored choices, placement
// and the folder choosers. The shown dialogs are saved as pictures, none blank and no
// label cut, into LMV_SHOT_DIR (a temporary folder when it is not set).
#include "Catalogue/DeletePrompt.h"
#include "Catalogue/NewSettingsLocationDialog.h"

#include "Globals/Globals.h"
#include "Utilities/Product.h"
#include "../../UI/Kit/tests/ShotCheck.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include "../../../testsupport/FileDialogAnswer.h"

namespace {

// Makes the one QApplication of the process at the first call and returns the same one later. It
// is never deleted, so it outlasts the widgets of the tests.
QApplication* app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static.
    static int argc = 1;
    static char name[] = "location_and_delete_dialogs_test";
    static char* argv[] = {name, nullptr};
    // Without a display the default platform could not start. The variable is read when the
    // application is constructed, so it has to be set before that, and a platform chosen from
    // outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

// The events are processed between showing and grabbing so that layout and painting are done
// before the picture is taken and checked.
void shoot(QWidget* w, const char* name)
{
    w->show();
    QApplication::processEvents();
    shotcheck::check(w, w->grab().toImage(), QString::fromLatin1(name));
}

class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No widget may be made before the application exists.
        app();
        ASSERT_TRUE(home.isValid());
        // Set before Globals is made, so that settings looked up through this variable land in the
        // temporary folder.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        m_globals.reset(new Globals);
        globals = m_globals.get();
        // Each test starts with nothing stored; the unticked boxes expected from the first prompt
        // depend on it.
        globals->settings.clear();
    }
    void TearDown() override
    {
        // The pointer is cleared before the object goes, so it never points at a destroyed one.
        globals = nullptr;
        m_globals.reset();
    }
    QVariant stored(const char* key) { return globals->settings.value(QLatin1String(key)); }

    // A new folder for each test, since the framework makes a fresh fixture every time. It is
    // deleted with the fixture.
    QTemporaryDir home;
    std::unique_ptr<Globals> m_globals;
};

TEST_F(Dialogs, DeletePromptForm)
{
    DeletePrompt prompt;
    EXPECT_EQ(prompt.objectName(), QStringLiteral("DeletePromptDialog"));
    EXPECT_TRUE(prompt.isModal());
    EXPECT_EQ(prompt.size(), QSize(513, 246));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Confirm Deleting Files"));
    EXPECT_EQ(prompt.label->text(), QStringLiteral("<b>Do you want to delete the selected versions?</b>"));
    EXPECT_EQ(prompt.noMasterVersions->text(), QStringLiteral("Do not remove master versions"));
    EXPECT_EQ(prompt.noMasterVersions->toolTip(), QStringLiteral("Skip master versions."));
    EXPECT_EQ(prompt.deleteFiles->text(), QStringLiteral("Delete files"));
    EXPECT_EQ(prompt.deleteFiles->toolTip(), QStringLiteral("Delete the image file when deleting the master version."));
    EXPECT_EQ(prompt.noMasterDesc->text(),
              QStringLiteral("Removing a master version removes <b>ALL of the versions derived from that master "
                             "version</b>, even if they are in a different folder."));
    EXPECT_EQ(prompt.noMasterDesc->indent(), 20);
    EXPECT_EQ(prompt.deleteFilesDesc->indent(), 20);
    EXPECT_TRUE(prompt.deleteFilesDesc->wordWrap());
    EXPECT_EQ(prompt.lblIcon->maximumSize(), QSize(64, 64));
    EXPECT_EQ(prompt.buttonBox->standardButtons(), QDialogButtonBox::Yes | QDialogButtonBox::No);
    // The same widget found in both columns of row 1 means that the button box spans them.
    EXPECT_EQ(prompt.gridLayout_2->itemAtPosition(1, 0)->widget(), prompt.buttonBox);
    EXPECT_EQ(prompt.gridLayout_2->itemAtPosition(1, 1)->widget(), prompt.buttonBox) << "across both columns";
    EXPECT_EQ(prompt.gridLayout->itemAtPosition(1, 0)->widget(), prompt.label);
    EXPECT_EQ(prompt.gridLayout->itemAtPosition(5, 0)->widget(), prompt.deleteFilesDesc);

    // The third argument asks for a dialog that is not modal, and the name replaces the default
    // object name.
    DeletePrompt named(nullptr, "mine", false);
    EXPECT_EQ(named.objectName(), QStringLiteral("mine"));
    EXPECT_TRUE(named.isModal()) << "the form makes it modal in any case";
}

TEST_F(Dialogs, DeletePromptStoresItsChoicesOnlyOnYes)
{
    {
        DeletePrompt prompt;
        EXPECT_FALSE(prompt.noMasterVersions->isChecked());
        EXPECT_FALSE(prompt.deleteFiles->isChecked());
        EXPECT_TRUE(prompt.deleteFiles->isEnabled());
        // Ticked before the other box, because that one disables it. A disabled box keeps its
        // mark, and the mark is what gets stored: both values are true after Yes.
        prompt.deleteFiles->setChecked(true);
        prompt.noMasterVersions->setChecked(true);
        EXPECT_FALSE(prompt.deleteFiles->isEnabled()) << "greyed";
        EXPECT_TRUE(prompt.deleteFiles->isChecked()) << "its mark stays";
        shoot(&prompt, "delete-prompt-skip-masters");
        prompt.buttonBox->button(QDialogButtonBox::Yes)->click();
        EXPECT_EQ(prompt.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(stored("/Dialogs/DeletePrompt/SkipMasters"), QVariant(true));
    EXPECT_EQ(stored("/Dialogs/DeletePrompt/DeleteFiles"), QVariant(true));
    {
        // A new prompt reads the stored choices and must also apply the disabling right away, not
        // only when a box is clicked.
        DeletePrompt prompt;
        EXPECT_TRUE(prompt.noMasterVersions->isChecked());
        EXPECT_TRUE(prompt.deleteFiles->isChecked());
        EXPECT_FALSE(prompt.deleteFiles->isEnabled()) << "greyed from the start";
        prompt.noMasterVersions->setChecked(false);
        prompt.deleteFiles->setChecked(false);
        EXPECT_TRUE(prompt.deleteFiles->isEnabled());
        // Both boxes were just cleared, but No closes the prompt without storing, so the values
        // stay true.
        prompt.buttonBox->button(QDialogButtonBox::No)->click();
        EXPECT_EQ(prompt.result(), int(QDialog::Rejected));
    }
    EXPECT_EQ(stored("/Dialogs/DeletePrompt/SkipMasters"), QVariant(true)) << "No changes nothing";
    EXPECT_EQ(stored("/Dialogs/DeletePrompt/DeleteFiles"), QVariant(true));
    {
        // Starts from true and true. Only the first box is cleared, so Yes stores false for
        // SkipMasters and leaves DeleteFiles true.
        DeletePrompt prompt;
        prompt.noMasterVersions->setChecked(false);
        shoot(&prompt, "delete-prompt");
        prompt.buttonBox->button(QDialogButtonBox::Yes)->click();
    }
    EXPECT_EQ(stored("/Dialogs/DeletePrompt/SkipMasters"), QVariant(false));
    EXPECT_EQ(stored("/Dialogs/DeletePrompt/DeleteFiles"), QVariant(true));
}

TEST_F(Dialogs, SettingsLocationForm)
{
    NewSettingsLocationDialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("SettingsLocationDialog"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Folder Locations"));
    EXPECT_EQ(dialog.groupBox->title(), QStringLiteral("Kestravon 3 Settings Folder:"));
    EXPECT_EQ(dialog.groupBox_2->title(), QStringLiteral("Kestravon 3 Catalog Location:"));
    // Blank lines separate the paragraphs, so four parts mean three gaps.
    const QStringList paragraphs = dialog.label->text().split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_EQ(paragraphs[0], QStringLiteral("Kestravon 3 maintains a folder for your settings, cache, and user data.  "
                                            "This folder can become quite large and is accessed frequently by the "
                                            "program."));
    EXPECT_TRUE(paragraphs[3].startsWith(QStringLiteral("If you decide to use an alternate location")));
    EXPECT_TRUE(dialog.label_2->text().contains(QStringLiteral("your user \"Pictures\" folder.  You can create")));
    EXPECT_EQ(dialog.m_settingsBrowse->text(), QStringLiteral("..."));
    EXPECT_EQ(dialog.m_catalogBrowse->maximumWidth(), 32);
    EXPECT_EQ(dialog.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(dialog.groupBox), static_cast<QWidget*>(dialog.groupBox_2),
                       static_cast<QWidget*>(dialog.label), static_cast<QWidget*>(dialog.label_2)})
        EXPECT_EQ(w->font().pointSize(), 12) << w->objectName().toStdString();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The left edge lies 300 pixels left of the middle, not half the width of 613. On a screen
    // 1920 wide that is 960 - 300 = 660.
    EXPECT_EQ(dialog.geometry().left(), screen.width() / 2 - 300);
    EXPECT_EQ(dialog.geometry().width(), 613);
    // The form's height, or what the layout needs for the larger text at that width.
    const int height = std::max(453, dialog.layout()->totalHeightForWidth(613));
    EXPECT_EQ(dialog.geometry().height(), height);
    // Both halves are rounded down separately. With a height of 453 on a screen 1080 high, the top
    // is 540 - 226 = 314.
    EXPECT_EQ(dialog.geometry().top(), screen.height() / 2 - height / 2);
    // The label has its real size only after the dialog is shown and the events are processed, so
    // the check for cut text waits until here.
    dialog.show();
    QApplication::processEvents();
    EXPECT_GE(dialog.label->height(), dialog.label->heightForWidth(dialog.label->width())) << "no text cut off";

    // Sample paths fill the fields for the picture.
    dialog.m_settingsEdit->setText(QStringLiteral("/home/me/settings"));
    dialog.m_catalogEdit->setText(QStringLiteral("/home/me/Pictures/Catalog"));
    shoot(&dialog, "settings-location");
}

// Where the text fits the form's own height (a style with smaller type), the dialog keeps that
// height and is centred on it.
TEST_F(Dialogs, SettingsLocationFormThatNeedsNoMoreRoomIsCentredOnItsOwnHeight)
{
    const QString before = qApp->styleSheet();
    // The style must be in place before the dialog is constructed, since its geometry is read
    // below without showing it.
    qApp->setStyleSheet(QStringLiteral("QLabel, QGroupBox { font-size: 5px; }"));
    // The style sheet belongs to the whole application. The guard restores it even when the ASSERT
    // below leaves the test early, so later tests see the normal type size.
    const auto restore = qScopeGuard([&] { qApp->setStyleSheet(before); });
    NewSettingsLocationDialog dialog;
    // This is the precondition of the test: if the text needed more than 453 pixels, the fixed
    // numbers below would not apply.
    ASSERT_LE(dialog.layout()->totalHeightForWidth(613), 453) << "the smaller text fits the form";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dialog.geometry().height(), 453);
    EXPECT_EQ(dialog.geometry().top(), screen.height() / 2 - 453 / 2);
    EXPECT_EQ(dialog.geometry().left(), screen.width() / 2 - 300);
    EXPECT_EQ(dialog.geometry().width(), 613);
}

TEST_F(Dialogs, FolderChoosersReplaceTheTextOnlyWhenAFolderIsChosen)
{
    QTemporaryDir chosen;
    NewSettingsLocationDialog dialog;
    dialog.m_settingsEdit->setText(QStringLiteral("/typed/by hand"));
    dialog.m_catalogEdit->setText(QStringLiteral("relative/not checked"));
    QString title;
    // Answers the chooser once it runs: cancel, or the folder.
    auto answer = [&](bool accept) {
        // The timer fires inside the chooser's own event loop. The flag is captured by value
        // because the parameter is gone by then; the title and folder outlive the call and are
        // captured by reference.
        QTimer::singleShot(0, [&, accept] {
            // If no Qt file dialog is open, the cast gives null and the answer does nothing.
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            // Kept for the checks after the click, when the chooser no longer exists.
            title = chooser->windowTitle();
            if (!accept) {
                chooser->reject();
                return;
            }
            chooser->setDirectory(chosen.path());
            // Typed, not selectFile(): the shown dialog's focused name field ignores selectFile(),
            // and accept() would then answer with whatever folder it shows.
            testsupport::typeIntoFileDialog(chooser, chosen.path(), "the folder chooser");
        });
    };
    answer(false);
    dialog.m_settingsBrowse->click();
    EXPECT_EQ(title, QStringLiteral("Choose %1 settings location").arg(Product::applicationNameShortWithVersion()));
    // Cancelling must leave the typed text alone, even though it was not picked in a chooser.
    EXPECT_EQ(dialog.m_settingsEdit->text(), QStringLiteral("/typed/by hand"));
    answer(false);
    dialog.m_catalogBrowse->click();
    EXPECT_EQ(title, QStringLiteral("Choose default catalog location"));
    EXPECT_EQ(dialog.m_catalogEdit->text(), QStringLiteral("relative/not checked"));

    answer(true);
    dialog.m_catalogBrowse->click();
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link or be written differently.
    EXPECT_EQ(QDir(dialog.m_catalogEdit->text()).canonicalPath(), QDir(chosen.path()).canonicalPath());
    // Each browse button fills its own field only.
    EXPECT_EQ(dialog.m_settingsEdit->text(), QStringLiteral("/typed/by hand"));
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

} // namespace
