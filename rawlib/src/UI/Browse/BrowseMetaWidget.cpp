// The panel's construction and what the container selection controller and its command call.
#include "UI/Browse/BrowseMetaWidget.h"

#include "UI/Browse/BrowseMetaView.h"
#include "UI/Organize/QueueToolBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

BrowseMetaWidget::BrowseMetaWidget(QWidget* parent) : QWidget(parent)
{
    // Null when the parent is no QueueToolBox.
    m_toolBox = dynamic_cast<QueueToolBox*>(parent);
    setupUI();
}

void BrowseMetaWidget::setupUI()
{
    setContentsMargins(0, 0, 0, 0);

    m_controlsFrame = new QFrame(this);
    m_controlsFrame->setFrameShape(QFrame::NoFrame);
    m_controlsFrame->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout(m_controlsFrame);
    controls->setContentsMargins(0, 0, 0, 0);
    m_linkCheckBox = new QCheckBox(tr("Link to Catalogs"), m_controlsFrame);
    m_linkCheckBox->setToolTip(tr("Limit Counts to Selected Catalog Folders"));
    m_linkCheckBox->setFocusPolicy(Qt::NoFocus);
    m_refineButton = new QPushButton(tr("Refine"), m_controlsFrame);
    m_refineButton->setToolTip(tr("Lock the Current Categories as a Filter"));
    m_refineButton->setFocusPolicy(Qt::NoFocus);
    m_refineButton->setMaximumSize(100, 20);
    controls->addWidget(m_linkCheckBox);
    controls->addStretch(100);
    controls->addWidget(m_refineButton);

    m_refinementsFrame = new QFrame(this);
    m_refinementsFrame->setFrameShape(QFrame::NoFrame);
    m_refinementsFrame->setContentsMargins(0, 0, 0, 0);
    auto* rows = new QVBoxLayout(m_refinementsFrame);
    rows->setContentsMargins(0, 0, 0, 4);
    rows->setSpacing(0);

    m_view = new BrowseMetaView(this, nullptr);
    m_view->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_controlsFrame);
    layout->addWidget(m_refinementsFrame);
    layout->addWidget(m_view);

    connect(m_linkCheckBox, &QCheckBox::stateChanged, this, &BrowseMetaWidget::countControlChanged);
    // The lambda swallows clicked's bool and lets doRefine run with its three default arguments.
    connect(m_refineButton, &QPushButton::clicked, this, [this](bool) { doRefine(); });
}

// Folds the locked refinements together first and adds the view's current one last, without
// changing m_refinements.
RefinementStrings BrowseMetaWidget::refinementString()
{
    RefinementStrings all;
    for (const RefinementStrings& r : qAsConst(m_refinements))
        all &= r;
    return all & m_view->refinementString();
}

void BrowseMetaWidget::setRefinements(const QList<RefinementStrings>& refinements, const QList<QList<QString>>& paths,
                                      const QList<QList<QString>>& names)
{
    // Equal conditions end the call before a row is rebuilt or the view's selection is cleared;
    // paths and names take no part in the comparison.
    if (refinements == m_refinements)
        return;
    // The loop relies on dropRefinement taking an entry out of m_refinements; the front one goes
    // first until none is left.
    while (!m_refinements.isEmpty())
        dropRefinement(0);
    // value(i) gives an empty list where paths or names is shorter than refinements, instead of
    // reading past the end.
    for (int i = 0; i < refinements.size(); ++i)
        doRefine(refinements[i], paths.value(i), names.value(i));
    // Comes after the last row, so pathsInPlay covers the whole new set.
    m_view->refinementUpdated(pathsInPlay());
}

void BrowseMetaWidget::useContainers(QList<DbID> containers, bool recursive)
{
    if (&containers != &m_containers)
        m_containers = containers;
    m_recursive = recursive;
    // The update takes no arguments, so the folders and the recursive flag are stored first.
    updateNContainerAsset();
}

// False as well while the check box has not been made yet.
bool BrowseMetaWidget::isCountingSelection() { return m_linkCheckBox && m_linkCheckBox->isChecked(); }
