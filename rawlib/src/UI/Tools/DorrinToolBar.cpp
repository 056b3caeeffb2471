// The cursor modes of the main tool bar.
#include "DorrinToolBar.h"

#include <QPointer>

namespace {
QPointer<DorrinToolBar> s_top;
}

DorrinToolBar::DorrinToolBar(QWidget* parent) : QToolBar(parent) {}

void DorrinToolBar::setCursorMode(cursorModes mode)
{
    if (mode == m_mode)
        return;
    const cursorModes old = m_mode;
    m_previous = old;
    m_mode = mode;
    if (old == CUR_CROP)
        emit cropToolEnabled(false);
    if (old == CUR_ROTATE)
        emit straightenEnabled(false);
    if (old == CUR_REDEYE)
        emit redeyeToolEnabled(false);
    if (mode == CUR_CROP)
        emit cropToolEnabled(true);
    if (mode == CUR_ROTATE)
        emit straightenEnabled(true);
    if (mode == CUR_REDEYE)
        emit redeyeToolEnabled(true);
    emit cursorModeChanged(mode);
}

void DorrinToolBar::restoreCursorMode() { setCursorMode(m_previous); }

DorrinToolBar* DorrinToolBar::top() { return s_top.data(); }

void DorrinToolBar::setTop(DorrinToolBar* bar) { s_top = bar; }

DorrinToolBar::cursorModes DorrinToolBar::currentMode() { return s_top ? s_top->cursorMode() : CUR_NONE; }
