// The job dialog: defaults, the settings it restores and stores (ten-folder lists), validation,
// print sizes, the custom upload server, the prepress group, the configuration it builds, and
// the upload password, which lives in the credential store and never in the settings file.
#include "CredentialStore.h"
#include "FolderChooser.h"
#include "JobDialog.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Acts on the next modal dialog once exec() shows it.
void onNextModal(std::function<void(QWidget*)> act)
{
    // Call this before the code that opens the dialog: exec() blocks its caller, and the timer
    // ticks inside the dialog's own event loop. The timer has no parent and removes itself after
    // it has acted.
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
            // Stopped before act runs, because act may spin an event loop in which the timer would
            // fire again. The deletion is deferred since this code runs in the timer's own signal.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class JobDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog reads the stored settings when it is made, so values left by another test or
        // an earlier run would change the defaults.
        QSettings().clear();
        // The store is replaced before a dialog is opened, so passwords go into memory and not
        // into the user's real credential store.
        CredentialStore::setDefaultStore(&store);
        for (const char* groupName : {"Basic", "Outdoors"}) {
            auto* group = new PresetGroup(groupName);
            for (const char* presetName : {"One", "Two"}) {
                QSharedPointer<Preset> preset(new Preset());
                // Names come out as "Basic One", "Basic Two", "Outdoors One" and "Outdoors Two",
                // so a shown preset name also tells its group.
                preset->setName(QString("%1 %2").arg(groupName, presetName));
                group->appendPreset(preset);
            }
            manager.appendGroup(group);
        }
    }
    void TearDown() override
    {
        // The default store is a global pointer to a member of this fixture and would dangle once
        // the fixture is gone.
        CredentialStore::setDefaultStore(nullptr);
        // Hooks set by the tests capture their locals by reference, so none may stay installed
        // after the test body.
        folderchooser::hook() = nullptr;
        QSettings().clear();
    }

    std::unique_ptr<JobDialog> open(JobDialog::OpenType type = JobDialog::OpenType::Folders, bool prepress = true)
    {
        // Settings a test wants restored have to be written before this call. The dialog holds a
        // pointer to the fixture's manager, which outlives the dialogs opened in a test body.
        return std::make_unique<JobDialog>(dir.path(), &manager, type, false, prepress);
    }

    template <typename W>
    static W* child(JobDialog& d, const char* name)
    {
        W* w = d.findChild<W*>(name);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing child is
        // recorded as a failure and null is still returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    static QByteArray settingsFileBytes()
    {
        QSettings settings;
        // QSettings may hold changes in memory. They have to reach the file before its raw bytes
        // are read.
        settings.sync();
        QFile f(settings.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Where the named child stands in the dialog; an empty rect when it is missing.
    static QRect placeIn(JobDialog& d, const char* name)
    {
        QWidget* w = child<QWidget>(d, name);
        // Positions are mapped into the dialog, because a widget's own position is relative to its
        // parent and fields in different group boxes could not be compared.
        return w ? QRect(w->mapTo(&d, QPoint(0, 0)), w->size()) : QRect();
    }

    // Centres are compared and not tops, since a label, a check box and a line edit in one row
    // differ in height. Up to 4 pixels of difference counts as the same row.
    static bool sameRow(const QRect& a, const QRect& b) { return std::abs(a.center().y() - b.center().y()) <= 4; }

    MemoryCredentialStore store;
    PresetManager manager;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(JobDialogTest, DefaultsWithNothingStored)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "Session Configuration");
    EXPECT_EQ(d->width(), 650);
    EXPECT_TRUE(child<QRadioButton>(*d, "outRelativeFolderRadioButton")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*d, "outputFolderLineEdit")->text(), "Corrected");
    EXPECT_TRUE(child<QRadioButton>(*d, "origRelativeFolderRadioButton")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*d, "backupFolderLineEdit")->text(), "Originals");
    EXPECT_FALSE(child<QCheckBox>(*d, "includeSubfoldersCheckBox")->isChecked());
    EXPECT_EQ(child<QComboBox>(*d, "presetGroupComboBox")->currentText(), "Basic");
    EXPECT_EQ(child<QComboBox>(*d, "presetComboBox")->currentText(), "Basic One");
    EXPECT_FALSE(child<QCheckBox>(*d, "bUploadHalcyne_CheckBox")->isChecked());
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // child here, because the dialog is not shown.
    EXPECT_TRUE(child<QGroupBox>(*d, "uploadHalcyneGroupBox")->isHidden());
    EXPECT_EQ(child<QComboBox>(*d, "uploadHalcynePriorityComboBox")->currentText(), "REGULAR");
    EXPECT_EQ(items(child<QComboBox>(*d, "uploadHalcyneServerComboBox")),
              QStringList({JobDialog::DEFAULT_UPLOAD_SERVER, JobDialog::EUROPEAN_UPLOAD_SERVER, "+"}));
    EXPECT_EQ(child<QComboBox>(*d, "uploadHalcyneServerComboBox")->currentIndex(), 0);
    EXPECT_TRUE(child<QPushButton>(*d, "uploadHalcyneServerButton")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(*d, "checkBoxResize")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(*d, "lineEditW")->isEnabled());
    EXPECT_EQ(child<QComboBox>(*d, "comboBoxSizes")->currentText(), "Custom");
    EXPECT_EQ(child<QLineEdit>(*d, "lineEditW")->text(), "1800");
    EXPECT_EQ(child<QLineEdit>(*d, "lineEditH")->text(), "1200");
    EXPECT_TRUE(child<QRadioButton>(*d, "radioButtonFill")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*d, "lineEditDPI")->text(), "300");
    EXPECT_FALSE(child<QCheckBox>(*d, "checkBoxSharpen")->isChecked());
    EXPECT_EQ(child<QSpinBox>(*d, "spinBoxSharpen")->value(), 0);
    EXPECT_FALSE(child<QCheckBox>(*d, "checkBoxAutoSharpen")->isChecked());
    EXPECT_TRUE(child<QPushButton>(*d, "okButton")->isEnabled());
    EXPECT_TRUE(child<QLabel>(*d, "errorOutRelativePathLabel")->isHidden());

    // configuration() does more than collect the form: it also stores the settings and the
    // password, which other tests rely on when they open a second dialog.
    const JobConfiguration c = d->configuration();
    EXPECT_EQ(c.outputMode, JobConfiguration::OutputMode::Relative);
    EXPECT_EQ(c.outputFolder, "Corrected");
    EXPECT_EQ(c.backupMode, JobConfiguration::BackupMode::Relative);
    EXPECT_EQ(c.backupFolder, "Originals");
    ASSERT_TRUE(c.chosenPreset);
    // The same shared object as in the catalogue, not merely a preset of the same name.
    EXPECT_EQ(c.chosenPreset, manager.groups().at(0)->presets().at(0));
    EXPECT_EQ(c.inputMode, JobConfiguration::InputMode::Folder);
    EXPECT_EQ(c.sourceFolder.absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_FALSE(c.prepressSettings.bResize);
    // The mode follows the fill and fit choice even while resizing is off: 6 for fill, 7 for fit.
    EXPECT_EQ(c.prepressSettings.iResizeMode, 6);
    EXPECT_EQ(c.prepressSettings.iCustomW, 1800);
}

// A stored place choice outside the known values leaves the form as it is made: the output goes to
// a chosen folder and the originals are left where they are.
TEST_F(JobDialogTest, UnknownStoredPlaceChoicesLeaveTheFormsOwnChoice)
{
    // The known values run from 0 to 2 for the output and from 0 to 3 for the originals. The pair
    // 3 and 4 is thus the first step past each range; the others lie below and far above.
    const struct {
        int outputMode, backupMode;
    } cases[] = {{3, 4}, {-1, -1}, {99, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputMode << " " << c.backupMode);
        QSettings().setValue("outputMode", c.outputMode);
        QSettings().setValue("backupMode", c.backupMode);
        auto d = open();
        EXPECT_TRUE(child<QRadioButton>(*d, "outSpecifyFolderRadioButton")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(*d, "outRelativeFolderRadioButton")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(*d, "origLeaveRadioButton")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(*d, "origRelativeFolderRadioButton")->isChecked());
        const JobConfiguration config = d->configuration();
        // The job has to agree with the radio buttons shown and must not carry the unknown number
        // on.
        EXPECT_EQ(config.outputMode, JobConfiguration::OutputMode::Absolute);
        EXPECT_EQ(config.backupMode, JobConfiguration::BackupMode::Leave);
    }
}

// The upload group shows the lab's logo, at most 92 by 49 pixels and scaled into its label.
TEST_F(JobDialogTest, TheUploadGroupShowsTheLogo)
{
    auto d = open();
    auto* logo = child<QLabel>(*d, "LogoHalcynelabel");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->parentWidget(), child<QGroupBox>(*d, "uploadHalcyneGroupBox"));
    const QImage want = QImage(":/Style/Images/Halcyne-LogoRetinaWhite.png");
    // Both images have to be loaded before they are compared, as two null images would count as
    // equal.
    ASSERT_FALSE(want.isNull());
    ASSERT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull()) << "no logo in the label";
    // A pixmap keeps its pixels premultiplied: compare them so.
    EXPECT_EQ(logo->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              want.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(logo->maximumSize(), QSize(92, 49));
    EXPECT_TRUE(logo->hasScaledContents());
}

// The two service links are drawn as links even under the platform's style alone, as when the
// dialog's style sheet cannot be read: no button frame around them.
TEST_F(JobDialogTest, TheServiceLinksHaveNoButtonFrame)
{
    // A stored custom server is what brings the server link into view; with nothing stored it is
    // hidden, and the visibility check below would fail.
    QSettings().setValue("lastHalcyneCustomServer", "https://lab.example/upload");
    auto d = open();
    d->setStyleSheet(QString());
    d->show();
    // The links sit in the upload group, which stays hidden until uploading is switched on. A
    // hidden widget would fail the visibility check.
    child<QCheckBox>(*d, "bUploadHalcyne_CheckBox")->setChecked(true);
    QApplication::processEvents();
    for (const char* name : {"helpHalcyneButton", "uploadHalcyneServerButton"}) {
        SCOPED_TRACE(name);
        auto* link = child<QPushButton>(*d, name);
        ASSERT_TRUE(link && link->isVisible());
        const QImage shot = link->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // With at least 4 pixels each way the ring has an inside, and the set below cannot be
        // empty when its first element is read.
        ASSERT_GE(shot.width(), 4);
        ASSERT_GE(shot.height(), 4);
        // The outer ring of pixels is one colour: the ground, not a bevel's light and shade.
        QSet<QRgb> ring;
        for (int x = 0; x < shot.width(); ++x)
            ring << shot.pixel(x, 0) << shot.pixel(x, shot.height() - 1);
        for (int y = 0; y < shot.height(); ++y)
            ring << shot.pixel(0, y) << shot.pixel(shot.width() - 1, y);
        EXPECT_EQ(ring.size(), 1) << ring.size() << " colours around the link";
        // One colour alone is not enough: a filled button has a single-coloured edge too. The ring
        // must also match the window behind it.
        EXPECT_EQ(*ring.begin(), link->palette().color(QPalette::Window).rgba());
    }
}

// Everything chosen comes back; eleven output folders keep the ten newest.
TEST_F(JobDialogTest, SettingsRoundTrip)
{
    QTemporaryDir folders;
    // The folders are really created, because the dialog refuses a chosen folder it cannot write
    // to.
    for (int i = 0; i < 11; ++i)
        QDir(folders.path()).mkdir(QString("f%1").arg(i));
    int next = 0;
    // Each click on the choose button asks the hook once, so eleven clicks hand out f0 to f10 in
    // turn.
    folderchooser::hook() = [&](QWidget*, const QString&, const QString&) {
        return folders.filePath(QString("f%1").arg(next++));
    };
    {
        auto d = open();
        // This comes before the clicks, because the choose button is enabled only for a specified
        // folder and a click on a disabled button does nothing.
        child<QRadioButton>(*d, "outSpecifyFolderRadioButton")->setChecked(true);
        for (int i = 0; i < 11; ++i)
            QTest::mouseClick(child<QPushButton>(*d, "chooseOutputFolderButton"), Qt::LeftButton);
        child<QRadioButton>(*d, "origDeleteRadioButton")->setChecked(true);
        child<QCheckBox>(*d, "includeSubfoldersCheckBox")->setChecked(true);
        // The group is chosen before the preset, since a new group refills the preset list and a
        // preset picked earlier would be lost.
        child<QComboBox>(*d, "presetGroupComboBox")->setCurrentIndex(1);
        child<QComboBox>(*d, "presetComboBox")->setCurrentIndex(1);
        child<QCheckBox>(*d, "bUploadHalcyne_CheckBox")->setChecked(true);
        child<QLineEdit>(*d, "uploadHalcyneUserNameLineEdit")->setText("ann");
        child<QLineEdit>(*d, "uploadHalcynePasswordLineEdit")->setText("s3cret-pass");
        child<QLineEdit>(*d, "uploadHalcyneOrderIDLineEdit")->setText("order-7");
        child<QComboBox>(*d, "uploadHalcynePriorityComboBox")->setCurrentIndex(2);
        child<QComboBox>(*d, "uploadHalcyneServerComboBox")->setCurrentIndex(1);
        child<QCheckBox>(*d, "checkBoxResize")->setChecked(true);
        child<QRadioButton>(*d, "radioButtonFit")->setChecked(true);
        child<QLineEdit>(*d, "lineEditW")->setText("1000");
        child<QLineEdit>(*d, "lineEditH")->setText("700");
        child<QCheckBox>(*d, "checkBoxSharpen")->setChecked(true);
        child<QSlider>(*d, "sliderSharpen")->setValue(42);
        child<QCheckBox>(*d, "checkBoxAutoSharpen")->setChecked(true);
        // Only the slider was moved, so this shows that the spin box follows it.
        EXPECT_EQ(child<QSpinBox>(*d, "spinBoxSharpen")->value(), 42);
        EXPECT_TRUE(child<QPushButton>(*d, "okButton")->isEnabled());
        // This call also writes the settings and the password that the second dialog reads back.
        // Without it nothing would be there to restore.
        const JobConfiguration c = d->configuration();
        EXPECT_EQ(c.outputMode, JobConfiguration::OutputMode::Absolute);
        EXPECT_EQ(c.outputFolder, folders.filePath("f10"));
        EXPECT_EQ(c.backupMode, JobConfiguration::BackupMode::Delete);
        // Deleting the originals needs no folder, so the job carries none although the form still
        // has a name for one.
        EXPECT_TRUE(c.backupFolder.isEmpty());
        EXPECT_EQ(c.chosenPreset, manager.groups().at(1)->presets().at(1));
        EXPECT_TRUE(c.bUploadHalcyne);
        EXPECT_EQ(c.uploadHalcyneConfiguration.userName, "ann");
        EXPECT_EQ(c.uploadHalcyneConfiguration.password, "s3cret-pass");
        EXPECT_EQ(c.uploadHalcyneConfiguration.orderId, "order-7");
        EXPECT_EQ(c.uploadHalcyneConfiguration.priority, 2);
        EXPECT_EQ(c.uploadHalcyneConfiguration.server, JobDialog::EUROPEAN_UPLOAD_SERVER);
        EXPECT_TRUE(c.prepressSettings.bResize);
        EXPECT_EQ(c.prepressSettings.iResizeMode, 7);
        EXPECT_EQ(c.prepressSettings.iCustomW, 1000);
        EXPECT_EQ(c.prepressSettings.iCustomH, 700);
        EXPECT_TRUE(c.prepressSettings.bSharpen);
        EXPECT_TRUE(c.prepressSettings.bAutoShapren);
        EXPECT_EQ(c.prepressSettings.iSharpen, 42);
        EXPECT_EQ(c.prepressSettings.fJpegQuality, 0.0f);
    }
    EXPECT_EQ(store.entries.value(JobDialog::PASSWORD_KEY), "s3cret-pass");
    // The raw bytes are searched so that the password would be found under whatever key it was
    // written.
    EXPECT_FALSE(settingsFileBytes().contains("s3cret-pass"));
    EXPECT_FALSE(QSettings().contains("lastHalcynePassword"));

    auto d = open();
    QStringList expected;
    // The eleventh folder pushes out f0, the oldest. The list runs from the oldest kept to the
    // newest, so f10 is last and is the one selected.
    for (int i = 1; i <= 10; ++i)
        expected << folders.filePath(QString("f%1").arg(i));
    EXPECT_EQ(items(child<QComboBox>(*d, "lastOutputFoldersComboBox")), expected);
    EXPECT_EQ(child<QComboBox>(*d, "lastOutputFoldersComboBox")->currentText(), folders.filePath("f10"));
    EXPECT_TRUE(child<QRadioButton>(*d, "outSpecifyFolderRadioButton")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*d, "origDeleteRadioButton")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*d, "includeSubfoldersCheckBox")->isChecked());
    EXPECT_EQ(child<QComboBox>(*d, "presetComboBox")->currentText(), "Outdoors Two");
    EXPECT_FALSE(child<QGroupBox>(*d, "uploadHalcyneGroupBox")->isHidden());
    EXPECT_EQ(child<QLineEdit>(*d, "uploadHalcynePasswordLineEdit")->text(), "s3cret-pass");
    EXPECT_EQ(child<QLineEdit>(*d, "uploadHalcynePasswordLineEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QComboBox>(*d, "uploadHalcynePriorityComboBox")->currentText(), "RUSH");
    EXPECT_EQ(child<QComboBox>(*d, "uploadHalcyneServerComboBox")->currentIndex(), 1);
    EXPECT_TRUE(child<QRadioButton>(*d, "radioButtonFit")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*d, "lineEditW")->text(), "1000");  // the custom size
    EXPECT_TRUE(child<QCheckBox>(*d, "checkBoxAutoSharpen")->isChecked());
    EXPECT_EQ(child<QSpinBox>(*d, "spinBoxSharpen")->value(), 42);
    // The amount is enabled because sharpening was restored as on; the automatic choice, also on,
    // does not lock it.
    EXPECT_TRUE(child<QSpinBox>(*d, "spinBoxSharpen")->isEnabled());
    d->show();
    QApplication::processEvents();
    // A picture is written only when the environment names a directory for it. The result of
    // save() is not checked, so a bad directory does not fail the test.
    if (!qEnvironmentVariableIsEmpty("LMV_SCREENSHOT_DIR"))
        d->grab().save(qEnvironmentVariable("LMV_SCREENSHOT_DIR") + "/job-dialog.png");
}

TEST_F(JobDialogTest, LastUsedListsKeepTheNewestTen)
{
    QList<QVariant> values;
    for (int i = 0; i < 12; ++i)
        values << QString("v%1").arg(i);
    values[10] = QVariant();  // a null value uses up its index
    SettingsStore::saveLast(10, values, "k");
    QSettings s;
    // Index 0 holds the newest value, so k-i is v(11 - i): k-9 is v2, and v0 and v1 are dropped.
    // The null v10 belongs at k-1, which stays absent and is not filled by its neighbour.
    EXPECT_EQ(s.value("k-0").toString(), "v11");
    EXPECT_FALSE(s.contains("k-1"));
    EXPECT_EQ(s.value("k-9").toString(), "v2");
    EXPECT_FALSE(s.contains("k-10"));
    const QList<QVariant> read = SettingsStore::readLast(10, "k");
    // Reading turns the order round to oldest first and skips the gap at k-1, which leaves nine
    // values: v2 to v9 and then v11.
    ASSERT_EQ(read.size(), 9);
    EXPECT_EQ(read.first().toString(), "v2");
    EXPECT_EQ(read.last().toString(), "v11");
}

TEST_F(JobDialogTest, ValidationDrivesOkAndTheMessages)
{
    auto d = open();
    auto* ok = child<QPushButton>(*d, "okButton");
    auto* relative = child<QLineEdit>(*d, "outputFolderLineEdit");
    // With the relative choice active the folder needs a name. An empty one disables OK and shows
    // the message label.
    relative->clear();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(child<QLabel>(*d, "errorOutRelativePathLabel")->isHidden());
    relative->setText("C");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(child<QLabel>(*d, "errorOutRelativePathLabel")->isHidden());

    child<QCheckBox>(*d, "bUploadHalcyne_CheckBox")->setChecked(true);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(child<QLabel>(*d, "errorHalcyneFormLabel")->text(), "Please enter your Halcyne account info and Order ID");
    child<QCheckBox>(*d, "bUploadHalcyne_CheckBox")->setChecked(false);
    EXPECT_TRUE(ok->isEnabled());
    // Without an error the label holds a single space, not an empty text, so a check for emptiness
    // would fail.
    EXPECT_EQ(child<QLabel>(*d, "errorHalcyneFormLabel")->text(), " ");

    // Specify folder with no folder listed.
    child<QRadioButton>(*d, "outSpecifyFolderRadioButton")->setChecked(true);
    EXPECT_FALSE(ok->isEnabled());
    child<QRadioButton>(*d, "outRelativeFolderRadioButton")->setChecked(true);
    EXPECT_TRUE(ok->isEnabled());

    // Corrected files and backups never share a folder.
    child<QLineEdit>(*d, "backupFolderLineEdit")->setText("C/");
    // The output folder is still "C" from above. The trailing slash does not make "C/" another
    // folder, so the two are seen as the same place.
    EXPECT_FALSE(ok->isEnabled());
    child<QLineEdit>(*d, "backupFolderLineEdit")->setText("Originals");
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(JobDialogTest, PrintSizes)
{
    auto d = open();
    child<QCheckBox>(*d, "checkBoxResize")->setChecked(true);
    auto* sizes = child<QComboBox>(*d, "comboBoxSizes");
    auto* dpi = child<QLineEdit>(*d, "lineEditDPI");
    auto* w = child<QLineEdit>(*d, "lineEditW");
    auto* h = child<QLineEdit>(*d, "lineEditH");
    sizes->setCurrentIndex(1);  // 4x6
    // 4 inches * 300 DPI = 1200 and 6 * 300 = 1800.
    EXPECT_EQ(w->text(), "1200");
    EXPECT_EQ(h->text(), "1800");
    dpi->setText("abc");
    // Text that is no number counts as 0 DPI, so both sides become 0 and no older size is left
    // standing.
    EXPECT_EQ(w->text(), "0");
    EXPECT_EQ(h->text(), "0");
    dpi->setText("100");
    sizes->setCurrentIndex(8);  // 20x24
    // 20 * 100 = 2000 and 24 * 100 = 2400.
    EXPECT_EQ(w->text(), "2000");
    EXPECT_EQ(h->text(), "2400");
    sizes->setCurrentIndex(0);
    // This typed width has not been stored by configuration(), so the change of DPI below replaces
    // it.
    w->setText("5");
    dpi->setText("200");  // Custom: back to the stored custom size
    EXPECT_EQ(w->text(), "1800");
    EXPECT_EQ(h->text(), "1200");
}

// Whatever is typed, the size handed to the job and the DPI it is worked out with stay in what
// a print may have.
TEST_F(JobDialogTest, TypedSizesAndDpiAreHeldToTheirRange)
{
    struct Case {
        const char* typed;
        int size;      // the custom width and height handed to the job
        // Sizes are held to 1 to 65535, and the DPI to 1 to 9600: 4 * 9600 = 38400 is the largest
        // width shown and 4 * 1 = 4 the smallest for a number. Text that is no number gives 0,
        // below the range, while "inf" is read as a number and lands at the top.
        const char* width;  // the 4x6 width shown for the typed DPI
    } const cases[] = {
        {"1000", 1000, "4000"},      {"-1", 1, "4"},         {"0", 1, "4"},
        {"1e30", 65535, "38400"},    {"2147483647", 65535, "38400"},
        {"99999999999999999999", 65535, "38400"},           {"nan", 0, "0"},
        {"inf", 65535, "38400"},     {"abc", 0, "0"},        {"", 0, "0"},
    };
    for (const Case& c : cases) {
        auto d = open();
        child<QCheckBox>(*d, "checkBoxResize")->setChecked(true);
        child<QLineEdit>(*d, "lineEditW")->setText(c.typed);
        child<QLineEdit>(*d, "lineEditH")->setText(c.typed);
        // Taken while Custom is still chosen. Picking 4x6 below overwrites the typed width and
        // height with computed ones.
        const JobConfiguration job = d->configuration();
        EXPECT_EQ(job.prepressSettings.iCustomW, c.size) << c.typed;
        EXPECT_EQ(job.prepressSettings.iCustomH, c.size) << c.typed;

        child<QComboBox>(*d, "comboBoxSizes")->setCurrentIndex(1);  // 4x6
        child<QLineEdit>(*d, "lineEditDPI")->setText(c.typed);
        EXPECT_EQ(child<QLineEdit>(*d, "lineEditW")->text(), c.width) << c.typed;
    }
}

TEST_F(JobDialogTest, OpenedForFilesAndWithoutPrepress)
{
    // The stored values are all switched on, so that what is off below comes from the way the
    // dialog was opened and not from missing settings.
    QSettings().setValue("includeSubfolders", true);
    QSettings().setValue("Prepress.bResize", true);
    QSettings().setValue("Prepress.bSharpen", true);
    QSettings().setValue("Prepress.iSharpen", 30);
    // Opened before the other dialog builds its configuration, because that call writes the
    // prepress values back as off. It serves as the taller dialog for the size comparison.
    auto withPrepress = open();
    auto d = open(JobDialog::OpenType::Files, false);
    EXPECT_FALSE(child<QLineEdit>(*d, "sourceFolderLineEdit")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*d, "chooseSourceFolderButton")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*d, "includeSubfoldersCheckBox")->isChecked());
    EXPECT_TRUE(child<QGroupBox>(*d, "prepressGroupBox")->isHidden());
    EXPECT_LT(d->sizeHint().height(), withPrepress->sizeHint().height());
    const JobConfiguration c = d->configuration();
    EXPECT_FALSE(c.includeSubfolders);
    EXPECT_FALSE(c.prepressSettings.bResize);
    EXPECT_FALSE(c.prepressSettings.bSharpen);
    EXPECT_EQ(c.prepressSettings.iSharpen, 0);
    // 0 here stands apart from the 6 and 7 of fill and fit, which a dialog with the prepress group
    // hands out.
    EXPECT_EQ(c.prepressSettings.iResizeMode, 0);
    // The configuration was stored as well, so opening for files replaces what was remembered for
    // folders.
    EXPECT_FALSE(QSettings().value("includeSubfolders").toBool());
    EXPECT_EQ(QSettings().value("Prepress.iSharpen").toInt(), 0);
}

TEST_F(JobDialogTest, OverwriteMovesTheOriginalsChoiceOffLeave)
{
    auto d = open();
    auto* leave = child<QRadioButton>(*d, "origLeaveRadioButton");
    // Leave is chosen first, so that switching to overwrite has to move the choice and not merely
    // disable a button nobody picked.
    leave->setChecked(true);
    child<QRadioButton>(*d, "outOverwriteRadioButton")->setChecked(true);
    EXPECT_TRUE(child<QRadioButton>(*d, "origRelativeFolderRadioButton")->isChecked());
    EXPECT_FALSE(leave->isEnabled());
    child<QRadioButton>(*d, "outRelativeFolderRadioButton")->setChecked(true);
    // Turning away from overwrite makes the choice available again.
    EXPECT_TRUE(leave->isEnabled());
    EXPECT_EQ(d->configuration().outputMode, JobConfiguration::OutputMode::Relative);
}

TEST_F(JobDialogTest, CustomUploadServer)
{
    auto d = open();
    auto* servers = child<QComboBox>(*d, "uploadHalcyneServerComboBox");
    // Armed before the index changes, since the change opens the prompt and does not return until
    // it is closed.
    onNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    servers->setCurrentIndex(2);  // "+": asked, cancelled
    // A cancelled prompt selects entry 1, the one just before "+", although entry 0 was selected
    // when the prompt opened.
    EXPECT_EQ(servers->currentIndex(), 1);
    EXPECT_EQ(servers->itemText(2), "+");
    onNextModal([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        edit->setText("https://photos.example.org:8443/upload?x=1");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    servers->setCurrentIndex(2);
    EXPECT_EQ(servers->currentIndex(), 2);
    // Only the host is kept: scheme, port, path and query are dropped. The name takes the place of
    // "+" at index 2 instead of adding an entry.
    EXPECT_EQ(servers->itemText(2), "photos.example.org");
    EXPECT_FALSE(child<QPushButton>(*d, "uploadHalcyneServerButton")->isHidden());
    // Called for what it stores; the returned configuration is not needed.
    d->configuration();
    EXPECT_EQ(QSettings().value("lastHalcyneCustomServer").toString(), "photos.example.org");
    EXPECT_EQ(QSettings().value("lastHalcyneServer").toInt(), 2);
}

TEST_F(JobDialogTest, UnwritableFolderIsRefusedAndAskedAgain)
{
    QTemporaryDir folders;
    QFile file(folders.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    int asked = 0;
    folderchooser::hook() = [&](QWidget*, const QString&, const QString&) {
        // The first answer is a plain file, which is refused with a message. The second is a
        // folder, which ends the asking.
        return ++asked == 1 ? folders.filePath("plain") : folders.path();  // a file is no folder
    };
    int messages = 0;
    // The message box blocks the click below until it is closed, so its answer has to be arranged
    // beforehand. Accepting it lets the dialog ask for a folder again.
    onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), "largeMessageBox");
        EXPECT_EQ(box->text(), "You don't have write permissions for this folder.");
        ++messages;
        box->accept();
    });
    auto d = open();
    QTest::mouseClick(child<QPushButton>(*d, "chooseOriginalFolderButton"), Qt::LeftButton);  // disabled
    // The button is disabled while the originals go to a relative folder, so the click must not
    // reach the chooser.
    EXPECT_EQ(asked, 0);
    child<QRadioButton>(*d, "origSpecifyFolderRadioButton")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(*d, "chooseOriginalFolderButton"), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(child<QComboBox>(*d, "lastOriginalFoldersComboBox")->currentText(), folders.path());
    EXPECT_TRUE(JobDialog::folderIsWritable(folders.path()));
    EXPECT_FALSE(JobDialog::folderIsWritable(folders.filePath("plain")));
    // A folder that does not exist is not writable either; the check does not promise that it
    // could be made.
    EXPECT_FALSE(JobDialog::folderIsWritable(folders.filePath("missing")));
}

// An earlier version kept the password in the settings: it moves into the credential store.
TEST_F(JobDialogTest, StoredPasswordMovesIntoTheCredentialStore)
{
    QSettings().setValue("lastHalcynePassword", "old-secret");
    auto d = open();
    EXPECT_EQ(child<QLineEdit>(*d, "uploadHalcynePasswordLineEdit")->text(), "old-secret");
    // The move happens while the dialog is being made. No configuration() call is needed, so
    // closing the dialog at once still leaves the password in the store and out of the settings.
    EXPECT_EQ(store.entries.value(JobDialog::PASSWORD_KEY), "old-secret");
    EXPECT_FALSE(QSettings().contains("lastHalcynePassword"));
    EXPECT_FALSE(settingsFileBytes().contains("old-secret"));
}

// A password the store holds is the one shown, also beside a stale one an earlier version left in
// the settings; the store keeps it as it is.
TEST_F(JobDialogTest, ThePasswordInTheStoreIsShownAndKept)
{
    // The pass without a stale password comes first, so the second pass differs from it only by
    // the old entry in the settings.
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "with a stale one in the settings" : "alone");
        store.entries[JobDialog::PASSWORD_KEY] = "in-store";
        if (stale)
            QSettings().setValue("lastHalcynePassword", "old-secret");
        auto d = open();
        EXPECT_EQ(child<QLineEdit>(*d, "uploadHalcynePasswordLineEdit")->text(), "in-store");
        EXPECT_EQ(store.entries.value(JobDialog::PASSWORD_KEY), "in-store");
    }
}

// Without a reachable store the password is not remembered, and never written in the clear.
TEST_F(JobDialogTest, UnreachableStoreRemembersNoPassword)
{
    // Set before the dialog opens, so reading and writing the password both meet an unreachable
    // store.
    store.available = false;
    {
        auto d = open();
        child<QLineEdit>(*d, "uploadHalcynePasswordLineEdit")->setText("fresh-secret");
        // The job at hand still gets the typed password; only remembering it fails. This call is
        // also the one that would have written it to the settings.
        EXPECT_EQ(d->configuration().uploadHalcyneConfiguration.password, "fresh-secret");
    }
    EXPECT_FALSE(settingsFileBytes().contains("fresh-secret"));
    EXPECT_TRUE(store.entries.isEmpty());
    auto again = open();
    EXPECT_TRUE(child<QLineEdit>(*again, "uploadHalcynePasswordLineEdit")->text().isEmpty());
}

TEST_F(JobDialogTest, PresetListsFollowTheCatalogue)
{
    auto d = open();
    auto* groups = child<QComboBox>(*d, "presetGroupComboBox");
    // Moved off the first group, so that index 0 after the rebuild is a real change and not the
    // starting value.
    groups->setCurrentIndex(1);
    auto* extra = new PresetGroup("Extra");
    manager.setPresetGroups(manager.groups() << extra);  // the list is rebuilt and falls back to its first group
    EXPECT_EQ(items(groups), QStringList({"Basic", "Outdoors", "Extra"}));
    EXPECT_EQ(groups->currentIndex(), 0);
    // Made editable so that the box can show a name that is in no group. The preset is looked up
    // by the shown text, and an unknown name gives none.
    child<QComboBox>(*d, "presetComboBox")->setEditable(true);
    child<QComboBox>(*d, "presetComboBox")->setEditText("No such preset");
    EXPECT_FALSE(d->configuration().chosenPreset);
}

// The dialog's fields are dark with light text, the sharpening spin box and its arrows too (it
// was a white field in the dark dialog).
TEST_F(JobDialogTest, EveryFieldIsDarkWithReadableText)
{
    auto d = open();
    d->show();
    QApplication::processEvents();
    for (const char* name : {"sourceFolderLineEdit", "spinBoxSharpen", "presetComboBox"}) {
        SCOPED_TRACE(name);
        QWidget* field = child<QWidget>(*d, name);
        const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The pixels are counted by colour. The commonest colour is taken as the background, and
        // the colour whose grey lies farthest from it stands for the text, so no exact colour is
        // fixed by the test.
        QHash<QRgb, int> count;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ++count[shot.pixel(x, y)];
        QRgb background = 0;
        int most = 0, contrast = 0;
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            contrast = qMax(contrast, qAbs(qGray(it.key()) - qGray(background)));
        // On the grey scale of 0 to 255 the background has to stay under 80, and the text has to
        // differ from it by at least 120.
        EXPECT_LT(qGray(background), 80) << std::hex << background;
        EXPECT_GE(contrast, 120);
    }
    // The arrows of the spin box stand out from its buttons.
    auto* spin = child<QSpinBox>(*d, "spinBoxSharpen");
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_SpinBoxUp;
    // The style is asked where the up button lies, because its place and size depend on the
    // platform and the style sheet. Only that part is grabbed, so the digits of the box are not
    // counted as an arrow.
    const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
    const QImage buttons = spin->grab(up).toImage().convertToFormat(QImage::Format_RGB32);
    int light = 0;
    // Each pixel with a grey above 150 adds one. More than three are wanted, so a stray light
    // pixel does not pass for an arrow.
    for (int y = 0; y < buttons.height(); ++y)
        for (int x = 0; x < buttons.width(); ++x)
            light += qGray(buttons.pixel(x, y)) > 150;
    EXPECT_GT(light, 3) << "no arrow on the up button";
}

// Each place choice enables its own fields and no other, as stored and as the user switches:
// a chosen folder (its button and the recent list), a folder beside the photos (its name), or
// none (overwrite; delete or leave the originals).
TEST_F(JobDialogTest, EachPlaceChoiceEnablesOnlyItsOwnFields)
{
    const QStringList outputFields = {"chooseOutputFolderButton", "lastOutputFoldersComboBox", "outputFolderLineEdit"};
    const QStringList originalFields = {"chooseOriginalFolderButton", "lastOriginalFoldersComboBox",
                                        "backupFolderLineEdit"};
    // The mode is the number kept in the settings for the radio button beside it, so the table
    // also fixes those numbers: renumbering them would misread settings already stored.
    const struct {
        const char* key;
        int mode;
        const char* radio;
        QStringList fields;
        QStringList enabled;
    } cases[] = {
        {"outputMode", 0, "outSpecifyFolderRadioButton", outputFields,
         {"chooseOutputFolderButton", "lastOutputFoldersComboBox"}},
        {"outputMode", 1, "outRelativeFolderRadioButton", outputFields, {"outputFolderLineEdit"}},
        {"outputMode", 2, "outOverwriteRadioButton", outputFields, {}},
        {"backupMode", 0, "origSpecifyFolderRadioButton", originalFields,
         {"chooseOriginalFolderButton", "lastOriginalFoldersComboBox"}},
        {"backupMode", 1, "origRelativeFolderRadioButton", originalFields, {"backupFolderLineEdit"}},
        {"backupMode", 2, "origDeleteRadioButton", originalFields, {}},
        {"backupMode", 3, "origLeaveRadioButton", originalFields, {}},
    };
    // The names come back in the order of the given list, so the expected lists in the table have
    // to follow that order as well.
    const auto enabledOf = [](JobDialog& d, const QStringList& fields) {
        QStringList on;
        for (const QString& name : fields)
            if (QWidget* w = d.findChild<QWidget*>(name); w && w->isEnabled())
                on << name;
        return on;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.mode);
        QSettings().setValue(QLatin1String(c.key), c.mode);
        auto stored = open();
        ASSERT_TRUE(child<QRadioButton>(*stored, c.radio)->isChecked());
        EXPECT_EQ(enabledOf(*stored, c.fields), c.enabled);
        // Cleared so that the next dialog starts from the defaults and the choice is really made
        // by clicks.
        QSettings().clear();
        // The same choice made in a dialog opened with the defaults.
        auto chosen = open();
        // The other choices of the same group are clicked first. Fields they enabled have to be
        // switched off again by the last click, which a single click from the defaults would not
        // show.
        for (const auto& other : cases)
            if (QLatin1String(other.key) == QLatin1String(c.key) && other.mode != c.mode)
                child<QRadioButton>(*chosen, other.radio)->click();
        child<QRadioButton>(*chosen, c.radio)->click();
        EXPECT_EQ(enabledOf(*chosen, c.fields), c.enabled);
    }
}

// The dialog's rows: a field stands beside its label or its choice, and a folder's name lines
// up under the list of recent folders of the choice above it.
TEST_F(JobDialogTest, FieldsStandInTheRowsAndColumnsOfTheirChoices)
{
    auto d = open();
    d->show();
    // Places are read only once the window is exposed, when the layout has given the fields their
    // final positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    const auto at = [&](const char* name) { return placeIn(*d, name); };
    const struct {
        const char* field;
        const char* beside;  // in the field's row, to its left
        const char* above;   // in the field's column, in the row above
    } cases[] = {
        {"sourceFolderLineEdit", "sourceFolderLabel", nullptr},
        {"includeSubfoldersCheckBox", nullptr, "sourceFolderLineEdit"},
        {"outputFolderLineEdit", "outRelativeFolderRadioButton", "lastOutputFoldersComboBox"},
        {"backupFolderLineEdit", "origRelativeFolderRadioButton", "lastOriginalFoldersComboBox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QRect field = at(c.field);
        ASSERT_TRUE(field.isValid());
        // A null name in the table means that there is nothing to compare on that side.
        if (c.beside) {
            const QRect beside = at(c.beside);
            EXPECT_TRUE(sameRow(field, beside)) << field.y() << " " << beside.y();
            EXPECT_GT(field.left(), beside.right());
        }
        if (c.above) {
            const QRect above = at(c.above);
            // The left edges have to match exactly, unlike the row check, which allows a few
            // pixels.
            EXPECT_EQ(field.left(), above.left());
            EXPECT_GT(field.top(), above.bottom());
        }
    }
}

// The preset of a job is looked up only in a group the catalogue has: a dialog without a
// catalogue, or with no group chosen, gives none (and reads nothing); a chosen group gives its
// preset of the shown name.
TEST_F(JobDialogTest, ThePresetComesOnlyFromAChosenGroupOfTheCatalogue)
{
    // A null catalogue must give empty lists and no preset. The configuration can still be built.
    JobDialog bare(dir.path(), nullptr, JobDialog::OpenType::Folders, false, true);
    EXPECT_TRUE(items(child<QComboBox>(bare, "presetGroupComboBox")).isEmpty());
    EXPECT_FALSE(bare.configuration().chosenPreset);

    auto d = open();
    auto* groups = child<QComboBox>(*d, "presetGroupComboBox");
    auto* presets = child<QComboBox>(*d, "presetComboBox");
    // Group 1 comes first so that going to 0 is a real change of index, and so that an index of 0
    // taken for "no group" would be noticed.
    for (int group : {1, 0}) {  // the first group is a group too
        SCOPED_TRACE(group);
        groups->setCurrentIndex(group);
        presets->setCurrentIndex(1);
        const QSharedPointer<Preset> chosen = d->configuration().chosenPreset;
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen, manager.groups().at(group)->presets().at(1));
    }
    // -1 is how a combo box says that nothing is selected; it must not be used as a position in
    // the group list.
    groups->setCurrentIndex(-1);
    EXPECT_FALSE(d->configuration().chosenPreset);
}

// The sharpening slider spans the spin box's whole 0 to 150: a stored 150 puts both at their
// ends, the slider moved to its end asks for 150, and neither clips what the other holds.
TEST_F(JobDialogTest, TheSharpeningSliderReachesTheWholeAmount)
{
    QSettings().setValue("Prepress.bSharpen", true);
    QSettings().setValue("Prepress.iSharpen", 150);
    auto d = open();
    auto* slider = child<QSlider>(*d, "sliderSharpen");
    auto* spin = child<QSpinBox>(*d, "spinBoxSharpen");
    EXPECT_EQ(slider->value(), 150);
    EXPECT_EQ(spin->value(), 150);

    for (int amount : {0, 120, 99, 150}) {
        SCOPED_TRACE(amount);
        spin->setValue(amount);
        EXPECT_EQ(slider->value(), amount);
        slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // One slider step moves the amount by 1: 120 becomes 119 and 150 becomes 149, while 0
        // stays at 0. The value is set through the spin box and read back after a slider step, so
        // both directions are covered.
        EXPECT_EQ(spin->value(), qMax(0, amount - 1));
    }
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(spin->value(), 150);
    EXPECT_EQ(d->configuration().prepressSettings.iSharpen, 150);
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(d->configuration().prepressSettings.iSharpen, 0);
}

// The prepress rows: each check box has its own controls beside it, in its own row (the size
// fields by "Resize", the slider, amount and automatic choice by "Sharpen"), the sharpening row
// under the resizing one.
TEST_F(JobDialogTest, PrepressControlsStandInTheRowsOfTheirCheckBoxes)
{
    auto d = open();
    d->show();
    // Without an exposed window the rows have no final geometry to compare.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    const auto at = [&](const char* name) { return placeIn(*d, name); };
    const struct {
        const char* control;
        const char* checkBox;
    } cases[] = {
        {"lineEditW", "checkBoxResize"},          {"comboBoxSizes", "checkBoxResize"},
        {"lineEditDPI", "checkBoxResize"},        {"sliderSharpen", "checkBoxSharpen"},
        {"spinBoxSharpen", "checkBoxSharpen"},    {"checkBoxAutoSharpen", "checkBoxSharpen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const QRect control = at(c.control), box = at(c.checkBox);
        ASSERT_TRUE(control.isValid());
        ASSERT_TRUE(box.isValid());
        EXPECT_TRUE(sameRow(control, box)) << control.y() << " " << box.y();
        EXPECT_GT(control.left(), box.right());
    }
    // Fully below, not merely lower: the top of one check box has to clear the bottom of the
    // other.
    EXPECT_GT(at("checkBoxSharpen").top(), at("checkBoxResize").bottom());
    EXPECT_EQ(at("checkBoxSharpen").left(), at("checkBoxResize").left());
}

// Whatever moves the sharpening amount (a stored value, the slider's keys and clicks, the spin
// box's steps), the slider and the spin box show the same amount, the one the job takes, inside
// 0 to 150; the full amount puts the slider at its end and none at its start.
TEST_F(JobDialogTest, TheSharpeningSliderAndAmountAgreeAtEveryStep)
{
    // Sharpening is switched on so that the amount the job takes can be compared with the one
    // shown.
    QSettings().setValue("Prepress.bSharpen", true);
    const auto agree = [](JobDialog& d, int expected) {
        auto* slider = child<QSlider>(d, "sliderSharpen");
        auto* spin = child<QSpinBox>(d, "spinBoxSharpen");
        EXPECT_EQ(spin->value(), expected);
        EXPECT_EQ(slider->value(), spin->value());
        // This call also stores the amount, so the setting changes with every check and has to be
        // written anew before a dialog that should start from a given value.
        EXPECT_EQ(d.configuration().prepressSettings.iSharpen, expected);
        if (expected == 150) {
            EXPECT_EQ(slider->value(), slider->maximum()) << "the full amount leaves the slider short of its end";
        }
        if (expected == 0) {
            EXPECT_EQ(slider->value(), slider->minimum());
        }
    };

    const struct {
        int stored;
        int shown;
    } stored[] = {{-5, 0}, {0, 0}, {1, 1}, {149, 149}, {150, 150}, {151, 150}, {1000, 150}};
    // Stored values outside 0 to 150 are pulled to the nearer end: -5 shows 0, and 151 and 1000
    // show 150.
    for (const auto& s : stored) {
        SCOPED_TRACE(testing::Message() << "stored " << s.stored);
        QSettings().setValue("Prepress.iSharpen", s.stored);
        auto d = open();
        agree(*d, s.shown);
    }

    // The loop above leaves 150 in the settings, so the start value is reset here.
    QSettings().setValue("Prepress.iSharpen", 0);
    auto d = open();
    auto* slider = child<QSlider>(*d, "sliderSharpen");
    auto* spin = child<QSpinBox>(*d, "spinBoxSharpen");
    // Read from the slider, so the expected page moves follow whatever step the dialog gives it.
    const int page = slider->pageStep();
    const struct {
        QAbstractSlider::SliderAction action;
        const char* name;
        int by; // the amount's move, before it is held inside 0 to 150
    } sliderSteps[] = {
        {QAbstractSlider::SliderSingleStepAdd, "one step up", 1},
        {QAbstractSlider::SliderSingleStepSub, "one step down", -1},
        {QAbstractSlider::SliderPageStepAdd, "a page up", page},
        {QAbstractSlider::SliderPageStepSub, "a page down", -page},
        {QAbstractSlider::SliderToMaximum, "to the end", 1000},
        {QAbstractSlider::SliderToMinimum, "to the start", -1000},
    };
    for (int start : {0, 1, 75, 141, 149, 150}) {
        for (const auto& step : sliderSteps) {
            SCOPED_TRACE(testing::Message() << "slider " << step.name << " from " << start);
            // The start is set through the spin box here and through the slider in the second
            // loop, so each control is seen to carry the other along before it is moved itself.
            spin->setValue(start);
            agree(*d, start);
            slider->triggerAction(step.action);
            // The move is added first and then held in range: one step up from 150 stays at 150,
            // and one step down from 0 stays at 0.
            agree(*d, qBound(0, start + step.by, 150));
        }
        for (int by : {1, -1, 10, -10, 200}) {
            SCOPED_TRACE(testing::Message() << "spin box by " << by << " from " << start);
            slider->setValue(start);
            agree(*d, start);
            spin->stepBy(by);
            // 141 + 10 = 151 is held at 150, and 1 - 10 = -9 at 0. The step of 200 overshoots from
            // every start and ends at 150.
            agree(*d, qBound(0, start + by, 150));
        }
    }
}
