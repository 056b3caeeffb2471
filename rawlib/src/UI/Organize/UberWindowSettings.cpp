// The organize window's looks across runs: geometries, splitter states, the grid's mode,
// selection and hot version, and the current view mode saved whenever a panel is resized.
#include "UI/Organize/UberWindow.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Organize/ThumbView.h"
#include "lmv/BoundedSetting.h"

#include <QMainWindow>
#include <QSplitter>
#include <QTimerEvent>

namespace {

// A non-null result also proves that globals is set; saveSettings and restoreSettings rely on this
// when they read globals->mainWindow without a check.
QSettings* store()
{
    return globals ? &globals->settings : nullptr;
}

// Digits and one comma only, such as "3,120", so entries can be joined with '|' and split again
// without escaping.
QString entryOf(const HID& hid)
{
    return QStringLiteral("%1,%2").arg(QString::number(hid.db), QString::number(hid.hid));
}

// "db,hid" with both parts decimal; false for anything else.
bool readEntry(const QString& text, HID& hid)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    bool dbOk = false, hidOk = false;
    const qint64 db = parts[0].toLongLong(&dbOk);
    const qint64 h = parts[1].toLongLong(&hidOk);
    if (!dbOk || !hidOk)
        return false;
    // Assigned only after both numbers have parsed, so on failure the caller's hid is unchanged.
    hid = HID(quint64(db), quint64(h));
    return true;
}

// Saving and restoring share these keys; under a renamed key, a look stored earlier is no longer
// found.
const char* const kGeometry = "/UberWindow/UberWindowGeometry";
const char* const kToolBarState = "/UberWindow/UberToolBarState";
const char* const kToolBarGeometry = "/UberWindow/UberToolBarGeometry";
const char* const kThumbGeometry = "/UberWindow/ThumbViewGeometry";
const char* const kViewerGeometry = "/UberWindow/MIViewGeometry";
const char* const kOuter = "/UberWindow/outerGeometry";
const char* const kInner = "/UberWindow/innerGeometry";
const char* const kSelection = "/UberWindow/thumbViewSelection";
const char* const kHotness = "/UberWindow/thumbViewHotness";

} // namespace

void UberWindow::saveSettings()
{
    QSettings* s = store();
    if (!s)
        return;
    s->setValue(kGeometry, saveGeometry());
    if (m_thumbMainWindow) {
        // The version number 0 must match the one given to restoreState, which otherwise rejects
        // the saved state.
        s->setValue(kToolBarState, m_thumbMainWindow->saveState(0));
        s->setValue(kToolBarGeometry, m_thumbMainWindow->saveGeometry());
    }
    if (m_thumbView)
        s->setValue(kThumbGeometry, m_thumbView->saveGeometry());
    if (m_viewerPanel)
        s->setValue(kViewerGeometry, m_viewerPanel->saveGeometry());
    if (m_outer)
        s->setValue(kOuter, m_outer->saveState());
    if (m_inner)
        s->setValue(kInner, m_inner->saveState());

    DorrinMainWindow* main = globals->mainWindow;
    // These two keys keep the values last seen in the standard view mode, while kInner above is
    // overwritten in every mode.
    if (main && main->viewMode == DorrinMainWindow::StandardViewMode) {
        if (m_thumbView)
            s->setValue(QStringLiteral("/UberWindow/thumbViewModeViewStandard"), int(m_thumbView->mode()));
        if (m_inner)
            s->setValue(QStringLiteral("/UberWindow/innerGeometryViewStandard"), m_inner->saveState());
    }

    if (m_thumbView) {
        QStringList entries;
        QString hot;
        for (const SelectionRecord& r : m_thumbView->m_selection.selectedRecords()) {
            entries << entryOf(r.hid);
            // The first hot record wins; later ones are still listed as selected.
            if (hot.isEmpty() && r.isHot())
                hot = entryOf(r.hid);
        }
        // Two selected records give "3,120|3,121". An empty selection is stored as empty text, and
        // so is a missing hot version, which clears what an earlier save left there.
        s->setValue(kSelection, entries.join(QLatin1Char('|')));
        s->setValue(kHotness, hot);
    }
}

void UberWindow::restoreSettings()
{
    QSettings* s = store();
    if (!s)
        return;
    // An absent key gives an empty value, which restores nothing.
    restoreGeometry(lmv::readBytes(*s, kGeometry));
    if (m_thumbMainWindow) {
        m_thumbMainWindow->restoreGeometry(lmv::readBytes(*s, kToolBarGeometry));
        m_thumbMainWindow->restoreState(lmv::readBytes(*s, kToolBarState), 0);
    }
    if (m_thumbView)
        m_thumbView->restoreGeometry(lmv::readBytes(*s, kThumbGeometry));
    if (m_viewerPanel)
        m_viewerPanel->restoreGeometry(lmv::readBytes(*s, kViewerGeometry));
    if (m_outer)
        m_outer->restoreState(lmv::readBytes(*s, kOuter));
    if (m_inner)
        m_inner->restoreState(lmv::readBytes(*s, kInner));

    // The stored ids are handed to the grid through m_specialVersions, and its m_selection is not
    // touched here. The ids are appended, so calling this twice lists them twice. An entry that
    // cannot be read is skipped without losing the others.
    if (m_thumbView && s->contains(kSelection)) {
        int added = 0;
        for (const QString& part : lmv::readText(*s, kSelection).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            HID hid;
            if (readEntry(part, hid)) {
                m_thumbView->m_specialVersions << hid;
                ++added;
            }
        }
        const QString hot = lmv::readText(*s, kHotness);
        HID hotHid;
        // The hot version counts only if at least one stored entry was readable.
        if (!hot.isEmpty() && added > 0 && readEntry(hot, hotHid))
            m_thumbView->m_specialHot = hotHid;
    }

    if (DorrinMainWindow* main = globals->mainWindow)
        main->setViewMode(DorrinMainWindow::viewModes(main->viewMode));

    if (m_toolBox) {
        // The key contains the tool box's object name, so that name must be set before this runs
        // and stay the same between runs. With nothing stored, the box is disclosed.
        if (lmv::readFlag(*s, QStringLiteral("LastRun/%1/isVisible").arg(m_toolBox->objectName()), true))
            m_toolBox->disclose();
        else
            m_toolBox->undisclose();
    }
}

bool UberWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A drag sends many resize events. The zero timer fires once the event loop gets to it, and a
    // nonzero m_saveTimer keeps further events from starting another, so a burst ends in one save.
    // The timer is not started while the layout preference is on.
    if (event->type() == QEvent::Resize && (watched == m_panels[0] || watched == m_panels[1]) && m_saveTimer == 0) {
        QSettings* s = store();
        if (!s || !lmv::readFlag(*s, QStringLiteral("/Preferences/layout"), false))
            m_saveTimer = startTimer(0, Qt::CoarseTimer);
    }
    // The filter only observes; the panel still receives its event.
    return false;
}

void UberWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_saveTimer || m_saveTimer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    // Timers from startTimer repeat until killed, so without this the save would run again and
    // again.
    killTimer(m_saveTimer);
    saveView();
    QSettings* s = store();
    // One flag for each pair of twin modes: mode 6 stores true under alt2, mode 2 stores false
    // there. A negative mode has no pair and is left out.
    if (s && m_viewMode >= 0)
        s->setValue(QStringLiteral("/UberWindow/alt%1").arg(m_viewMode % 4), m_viewMode > 3);
    saveSettings();
    if (globals && globals->mainWindow)
        globals->mainWindow->saveSettings();
    // Cleared last, so panel resizes caused by the saving itself do not start a new timer.
    m_saveTimer = 0;
}
