/*
 * Builds the two faces of a foldable panel, the work list and a label with an animated arrow, and
 * starts unfolded. The work list's jobAdded and jobRemoved signals drive the slots of the same
 * names, which keep the listed ids in m_jobs. The arrow is shown and runs from the first id until
 * the list is empty.
 */
#include "UI/Batch/MinimizableWorkProgressWidget.h"

#include "Globals/Globals.h"
#include "UI/Panels/WorkProgressWidget.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

MinimizableWorkProgressWidget::MinimizableWorkProgressWidget(QWidget* parent) : CMinimizableWidget(parent, nullptr, nullptr)
{
    const QString folder = globals ? globals->systemHome.toQString() : QString();
    m_movie = new QMovie(folder + QStringLiteral("/images/rotating_arrow.gif"), QByteArray(), this);
    m_movie->setCacheMode(QMovie::CacheAll);

    auto* minimized = new QWidget;
    auto* box = new QVBoxLayout(minimized);
    box->setSpacing(0);
    box->setContentsMargins(3, 0, 3, 0);
    m_spinner = new QLabel(minimized);
    m_spinner->setMovie(m_movie);
    m_spinner->hide();
    box->addWidget(m_spinner);

    m_progress = new WorkProgressWidget(this);
    setMaximizedWidget(m_progress);
    setMinimizedWidget(minimized);
    CMinimizableWidget::maximize();

    connect(m_progress, &WorkProgressWidget::jobAdded, this, &MinimizableWorkProgressWidget::jobAdded);
    connect(m_progress, &WorkProgressWidget::jobRemoved, this, &MinimizableWorkProgressWidget::jobRemoved);
}

MinimizableWorkProgressWidget::~MinimizableWorkProgressWidget() = default;

void MinimizableWorkProgressWidget::jobAdded(int id)
{
    // A repeated signal for a listed id changes nothing.
    if (m_jobs.contains(id))
        return;
    m_spinner->show();
    m_movie->start();
    m_jobs.append(id);
}

void MinimizableWorkProgressWidget::jobRemoved(int id)
{
    m_jobs.removeAll(id);
    // With jobs 3 and 7 listed, removing 3 leaves the arrow turning; removing 7 then hides and
    // stops it.
    if (m_jobs.isEmpty()) {
        m_spinner->hide();
        m_movie->stop();
    }
}
