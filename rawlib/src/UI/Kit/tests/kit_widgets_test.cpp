// The kit's small widgets and helpers: the rating control's geometry, mouse and keys with their
// signal order, the widget dump line, path joining, the application icons kept once, and what the
// catalogue panel is made of.
#include "UI/Kit/FileSystem.h"
#include "UI/Kit/IconUtilities.h"
#include "KitApp.h"
#include "UI/Kit/PosEditableSplitter.h"
#include "UI/Kit/RatingBar.h"
#include "UI/Kit/WidgetInfoDumper.h"
#include "UI/Kit/CatalogsDWidget.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"

#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// "changed N" and "edited N" in the order the control emitted them.
struct Signals
{
    // The lambdas capture this and the connections have no receiver object, so they last as long
    // as the bar does. Declare the recorder after its bar, do not copy it, and change no rating
    // once it has gone.
    explicit Signals(RatingBar& bar)
    {
        QObject::connect(&bar, &RatingBar::ratingChanged, [this](int r) { log << QStringLiteral("changed %1").arg(r); });
        QObject::connect(&bar, &RatingBar::ratingEdited, [this](int r) { log << QStringLiteral("edited %1").arg(r); });
    }
    // One list takes both signals, so a swapped order fails the comparison, which two counters
    // would miss.
    QStringList log;
};

// Centre of star n, counted from 1: a margin of 2, a step of 18 per star and 8 to the middle.
// star(3) is 2 + 36 + 8 = 46 across.
QPoint star(int n) { return QPoint(2 + (n - 1) * 18 + 8, 10); }

TEST(RatingBar, FiveSixteenPixelStarsWithTwoPixelGaps)
{
    kitApp();
    RatingBar bar(nullptr);
    // The fifth star ends at pixel 89 (2 + 4 * 18 + 15), which leaves four pixels to its right in
    // a width of 94.
    EXPECT_EQ(bar.size(), QSize(94, 20));
    EXPECT_EQ(bar.sizeHint(), QSize(94, 20));
    EXPECT_EQ(bar.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(bar.hasMouseTracking());
    // 1 to 5 names a star, 0 means left of the control at whatever height, and -1 means no star.
    // Star 1 covers 2 to 17 both ways, 18 and 19 are the gap and 20 begins star 2. At x = 0 the
    // point is inside the control, so it gives -1 and not 0.
    struct Case { QPoint p; int rating; } cases[] = {
        {{2, 2}, 1},  {{17, 17}, 1}, {{18, 10}, -1}, {{19, 10}, -1}, {{20, 2}, 2},  {{35, 17}, 2},
        {{74, 2}, 5}, {{89, 17}, 5}, {{90, 10}, -1}, {{10, 1}, -1},  {{10, 18}, -1}, {{-1, 10}, 0},
        {{-5, 50}, 0}, {{94, 10}, -1}, {{50, 20}, -1}, {{0, 10}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar.ratingPointedTo(c.p), c.rating) << c.p.x() << "," << c.p.y();
}

TEST(RatingBar, PressReleaseAndDragFollowTheStars)
{
    kitApp();
    struct Case {
        const char* name;
        int from;
        QList<QPoint> path;  // press at the first, moves through the middle, release at the last
        // Read before the release, so it holds what the press and the moves emitted. A press alone
        // emits nothing: "next star" presses on 4 and changes only at release, while "drag onto
        // next" changes at the move and has nothing left to report at release.
        QStringList duringDrag;
        QStringList atRelease;
        int rating;
    } cases[] = {
        {"same star", 3, {star(3), star(3)}, {}, {}, 3},
        {"next star", 3, {star(4), star(4)}, {}, {"changed 4", "edited 4"}, 4},
        {"drag onto next", 3, {star(3), star(4), star(4)}, {"changed 4", "edited 4"}, {}, 4},
        {"drag out left", 3, {star(3), QPoint(-3, 10), QPoint(-3, 10)}, {"changed 0", "edited 0"}, {}, 0},
        {"drag out right", 3, {star(3), QPoint(120, 10), QPoint(120, 10)}, {}, {}, 3},
        {"drag out below", 3, {star(3), QPoint(40, 40), QPoint(40, 40)}, {}, {}, 3},
        {"gap", 3, {star(3), QPoint(37, 10), QPoint(37, 10)}, {}, {}, 3},
    };
    for (const Case& c : cases) {
        RatingBar bar(nullptr);
        bar.show();
        // Set before the recorder is connected, so that this call's own "changed" stays out of the
        // log.
        bar.setRating(c.from);
        Signals s(bar);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, c.path.first());
        // Only the points between first and last are moves. A path of two points skips the loop;
        // one of three sends path[1].
        for (int i = 1; i + 1 < c.path.size(); ++i) {
            // The held buttons include the left one, which makes this a drag. The hover test sends
            // the same kind of event with no button held.
            QMouseEvent move(QEvent::MouseMove, c.path[i], Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&bar, &move);
        }
        EXPECT_EQ(s.log, c.duringDrag) << c.name;
        // Emptied here so that the next comparison sees the release alone.
        s.log.clear();
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, c.path.last());
        EXPECT_EQ(s.log, c.atRelease) << c.name;
        EXPECT_EQ(bar.rating(), c.rating) << c.name;
        // The release clears the hover mark even where the pointer still stands on a star.
        EXPECT_EQ(bar.hoverRating(), 0) << c.name;
    }
}

TEST(RatingBar, HoverMarksStarsAndLeavingClearsThem)
{
    kitApp();
    RatingBar bar(nullptr);
    bar.show();
    Signals s(bar);
    QMouseEvent move(QEvent::MouseMove, star(4), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    EXPECT_EQ(bar.hoverRating(), 4);
    // 19 lies in the gap between stars 1 and 2, where no star is pointed to. The mark stays at 4
    // and does not fall to 0.
    QMouseEvent gap(QEvent::MouseMove, QPoint(19, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &gap);
    EXPECT_EQ(bar.hoverRating(), 4) << "a gap changes nothing";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(bar.hoverRating(), 0);
    // Hovering is kept apart from the rating: none of the three events above may emit either
    // signal.
    EXPECT_TRUE(s.log.isEmpty());
}

TEST(RatingBar, DigitKeysAndTheSetters)
{
    kitApp();
    // A digit from 0 to 5 without modifiers sets the rating. The digit of the present rating emits
    // nothing, digits above 5 are ignored, and so are digits pressed with Shift or Control.
    struct Case { int key; Qt::KeyboardModifiers mods; int from; QStringList log; int rating; } cases[] = {
        {Qt::Key_0, Qt::NoModifier, 3, {"changed 0", "edited 0"}, 0},
        {Qt::Key_5, Qt::NoModifier, 3, {"changed 5", "edited 5"}, 5},
        {Qt::Key_3, Qt::NoModifier, 3, {}, 3},
        {Qt::Key_6, Qt::NoModifier, 3, {}, 3},
        {Qt::Key_9, Qt::NoModifier, 3, {}, 3},
        {Qt::Key_3, Qt::ShiftModifier, 1, {}, 1},
        {Qt::Key_2, Qt::ControlModifier, 1, {}, 1},
    };
    for (const Case& c : cases) {
        RatingBar bar(nullptr);
        bar.setRating(c.from);
        Signals s(bar);
        QTest::keyClick(&bar, Qt::Key(c.key), c.mods);
        EXPECT_EQ(s.log, c.log) << c.key << " from " << c.from;
        EXPECT_EQ(bar.rating(), c.rating);
    }
    RatingBar bar(nullptr);
    bar.setRating(3);
    Signals s(bar);
    // setRating emits "changed" even when the value stays 3, while maybeSetRating keeps quiet for
    // an equal value. Neither emits "edited", which is left to the user's own input.
    bar.setRating(3);
    bar.maybeSetRating(3);
    // The setter does not clamp: 7 is kept and reported as 7, unlike the key 7, which would be
    // beyond the digits the control takes.
    bar.setRating(7);
    EXPECT_EQ(s.log, (QStringList{"changed 3", "changed 7"}));
    EXPECT_EQ(bar.rating(), 7);
    // Seven lights all five stars: each is drawn as a lit star of a control rated 1 is.
    RatingBar one(nullptr);
    one.setRating(1);
    bar.show();
    one.show();
    const QImage drawn = bar.grab().toImage();
    const QImage reference = one.grab().toImage();
    const QImage litStar = reference.copy(2, 2, 16, 16);
    // Compares star 1 (lit) with star 2 (unlit) of the control rated 1. If the two looked the
    // same, the loop below would pass whatever was drawn.
    ASSERT_NE(litStar, reference.copy(2 + 18, 2, 16, 16)) << "lit and unlit stars look alike";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(drawn.copy(2 + i * 18, 2, 16, 16), litStar) << "star " << i + 1;
}

TEST(WidgetInfoDumper, LineOfALabelInAFrame)
{
    kitApp();
    QFrame frame;
    auto* label = new QLabel(&frame);
    EXPECT_EQ(WidgetInfoDumper::widgetLine(label, QString()),
              "class: QLabel, object name: not set, has stylesheet: no, parent: QFrame");
    // An empty object name prints as "not set"; from here the name itself is expected, and any
    // sheet text turns "no" into "yes".
    label->setObjectName("caption");
    label->setStyleSheet("color: red");
    EXPECT_EQ(WidgetInfoDumper::widgetLine(label, "...."),
              "....class: QLabel, object name: caption, has stylesheet: yes, parent: QFrame");
    // A widget without a parent prints "none" in place of a class name, so the line can be built
    // for a top-level window too.
    EXPECT_EQ(WidgetInfoDumper::widgetLine(&frame, QString()),
              "class: QFrame, object name: not set, has stylesheet: no, parent: none");
}

TEST(WidgetInfoDumper, OnlyRightButtonPressesWithTheTableModifiersAreConsumed)
{
    kitApp();
    QFrame frame;
    WidgetInfoDumper dumper;
    // Control is enough, alone or with others, and so are Shift and Alt together; Shift alone is
    // not. The last row differs from the fourth only in the held buttons, since the event below
    // names the right button each time, so the filter has to go by buttons().
    struct Case { Qt::MouseButtons buttons; Qt::KeyboardModifiers mods; bool consumed; } cases[] = {
        {Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, true},
        {Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::RightButton, Qt::ControlModifier, true},
        {Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier, true},
        {Qt::RightButton, Qt::ShiftModifier, false},
        {Qt::RightButton, Qt::NoModifier, false},
        {Qt::LeftButton, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::RightButton, c.buttons, c.mods);
        // The filter is called directly, without being installed; true means that the frame would
        // not get the event.
        EXPECT_EQ(dumper.eventFilter(&frame, &press), c.consumed) << int(c.mods);
    }
    QEvent other(QEvent::Enter);
    EXPECT_FALSE(dumper.eventFilter(&frame, &other));
}

TEST(FileSystem, JoiningParts)
{
    // The joined text is also cleaned: "a/../b" shrinks to "b", and doubled slashes, "." and a
    // trailing slash disappear. The flag then puts one slash at the end, so no parts at all give
    // "/" with it and an empty text without it.
    struct Case { std::initializer_list<QString> parts; bool slash; const char* joined; } cases[] = {
        {{"/a/", "b", "c.txt"}, false, "/a/b/c.txt"},
        {{"/a/", "b", "c.txt"}, true, "/a/b/c.txt/"},
        {{"a", "..", "b"}, true, "b/"},
        {{}, true, "/"},
        {{}, false, ""},
        {{"/x//y", ".", "z/"}, false, "/x/y/z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::combinePath(c.parts, c.slash).toStdString(), c.joined);
    EXPECT_EQ(FileSystem::combinePathWithFile({"/a", "b.txt"}).toStdString(), "/a/b.txt");
}

TEST(IconUtilities, OneObjectPerIcon)
{
    kitApp();
    // Addresses are compared, not contents: two calls must return a reference to the same kept
    // object. The application has to exist first, because pixmaps need it.
    EXPECT_EQ(&IconUtilities::applicationIcon(), &IconUtilities::applicationIcon());
    EXPECT_EQ(&IconUtilities::taskBarIcon(), &IconUtilities::taskBarIcon());
    EXPECT_EQ(&IconUtilities::applicationPixmap(), &IconUtilities::applicationPixmap());
    EXPECT_EQ(IconUtilities::applicationPixmap().size(), QSize(48, 48));
    EXPECT_FALSE(IconUtilities::applicationIcon().isNull());
}

TEST(PosEditableSplitter, HandlesMoveFromCode)
{
    kitApp();
    PosEditableSplitter splitter(nullptr, "organizeSplitter");
    EXPECT_EQ(splitter.objectName(), "organizeSplitter");
    // The splitter takes ownership of the frames, so nothing here deletes them.
    splitter.addWidget(new QFrame);
    splitter.addWidget(new QFrame);
    splitter.resize(400, 100);
    splitter.show();
    // Handle 1 stands between the first and the second pane. Its position counts from the left
    // edge, so the first pane becomes 120 wide. The splitter is sized and shown beforehand to have
    // room to divide.
    splitter.changeSplitterPos(120, 1);
    EXPECT_EQ(splitter.sizes().first(), 120);
}

} // namespace

// Each star is drawn lit up to the rating, then marked up to the star the pointer is over, then
// unlit: the marking never reaches past the pointed star, and never covers a lit one.
TEST(RatingBar, StarsAreDrawnLitThenMarkedUpToThePointerThenUnlit)
{
    kitApp();
    // With every star one plain colour, a single pixel from its middle tells which picture was
    // drawn.
    auto solid = [](QColor c) {
        QPixmap p(16, 16);
        p.fill(c);
        return p;
    };
    // For rating 2 with the pointer on 4, stars 1 and 2 are lit, 3 and 4 marked and 5 unlit. For
    // rating 4 with the pointer on 2, the marking lies wholly under lit stars and nothing of it
    // shows.
    const struct {
        int rating;
        int pointed; // 0: the pointer is not over the control
        const char* stars; // L lit, M marked, U unlit
    } cases[] = {
        {0, 0, "UUUUU"}, {2, 0, "LLUUU"}, {0, 1, "MUUUU"}, {0, 4, "MMMMU"}, {2, 4, "LLMMU"},
        {0, 5, "MMMMM"}, {4, 2, "LLLLU"}, {3, 3, "LLLUU"}, {5, 3, "LLLLL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rating " << c.rating << ", pointer over " << c.pointed);
        RatingBar bar(nullptr);
        // The order is lit, unlit, marked; the colour test below relies on it when it turns red,
        // blue and green into L, U and M.
        bar.setImages(solid(Qt::red), solid(Qt::blue), solid(Qt::green));
        bar.setRating(c.rating);
        bar.show();
        if (c.pointed > 0) {
            QMouseEvent move(QEvent::MouseMove, star(c.pointed), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&bar, &move);
            ASSERT_EQ(bar.hoverRating(), c.pointed);
        }
        const QImage drawn = bar.grab().toImage();
        QString seen;
        for (int i = 0; i < 5; ++i) {
            const QColor at = drawn.pixelColor(2 + i * 18 + 8, 10);
            // Any other colour becomes '?', so a star drawn wrongly shows in the compared text and
            // is not taken for an unlit one.
            seen += at == QColor(Qt::red) ? 'L' : at == QColor(Qt::green) ? 'M' : at == QColor(Qt::blue) ? 'U' : '?';
        }
        EXPECT_EQ(seen, QString::fromLatin1(c.stars));
    }
}

namespace {

// The catalogue panel's heading is its content's name; its tree keeps the name the style sheet
// has a rule for, and sits under the search field.
TEST(CatalogsPanel, IsHeadedCatalogsOverTheSearchFieldAndTheStyledTree)
{
    // Declared first and so destroyed last. The panel likewise goes before the model it was given
    // a pointer to.
    ScopedGlobals scoped;
    DBModel model;
    CatalogsDWidget panel(&model, nullptr);
    EXPECT_EQ(panel.header()->titleText(), QStringLiteral("Catalogs"));
    EXPECT_EQ(panel.settingsKey(), QStringLiteral("LastRun//Catalogs"));
    ASSERT_NE(panel.widget(), nullptr);
    EXPECT_EQ(panel.dbView()->objectName(), QStringLiteral("DBView"));
    EXPECT_TRUE(panel.widget()->isAncestorOf(panel.dbView()));
    EXPECT_TRUE(panel.widget()->isAncestorOf(panel.searchWidget()));
    // Only the numbers of top-level rows are compared, which holds whether the tree has the model
    // itself or a proxy over it.
    EXPECT_EQ(panel.dbView()->model()->rowCount(), model.rowCount()) << "the tree shows the model";
}

} // namespace
