// The shortcut field's buttons, the catalogue search field with a container selection
// controller, the spline plot's squares and marks, and the tri-state check box cycle.
#include "UI/Panels/CIconButton.h"
#include "UI/Panels/CShortcutWidget.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Panels/CTristateItemDelegate.h"
#include "Commands/Commander.h"
#include "Commands/ContainerChangeCommand.h"
#include "Asset/ContainerSelectionController.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "UI/Preferences/ShortcutSettingsEditor.h"
#include "Utilities/Spline.h"
#include "UI/Panels/SplineWidget.h"
#include "../../Kit/tests/KitApp.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QLayout>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Widgets = StageSupportGlobalsTest;

// ---- shortcut field ----

// Records what the accept button stores.
struct RecordingDelegate : QAbstractItemDelegate {
    // Texts in the order they were handed over. The test compares the whole list, so a second
    // store for one click would show up as well.
    QStringList stored;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(10, 10); }
    // The base class declares this method const, so recording the text needs the const_cast below.
    // That is well defined here because the test's delegate object is itself not const.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The cast is unchecked, so this delegate may only be given a CShortcutWidget as its
        // editor.
        const QString text = static_cast<CShortcutWidget*>(editor)->text();
        const_cast<RecordingDelegate*>(this)->stored << text;
        model->setData(index, text);
    }
};

TEST_F(Widgets, ShortcutFieldHasAnAcceptButtonOnlyInATreeView)
{
    // A field under a plain widget finds no tree view. It then has a clear button but no accept
    // button, and acceptButton() has to cope with that.
    QWidget plain;
    CShortcutWidget loose(&plain);
    EXPECT_FALSE(loose.treeView());
    EXPECT_FALSE(loose.acceptButtonWidget());
    ASSERT_TRUE(loose.clearButtonWidget());
    EXPECT_FALSE(loose.clearButtonWidget()->icon().isNull());
    EXPECT_EQ(loose.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(loose.focusProxy(), loose.editor());
    loose.acceptButton(); // without a tree view: nothing
    loose.setText("Ctrl+K");
    EXPECT_EQ(loose.text(), "Ctrl+K");
    loose.clearButtonWidget()->click();
    EXPECT_EQ(loose.text(), QString());

    // A table is an item view too, but not a tree, so a field in its viewport gets no accept
    // button either.
    QTableView table;
    CShortcutWidget inTable(table.viewport());
    EXPECT_FALSE(inTable.acceptButtonWidget());

    QStandardItemModel model(2, 2);
    QTreeView tree;
    tree.setModel(&model);
    RecordingDelegate delegate;
    tree.setItemDelegate(&delegate);
    // The field further down is built by hand and not by the delegate. The test therefore makes
    // cell (1, 1) current first and later looks for the accepted text in that cell.
    tree.setCurrentIndex(model.index(1, 1));
    tree.openPersistentEditor(model.index(1, 1));
    // The parent is the viewport, as for an editor that a view opens, and treeView() must still
    // yield the tree itself. The field is declared after the tree so that it is destroyed first;
    // otherwise the tree would delete a child that lives on the stack.
    CShortcutWidget field(tree.viewport());
    ASSERT_EQ(field.treeView(), &tree);
    ASSERT_TRUE(field.acceptButtonWidget());
    EXPECT_FALSE(field.acceptButtonWidget()->icon().isNull());
    auto* row = field.layout();
    EXPECT_EQ(row->indexOf(field.editor()), 0);
    EXPECT_EQ(row->indexOf(field.acceptButtonWidget()), 1);
    EXPECT_EQ(row->indexOf(field.clearButtonWidget()), 2);
    EXPECT_EQ(row->spacing(), 1);
    field.setText("F5");
    // One click must pass the text through the delegate into the model, so both the recorded list
    // and the cell are checked.
    field.acceptButtonWidget()->click();
    EXPECT_EQ(delegate.stored, QStringList({"F5"}));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "F5");
    EXPECT_FALSE(tree.isPersistentEditorOpen(model.index(1, 1)));
}

// ---- search field ----

struct Search : Widgets {
    void SetUp() override
    {
        Widgets::SetUp();
        MemoryManager::instance(); // the virtual container the controller browses needs its allocator
        // The commander is one instance shared by the tests, and the test below compares absolute
        // counts, so each run has to start from an empty list.
        Commander::instance()->clear();
        // Handing the field to the controller also sets the field's own controller pointer, which
        // the test checks first.
        controller.reset(new ContainerSelectionController(nullptr, nullptr, nullptr, &field, nullptr));
    }
    void TearDown() override
    {
        // The controller goes before the commander is emptied and before the base fixture is torn
        // down, the reverse of the order in SetUp.
        controller.reset();
        Commander::instance()->clear();
        Widgets::TearDown();
    }
    // Returns the newest command, or null when there is none or when it is of another type.
    // Callers assert on the result before they read its fields.
    const ContainerChangeCommand* last()
    {
        Commander* c = Commander::instance();
        return c->count() ? dynamic_cast<const ContainerChangeCommand*>(c->command(c->count() - 1)) : nullptr;
    }
    // Declared before the controller, which holds its address, so the field is also destroyed
    // after it.
    CSimpleSearchWidget field;
    std::unique_ptr<ContainerSelectionController> controller;
};

TEST_F(Search, ReturnAndClearGoThroughTheController)
{
    EXPECT_EQ(field.controller, controller.get());
    EXPECT_EQ(field.placeholderText(), "Search");

    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(Commander::instance()->count(), 0); // empty field: nothing

    field.setSearchString("harbour");
    EXPECT_EQ(field.searchString(), "harbour");
    QTest::keyClick(&field, Qt::Key_Return);
    ASSERT_EQ(Commander::instance()->count(), 1);
    ASSERT_TRUE(last());
    EXPECT_EQ(last()->text(), "Change Container");
    EXPECT_EQ(last()->after.search, "harbour");

    // Clearing is a container change of its own: the second command leads from "harbour" back to
    // an empty search.
    field.clear();
    ASSERT_EQ(Commander::instance()->count(), 2);
    EXPECT_EQ(last()->before.search, "harbour");
    EXPECT_EQ(last()->after.search, QString());
    EXPECT_TRUE(field.text().isEmpty());

    // Clearing an empty field still tells the controller.
    field.clear();
    EXPECT_EQ(Commander::instance()->count(), 3);
}

// ---- spline plot ----

QImage paint(SplineWidget& w)
{
    // The image has exactly the widget's size, so the pixel positions in the tests are widget
    // coordinates.
    QImage image(w.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it needs a known colour before anything is
    // drawn.
    image.fill(Qt::white);
    w.render(&image);
    return image;
}

bool isColour(const QImage& image, int x, int y, Qt::GlobalColor colour)
{
    // This is an exact match, which suits solid lines. A blended pixel on an antialiased edge does
    // not pass.
    return image.pixelColor(x, y) == QColor(colour);
}

int count(const QImage& image, Qt::GlobalColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == QColor(colour);
    return n;
}

// Pixels of the antialiased curve: red well above green and blue.
int reddish(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The margin of 60 decides how faint a pixel may be. Half red on white is (255, 128,
            // 128) and counts, as 255 > 188; (255, 200, 200) does not, as 255 is below 260. Dark
            // blue has no red and never counts.
            n += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
    return n;
}

TEST_F(Widgets, SplineSquareAndFrames)
{
    SplineWidget w;
    w.resize(100, 60);
    // The side is the smaller dimension, 60, and the 40 columns left over are split evenly, so the
    // square starts at x = 20.
    EXPECT_EQ(w.plotSquare(), QRect(20, 0, 60, 60));
    const QImage image = paint(w);
    // The outer square's left and right edges, the half and quarter squares from the lower left.
    EXPECT_TRUE(isColour(image, 20, 30, Qt::darkBlue));
    // A width of 60 from x = 20 covers columns 20 to 79, so the last column is 79 and not 80.
    EXPECT_TRUE(isColour(image, 79, 30, Qt::darkBlue));
    EXPECT_FALSE(isColour(image, 15, 30, Qt::darkBlue));
    EXPECT_FALSE(isColour(image, 85, 30, Qt::darkBlue));
    // The half square has side 30 and stands on the lower left corner: its right edge is at 20 +
    // 30 = 50 and it covers rows 30 to 60, with 45 in the middle.
    EXPECT_TRUE(isColour(image, 50, 45, Qt::darkBlue));  // right edge of the half square
    // A quarter of 60 is 15, which puts the right edge at x = 35 and the rows from 45 down; row 52
    // is about half way.
    EXPECT_TRUE(isColour(image, 35, 52, Qt::darkBlue));  // right edge of the quarter square
    // Column 65 would be the edge of a three-quarter square, which is not drawn.
    EXPECT_FALSE(isColour(image, 65, 45, Qt::darkBlue));
    EXPECT_EQ(reddish(image), 0); // no spline: only the squares
    EXPECT_EQ(count(image, Qt::darkGreen), 0);

    SplineWidget tall;
    tall.resize(40, 100);
    // In a tall widget the width decides: side 40, with the spare 60 rows split into 30 above and
    // 30 below.
    EXPECT_EQ(tall.plotSquare(), QRect(0, 30, 40, 40));
}

TEST_F(Widgets, SplineCurveAndPointsFromTheSecond)
{
    Spline spline;
    const double xs[] = {0.0, 0.5, 1.0};
    const double ys[] = {0.0, 0.7, 1.0};
    spline.init(3, xs, ys);
    SplineWidget w;
    w.resize(100, 100);
    // The widget gets a plain pointer, so the spline is declared first and outlives it.
    w.spline = &spline;
    const QImage image = paint(w);
    // A curve from corner to corner crosses about 100 columns; asking for more than 80 pixels
    // leaves room for blended ones below the threshold.
    EXPECT_GT(reddish(image), 80);
    // Marks at points 2 and 3, none at point 1 (the lower left corner).
    auto greenNear = [&](int cx, int cy) {
        // Looks through a 5 by 5 window, so a mark may lie up to two pixels off. Around (99, 1)
        // the window reaches x = 101 and y = -1, hence the bounds test before the pixel is read.
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x)
                if (x >= 0 && y >= 0 && x < 100 && y < 100 && isColour(image, x, y, Qt::darkGreen))
                    return true;
        return false;
    };
    // Rows count downwards, so the point (0.5, 0.7) lies at x = 50 and y = 100 - 70 = 30.
    EXPECT_TRUE(greenNear(50, 30));
    EXPECT_TRUE(greenNear(99, 1));
    EXPECT_FALSE(greenNear(1, 98));
}

// ---- tri-state delegate ----

struct Tristate : Widgets {
    void SetUp() override
    {
        Widgets::SetUp();
        auto* item = new QStandardItem("Exposure");
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The checkable flag alone gives an item no check state; it has to be set. The last case
        // of the second test relies on that difference.
        item->setCheckState(Qt::Unchecked);
        model.appendRow(item);
        auto* plain = new QStandardItem("Plain");
        plain->setFlags(Qt::ItemIsEnabled);
        model.appendRow(plain);
        // No view is involved, so the row's rectangle, against which the delegate places its check
        // box, is supplied by hand.
        option.rect = QRect(0, 0, 200, 20);
        option.direction = Qt::LeftToRight;
    }
    // Calls the delegate directly and returns whether it took the event. The row number picks the
    // item, while the rectangle stays the same for all rows.
    bool release(int row, QPoint at, QEvent::Type type = QEvent::MouseButtonRelease)
    {
        QMouseEvent e(type, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return delegate.editorEvent(&e, &model, option, model.index(row, 0));
    }
    QPoint onCheck() const
    {
        // The box starts one pixel past the style's focus frame margin. With a margin of 2 and an
        // indicator 16 wide, the point is x = 3 + 8 = 11, and y = 10 is the middle of the 20 pixel
        // row.
        const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        const int side = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
        return QPoint(margin + side / 2, 10);
    }
    QStandardItemModel model;
    CTristateItemDelegate delegate;
    QStyleOptionViewItem option;
};

TEST_F(Tristate, ClicksCycleTheCheckState)
{
    const QModelIndex index = model.index(0, 0);
    // The item starts unchecked. The fourth entry repeats the first to show that the cycle starts
    // over after Unchecked.
    const Qt::CheckState cycle[] = {Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
    for (Qt::CheckState expected : cycle) {
        EXPECT_TRUE(release(0, onCheck()));
        EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(expected));
    }
}

TEST_F(Tristate, MissesAndOtherEventsChangeNothing)
{
    const QModelIndex index = model.index(0, 0);
    EXPECT_FALSE(release(0, QPoint(150, 10))); // elsewhere in the row
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(release(0, QPoint(0, 10))); // left of the shifted box
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // A press goes to the base delegate, which does not toggle on a press.
    release(0, onCheck(), QEvent::MouseButtonPress);
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // An item that is not checkable goes to the base delegate as well.
    EXPECT_FALSE(release(1, onCheck()));
    // A checkable item without a check state.
    auto* stateless = new QStandardItem("None");
    stateless->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    model.appendRow(stateless);
    // The click must be refused and must not give the item a check state, so the role still has to
    // be invalid afterwards.
    EXPECT_FALSE(release(2, onCheck()));
    EXPECT_FALSE(model.index(2, 0).data(Qt::CheckStateRole).isValid());
}

} // namespace

LMV_XDG_SANDBOX_MAIN
