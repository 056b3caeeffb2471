// Every part of the organize window wears the library's look of its own: the window, its
// splitters, the thumbnail window, both panels and the slideshow settings carry the library's style
// sheet themselves, so none falls back to the platform's look when it is taken out from under its
// parent (a floated panel, a dialog).
#include "../../MainWindow/tests/MainWindowFixture.h"
#include "../../../Asset/tests/TestAssets.h"

#include "UI/Organize/ThumbView.h"

#include <QMainWindow>
#include <QSplitter>

namespace {

class OrganizeLook : public MainWindowTest
{
protected:
    // The window's metadata browser waits, as it is made, for its counting asset, which runs on
    // the scheduler's workers.
    void SetUp() override
    {
        ensureResources();
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        delete built.data();
        MainWindowTest::TearDown();
    }
    QPointer<UberWindow> built;
};

TEST_F(OrganizeLook, EveryPartCarriesTheLibraryStyleOfItsOwn)
{
    auto* w = new UberWindow(window->innerWindow(), Qt::WindowFlags());
    built = w;
    window->innerWindow()->setCentralWidget(w);
    globals->addWindow(w);

    KestravonStyle::Style* style = globals->style;
    ASSERT_NE(style, nullptr);
    ASSERT_FALSE(style->styleSheet().isEmpty());
    const struct {
        const char* name;
        QWidget* part;
    } parts[] = {{"window", w},
                 {"outer splitter", w->m_outer},
                 {"inner splitter", w->m_inner},
                 {"thumbnail window", w->m_thumbMainWindow},
                 {"thumbnail panel", w->m_panels[0]},
                 {"viewer panel", w->m_panels[1]},
                 {"slideshow settings", w->m_slideshowDialog}};
    for (const auto& p : parts) {
        ASSERT_NE(p.part, nullptr) << p.name;
        EXPECT_EQ(p.part->styleSheet(), style->styleSheet()) << p.name;
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
