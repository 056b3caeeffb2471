#pragma once
// The library's main tool bar as far as the viewer uses it: the cursor (tool) modes and their
// signals. Its actions, floating tool windows and zoom slider come with the tool bar's issue.

#include <QToolBar>

class DorrinToolBar : public QToolBar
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

    explicit DorrinToolBar(QWidget* parent = nullptr);

    cursorModes cursorMode() const { return m_mode; }
    // Switches the mode, remembering the one before, and announces it with the tool signals.
    void setCursorMode(cursorModes mode);
    void restoreCursorMode();

    // The tool bar of the top organize window; null while there is none.
    static DorrinToolBar* top();
    static void setTop(DorrinToolBar* bar);
    // The top tool bar's mode, CUR_NONE without one.
    static cursorModes currentMode();

Q_SIGNALS:
    void cursorModeChanged(DorrinToolBar::cursorModes eMode);
    void cropToolEnabled(bool on);
    void straightenEnabled(bool on);
    void redeyeToolEnabled(bool on);

private:
    cursorModes m_mode = CUR_ZOOM;
    cursorModes m_previous = CUR_ZOOM;
};
