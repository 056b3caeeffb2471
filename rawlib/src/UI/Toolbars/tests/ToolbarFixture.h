/*
 * Builds a DorrinMainWindow with hand-registered actions, plus a bare UberWindow holding a
 * ThumbView, so that tool bars can be constructed on them in a test. MainWindowActions owns both
 * windows, and build() publishes them through globals->mainWindow and two static pointers. The
 * GlobalsServices functions at the end answer from those pointers. globals has to exist before
 * build() runs, tool bars are made after it, and they should be gone before tearDown().
 */
#pragma once
// The main window's actions and groups that the tool bars take, registered as the window's
// catalogue registers them, an organise window with a thumbnail view as the top window, and
// the stage's support files as the system folder.
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QImage>
#include <QPointer>

#include <memory>

namespace toolbarfixture {
// The static inside an inline function is one object shared by the translation units of the
// program, and QPointer turns null by itself when the widget is deleted.
inline QPointer<QWidget>& topWindow()
{
    static QPointer<QWidget> w;
    return w;
}
inline QPointer<QWidget>& mainWidget()
{
    static QPointer<QWidget> w;
    return w;
}

// LMV_STAGE_DIR has to expand to a string literal, since it is joined to the path at compile time.
// Relative paths appended to the result start with a slash.
inline QString supportFiles()
{
    return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
}

// Whether the icon shows the picture of that support file (compared as rendered images).
inline bool shows(const QIcon& icon, const QString& relative)
{
    // Both sides are rendered at 20 x 20 so that they can be compared pixel by pixel. The null
    // check makes a missing file fail, as two null images would otherwise count as equal.
    const QImage file = QIcon(supportFiles() + relative).pixmap(QSize(20, 20)).toImage();
    return !file.isNull() && icon.pixmap(QSize(20, 20)).toImage() == file;
}

struct MainWindowActions {
    std::unique_ptr<DorrinMainWindow> window;
    std::unique_ptr<UberWindow> top;

    // A QAction whose parent is a QActionGroup joins that group on construction, so the parent
    // chosen here also sets the membership. The group must already exist in m_groups.
    QAction* add(int id, int group, const QString& text, bool checkable = false)
    {
        QObject* parent = group == DorrinMainWindow::GROUP_NONE ? static_cast<QObject*>(window.get())
                                                                : window->m_groups[group];
        auto* a = new QAction(text, parent);
        a->setProperty("Action", id);
        a->setProperty("Group", group);
        a->setCheckable(checkable);
        window->m_actions[id] = a;
        return a;
    }

    void build()
    {
        window.reset(new DorrinMainWindow);
        for (int g = 0; g < DorrinMainWindow::kGroupCount; ++g)
            window->m_groups[g] = new QActionGroup(window.get());
        using W = DorrinMainWindow;
        add(53, W::GROUP_SETTINGS, "Apply Initial Settings");
        const char* const stars[6] = {"0 Stars", "1 Star", "2 Stars", "3 Stars", "4 Stars", "5 Stars"};
        // The ids are computed from the first one, so the six rating constants must stay
        // consecutive and in star order; the menu, label, colour and region loops rely on the same
        // thing.
        for (int i = 0; i < 6; ++i)
            add(W::ACT_RATING_0 + i, W::GROUP_RATING, stars[i]);
        for (int i = 0; i < 6; ++i)
            add(W::ACT_RATING_0_MENU + i, W::GROUP_RATING_MENU, stars[i]);
        const char* const labels[6] = {"No Label", "Red Label", "Yellow Label", "Green Label", "Blue Label",
                                       "Purple Label"};
        for (int i = 0; i < 6; ++i)
            add(W::ACT_NO_LABEL + i, W::GROUP_LABEL, labels[i]);
        add(W::ACT_FLAG_AS_PICK, W::GROUP_FLAG, "Flag as Pick");
        add(W::ACT_FLAG_AS_REJECT, W::GROUP_FLAG, "Flag as Reject");
        add(W::ACT_CLEAR_FLAG, W::GROUP_FLAG, "Clear Flag");
        add(W::ACT_FLAG_AS_PICK_MENU, W::GROUP_FLAG_MENU, "Flag as Pick");
        add(W::ACT_FLAG_AS_REJECT_MENU, W::GROUP_FLAG_MENU, "Flag as Reject");
        add(W::ACT_CLEAR_FLAG_MENU, W::GROUP_FLAG_MENU, "Clear Flag");
        for (int i = 0; i < 6; ++i)
            add(W::ACT_COLOR_0 + i, W::GROUP_COLOR, QStringLiteral("%1 buttColor").arg(i));
        add(W::ACT_FULL_SCREEN, W::GROUP_SCREEN, "Full Screen");
        add(W::ACT_IMAGE_VIEW, W::GROUP_SCREEN, "Image View");
        add(W::ACT_STANDARD_VIEW, W::GROUP_SCREEN, "Standard View");
        add(W::ACT_THUMBNAIL_VIEW, W::GROUP_SCREEN, "Thumbnail View");
        add(W::ACT_MAGNIFIER, 11, "Magnifier");
        add(W::ACT_SLIDESHOW, W::GROUP_NONE, "Slideshow...");
        add(W::ACT_SLIDESHOW_MENU, W::GROUP_NONE, "Slideshow...");
        const struct {
            int id;
            const char* text;
        } cursor[] = {{74, "Pan"}, {75, "Pan"}, {76, "Click White"}, {77, "Click White"}, {78, "Crop"}, {79, "Crop"},
                      {80, "Red Eye Removal"}, {81, "Redeye"}, {82, "Straightening"}, {83, "Straightening"}};
        for (const auto& c : cursor)
            add(c.id, c.id % 2 == 0 ? W::GROUP_CURSOR : W::GROUP_CURSOR_MENU, c.text, true);
        add(W::ACT_BLEMISH, W::GROUP_CURSOR_MENU, "Blemish Remover", true);
        const char* const regions[4] = {"Circle Region", "Polygon Region", "Curve Region", "Brush Region"};
        for (int i = 0; i < 4; ++i)
            add(W::ACT_CIRCLE_REGION + i, W::GROUP_CURSOR_MENU, regions[i], true)->setData(7 + i);
        add(W::ACT_TOGGLE_1TO1, W::GROUP_ZOOM, "Toggle 1:1");
        add(W::ACT_TOGGLE_FIT, W::GROUP_ZOOM, "Toggle Fit");
        add(109, W::GROUP_EXPOSURE, "Add 1/10 Stop EV");
        add(114, W::GROUP_WHITE_BALANCE, "+1 Tint");
        add(W::ACT_ROTATE_CCW, W::GROUP_ROTATE, "Rotate CCW");
        add(W::ACT_ROTATE_CW, W::GROUP_ROTATE, "Rotate CW");
        add(W::ACT_ROTATE_CCW_MENU, W::GROUP_ROTATE_MENU, "Rotate CCW");
        add(W::ACT_ROTATE_CW_MENU, W::GROUP_ROTATE_MENU, "Rotate CW");
        add(W::ACT_FILTER_PANEL, W::GROUP_FILTER, "Filter Panel");
        globals->mainWindow = window.get();
        mainWidget() = window.get();
        top.reset(new UberWindow(UberWindow::Bare));
        top->m_thumbView = new ThumbView(top.get());
        topWindow() = top.get();
    }

    // The published pointers are cleared before the windows are deleted, so a lookup made during
    // destruction finds null. The check on globals lets this run after globals has already been
    // reset.
    void tearDown()
    {
        if (globals)
            globals->mainWindow = nullptr;
        topWindow() = nullptr;
        mainWidget() = nullptr;
        top.reset();
        window.reset();
    }
};
} // namespace toolbarfixture

// The main window registers itself and its organise window; here the fixture's stand for them.
namespace GlobalsServices {
QWidget* topWindowOf(DorrinMainWindow*) { return toolbarfixture::topWindow().data(); }
QWidget* mainWindowWidget(DorrinMainWindow*) { return toolbarfixture::mainWidget().data(); }
}
