// The option groups and options with their values, over the tree model.
#include "UI/SettingsTree/CSettingsTreeWidget.h"

#include "UI/SettingsTree/CSettingsItem.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/SettingsTree/CSettingsTreeModel.h"
#include "UI/Panels/CTristateItemDelegate.h"
#include "Globals/Globals.h"

#include <QFontDatabase>
#include <QHeaderView>

// Shows the option tree in a QTreeView through a model and a delegate that this widget creates and
// deletes. The constructor also registers the model with the controller, and the destructor
// withdraws it. Refreshes arrive at dataChanged(), which leaves it to the model to signal the tree
// view.
CSettingsTreeWidget::CSettingsTreeWidget(QWidget* parent, CSettingsTreeController* controller)
    : CBaseSettingsWidget(parent, controller), m_boundController(this->controller())
{
    m_ui.setupUi(this);
    m_model = new CSettingsTreeModel(this->controller());
    this->controller()->setTreeModel(m_model);
    m_delegate = new CTristateItemDelegate;
    QTreeView* tree = m_ui.treeView;
    tree->setItemDelegate(m_delegate);
    tree->setModel(m_model);
    tree->setAlternatingRowColors(globals && globals->altRowColor);
    tree->setAnimated(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setStretchLastSection(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(11);
    tree->header()->setFont(font);
    layersChanged();
}

CSettingsTreeWidget::~CSettingsTreeWidget()
{
    // The model goes with this view; a controller that outlives it must not reset it any more.
    if (m_boundController)
        m_boundController->setTreeModel(nullptr);
    // The tree view owns neither model nor delegate and outlives this body, so it lets go of both
    // before they are deleted.
    m_ui.treeView->setModel(nullptr);
    m_ui.treeView->setItemDelegate(nullptr);
    delete m_model;
    delete m_delegate;
}

void CSettingsTreeWidget::dataChanged(CSettingsItem* first, CSettingsItem* last)
{
    m_model->dataChanged(first, last);
}

void CSettingsTreeWidget::expandEnabledGroups()
{
    CSettingsItem* root = controller() ? controller()->getRootItem() : nullptr;
    if (!root)
        return;
    for (CSettingsItem* group : root->children()) {
        // Partly checked groups are opened too: only unchecked ones and those without options are
        // passed over.
        if (group->children().isEmpty() || group->isEnabled() == Qt::Unchecked)
            continue;
        m_ui.treeView->expand(m_model->createModelIndex(group));
        // First and last are the same item, so this refreshes one group without resetting the
        // model, which would collapse the groups just opened.
        dataChanged(group, group);
    }
}

void CSettingsTreeWidget::showEvent(QShowEvent* event)
{
    CBaseSettingsWidget::showEvent(event);
    // Applied again at each show, after the base class has handled the event.
    m_ui.treeView->setColumnWidth(1, 90);
}
