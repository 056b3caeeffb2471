// Widget helpers under the offscreen platform: the pixmap label, its side widget, line edit
// controllers, animators, dropped files and dock title bars.

#include "Utilities/Widgets/ImageLabelWidgets.h"
#include "Utilities/Widgets/DragDropUtils.h"
#include "Utilities/Widgets/LineEditControllers.h"
#include "Utilities/Widgets/WidgetAnimators.h"

#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// Exercises the widget helpers on real widgets without a screen. The event loop is never started
// by main, so timers, animations and focus changes advance only while a test processes events,
// mostly through waitFor, and Spy counts the signals sent meanwhile. The drop handler's two
// outside calls are answered here by small replacements, one of which leaves the opened paths in
// g_opened for the drop test to read.
QStringList g_opened;
}

namespace DragDropUtils {
// Assigns rather than appends, so g_opened holds the paths of the last call only.
void openFiles(const QStringList& paths) { g_opened = paths; }
}
namespace FileUtilitiesServices {
// Matches only the upper-case form with its dot, so photo.jpg passes only if the caller has turned
// its ending into .JPG.
bool supportedUpperCaseExtension(const QString& s) { return s == ".JPG"; }
}

namespace {
// Counts the emissions of a signal.
struct Spy {
    int n = 0;
    int count() const { return n; }
    template <typename Sender, typename Signal>
    Spy(Sender* sender, Signal signal)
    {
        // The generic lambda takes a signal with any arguments. It holds this object's address, so
        // a Spy must not be copied or moved and the sender must not emit after the Spy is gone.
        QObject::connect(sender, signal, [this](auto...) { ++n; });
    }
};

// Runs the events until `done` holds, with no time limit of its own.
void waitFor(const std::function<bool()>& done)
{
    // The condition is tested first, so one that already holds returns without processing any
    // event.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A pixmap needs the application object, so call this from a running test, not from a static
// initializer.
QPixmap square(int edge)
{
    QPixmap p(edge, edge);
    p.fill(Qt::red);
    return p;
}
} // namespace

TEST(AspectRatioKeepingLabel, GeometryAndDrawing)
{
    AspectRatioKeepingLabel label;
    label.resize(400, 200);
    EXPECT_EQ(label.wastedSpace(), QSize(400 - 5, 200 - 5));
    Spy changed(&label, &AspectRatioKeepingLabel::pixmapChanged);
    label.setPixmap(square(100));
    EXPECT_EQ(changed.count(), 1);
    const QSize target = label.optimumScaledPixmapSize(Qt::KeepAspectRatio);
    // The height is the limit: a square in 400x200 grows to 200x200. That leaves 200 pixels of
    // width, so x is 100 when centred, 200 at the right and 0 at the left.
    EXPECT_EQ(target, QSize(200, 200));
    EXPECT_EQ(label.pixmapX(target), 100);
    EXPECT_EQ(label.pixmapY(target), 0);
    label.setPixmapAlignment(Qt::AlignRight);
    EXPECT_EQ(label.pixmapX(target), 200);
    label.setPixmapAlignment(Qt::AlignLeft);
    EXPECT_EQ(label.pixmapX(target), 0);
    // Each side answers for the other: filling the height of 200 takes a width of 200, and filling
    // the width of 400 takes a height of 400. Wasted space is the label's size less this, so a
    // negative value means the label is too small that way.
    EXPECT_EQ(label.requiredPixmapSpace(), QSize(200, 400));
    EXPECT_EQ(label.wastedSpace(), QSize(200, -200));

    label.setPixmapAlignment(Qt::Alignment());
    // Same size as the label, so the pixels map one to one. The centred square covers x 100 to
    // 299: 150 lies inside it and 50 in the left margin.
    QImage shot(400, 200, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    label.render(&shot);
    EXPECT_EQ(QColor(shot.pixel(150, 100)), QColor(Qt::red));
    EXPECT_NE(QColor(shot.pixel(50, 100)), QColor(Qt::red));
}

TEST(ImageLabelSideWidgetController, DebouncedWidening)
{
    QWidget side;
    // The controller works from both numbers: 30 is the floor it returns to, and 50 is the width
    // to which the wasted space is added.
    side.setMinimumWidth(30);
    side.resize(50, 10);
    AspectRatioKeepingLabel label;
    label.resize(100, 100);
    label.setPixmap(square(100));
    ImageLabelSideWidgetController controller(side, label, nullptr);
    side.show();
    label.show(); // hidden widgets get their resize events only when shown
    QCoreApplication::processEvents();
    EXPECT_EQ(side.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // A burst of resizes ending at 109x100 must lead to one late update, not to one for each step.
    for (int i = 0; i < 10; ++i)
        label.resize(100 + i, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(side.minimumWidth(), 30); // not yet: 200 ms after the last resize
    waitFor([&] { return side.minimumWidth() != 30; });
    // A 109x100 label showing a square wastes 9 - 5 pixels of width.
    EXPECT_EQ(side.minimumWidth(), qMax(30, 50 + label.wastedSpace().width()));

    label.resize(50, 100); // wasted width negative: back to the initial minimum
    waitFor([&] { return side.minimumWidth() == 30; });
    EXPECT_EQ(side.minimumWidth(), 30);
}

TEST(LineEditControllers, ErrorLookAndToolTip)
{
    QLineEdit edit;
    edit.setToolTip("before");
    LineEditErrorStateController controller(edit, nullptr);
    controller.setError();
    EXPECT_EQ(edit.styleSheet(), QString("border: 1px solid red"));
    EXPECT_EQ(edit.toolTip(), QString("before")); // no error tool tip set
    controller.resetError();
    controller.setErrorToolTip("no such image");
    controller.setError();
    // The second call must not save the error text as the original tool tip, or the reset below
    // could not bring back "before".
    controller.setError();
    EXPECT_EQ(edit.toolTip(), QString("no such image"));
    controller.resetError();
    EXPECT_TRUE(edit.styleSheet().isEmpty());
    EXPECT_EQ(edit.toolTip(), QString("before"));
    controller.setError();
    // setText emits textChanged but not textEdited, so the error look also clears when code
    // changes the text.
    edit.setText("typed");
    EXPECT_TRUE(edit.styleSheet().isEmpty());
}

TEST(LineEditControllers, AutoSelectingView)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* edit = new QLineEdit("some path", &window);
    layout->addWidget(other);
    layout->addWidget(edit);
    AutoSelectingTextViewController controller(*edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    window.show();
    // A widget gets keyboard focus only in the active window, and the selection follows from that
    // focus.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    waitFor([&] { return edit->hasSelectedText(); });
    EXPECT_EQ(edit->selectedText(), QString("some path"));
    edit->setText("changed");
    EXPECT_FALSE(edit->hasFocus());
}

TEST(WidgetAnimators, FinishAtOnceAndInvalidTargets)
{
    QWidget parent;
    QWidget child(&parent);
    child.setGeometry(10, 10, 30, 20);
    QWidgetAnimator animator(nullptr, false);
    Spy finished(&animator, &QWidgetAnimator::finished);
    // The child is already at this place, so finished is emitted inside the call and no animation
    // starts, even though one is asked for.
    animator.animate(&child, QRect(10, 10, 30, 20), true);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(animator.animating());

    // A rectangle with negative size is no place at all, so the child is parked out of sight at
    // its own size of 30x20: from -500 - 30 = -530 to -501 across, and from -500 - 20 = -520 to
    // -501 down.
    animator.animate(&child, QRect(0, 0, -1, -1), false);
    EXPECT_EQ(child.geometry(), QRect(QPoint(-530, -520), QPoint(-501, -501)));
    EXPECT_EQ(finished.count(), 2);

    // A real place, without the animation, is taken at once and as it is.
    animator.animate(&child, QRect(5, 6, 40, 30), false);
    EXPECT_EQ(child.geometry(), QRect(5, 6, 40, 30));
    EXPECT_EQ(finished.count(), 3);
}

TEST(WidgetAnimators, TwoWidgetsFinishTogether)
{
    QWidget parent;
    QWidget a(&parent), b(&parent);
    a.setGeometry(0, 0, 10, 10);
    b.setGeometry(0, 0, 10, 10);
    QWidgetAnimator animator(nullptr, false);
    Spy finished(&animator, &QWidgetAnimator::finished);
    Spy all(&animator, &QWidgetAnimator::finishedAll);
    animator.animate(&a, QRect(100, 0, 10, 10), true);
    animator.animate(&b, QRect(0, 100, 20, 20), true);
    EXPECT_TRUE(animator.animating());
    EXPECT_TRUE(animator.animating(&a));
    animator.animate(&a, QRect(100, 0, 10, 10), true); // same target: nothing changes
    // Waits for finishedAll because the first finished may come while the other widget is still
    // moving. The signal finished comes once per widget, finishedAll once for both.
    waitFor([&] { return all.count() > 0; });
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(all.count(), 1);
    EXPECT_EQ(a.geometry(), QRect(100, 0, 10, 10));
    EXPECT_EQ(b.geometry(), QRect(0, 100, 20, 20));
    EXPECT_FALSE(animator.animating());
}

TEST(WidgetAnimators, MaximumSizeModeAndLayouts)
{
    QWidget w;
    w.setGeometry(0, 0, 50, 50);
    // With true the animator drives the maximum size instead of the geometry, so the target's
    // 80x30 shows up in maximumSize.
    QWidgetAnimator animator(nullptr, true);
    Spy all(&animator, &QWidgetAnimator::finishedAll);
    animator.animate(&w, QRect(0, 0, 80, 30), true);
    waitFor([&] { return all.count() > 0; });
    EXPECT_EQ(w.maximumSize(), QSize(80, 30));

    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    QLayoutAnimator layouts(nullptr);
    Spy layoutDone(&layouts, &QLayoutAnimator::finishedAll);
    layouts.animate(layout, QSize(10, 10), true);
    EXPECT_TRUE(layouts.animating(layout));
    waitFor([&] { return layoutDone.count() > 0; });
    EXPECT_FALSE(layouts.animating());
    EXPECT_EQ(g_animate_function[15], 500);
}

TEST(DragDrop, OnlyOpenableFilesCount)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/folder");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(dir.path() + "/photo.jpg").open(QIODevice::WriteOnly);
    QMimeData folderOnly;
    folderOnly.setUrls({QUrl::fromLocalFile(dir.path() + "/folder")});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &folderOnly, Qt::LeftButton, Qt::NoModifier);
    // Starts from a refused event, so an accepted one afterwards can only be the handler's doing.
    enter.ignore();
    DragDropUtils::ExternalFile::dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());

    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(dir.path() + "/folder"), QUrl::fromLocalFile(dir.path() + "/photo.jpg")});
    QDragEnterEvent enter2(QPoint(1, 1), Qt::CopyAction, &both, Qt::LeftButton, Qt::NoModifier);
    enter2.ignore();
    DragDropUtils::ExternalFile::dragEnterEvent(&enter2);
    EXPECT_TRUE(enter2.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &both, Qt::LeftButton, Qt::NoModifier);
    DragDropUtils::ExternalFile::dropEvent(&drop);
    // The folder is left out of the list. The check follows the drop directly, so the handler has
    // to call openFiles before it returns.
    EXPECT_EQ(g_opened, QStringList({dir.path() + "/photo.jpg"}));
}

TEST(DockTitleBars, OldWidgetIsDeleted)
{
    QDockWidget dock;
    // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QWidget> first = new QWidget;
    Utilities::replaceTitleBarWidget(dock, first);
    EXPECT_EQ(dock.titleBarWidget(), first.data());
    Utilities::replaceTitleBarWidget(dock, nullptr);
    // No events run in between, so the old title bar must be deleted at once, not through
    // deleteLater.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(dock.titleBarWidget(), nullptr);
}

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
