#include "WorkLineItemWidget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>

WorkLineItemWidget::WorkLineItemWidget(QWidget* parent)
    : QWidget(parent), m_name(new QLabel(this)), m_progress(new QProgressBar(this)), m_pause(new QToolButton(this)),
      m_stop(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    m_name->setFixedWidth(80);
    m_progress->setTextVisible(true);
    m_progress->setMaximum(0);
    m_pause->setText(tr("Pause"));
    m_pause->setCheckable(true);
    m_pause->setAutoRaise(true);
    m_stop->setText(tr("Stop"));
    m_stop->setAutoRaise(true);
    m_pause->hide();
    m_stop->hide();
    layout->addWidget(m_name);
    layout->addWidget(m_progress, 1);
    layout->addWidget(m_pause);
    layout->addWidget(m_stop);
}

void WorkLineItemWidget::setValues(const WorkStatus& status)
{
    m_id = status.id;
    QString name = status.name;
    // A trailing copy suffix (" copy", " copy 2") says nothing on an 80-pixel line.
    name.remove(QRegularExpression(QStringLiteral(" copy( \\d+)?$")));
    m_name->setText(QFontMetrics(m_name->font()).elidedText(name, Qt::ElideRight, 80));
    m_progress->setMaximum(status.totalJobs);
    m_progress->setValue(status.completed);
    setToolTip(status.description);
    m_pause->setVisible(status.isPausable);
    m_pause->setChecked(status.isPaused);
    m_stop->setVisible(status.isCancelable);
    if (status.isCancelled)
        m_progress->setFormat(tr("Cancelled"));
    else if (status.isComplete)
        m_progress->setFormat(tr("Complete"));
    else if (m_progress->maximum() < 1)
        m_progress->setFormat(tr("Starting"));
    else
        m_progress->setFormat(tr("%v of %m"));
}

bool WorkLineItemWidget::hasNoWork() const { return m_progress->maximum() <= 0; }
