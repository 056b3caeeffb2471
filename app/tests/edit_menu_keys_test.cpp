// The Edit menu's undo and redo in the correction window: every key their entries carry does its
// work there. Redo takes Ctrl+Y beside the platform's Ctrl+Shift+Z, as desktop programs do.
#include "MainWindow.h"
#include "MainWindowForm.h"

#include "Environment.h"
#include "LoaderTestHelpers.h"
#include "MainWindowOptions.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

void press(QWidget* window, const QKeySequence& key)
{
    for (int i = 0; i < key.count(); ++i) {
        const int k = key[i];
        QTest::keyClick(window, Qt::Key(k & ~Qt::KeyboardModifierMask), Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask));
    }
}

}  // namespace

TEST(EditMenuKeys, EveryUndoAndRedoKeyDoesItsWorkInTheWindow)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "png"});
    auto* options = new MainWindowOptions;
    options->fileList = QStringList{photo("rocket.jpg")};
    options->defaultPresetName = QStringLiteral("Zentro '21");
    options->hasFileControls = true;
    options->hasMenu = true;
    MainWindow w(nullptr, nullptr, options);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(waitFor([&w] {
        return !w.pageLoading() && w.currentImage() && w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED;
    }));
    // Window shortcuts need the window active; without a window manager it is made so here.
    QApplication::setActiveWindow(&w);
    ASSERT_EQ(QApplication::activeWindow(), &w);

    QAction* undo = w.form()->undoButton->defaultAction();
    QAction* redo = w.form()->redoButton->defaultAction();
    ASSERT_TRUE(undo && redo);
    ASSERT_TRUE(w.form()->menuEdit->actions().contains(undo));
    ASSERT_TRUE(w.form()->menuEdit->actions().contains(redo));
    EXPECT_TRUE(undo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Z"))));
    // Whatever the desktop's own list: the menu shows the first.
    EXPECT_EQ(redo->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));

    const SharedLmvImage image = w.currentImage();
    QUndoStack* stack = image->undoStack();
    image->setUberValue(60, IMMEDIATE);
    image->setUberValue(80, IMMEDIATE);
    ASSERT_GE(stack->index(), 2);
    for (const QKeySequence& key : undo->shortcuts()) {
        SCOPED_TRACE(key.toString().toStdString());
        const int at = stack->index();
        press(&w, key);
        EXPECT_EQ(stack->index(), at - 1);
        stack->redo();
    }
    for (const QKeySequence& key : redo->shortcuts()) {
        SCOPED_TRACE(key.toString().toStdString());
        stack->undo();
        const int at = stack->index();
        press(&w, key);
        EXPECT_EQ(stack->index(), at + 1);
        EXPECT_EQ(image->uber()->uberStrength, 80);
    }
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
}
