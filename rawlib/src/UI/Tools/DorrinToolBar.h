#pragma once
// The image tool bar under the viewer: the cursor mode (what a click or drag on the image does),
// a stack of temporary modes over it, the last mode in the settings store, undoable mode changes
// from its actions, the region tools that follow the hot version's layer, the floating crop and
// red-eye panels, and the viewer's zoom as a slider with a percentage. The mode actions are the
// main window's.

#include "UI/Toolbars/HotnessToolBar.h"

#include <QIcon>
#include <QPointer>
#include <QStack>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSlider;
#include "UI/Panels/CFloatingTool.h"

class DorrinToolBar : public HotnessToolBar
{
    Q_OBJECT
public:
    enum cursorModes {
        CUR_NONE = -1,
        CUR_ZOOM = 0,
        CUR_PAN = 1,
        CUR_WHITE = 2,
        CUR_CROP = 3,
        CUR_REDEYE = 4,
        CUR_MAGNIFY = 5,
        CUR_ROTATE = 6,
        CUR_CIRC = 7,
        CUR_POLY = 8,
        CUR_CURV = 9,
        CUR_BRUSH = 10,
        CUR_CWHITE = 100,
        CUR_CGREY = 101,
        CUR_CBLACK = 102
    };
    Q_ENUM(cursorModes)

    explicit DorrinToolBar(QWidget* parent = nullptr);
    ~DorrinToolBar() override;

    // The top of the mode stack; with an empty stack the stored mode.
    cursorModes cursorMode() const;
    // The region manager's switch to a region mode, undoable; nothing when that mode's action is
    // the last checked one.
    void changeMode(cursorModes mode);
    // The action of a mode; modes without one give the hidden action.
    QAction* cursorToAction(cursorModes mode) const;
    void fitCrop();
    void cropReloadSizes();
    void updateBlemishCheckedState(bool checked);
    static QString zoomString(int i);
    static const char* cursorModeToCString(cursorModes mode);

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool flag) override;

    // The tool bar of the top organize window; null while there is none.
    static DorrinToolBar* top();
    static void setTop(DorrinToolBar* bar);
    // The top tool bar's mode, CUR_NONE without one.
    static cursorModes currentMode();

    // What the viewer and the tests reach.
    QSlider* zoomSlider() const { return m_slider; }
    QLabel* zoomLabel() const { return m_zoomLabel; }
    QMenu* regionMenu() const { return m_regionMenu; }
    QAction* hiddenAction() const { return m_hidden; }
    QAction* lastCheckedAction() const { return m_lastChecked; }
    QAction* developerAction() const { return m_developer; }
    int stackDepth() const { return m_stack.size(); }
    CFloatingTool* cropTool() const { return m_cropTool.data(); }
    CFloatingTool* redeyeTool() const { return m_redeyeTool.data(); }
    CFloatingTool* developerTool() const { return m_developerTool.data(); }

Q_SIGNALS:
    void cropToolEnabled(bool cropping);
    void redeyeToolEnabled(bool enable);
    void straightenEnabled(bool straightening);
    void cursorModeChanged(DorrinToolBar::cursorModes eMode);

public Q_SLOTS:
    // The mode actions, not the bar itself.
    void setEnabled(bool b);
    void doProfile();
    void setCursorMode(QAction* p);
    void setCursorMode(DorrinToolBar::cursorModes eMode, bool overrideMode = false);
    void restoreCursorMode();
    void zoomChanged(int i);
    void zoomRangeChanged(int min, int max);
    void triggered(bool b);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateToolBarForMode(cursorModes mode, bool remember);
    QWidget* buttonOf(QAction* action);

    QAction* m_pan = nullptr;
    QAction* m_white = nullptr;
    QAction* m_straighten = nullptr;
    QAction* m_crop = nullptr;
    QAction* m_redeye = nullptr;
    QAction* m_blemish = nullptr;
    QAction* m_circle = nullptr;
    QAction* m_polygon = nullptr;
    QAction* m_curve = nullptr;
    QAction* m_brush = nullptr;
    QAction* m_hidden = nullptr;
    QAction* m_lastChecked = nullptr;
    QAction* m_developer = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QStack<cursorModes> m_stack;
    QActionGroup* m_group = nullptr;
    QActionGroup* m_menuGroup = nullptr;
    // Owned by the parent widgets, which may go first.
    QPointer<CFloatingTool> m_cropTool;
    QPointer<CFloatingTool> m_redeyeTool;
    QPointer<CFloatingTool> m_developerTool;
    bool m_shown = false;
    QMenu* m_regionMenu = nullptr;
    QIcon m_regionBrushIcon;
};
