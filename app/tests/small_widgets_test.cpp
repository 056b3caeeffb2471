/*
 * Drives the strength control, the two combo boxes, the line edit and the space bar filter with
 * synthetic key and mouse events, then checks what they report, hold or draw. The strength tests
 * find the inner slider and spin box by object name and spy on valueChanged(int, bool), whose flag
 * is false for the slider's report and true for the spin box's. Those reports can arrive through
 * the event queue, so events are processed before a spy is read or found empty. The tree combo box
 * tests run on a small two-level model whose entries carry a key under Qt::UserRole. Each test
 * builds its own widgets, so no state passes from one to the next.
 */
#include "SliderWrapper.h"
#include "SmallWidgets.h"
#include "StrengthWidget.h"

#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {
// Turns the recorded arguments into typed pairs in the order of emission, so that a whole sequence
// of reports can be compared at once. The spy must be on a signal with at least two arguments, an
// int and then a bool.
QList<QPair<int, bool>> values(const QSignalSpy& spy)
{
    QList<QPair<int, bool>> out;
    for (const auto& call : spy)
        out << qMakePair(call.at(0).toInt(), call.at(1).toBool());
    return out;
}
}  // namespace

TEST(StrengthWidget, TypedValueIsReportedAndMovesTheSlider)
{
    StrengthWidget widget;
    widget.show();
    auto* spin = widget.findChild<SpinBoxWrapper*>(QStringLiteral("strengthSpinBox"));
    ASSERT_NE(spin, nullptr);
    QSignalSpy spy(&widget, SIGNAL(valueChanged(int, bool)));
    // Selected text is replaced by the first key; without this the digits would join the 22 the
    // box starts with.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("150"));
    QCoreApplication::processEvents();
    // last() on an empty list is invalid, so the test has to stop here if nothing was reported.
    ASSERT_FALSE(spy.isEmpty());
    // Typing goes digit by digit and may report values on the way, so only the final pair is
    // pinned.
    EXPECT_EQ(values(spy).last(), qMakePair(150, true));
    EXPECT_EQ(widget.value(), 150);  // the looks browser reads value()
}

TEST(StrengthWidget, SliderMoveReportsTwiceSpinBoxSecond)
{
    StrengthWidget widget;
    auto* slider = widget.findChild<SliderWrapper*>(QStringLiteral("strengthSlider"));
    auto* spin = widget.findChild<SpinBoxWrapper*>(QStringLiteral("strengthSpinBox"));
    QSignalSpy spy(&widget, SIGNAL(valueChanged(int, bool)));
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);  // 22 + 10
    EXPECT_TRUE(spy.isEmpty());  // queued
    QCoreApplication::processEvents();
    // One slider move gives two reports of the same value: the slider's own, then the one from the
    // spin box after it took the value over. Comparing the full list fixes the order and rules out
    // a third.
    EXPECT_EQ(values(spy), (QList<QPair<int, bool>>{{32, false}, {32, true}}));
    EXPECT_EQ(spin->value(), 32);
}

TEST(StrengthWidget, SilentSetAndDoubleClickReset)
{
    StrengthWidget widget;
    widget.show();
    auto* slider = widget.findChild<SliderWrapper*>(QStringLiteral("strengthSlider"));
    auto* spin = widget.findChild<SpinBoxWrapper*>(QStringLiteral("strengthSpinBox"));
    QSignalSpy spy(&widget, SIGNAL(valueChanged(int, bool)));
    QSignalSpy reset(&widget, SIGNAL(strengthReset()));
    widget.setValue(30);
    // Without this a report still waiting in the queue would go unnoticed and the spy would look
    // empty too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(slider->value(), 30);
    EXPECT_EQ(spin->value(), 30);

    // The default differs from the 30 set above, so the reset has a change to report.
    widget.setDefault(100);
    QTest::mouseDClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 9));
    // The reset signal is counted before events are processed: it comes directly from the double
    // click, not through the queue.
    EXPECT_EQ(reset.count(), 1);
    QCoreApplication::processEvents();
    ASSERT_FALSE(spy.isEmpty());
    // The first report after the reset carries the slider's flag, so the reset takes the same path
    // as a slider move.
    EXPECT_EQ(values(spy).first(), qMakePair(100, false));
    EXPECT_EQ(widget.value(), 100);
    EXPECT_EQ(spin->value(), 100);
}

// With no photograph the strength shows no value: the box empty, the slider at its default (100
// without one), and nothing reported; the next value shows again.
TEST(StrengthWidget, ClearedValueShowsNothingAndReportsNothing)
{
    const struct {
        const char* name;
        int standard;  // 0: none set
        int slider;
    } cases[] = {{"a default of its own", 120, 120}, {"no default", 0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrengthWidget widget;
        widget.show();
        auto* slider = widget.findChild<SliderWrapper*>(QStringLiteral("strengthSlider"));
        auto* spin = widget.findChild<SpinBoxWrapper*>(QStringLiteral("strengthSpinBox"));
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(spin, nullptr);
        if (c.standard)
            widget.setDefault(c.standard);
        // 30 is neither 120 nor 100, so a slider that stayed where it was would fail the check
        // below.
        widget.setValue(30);
        QCoreApplication::processEvents();
        // The spy starts only after the events of setValue(30) have run, so whatever it records
        // stems from the clearing or the later setValue(40).
        QSignalSpy spy(&widget, SIGNAL(valueChanged(int, bool)));
        widget.clearValue();
        QCoreApplication::processEvents();
        EXPECT_TRUE(spy.isEmpty()) << spy.count();
        // The text is compared because a spin box holds a number even when it shows none; value()
        // could not tell an empty box.
        EXPECT_EQ(spin->text(), QString());
        EXPECT_EQ(slider->value(), c.slider);
        widget.setValue(40);
        QCoreApplication::processEvents();
        EXPECT_TRUE(spy.isEmpty());
        EXPECT_EQ(spin->text(), QStringLiteral("40"));
        EXPECT_EQ(widget.value(), 40);
    }
}

TEST(StrengthWidget, FormGeometryAndNames)
{
    StrengthWidget widget;
    EXPECT_EQ(widget.size(), QSize(312, 44));
    auto* label = widget.findChild<QLabel*>(QStringLiteral("strengthLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("STRENGTH"));
    widget.setLabel(QStringLiteral("AMOUNT"));
    EXPECT_EQ(label->text(), QStringLiteral("AMOUNT"));
    // The accessible name joins the object names of the parent and the child with a slash.
    EXPECT_EQ(widget.findChild<SliderWrapper*>(QStringLiteral("strengthSlider"))->accessibleName(),
              QStringLiteral("strengthWidget/strengthSlider"));
    // The slider test's expected 32 rests on this starting value plus one page step of 10.
    EXPECT_EQ(widget.value(), 22);
}

namespace {
// Builds two groups of three entries; for g = 1 and i = 2 the text is "look 1.2" and the key
// "guid-1-2". Groups get no key, so a search under Qt::UserRole can only hit entries. The parent
// owns the model.
QStandardItemModel* treeModel(QObject* parent)
{
    auto* model = new QStandardItemModel(parent);
    for (int g = 0; g < 2; ++g) {
        auto* group = new QStandardItem(QStringLiteral("group %1").arg(g));
        for (int i = 0; i < 3; ++i) {
            auto* item = new QStandardItem(QStringLiteral("look %1.%2").arg(g).arg(i));
            item->setData(QStringLiteral("guid-%1-%2").arg(g).arg(i), Qt::UserRole);
            group->appendRow(item);
        }
        model->appendRow(group);
    }
    return model;
}
}  // namespace

TEST(TreeComboBox, OpeningExpandsTheFirstGroupOnlyWhenAllAreCollapsed)
{
    TreeComboBox box;
    box.setModel(treeModel(&box));
    box.show();
    box.showPopup();
    EXPECT_TRUE(box.treeView()->isExpanded(box.model()->index(0, 0)));
    box.hidePopup();

    TreeComboBox other;
    other.setModel(treeModel(&other));
    other.show();
    // With one group already open, the popup must leave the tree as it is and keep the first group
    // closed.
    other.treeView()->expand(other.model()->index(1, 0));
    other.showPopup();
    EXPECT_FALSE(other.treeView()->isExpanded(other.model()->index(0, 0)));
    other.hidePopup();
}

TEST(TreeComboBox, FindAndSelectEntriesInsideGroups)
{
    TreeComboBox box;
    box.setModel(treeModel(&box));
    // The entries are children of the groups, so a search without MatchRecursive would see only
    // the two top rows and miss them.
    const QModelIndex hit = box.findIndex(QStringLiteral("guid-1-2"), Qt::UserRole, Qt::MatchRecursive);
    ASSERT_TRUE(hit.isValid());
    // A row number alone would not do: row 2 exists only inside a group, while the top level ends
    // at row 1.
    box.selectIndex(hit);
    EXPECT_EQ(box.currentText(), QStringLiteral("look 1.2"));
    EXPECT_FALSE(box.findIndex(QStringLiteral("nowhere"), Qt::UserRole, Qt::MatchRecursive).isValid());
}

TEST(TreeComboBox, BranchClickKeepsTheListOpenAndALookClosesIt)
{
    TreeComboBox box;
    box.setModel(treeModel(&box));
    box.resize(200, 24);
    box.show();
    box.showPopup();
    QTreeView* view = box.treeView();
    ASSERT_TRUE(view->isVisible());
    const QModelIndex second = box.model()->index(1, 0);
    const QRect rect = view->visualRect(second);
    ASSERT_GT(rect.left(), 2);  // room for the branch indicator
    // An item's rectangle starts after its indentation, so half of its left edge lies in the
    // branch column of the same row. A click there must not count as a choice.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() / 2, rect.center().y()));
    EXPECT_TRUE(view->isVisible());

    // This entry is on screen only because opening the popup expanded the first group; in a closed
    // group its rectangle would be empty and the click would miss.
    const QModelIndex look = box.model()->index(1, 0, box.model()->index(0, 0));
    view->setCurrentIndex(look);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(look).center());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(box.currentText(), QStringLiteral("look 0.1"));
}

TEST(RightAlignedComboBox, DrawsItsTextAtTheRightEdgeAndOnlyFrameWhenEmpty)
{
    RightAlignedComboBox box;
    box.resize(240, 30);
    box.addItem(QString());
    box.addItem(QStringLiteral("MMMM"));
    QPalette pal = box.palette();
    // Styles differ in the palette role they use for combo box text, so both roles are made red.
    pal.setColor(QPalette::Text, Qt::red);
    pal.setColor(QPalette::ButtonText, Qt::red);
    box.setPalette(pal);
    // Gives the leftmost and rightmost column with a reddish pixel. Without one, minX stays at the
    // image width and maxX at -1.
    auto redColumns = [&box] {
        const QImage image = box.grab().toImage();
        int minX = image.width(), maxX = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        return qMakePair(minX, maxX);
    };
    box.setCurrentIndex(0);
    EXPECT_EQ(redColumns().second, -1);
    box.setCurrentIndex(1);
    const auto span = redColumns();
    // This must come first: with no red at all the left column equals the image width and would
    // pass the next check.
    ASSERT_GE(span.second, 0);
    EXPECT_GT(span.first, box.width() / 2);
}

TEST(AcceptableLineEdit, OnlyKeypadEnterAccepts)
{
    AcceptableLineEdit edit;
    QSignalSpy spy(&edit, SIGNAL(accepted()));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 0);
    // The press alone reports nothing; the signal comes with the release of the keypad key.
    QTest::keyPress(&edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(spy.count(), 0);
    QTest::keyRelease(&edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SpaceBarFilter, SpaceReachesTextFieldsAndDropDownsOnly)
{
    struct Case {
        QWidget* widget;
        bool whiteListed;
    };
    QLineEdit edit;
    QComboBox combo;
    SliderWrapper slider;
    QGraphicsView view;
    for (const Case& c : {Case{&edit, true}, Case{&combo, true}, Case{&slider, false}, Case{&view, false}}) {
        // A fresh filter for each widget lets its signal counts start from zero.
        SpaceBarFilter filter;
        c.widget->installEventFilter(&filter);
        QSignalSpy pressed(&filter, SIGNAL(spacePressed()));
        QSignalSpy released(&filter, SIGNAL(spaceReleased()));
        EXPECT_EQ(isWhiteListed(c.widget), c.whiteListed);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // The event is handed to the filter directly, so no focus or visible window is needed.
        // True means the filter swallows the space, false that the widget gets it.
        EXPECT_EQ(filter.eventFilter(c.widget, &press), !c.whiteListed);
        EXPECT_EQ(filter.eventFilter(c.widget, &release), !c.whiteListed);
        EXPECT_EQ(pressed.count(), c.whiteListed ? 0 : 1);
        EXPECT_EQ(released.count(), c.whiteListed ? 0 : 1);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // Keys other than space pass even where the space itself is swallowed.
        EXPECT_FALSE(filter.eventFilter(c.widget, &other));
        c.widget->removeEventFilter(&filter);
    }
    SpaceBarFilter filter;
    edit.installEventFilter(&filter);
    // Here the key takes the full route through the installed filter and has to arrive as text.
    QTest::keyClick(&edit, Qt::Key_Space);
    EXPECT_EQ(edit.text(), QStringLiteral(" "));
    EXPECT_FALSE(isWhiteListed(nullptr));
}
