// The file-collision dialog: the proposed free name, the four answers and a refused new name.
#include "DialogTestHelpers.h"
#include "SaveFileCollisionDialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the collision dialog through button clicks and key presses against files in a temporary
// directory, then checks what exec() returns and which path requestChangeName carries. The fixture
// takes "IMG_0001_Lumivant.jpg" and its "-1" form before each of its tests, so "-2" is the first
// free name. Modal tests register their callback with onNextModal before exec(), because exec()
// blocks until the dialog closes. Widgets are looked up by object name, so renaming one in the
// dialog breaks these tests. The CollisionNames tests use directories of their own and also call
// the static name functions directly.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// GoogleTest builds a new fixture object for each test, so files made in one test cannot take
// names in another; the directory goes when the object is destroyed.
class Collision : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conflict = dir.filePath("IMG_0001_Lumivant.jpg");
        // An ASSERT that fails inside touch() returns from touch() only, but GoogleTest still
        // skips the test body after any fatal failure during SetUp.
        touch(conflict);
        touch(dir.filePath("IMG_0001_Lumivant-1.jpg"));
    }
    QTemporaryDir dir;
    QString conflict;
};

}  // namespace

TEST_F(Collision, ProposesTheFirstFreeNameAndSendsItsPath)
{
    SaveFileCollisionDialog dialog(conflict);
    auto* edit = dialog.findChild<QLineEdit*>("newNameLineEdit");
    ASSERT_NE(edit, nullptr);
    // The field holds the name without its suffix; ".jpg" comes back in the path that the signal
    // carries.
    EXPECT_EQ(edit->text(), "IMG_0001_Lumivant-2");
    EXPECT_EQ(dialog.findChild<QLabel*>("conflictingFileName")->text(), "IMG_0001_Lumivant.jpg");
    EXPECT_EQ(dialog.windowTitle(), "Files already exist");
    QSignalSpy sent(&dialog, &SaveFileCollisionDialog::requestChangeName);
    dialogtest::onNextModal([](QDialog* d) {
        dialogtest::screenshot(d, "save-file-collision-dialog");
        QTest::mouseClick(d->findChild<QPushButton*>("changeNameButton"), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), 2);
    // Fatal on purpose: at(0) on an empty spy would be out of range.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0).toString(), dir.path() + "/IMG_0001_Lumivant-2.jpg");
}

// The sentence that says the file exists is set at 13 pixels, above the dialog's 11-pixel labels.
TEST_F(Collision, TheMessageStandsOutFromTheOtherLabels)
{
    SaveFileCollisionDialog dialog(conflict);
    dialog.show();
    QApplication::processEvents();
    auto* message = dialog.findChild<QLabel*>("label");
    auto* name = dialog.findChild<QLabel*>("conflictingFileName");
    ASSERT_TRUE(message && name);
    EXPECT_EQ(message->font().pixelSize(), 13);
    EXPECT_EQ(name->font().pixelSize(), 11);
    dialog.hide();
}

// The form reads from top to bottom: the sentence, the taken name, the choices, the new name,
// then the buttons in one row, Cancel first; nothing lies over anything else.
TEST_F(Collision, TheFormStandsInItsOrder)
{
    SaveFileCollisionDialog dialog(conflict);
    dialog.show();
    // The limit is the largest int in milliseconds, about 24 days, so a slow display delays this
    // test rather than failing it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, std::numeric_limits<int>::max()));
    // Maps a widget to dialog coordinates, so widgets with different parents can be compared. It
    // reads the geometry at each call, which lets the checks at the end see the layout after the
    // error label is shown. A missing widget records a failure and gives a null rectangle instead
    // of a crash.
    const auto rect = [&](const char* name) {
        QWidget* w = dialog.findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()) : QRect();
    };
    const char* column[] = {"label", "conflictingFileName", "label_3", "newNameLineEdit", "cancelButton"};
    for (size_t i = 0; i + 1 < sizeof column / sizeof *column; ++i) {
        SCOPED_TRACE(column[i]);
        EXPECT_FALSE(rect(column[i]).isEmpty());
        // QRect::bottom() is top + height - 1: a label at 10 that is 20 high ends at 29, so the
        // next widget must start at 29 or more.
        EXPECT_LE(rect(column[i]).bottom(), rect(column[i + 1]).top()) << column[i + 1];
    }
    const char* row[] = {"cancelButton", "replaceExistingButton", "changeNameButton", "keepBothButton"};
    for (size_t i = 0; i + 1 < sizeof row / sizeof *row; ++i) {
        SCOPED_TRACE(row[i]);
        EXPECT_LE(rect(row[i]).right(), rect(row[i + 1]).left()) << row[i + 1];
        // one row: each button's height overlaps the next one's
        EXPECT_LT(rect(row[i]).top(), rect(row[i + 1]).bottom()) << row[i + 1];
        // Both comparisons are needed. With one button at 10 to 30 and the next at 40 to 60, the
        // check above passes (10 < 60) and only this one fails (40 < 30).
        EXPECT_LT(rect(row[i + 1]).top(), rect(row[i]).bottom()) << row[i + 1];
    }
    EXPECT_TRUE(dialog.rect().contains(rect("keepBothButton")));
    // The sentences wrap to the dialog's width in any language; every text line is centred.
    for (const char* name : {"label", "label_3"})
        EXPECT_TRUE(dialog.findChild<QLabel*>(name)->wordWrap()) << name;
    for (const char* name : {"label", "conflictingFileName", "label_3", "conflictingFileErrorMessage"})
        EXPECT_EQ(dialog.findChild<QLabel*>(name)->alignment(), Qt::AlignCenter) << name;
    // The refusal shows in its own place, between the new name and the buttons.
    dialog.findChild<QWidget*>("conflictingFileErrorMessage")->show();
    // Showing a hidden widget posts a layout request; until it is processed, the rectangles would
    // still be those without the message.
    QApplication::processEvents();
    EXPECT_LE(rect("newNameLineEdit").bottom(), rect("conflictingFileErrorMessage").top());
    EXPECT_LE(rect("conflictingFileErrorMessage").bottom(), rect("cancelButton").top());
    dialog.hide();
}

TEST_F(Collision, EveryButtonGivesItsResult)
{
    struct Button {
        const char* name;
        int result;
        const char* text;
    };
    const std::vector<Button> buttons = {{"cancelButton", 0, "Cancel"},
                                         {"keepBothButton", 1, "Keep both"},
                                         {"changeNameButton", 2, "Change name"},
                                         {"replaceExistingButton", 3, "Overwrite"}};
    for (const auto& [name, result, text] : buttons) {
        SCOPED_TRACE(name);
        SaveFileCollisionDialog dialog(conflict);
        EXPECT_EQ(dialog.findChild<QPushButton*>(name)->text(), text);
        // The init-capture copies the structured binding into an ordinary variable, since a lambda
        // cannot capture a binding directly before C++20.
        dialogtest::onNextModal(
            [name = name](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(name), Qt::LeftButton); });
        EXPECT_EQ(dialog.exec(), result);
    }
    SaveFileCollisionDialog dialog(conflict);
    // QDialog answers Escape with reject(), so the result is the same 0 as for Cancel.
    dialogtest::onNextModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), 0);
}

// Enter in the new name, as the dialog opens, takes that name: "Change name" is the default.
TEST_F(Collision, EnterTakesTheNewName)
{
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter; both must work.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        SaveFileCollisionDialog dialog(conflict);
        QSignalSpy sent(&dialog, &SaveFileCollisionDialog::requestChangeName);
        dialogtest::onNextModal([key](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>("newNameLineEdit");
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key(key));
        });
        EXPECT_EQ(dialog.exec(), 2);
        ASSERT_EQ(sent.size(), 1);
        // The second pass also expects "-2": accepting the dialog sends the path but leaves no
        // file of that name behind.
        EXPECT_EQ(sent.at(0).at(0).toString(), dir.path() + "/IMG_0001_Lumivant-2.jpg");
    }
}

TEST_F(Collision, ATakenNewNameIsRefusedInPlace)
{
    // The folder carries the photograph's suffix, so typing "folder" leads to "folder.jpg" and
    // meets it.
    QDir(dir.path()).mkdir("folder.jpg");
    SaveFileCollisionDialog dialog(conflict);
    QSignalSpy sent(&dialog, &SaveFileCollisionDialog::requestChangeName);
    int shownErrors = 0;
    dialogtest::onNextModal([&](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("newNameLineEdit");
        auto* change = d->findChild<QPushButton*>("changeNameButton");
        auto* error = d->findChild<QLabel*>("conflictingFileErrorMessage");
        // isVisible() is true only while the parents are shown too, so this is checked from inside
        // the running dialog.
        EXPECT_FALSE(error->isVisible());
        for (const char* taken : {"IMG_0001_Lumivant-1", "folder"}) {
            edit->setText(taken);
            QTest::mouseClick(change, Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            shownErrors += error->isVisible();
        }
        edit->setText("fresh");
        QTest::mouseClick(change, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), 2);
    EXPECT_EQ(shownErrors, 2);
    // Three clicks, one signal: the two refused names send nothing.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0).toString(), dir.path() + "/fresh.jpg");
}

TEST_F(Collision, NewNameRefusesPathCharacters)
{
    SaveFileCollisionDialog dialog(conflict);
    auto* edit = dialog.findChild<QLineEdit*>("newNameLineEdit");
    edit->clear();
    // Typed key by key because QLineEdit::setText() does not apply a validator. Of the 17
    // characters, the eight that are not letters are dropped.
    QTest::keyClicks(edit, "a/b:c*d?e\"f<g>h\\i");
    EXPECT_EQ(edit->text(), "abcdefghi");
}

TEST(CollisionNames, ValidityOfANewName)
{
    QTemporaryDir dir;
    touch(dir.filePath("file.jpg"));
    QDir(dir.path()).mkdir("folder.jpg");
    EXPECT_FALSE(SaveFileCollisionDialog::fileNameIsValid(dir.filePath("file.jpg")));
    EXPECT_FALSE(SaveFileCollisionDialog::fileNameIsValid(dir.filePath("folder.jpg")));
    EXPECT_TRUE(SaveFileCollisionDialog::fileNameIsValid(dir.filePath("free.jpg")));
    EXPECT_TRUE(SaveFileCollisionDialog::fileNameIsValid(dir.filePath(".jpg")));
    // What is neither a file nor a folder takes its name too: the save's rename would replace it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.jpg")).constData(), 0600), 0);
    // QFileInfo::exists() is false for a link whose target is missing, so that test alone would
    // take this name for free.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.filePath("dangling.jpg")).constData()), 0);
    EXPECT_FALSE(SaveFileCollisionDialog::fileNameIsValid(dir.filePath("fifo.jpg")));
    EXPECT_FALSE(SaveFileCollisionDialog::fileNameIsValid(dir.filePath("dangling.jpg")));
    // and the name proposed passes them
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("file-1.jpg")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.filePath("file-2.jpg")).constData()), 0);
    // "file.jpg" is a file, "file-1.jpg" a fifo and "file-2.jpg" a dangling link, so the first
    // free number is 3.
    EXPECT_EQ(SaveFileCollisionDialog::uniqueName(QFileInfo(dir.filePath("file.jpg"))), "file-3");
}

// The proposal is the photograph's own name with a number after it, whatever the name holds.
TEST(CollisionNames, TheProposalKeepsTheNameAsItIs)
{
    QTemporaryDir dir;
    // Percent signs matter because QString::arg() replaces markers such as %1 and %L1 wherever
    // they stand: "a%1b_Lumivant-%1" given 1 would become "a1b_Lumivant-1". The name with two dots
    // loses only what follows the last one.
    const struct {
        const char* name;
        const char* proposal;
    } cases[] = {
        {"a%1b_Lumivant.jpg", "a%1b_Lumivant-1"},
        {"%2 %1.jpg", "%2 %1-1"},
        {"100%.tif", "100%-1"},
        {"%L1x.png", "%L1x-1"},
        {"two.dots.jpg", "two.dots-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        touch(path);
        EXPECT_EQ(SaveFileCollisionDialog::uniqueName(QFileInfo(path)), QString::fromUtf8(c.proposal));
        SaveFileCollisionDialog dialog(path);
        QSignalSpy sent(&dialog, &SaveFileCollisionDialog::requestChangeName);
        dialogtest::onNextModal([](QDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>("changeNameButton"), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), 2);
        ASSERT_EQ(sent.size(), 1);
        // suffix() is the part after the last dot, so "two.dots.jpg" must send "two.dots-1.jpg".
        EXPECT_EQ(sent.at(0).at(0).toString(),
                  dir.path() + "/" + QString::fromUtf8(c.proposal) + "." + QFileInfo(path).suffix());
    }
}
