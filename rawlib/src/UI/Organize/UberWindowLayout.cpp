// The organize window's view modes: applying a mode's record to the two splitters and panels,
// capturing the current arrangement into it, and the twin mode of the other orientation.
#include "UI/Organize/UberWindow.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Organize/ModeSettings.h"

#include <QDebug>
#include <QMainWindow>
#include <QSplitter>

namespace {

// Null without globals or its modes and for a mode outside 0 to kModeCount - 1, so callers can
// pass m_viewMode unchecked.
ModeSettings* recordOf(int mode)
{
    if (!globals || !globals->modes || mode < 0 || mode >= ModeSettings::kModeCount)
        return nullptr;
    return &globals->modes[mode];
}

void styleHandles(QSplitter* splitter)
{
    if (!splitter || !globals || !globals->style)
        return;
    // QSplitter keeps handle 0 hidden; with two widgets, handle 1 is the one the user drags.
    for (int i = 0; i < 2 && i < splitter->count(); ++i)
        if (QSplitterHandle* handle = splitter->handle(i))
            globals->style->applyTo(handle);
}

} // namespace

void UberWindow::setView(int mode, bool force)
{
    if (mode == m_viewMode && !force)
        return;
    const ModeSettings* stored = recordOf(mode);
    // A mode without a record is only remembered; the window and its panels stay as they are.
    if (!stored) {
        m_viewMode = mode;
        return;
    }
    // Working from a copy means a write to the stored record during the rearrangement cannot
    // change values still to be applied.
    const ModeSettings record = *stored;
    m_changingView = true;
    const bool maximized = isMaximized();
    hide();
    m_viewMode = record.mode;
    m_layout = record.layout;
    if (!maximized && record.windowSize.isValid())
        resize(record.windowSize);
    m_priority[0] = record.priority[0];
    m_priority[1] = record.priority[1];
    // This reads the layout and priorities set above, and it inserts the panels afresh, so the
    // splitter sizes can only be applied after it.
    redoLayout();
    if (m_outer)
        m_outer->setSizes(record.outerSizes);
    if (m_inner)
        m_inner->setSizes(record.innerSizes);
    // redoLayout unhides both panels, so the record's hidden flags have to follow it.
    for (int i = 0; i < 2; ++i)
        if (m_panels[i])
            m_panels[i]->setHidden(record.hidden[i]);
    if (maximized)
        showMaximized();
    else
        show();
    setupActions();
    m_changingView = false;
}

void UberWindow::redoLayout()
{
    if (!m_layoutReady || !m_inner)
        return;
    for (QWidget* panel : m_panels)
        if (panel) {
            // Without a parent the panel becomes a window of its own; its size is taken first and
            // put back afterwards.
            const QSize size = panel->size();
            panel->setParent(nullptr);
            panel->resize(size);
            panel->move(0, 0);
        }
    if (m_outer)
        m_outer->setOrientation(Qt::Horizontal);
    m_inner->setOrientation(m_layout % 2 ? Qt::Vertical : Qt::Horizontal);
    const bool hasFirst = m_priority[0] == 0 || m_priority[1] == 0;
    const bool hasSecond = m_priority[0] == 1 || m_priority[1] == 1;
    // Insertion order sets the position: in layout 0 with priorities 0 and 1, panel 0 comes first
    // and panel 1 second. Layout 2 takes in panel 1 alone.
    if (hasFirst && m_layout <= 1 && m_panels[0])
        m_inner->addWidget(m_panels[0]);
    if (hasSecond && m_panels[1])
        m_inner->addWidget(m_panels[1]);
    // Odd layouts detach both panels again and stack panel 1 above panel 0, whatever their
    // priorities.
    if (m_layout % 2) {
        for (QWidget* panel : m_panels)
            if (panel)
                panel->setParent(nullptr);
        if (m_panels[1])
            m_inner->addWidget(m_panels[1]);
        if (m_panels[0])
            m_inner->addWidget(m_panels[0]);
    }
    if (m_outer && m_thumbMainWindow) {
        // A widget already in the splitter is moved, not added twice. The stretch factors let the
        // second widget take up a change in width while the first keeps its own.
        m_outer->insertWidget(0, m_thumbMainWindow);
        m_outer->setStretchFactor(0, 0);
        m_outer->setStretchFactor(1, 1);
    }
    for (QWidget* panel : m_panels)
        if (panel)
            panel->setHidden(false);
    styleHandles(m_inner);
    styleHandles(m_outer);
}

void UberWindow::toggleOrientation()
{
    qDebug("viewmode: %d", m_viewMode);
    // Modes four apart are twins: 1 leads to 5, and 5 back to 1.
    setView((m_viewMode + 4) % 8, false);
}

void UberWindow::saveView()
{
    ModeSettings* record = recordOf(m_viewMode);
    // setView hides the window while it works, so a save in between cannot record a half-built
    // arrangement.
    if (isHidden() || !record)
        return;
    record->mode = m_viewMode;
    record->layout = m_layout;
    // When maximized, the record keeps its earlier normal size.
    if (!isMaximized())
        record->windowSize = size();
    if (m_outer)
        record->outerSizes = m_outer->sizes();
    if (m_inner)
        record->innerSizes = m_inner->sizes();
    for (int i = 0; i < 2; ++i) {
        record->priority[i] = m_priority[i];
        record->hidden[i] = m_panels[i] && m_panels[i]->isHidden();
    }
    // Saving mode 2 also gives mode 6 its outer sizes, so the outer division survives
    // toggleOrientation.
    if (ModeSettings* twin = recordOf((m_viewMode + 4) % 8))
        twin->outerSizes = record->outerSizes;
}

void UberWindow::resetView()
{
    if (ModeSettings* record = recordOf(m_viewMode)) {
        record->loadDefaultConfig(m_viewMode);
        // Forced, because setView ignores a request for the mode already in use.
        setView(m_viewMode, true);
    }
}

void UberWindow::saveWidgetSizes()
{
    const QList<int> sizes = m_inner ? m_inner->sizes() : QList<int>();
    // The priority serves as the splitter position: priorities {1, 0} with sizes {300, 500} give
    // panel 0 500 and panel 1 300. A position the splitter lacks gives 0; a panel with another
    // priority keeps its old value.
    for (int i = 0; i < 2; ++i)
        if (m_priority[i] == 0 || m_priority[i] == 1)
            m_panelSize[i] = m_priority[i] < sizes.size() ? sizes.at(m_priority[i]) : 0;
}

void UberWindow::restoreWidgetSizes()
{
    QList<int> sizes;
    // Walking by priority turns panel sizes back into splitter order, so the 500 and 300 of that
    // example become {300, 500} again.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 2; ++i)
            if (m_priority[i] == p) {
                qDebug("widget %d, pri %d, size = %d", i, p, m_panelSize[i]);
                sizes << m_panelSize[i];
            }
    if (m_inner)
        m_inner->setSizes(sizes);
}
