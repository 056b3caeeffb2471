// The pin panel's own layout as panels come and go: a stretch under pinned panels only while any
// is pinned, and its splitter (where panels of free height go) always laid out.
#include "UI/Kit/BToolBoxContainer.h"
#include "UI/Panels/DWidget.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "KitApp.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct PinPanelLayout : StageGlobalsTest {
    DWidget* panel(const char* name, int order, bool fixed)
    {
        auto* content = new QLabel(QLatin1String(name));
        auto* p = new DWidget(nullptr, name);
        p->setWidget(content);
        p->position = order;
        p->setFixedHeightWhenOpen(fixed);
        return p;
    }
    static int spacers(QLayout* layout)
    {
        int n = 0;
        for (int i = 0; i < layout->count(); ++i)
            n += layout->itemAt(i)->spacerItem() != nullptr;
        return n;
    }
    static bool laysOut(QLayout* layout, QWidget* w) { return layout->indexOf(w) >= 0; }
};

// Pinning a panel and unpinning it again leaves the pin panel's layout as it found it: the
// splitter laid out, no stretch left over; a second round does the same.
TEST_F(PinPanelLayout, UnpinningTheLastPanelTakesTheStretchAwayAndKeepsTheSplitter)
{
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed height" : "free height");
        BToolBoxContainer c(nullptr, false);
        c.show();
        c.addTab(QStringLiteral("A"), qMakePair(0, 0));
        DWidget* p = panel("p", 0, fixed);
        c.addDWidget(p, 0, 0);
        QVBoxLayout* layout = c.pinPanel()->verticalLayout();
        QSplitter* splitter = c.pinPanel()->splitter();
        const int before = layout->count();
        ASSERT_TRUE(laysOut(layout, splitter));
        EXPECT_EQ(spacers(layout), 0);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            c.pinDWidget(p);
            EXPECT_EQ(spacers(layout), 1) << "pinned panels stand above a stretch";
            EXPECT_TRUE(laysOut(layout, splitter));
            c.unpinDWidget(p);
            EXPECT_EQ(spacers(layout), 0);
            EXPECT_TRUE(laysOut(layout, splitter)) << "the splitter left the layout";
            EXPECT_EQ(layout->count(), before);
        }
    }
}

// A panel of free height pinned after an earlier pin and unpin still takes the pin panel's width
// as the container grows: its splitter is still laid out.
TEST_F(PinPanelLayout, AFreeHeightPanelPinnedAgainFollowsThePinPanelsWidth)
{
    BToolBoxContainer c(nullptr, false);
    c.resize(300, 600);
    c.show();
    c.addTab(QStringLiteral("A"), qMakePair(0, 0));
    DWidget* fixed = panel("fixed", 0, true);
    DWidget* free = panel("free", 1, false);
    c.addDWidget(fixed, 0, 0);
    c.addDWidget(free, 0, 1);
    c.pinDWidget(fixed);
    c.unpinDWidget(fixed);
    c.pinDWidget(free);
    QApplication::processEvents();
    c.resize(420, 600);
    QApplication::processEvents();
    BToolBoxPinPanel* pins = c.pinPanel();
    ASSERT_TRUE(pins->isVisible());
    EXPECT_EQ(pins->splitter()->width(), pins->contentsRect().width());
    EXPECT_EQ(free->width(), pins->splitter()->width());
}

} // namespace

LMV_XDG_SANDBOX_MAIN
