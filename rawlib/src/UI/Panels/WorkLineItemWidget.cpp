/*
 * Shows one job's state and sends the user's pause and cancel requests to the hub. setValues
 * copies a status into the label, bar and buttons and records the job's id, which the button slots
 * pass to WorkieHub. Until the first setValues the id is -1 and both slots do nothing.
 */
#include "UI/Panels/WorkLineItemWidget.h"

#include "UI/Panels/CIconButton.h"
#include "Globals/Globals.h"
#include "Batch/WorkieHub.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

namespace {
QIcon icon(const char* name) { return QIcon((globals ? globals->systemHome.toQString() : QString()) + QLatin1String(name)); }
} // namespace

WorkLineItemWidget::WorkLineItemWidget(QWidget* parent)
    : QWidget(parent), m_progress(new QProgressBar(this)), m_name(new QLabel(this)), m_pause(new CIconButton(this)),
      m_stop(new CIconButton(this))
{
    m_progress->setMinimum(0);
    // Minimum and maximum both at 0 make Qt show a busy bar, and hasNoWork holds until a status
    // brings a total.
    m_progress->setMaximum(0);
    m_progress->setFormat(tr("%v of %m"));
    m_name->setFixedSize(80, 16);
    m_pause->setIcon(icon("/images/action-pause.svg"));
    m_pause->setCheckable(true);
    m_pause->setToolTip(tr("Pause after current items are finished"));
    m_pause->setFocusPolicy(Qt::NoFocus);
    m_pause->setFixedSize(16, 16);
    m_stop->setIcon(icon("/images/action-stop.svg"));
    m_stop->setToolTip(tr("Cancel after current items are finished"));
    m_stop->setFocusPolicy(Qt::NoFocus);
    m_stop->setFixedSize(16, 16);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_name);
    layout->addWidget(m_progress);
    layout->addWidget(m_pause);
    layout->addWidget(m_stop);
    connect(m_stop, &CIconButton::clicked, this, &WorkLineItemWidget::doCancel);
    connect(m_pause, &CIconButton::toggled, this, &WorkLineItemWidget::doPause);
}

void WorkLineItemWidget::setValues(const WorkStatus& status)
{
    m_id = status.id;
    QString name = status.name;
    // A copied queue's name ends in " ^^^copy" or " ^^^copy_<n>", which says nothing here.
    static const QRegularExpression copySuffix(QStringLiteral("( \\^\\^\\^copy(_\\d+)?)$"));
    // "Export ^^^copy_2" becomes "Export"; the $ leaves the same marker alone in the middle of a
    // name.
    name.remove(copySuffix);
    m_name->setText(QFontMetrics(font()).elidedText(name, Qt::ElideRight, 80));
    // The maximum goes first because QProgressBar ignores a value outside its range: when a total
    // grows from 10 to 20 with 15 done, the 15 would be dropped.
    m_progress->setMaximum(status.totalJobs);
    m_progress->setValue(status.completed);
    setToolTip(status.description);
    m_pause->setVisible(status.isPausable);
    {
        // Showing the job's state is not a request to pause it.
        const QSignalBlocker quiet(m_pause);
        m_pause->setChecked(status.isPaused);
    }
    m_stop->setVisible(status.isCancelable);
    // The first match wins: a job both cancelled and complete reads "Cancelled", and a count such
    // as "3 of 12" shows only when no other state holds.
    if (status.isCancelled)
        m_progress->setFormat(tr("Cancelled"));
    else if (status.isComplete)
        m_progress->setFormat(tr("Complete"));
    else if (m_progress->maximum() < 1)
        m_progress->setFormat(tr("Starting"));
    else
        m_progress->setFormat(tr("%v of %m"));
    repaint();
}

bool WorkLineItemWidget::hasNoWork() const { return m_progress->maximum() <= 0; }

void WorkLineItemWidget::doCancel()
{
    if (m_id >= 0)
        WorkieHub::instance()->doCancelJob(m_id);
}

void WorkLineItemWidget::doPause(bool paused)
{
    if (m_id >= 0)
        WorkieHub::instance()->doPauseJob(m_id, paused);
}
