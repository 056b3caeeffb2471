// The standalone save dialog: the file types offered per kind of file list, the example name,
// the custom-name validator, the folder choice, and the settings it stores and restores.
#include "DialogTestHelpers.h"
#include "FolderChooser.h"
#include "LoaderTestHelpers.h"
#include "SaveFileDialog.h"
#include "SettingsStore.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QComboBox>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

QList<SharedLmvImage> docs(const QStringList& paths)
{
    QList<SharedLmvImage> out;
    for (const QString& p : paths)
        out << document(p);
    return out;
}

QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class SaveDialog : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        folderchooser::hook() = nullptr;
        QSettings().clear();
    }
    template <typename W>
    static W* child(QDialog& d, const char* name)
    {
        W* w = d.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

}  // namespace

TEST_F(SaveDialog, FileTypesOfferedPerKindOfList)
{
    struct Case {
        QStringList files;
        int kind;
        QStringList texts;
    };
    const Case cases[] = {
        {{"/p/a.jpg"}, 0, {"JPEG", "TIFF 8bpp", "PNG"}},
        {{"/p/a.png"}, 1, {"JPEG", "TIFF 8bpp", "PNG", "To original format"}},
        {{"/p/a.CR2"}, 2, {"TIFF 16bpp", "TIFF 8bpp", "JPEG", "PNG"}},
        {{"/p/a.jpg", "/p/b.tif"}, 3, {"JPEG", "TIFF 8bpp", "PNG", "To original format"}},
        {{"/p/a.nef", "/p/b.JPEG"},
         4,
         {"JPEG", "TIFF 8bpp", "RAW to TIFF 16bpp, others to JPEG", "RAW to Tiff 8bpp, others to JPEG"}},
        {{"/p/a.nef", "/p/b.jpg", "/p/c.png"},
         5,
         {"JPEG", "TIFF 8bpp", "RAW to TIFF 16bpp, others to JPEG", "RAW to Tiff 8bpp, others to JPEG"}},
        {{"/p/a.dng", "/p/c.png"},
         6,
         {"JPEG", "TIFF 8bpp", "RAW to TIFF 16bpp, others to JPEG", "RAW to Tiff 8bpp, others to JPEG"}},
    };
    for (const Case& c : cases) {
        SaveFileDialog dialog(docs(c.files));
        EXPECT_EQ(dialog.fileListType(), c.kind) << c.files.join(",").toStdString();
        EXPECT_EQ(items(child<QComboBox>(dialog, "saveFileType")), c.texts);
        EXPECT_EQ(child<QComboBox>(dialog, "saveFileType")->currentIndex(), 0);
    }
    // A stored type the list does not offer leaves the first offered one.
    QSettings().setValue("iSaveTypeOption", 2);
    SaveFileDialog jpegs(docs({"/p/a.jpg"}));
    EXPECT_EQ(child<QComboBox>(jpegs, "saveFileType")->currentText(), "JPEG");
}

TEST(SaveDialogSuffix, EachSaveTypeGivesItsSuffix)
{
    struct Case {
        const char* original;
        int option;
        const char* suffix;
    } cases[] = {{"png", 0, "jpg"},  {"jpg", 1, "tif"},  {"jpg", 2, "tif"},  {"JPEG", 3, "jpg"}, {"jpg", 4, "jpg"},
                 {"PNG", 3, "png"},  {"png", 4, "png"},  {"tiff", 3, "tif"}, {"bmp", 3, "tif"}, {"CR2", 4, "tif"},
                 {"", 3, "tif"},     {"gif", 4, "tif"},  {"jpg", 5, "png"},  {"png", 6, "jpg"}, {"tif", -1, "jpg"}};
    for (const Case& c : cases)
        EXPECT_EQ(SaveFileDialog::getSuffixFor(c.original, c.option), QString(c.suffix))
            << c.original << " " << c.option;
}

TEST_F(SaveDialog, ExampleNameFollowsRuleCustomTextAndType)
{
    struct Case {
        QStringList files;  // the first one names the example
        int rule;
        const char* custom;
        int typeValue;
        const char* expected;
    };
    const Case cases[] = {{{"/p/IMG_0001.CR2", "/p/b.jpg"}, 0, "", 4, "IMG_0001_Lumivant.tif"},
                          {{"/p/IMG_0001.CR2"}, 1, "Trip", 0, "Trip1.jpg"},
                          {{"/p/IMG_0001.CR2"}, 2, "-edit", 5, "IMG_0001-edit.png"},
                          {{"/p/a.JPEG", "/p/b.nef"}, 0, "", 3, "a_Lumivant.jpg"}};
    for (const Case& c : cases) {
        SaveFileDialog dialog(docs(c.files));
        const int at = dialog.getSaveTypeOptions().indexOf(c.typeValue);
        ASSERT_GE(at, 0);
        child<QComboBox>(dialog, "fileNamePredefinedOptions")->setCurrentIndex(c.rule);
        QTest::keyClicks(child<QLineEdit>(dialog, "customFileName"), c.custom);
        child<QComboBox>(dialog, "saveFileType")->setCurrentIndex(at);
        EXPECT_EQ(child<QLabel>(dialog, "exampleFileName")->text(), c.expected);
    }
}

TEST_F(SaveDialog, CustomNameRefusesPathCharacters)
{
    SaveFileDialog dialog(docs({"/p/a.jpg"}));
    auto* rule = child<QComboBox>(dialog, "fileNamePredefinedOptions");
    rule->setCurrentIndex(1);
    auto* custom = child<QLineEdit>(dialog, "customFileName");
    EXPECT_TRUE(custom->isEnabled());
    QTest::keyClicks(custom, "a/b\\c:d*e?f\"g<h>i");
    EXPECT_EQ(custom->text(), "abcdefghi");
}

TEST_F(SaveDialog, CustomLocationAsksForAFolder)
{
    int asked = 0;
    QString answer;
    folderchooser::hook() = [&](QWidget*, const QString& title, const QString&) {
        ++asked;
        EXPECT_EQ(title, "Select a directory");
        return answer;
    };
    SaveFileDialog dialog(docs({"/p/a.jpg"}));
    auto* location = child<QComboBox>(dialog, "saveLocation");
    auto* folders = child<QComboBox>(dialog, "customSaveLocation");
    location->setCurrentIndex(1);  // none remembered: the chooser opens; cancelled
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(location->currentIndex(), 0);
    EXPECT_EQ(folders->count(), 0);
    answer = "/tmp/chosen";
    location->setCurrentIndex(1);
    EXPECT_EQ(folders->currentText(), "/tmp/chosen");
    EXPECT_TRUE(folders->isEnabled());
    answer.clear();  // cancelled with a remembered folder: nothing changes
    QTest::mouseClick(child<QPushButton>(dialog, "choose"), Qt::LeftButton);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(location->currentIndex(), 1);
    EXPECT_EQ(folders->count(), 1);
}

// A stored colour space is taken when it is one of the six, else the list keeps its first item; a
// save type is looked up by list position, a position off the list giving the first type.
TEST_F(SaveDialog, StoredColourSpaceAndTypePositionsOnTheListOnly)
{
    const struct { int stored, shown; } spaces[] = {{0, 0}, {2, 2}, {5, 5}, {6, 0}, {-1, 0}, {100, 0}};
    for (const auto& c : spaces) {
        SCOPED_TRACE(c.stored);
        QSettings().setValue("iSaveColorSpaceOption", c.stored);
        SaveFileDialog dialog(docs({"/p/a.jpg"}));
        EXPECT_EQ(child<QComboBox>(dialog, "outputColorSpaceComboBox")->currentIndex(), c.shown);
    }
    // Raw files only: the first type is 2, not the 0 that memory beside the list may hold.
    SaveFileDialog dialog(docs({"/p/a.CR2", "/p/b.nef"}));
    const QList<int> types = dialog.getSaveTypeOptions();
    ASSERT_EQ(types, QList<int>({2, 1, 0, 5}));
    for (int i = 0; i < types.size(); ++i)
        EXPECT_EQ(dialog.fileTypeOptionFromIndex(i), types.at(i)) << i;
    for (int off : {-1, -2, int(types.size()), int(types.size()) + 5})
        EXPECT_EQ(dialog.fileTypeOptionFromIndex(off), 2) << off;
}

// A stored position shows where its list holds it; one off the list leaves the first entry. The
// custom name is open to typing only under a naming rule that uses it.
TEST_F(SaveDialog, StoredPositionsShowOnTheirListsOnly)
{
    const struct {
        const char* key;
        const char* box;
        int count;
    } lists[] = {
        {"iSaveLocationOption", "saveLocation", 2},
        {"iPresetFileNameOption", "fileNamePredefinedOptions", 3},
        {"iResizeMode", "sizeReductionOptions", 6},
    };
    for (const auto& l : lists) {
        for (const int stored : {1, l.count - 1, l.count, l.count + 1, -1, 100}) {
            SCOPED_TRACE(std::string(l.key) + "=" + std::to_string(stored));
            QSettings().clear();
            QSettings().setValue(l.key, stored);
            SaveFileDialog dialog(docs({"/p/a.jpg"}));
            auto* box = child<QComboBox>(dialog, l.box);
            ASSERT_EQ(box->count(), l.count);
            const int shown = stored >= 0 && stored < l.count ? stored : 0;
            EXPECT_EQ(box->currentIndex(), shown);
            if (QByteArray(l.box) == "fileNamePredefinedOptions") {
                EXPECT_EQ(child<QLineEdit>(dialog, "customFileName")->isEnabled(), shown != 0);
                EXPECT_EQ(child<QLabel>(dialog, "customLabel")->isEnabled(), shown != 0);
            }
        }
    }
    // The stored way with names already taken is the one the save goes with; an unknown one
    // replaces, as with nothing stored.
    const struct {
        int stored, sent;
    } modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.stored);
        QSettings().clear();
        QSettings().setValue("iOverwriteMode", m.stored);
        SaveFileDialog dialog(docs({"/p/a.jpg"}));
        int sent = -100;
        QObject::connect(&dialog, &SaveFileDialog::requestSaveImages,
                         [&](SaveDialogOptions o, QList<SharedLmvImage>) { sent = o.overwriteMode; });
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        EXPECT_EQ(sent, m.sent);
    }
    // A stored custom folder is offered, open to a change only when the custom location is stored.
    for (const int location : {0, 1}) {
        SCOPED_TRACE(location);
        QSettings().clear();
        QSettings().setValue("iSaveLocationOption", location);
        QSettings().setValue("sCustomSaveLocation", "/f/b");
        SettingsStore::saveLast(10, {"/f/a", "/f/b", "/f/c"}, "customSaveLocations");
        SaveFileDialog dialog(docs({"/p/a.jpg"}));
        EXPECT_EQ(child<QComboBox>(dialog, "customSaveLocation")->currentText(), "/f/b");
        EXPECT_EQ(child<QComboBox>(dialog, "customSaveLocation")->isEnabled(), location == 1);
        EXPECT_EQ(child<QPushButton>(dialog, "choose")->isEnabled(), location == 1);
    }
}

TEST_F(SaveDialog, DefaultsWithNothingStored)
{
    SaveFileDialog dialog(docs({"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(dialog.windowTitle(), "Save files");
    EXPECT_EQ(child<QLabel>(dialog, "fileCountLabel")->text(), "Saving 2 photos:");
    EXPECT_EQ(child<QComboBox>(dialog, "outputColorSpaceComboBox")->currentIndex(), 3);
    EXPECT_EQ(child<QComboBox>(dialog, "outputColorSpaceComboBox")->currentText(), "Same as original / sRGB");
    EXPECT_EQ(child<QLineEdit>(dialog, "customSubfolderName")->text(), "Corrected");
    EXPECT_TRUE(child<QRadioButton>(dialog, "radioReplaceExisting")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dialog, "saveSettings")->isChecked());
    EXPECT_FALSE(child<QComboBox>(dialog, "sizeReductionOptions")->isEnabled());
    const SaveDialogOptions none = SaveFileDialog::loadOptionsFromSettings();
    EXPECT_EQ(none.colorSpaceOption, 0);
    EXPECT_EQ(none.lmvSaveSettings.fJpegQuality, 0.0f);
}

// The count says what will be saved: a photograph the window could not open is refused by the
// save, so it is not counted with them, and the example name is not made from it.
TEST_F(SaveDialog, TheCountAndTheExampleLeaveOutWhatTheWindowCouldNotOpen)
{
    const struct {
        QStringList files;
        QList<int> failed;  // positions the window could not open
        const char* count;
        const char* example;
    } cases[] = {
        {{"/p/one.jpg"}, {}, "Saving 1 photo:", "one_Lumivant.jpg"},
        {{"/p/grey.png", "/p/b.jpg", "/p/c.jpg"}, {0}, "Saving 2 of 3 photos:", "b_Lumivant.jpg"},
        {{"/p/a.jpg", "/p/grey.png", "/p/cmyk.tif"}, {1, 2}, "Saving 1 of 3 photos:", "a_Lumivant.jpg"},
        // Nothing to save: the dialog says so and offers no Save.
        {{"/p/grey.jpg"}, {0}, "Nothing to save: the photo could not be opened.", "grey_Lumivant.jpg"},
        {{"/p/grey.png", "/p/cmyk.jpg"}, {0, 1}, "Nothing to save: none of the 2 photos could be opened.",
         "grey_Lumivant.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const QList<SharedLmvImage> images = docs(c.files);
        for (int at : c.failed) {
            images[at]->setLoadFailure("'" + c.files[at] + "': greyscale and CMYK images are not supported");
            images[at]->setLoadStatus(LmvImage::LOAD_FAILED);
        }
        // A load that was only stopped ends LOAD_FAILED without a reason: that photograph is saved.
        if (c.failed.isEmpty())
            images.first()->setLoadStatus(LmvImage::LOAD_FAILED);
        SaveFileDialog dialog(images);
        child<QComboBox>(dialog, "saveFileType")->setCurrentIndex(dialog.getSaveTypeOptions().indexOf(3));
        EXPECT_EQ(child<QLabel>(dialog, "fileCountLabel")->text(), c.count);
        EXPECT_EQ(child<QLabel>(dialog, "exampleFileName")->text(), c.example);
        const bool nothing = c.failed.size() == c.files.size();
        EXPECT_EQ(child<QLabel>(dialog, "fileCountLabel")->toolTip().isEmpty(), c.failed.isEmpty() || nothing);
        EXPECT_EQ(SaveFileDialog::nothingCanBeSaved(images), nothing);
        auto* save = child<QPushButton>(dialog, "saveButton");
        EXPECT_EQ(save->isEnabled(), !nothing);
        EXPECT_EQ(child<QCheckBox>(dialog, "saveSettings")->isEnabled(), !nothing);
        EXPECT_EQ(child<QPushButton>(dialog, "cancelButton")->isDefault(), nothing);
        if (nothing) {
            int sent = 0;
            QObject::connect(&dialog, &SaveFileDialog::requestSaveImages, [&sent] { ++sent; });
            save->click();
            QMetaObject::invokeMethod(&dialog, "saveButtonClicked", Q_ARG(bool, false));
            EXPECT_EQ(sent, 0) << "nothing is sent when nothing can be saved";
            dialog.show();
            dialogtest::screenshot(&dialog, c.files.size() == 1 ? "save-dialog-nothing-to-save-1"
                                                                 : "save-dialog-nothing-to-save-2");
        }
        if (c.failed.size() == 1 && c.files.size() == 3) {
            dialog.show();
            dialogtest::screenshot(&dialog, "save-dialog-with-a-refused-photo");
        }
    }
}

// The form opens at 692 by 472 without a context-help button, every control in its cell of the
// grid (the labels of the middle column right-aligned and centred on their line), "Save" the
// default button.
TEST_F(SaveDialog, TheFormOpensAtItsSizeWithEachControlInItsCell)
{
    SaveFileDialog dialog(docs({"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* grid = dialog.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    struct Cell {
        const char* name;
        int row, column, columns;
    } cells[] = {
        {"fileCountLabel", 0, 0, 1},  {"saveLocation", 0, 2, 1},
        {"choose", 1, 1, 1},          {"customSaveLocation", 1, 2, 1},
        {"putInSubFolder", 2, 1, 1},  {"customSubfolderName", 2, 2, 1},
        {"namingLabel", 4, 0, 1},     {"fileNamePredefinedOptions", 4, 2, 1},
        {"customLabel", 5, 1, 1},     {"customFileName", 5, 2, 1},
        {"label_3", 6, 1, 1},         {"exampleFileName", 6, 2, 1},
        {"label_6", 7, 0, 2},         {"fileSettingsLabel", 9, 0, 1},
        {"label_7", 9, 1, 1},         {"saveFileType", 9, 2, 1},
        {"label", 10, 1, 1},          {"outputColorSpaceComboBox", 10, 2, 1},
        {"reduceSize", 11, 1, 1},     {"sizeReductionOptions", 11, 2, 1},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.name);
        QWidget* w = dialog.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr);
        const int index = grid->indexOf(w);
        ASSERT_GE(index, 0) << "not in the grid";
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(columns, c.columns);
        if (c.column == 1) {
            EXPECT_EQ(grid->itemAt(index)->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // The three choices for a name already taken share the cell right of their label, in order.
    QLayoutItem* choices = grid->itemAtPosition(7, 2);
    ASSERT_TRUE(choices && choices->layout());
    QStringList order;
    for (int i = 0; i < choices->layout()->count(); ++i)
        if (QWidget* w = choices->layout()->itemAt(i)->widget())
            order << w->objectName();
    EXPECT_EQ(order, (QStringList{"radioReplaceExisting", "radioKeepBoth", "radioStop"}));
    EXPECT_TRUE(child<QPushButton>(dialog, "saveButton")->isDefault());
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(692, 472));
    // Below the grid, one line: the keep-settings box at the left, then "Save" and "Cancel".
    const QRect form = child<QCheckBox>(dialog, "reduceSize")->geometry();
    const QRect keep = child<QCheckBox>(dialog, "saveSettings")->geometry();
    const QRect save = child<QPushButton>(dialog, "saveButton")->geometry();
    const QRect cancel = child<QPushButton>(dialog, "cancelButton")->geometry();
    for (const QRect& r : {keep, save, cancel}) {
        EXPECT_GT(r.top(), form.bottom());
        EXPECT_LE(r.bottom(), dialog.height());
        EXPECT_NEAR(r.center().y(), save.center().y(), 2);
    }
    EXPECT_LT(keep.right(), save.left());
    EXPECT_LT(save.right(), cancel.left());
    dialog.hide();
}

// The location choice sits on the line of the file count, the custom folder below it.
TEST_F(SaveDialog, TheLocationChoiceIsOnTheLineOfTheFileCount)
{
    SaveFileDialog dialog(docs({"/p/a.jpg", "/p/b.jpg"}));
    dialog.show();
    QApplication::processEvents();
    auto* count = child<QLabel>(dialog, "fileCountLabel");
    auto* location = child<QComboBox>(dialog, "saveLocation");
    auto* custom = child<QComboBox>(dialog, "customSaveLocation");
    const QRect at = location->geometry(), label = count->geometry(), below = custom->geometry();
    EXPECT_LE(at.top(), label.center().y());
    EXPECT_GE(at.bottom(), label.center().y());
    EXPECT_LT(at.bottom(), below.top());
    EXPECT_GT(at.left(), label.right());
    dialog.hide();
}

// What "Save" stores comes back in the next dialog and from loadOptionsFromSettings.
TEST_F(SaveDialog, SettingsRoundTrip)
{
    int n = 0;
    folderchooser::hook() = [&](QWidget*, const QString&, const QString&) { return QString("/f/%1").arg(n++); };
    SaveDialogOptions sent;
    {
        SaveFileDialog dialog(docs({"/p/a.nef", "/p/b.jpg"}));
        child<QComboBox>(dialog, "saveLocation")->setCurrentIndex(1);
        for (int i = 0; i < 10; ++i)  // eleven folders in all
            QTest::mouseClick(child<QPushButton>(dialog, "choose"), Qt::LeftButton);
        child<QCheckBox>(dialog, "putInSubFolder")->setChecked(true);
        child<QLineEdit>(dialog, "customSubfolderName")->setText("Done");
        child<QComboBox>(dialog, "fileNamePredefinedOptions")->setCurrentIndex(2);
        child<QLineEdit>(dialog, "customFileName")->setText("-v2");
        child<QRadioButton>(dialog, "radioStop")->setChecked(true);
        child<QComboBox>(dialog, "saveFileType")->setCurrentIndex(2);  // value 4
        child<QComboBox>(dialog, "outputColorSpaceComboBox")->setCurrentIndex(2);
        child<QCheckBox>(dialog, "reduceSize")->setChecked(true);
        child<QComboBox>(dialog, "sizeReductionOptions")->setCurrentIndex(4);
        child<QCheckBox>(dialog, "saveSettings")->setChecked(true);
        int signals_ = 0;
        QObject::connect(&dialog, &SaveFileDialog::requestSaveImages,
                         [&](SaveDialogOptions o, QList<SharedLmvImage> images) {
                             sent = o;
                             ++signals_;
                             EXPECT_EQ(images.size(), 2);
                         });
        dialogtest::screenshot(&dialog, "save-file-dialog");
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        EXPECT_EQ(signals_, 1);
        EXPECT_EQ(dialog.result(), 1);
    }
    EXPECT_EQ(sent.saveLocationOption, 1);
    EXPECT_EQ(sent.customSaveLocation, "/f/10");
    EXPECT_TRUE(sent.putInSubFolder);
    EXPECT_EQ(sent.subfolderName, "Done");
    EXPECT_EQ(sent.fileNameOption, 2);
    EXPECT_EQ(sent.customFileName, "-v2");
    EXPECT_EQ(sent.overwriteMode, 2);
    EXPECT_EQ(sent.saveTypeOption, 4);
    EXPECT_EQ(sent.colorSpaceOption, 2);
    EXPECT_TRUE(sent.lmvSaveSettings.bResize);
    EXPECT_EQ(sent.lmvSaveSettings.iResizeMode, 4);
    EXPECT_FLOAT_EQ(sent.lmvSaveSettings.fJpegQuality, 0.93f);
    EXPECT_EQ(sent.lmvSaveSettings.iColorSpace, 2);
    EXPECT_TRUE(QSettings().value("bShouldUsePreservedSettings").toBool());

    const SaveDialogOptions loaded = SaveFileDialog::loadOptionsFromSettings();
    EXPECT_EQ(loaded.saveLocationOption, sent.saveLocationOption);
    EXPECT_EQ(loaded.customSaveLocation, sent.customSaveLocation);
    EXPECT_EQ(loaded.putInSubFolder, sent.putInSubFolder);
    EXPECT_EQ(loaded.subfolderName, sent.subfolderName);
    EXPECT_EQ(loaded.fileNameOption, sent.fileNameOption);
    EXPECT_EQ(loaded.customFileName, sent.customFileName);
    EXPECT_EQ(loaded.overwriteMode, sent.overwriteMode);
    EXPECT_EQ(loaded.saveTypeOption, sent.saveTypeOption);
    EXPECT_EQ(loaded.colorSpaceOption, sent.colorSpaceOption);
    EXPECT_EQ(loaded.lmvSaveSettings.bResize, true);
    EXPECT_EQ(loaded.lmvSaveSettings.iResizeMode, 4);
    EXPECT_FLOAT_EQ(loaded.lmvSaveSettings.fJpegQuality, 0.93f);
    EXPECT_EQ(loaded.lmvSaveSettings.iColorSpace, 2);

    SaveFileDialog again(docs({"/p/a.nef", "/p/b.jpg"}));
    QStringList expectedFolders;
    for (int i = 1; i <= 10; ++i)
        expectedFolders << QString("/f/%1").arg(i);
    EXPECT_EQ(items(child<QComboBox>(again, "customSaveLocation")), expectedFolders);
    EXPECT_EQ(child<QComboBox>(again, "customSaveLocation")->currentText(), "/f/10");
    EXPECT_TRUE(child<QComboBox>(again, "customSaveLocation")->isEnabled());
    EXPECT_EQ(child<QComboBox>(again, "saveLocation")->currentIndex(), 1);
    EXPECT_TRUE(child<QCheckBox>(again, "putInSubFolder")->isChecked());
    EXPECT_EQ(child<QLineEdit>(again, "customSubfolderName")->text(), "Done");
    EXPECT_EQ(child<QComboBox>(again, "fileNamePredefinedOptions")->currentIndex(), 2);
    EXPECT_TRUE(child<QRadioButton>(again, "radioStop")->isChecked());
    EXPECT_EQ(child<QComboBox>(again, "saveFileType")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(again, "outputColorSpaceComboBox")->currentIndex(), 2);
    EXPECT_TRUE(child<QComboBox>(again, "sizeReductionOptions")->isEnabled());
    EXPECT_EQ(child<QComboBox>(again, "sizeReductionOptions")->currentIndex(), 4);
    EXPECT_FALSE(child<QCheckBox>(again, "saveSettings")->isChecked());

    // Unticked box: every choice is stored, the preserved-settings switch is off.
    QTest::mouseClick(child<QPushButton>(again, "saveButton"), Qt::LeftButton);
    EXPECT_FALSE(QSettings().value("bShouldUsePreservedSettings").toBool());
    EXPECT_EQ(QSettings().value("iSaveTypeOption").toInt(), 4);
}

TEST_F(SaveDialog, CancelStoresAndSendsNothing)
{
    SaveFileDialog dialog(docs({"/p/a.jpg"}));
    int sent = 0;
    QObject::connect(&dialog, &SaveFileDialog::requestSaveImages, [&] { ++sent; });
    dialogtest::onNextModal([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("cancelButton"), Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// An open drop-down of the dark dialog is readable: in the picture of its list, the entries' text
// stands out from their background (it was white on light grey).
TEST_F(SaveDialog, AnOpenDropDownIsReadable)
{
    // As in the application: its own style sheet on the application object.
    QFile css(QStringLiteral(":/Style/stylesheet.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    // and the window it opens over, with a style sheet of its own.
    QMainWindow window;
    window.setStyleSheet(QStringLiteral("QToolButton {}"));
    window.show();
    SaveFileDialog dialog(docs({"/p/a.jpg"}), &window);
    dialog.show();
    QApplication::processEvents();
    for (const char* name : {"saveFileType", "outputColorSpaceComboBox", "fileNamePredefinedOptions", "saveLocation"}) {
        SCOPED_TRACE(name);
        auto* box = child<QComboBox>(dialog, name);
        ASSERT_GE(box->count(), 2);
        box->showPopup();
        QApplication::processEvents();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(view->isVisible());
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        dialogtest::screenshot(view->viewport(), QStringLiteral("save-dropdown-%1").arg(QLatin1String(name)));
        // An entry that is not the current one, without the selection's colours.
        const int row = box->currentIndex() == 0 ? 1 : 0;
        const QRect item = view->visualRect(box->model()->index(row, 0)).adjusted(2, 2, -2, -2) & shot.rect();
        ASSERT_FALSE(item.isEmpty());
        const QRgb background = shot.pixel(item.right() - 1, item.center().y());
        int contrast = 0;
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.left(); x <= item.right(); ++x)
                contrast = qMax(contrast, qAbs(qGray(shot.pixel(x, y)) - qGray(background)));
        EXPECT_GE(contrast, 120) << "text on " << std::hex << background;
        box->hidePopup();
        QApplication::processEvents();
    }
    qApp->setStyleSheet(QString());
}

// Every greyed text of the dialog (the fields, the choose button, the labels of what is off) still
// reads on its ground as drawn: at least 4.5:1 (grey on the dark field was 2.3 to 2.8:1, and the
// greys after that measured 3.9 to 4.5:1 under a virtual display).
TEST_F(SaveDialog, DisabledFieldsReadOnTheirGround)
{
    SaveFileDialog dialog(docs({"/p/a.jpg"}));
    dialog.show();
    QApplication::processEvents();
    auto* subfolder = child<QLineEdit>(dialog, "customSubfolderName");
    auto* reduction = child<QComboBox>(dialog, "sizeReductionOptions");
    ASSERT_FALSE(subfolder->isEnabled());
    ASSERT_FALSE(reduction->isEnabled());
    const QImage whole = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int measured = 0;
    for (QWidget* field : dialog.findChildren<QWidget*>()) {
        const bool text = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                          qobject_cast<QAbstractButton*>(field) || qobject_cast<QLabel*>(field);
        if (!text || field->isEnabled() || !field->isVisible())
            continue;
        const QString shown = qobject_cast<QLineEdit*>(field) ? static_cast<QLineEdit*>(field)->text() +
                                                                     static_cast<QLineEdit*>(field)->placeholderText()
                              : qobject_cast<QComboBox*>(field)      ? static_cast<QComboBox*>(field)->currentText()
                              : qobject_cast<QAbstractButton*>(field) ? static_cast<QAbstractButton*>(field)->text()
                                                                      : static_cast<QLabel*>(field)->text();
        if (shown.trimmed().isEmpty())
            continue;
        SCOPED_TRACE(field->objectName().toStdString());
        // From a picture of the whole dialog: a label draws on its parent's ground. Inside the
        // frame, where the text is.
        const QRect inside =
            QRect(field->mapTo(&dialog, QPoint(0, 0)), field->size()).adjusted(3, 3, -3, -3).intersected(whole.rect());
        const auto [ground, ink] = shotcheck::groundAndInk(whole, inside);
        EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
        dialogtest::screenshot(field, QStringLiteral("save-disabled-%1").arg(field->objectName()));
        ++measured;
    }
    EXPECT_GE(measured, 2);
}

// The three sections (where, naming, file settings) stand apart: between two sections the gap is
// that between two lines of one section plus an empty line 10 pixels high.
TEST_F(SaveDialog, EachSectionStandsApartFromTheOneAbove)
{
    SaveFileDialog dialog(docs({"/p/a.jpg", "/p/b.jpg"}));
    dialog.show();
    QApplication::processEvents();
    auto* grid = dialog.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    // Rows holding controls, in order; 3 and 8 are the rows between sections.
    const int rows[] = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11};
    const int spacing = grid->verticalSpacing();
    ASSERT_GT(spacing, 0);
    for (size_t i = 1; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        const int above = rows[i - 1], below = rows[i];
        SCOPED_TRACE(QStringLiteral("rows %1 and %2").arg(QString::number(above), QString::number(below)).toStdString());
        const QRect a = grid->cellRect(above, 2), b = grid->cellRect(below, 2);
        ASSERT_TRUE(a.isValid() && b.isValid());
        ASSERT_GT(b.height(), 10) << "a line of controls is taller than the spacer";
        const int gap = b.top() - a.bottom() - 1;
        if (below == above + 1)
            EXPECT_EQ(gap, spacing);
        else
            EXPECT_EQ(gap, spacing + 10) << "a section starts after a 10-pixel line of its own";
    }
    dialog.hide();
}

// Choosing a naming rule as the user does: the custom text and its label are offered exactly
// with the rules that use them, both ways.
TEST_F(SaveDialog, TheCustomNameAndItsLabelFollowTheChosenRule)
{
    QSettings().clear();
    SaveFileDialog dialog(docs({"/p/a.jpg"}));
    auto* rules = child<QComboBox>(dialog, "fileNamePredefinedOptions");
    ASSERT_EQ(rules->currentIndex(), 0);
    for (const int rule : {1, 0, 2, 1, 0}) {
        SCOPED_TRACE(rule);
        rules->setCurrentIndex(rule);
        EXPECT_EQ(child<QLineEdit>(dialog, "customFileName")->isEnabled(), rule != 0);
        EXPECT_EQ(child<QLabel>(dialog, "customLabel")->isEnabled(), rule != 0);
    }
}

// With no custom folder stored (remembered folders or not), the folder list and its button are
// closed until the user chooses the custom location, and close again when the other is chosen.
TEST_F(SaveDialog, TheFolderListIsClosedUntilTheCustomLocationIsChosen)
{
    int asked = 0;
    folderchooser::hook() = [&](QWidget*, const QString&, const QString&) {
        ++asked;
        return QString();
    };
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered);
        QSettings().clear();
        if (remembered)
            SettingsStore::saveLast(10, {"/f/a", "/f/b"}, "customSaveLocations");
        SaveFileDialog dialog(docs({"/p/a.jpg"}));
        auto* location = child<QComboBox>(dialog, "saveLocation");
        ASSERT_EQ(location->currentIndex(), 0);
        EXPECT_FALSE(child<QComboBox>(dialog, "customSaveLocation")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(dialog, "choose")->isEnabled());
        if (!remembered)
            continue;
        for (const int chosen : {1, 0, 1, 0}) {
            SCOPED_TRACE(chosen);
            location->setCurrentIndex(chosen);
            EXPECT_EQ(child<QComboBox>(dialog, "customSaveLocation")->isEnabled(), chosen == 1);
            EXPECT_EQ(child<QPushButton>(dialog, "choose")->isEnabled(), chosen == 1);
        }
    }
    EXPECT_EQ(asked, 0) << "a remembered folder is there to choose: no chooser";
}
