// The option groups as tri-state check boxes in three columns.
#include "UI/SettingsTree/CSettingsGridWidget.h"

#include "UI/SettingsTree/CSettingsItem.h"
#include "UI/SettingsTree/CSettingsTreeController.h"

#include <QButtonGroup>
#include <QCheckBox>

// The form must be set up first, because dataChanged() places the boxes in its grid layout. The
// null items are harmless, as dataChanged() ignores its arguments and refreshes every box.
CSettingsGridWidget::CSettingsGridWidget(QWidget* parent, CSettingsTreeController* controller)
    : CBaseSettingsWidget(parent, controller)
{
    m_ui.setupUi(this);
    m_ui.verticalLayout->setStretchFactor(m_ui.gridLayout, 100);
    layersChanged();
    dataChanged(nullptr, nullptr);
}

CSettingsGridWidget::~CSettingsGridWidget()
{
    qDeleteAll(m_checkBoxes);
    // The button group is created without a parent, so nothing else deletes it.
    delete m_buttonGroup;
}

void CSettingsGridWidget::dataChanged(CSettingsItem*, CSettingsItem*)
{
    CSettingsItem* root = controller() ? controller()->getRootItem() : nullptr;
    if (!root)
        return;
    const QList<CSettingsItem*>& groups = root->children();
    const int n = groups.size();
    if (m_checkBoxes.size() != n) {
        qDeleteAll(m_checkBoxes);
        m_checkBoxes.clear();
        delete m_buttonGroup;
        m_buttonGroup = new QButtonGroup;
        m_buttonGroup->setExclusive(false);
        // Rounds up to fill column by column: 7 groups give 3 rows, and box 4 lands in row 1,
        // column 1. With no groups rows is 0, but the loop that divides by it does not run.
        const int rows = (n + 2) / 3;
        for (int i = 0; i < n; ++i) {
            auto* box = new QCheckBox(groups[i]->info().displayName, this);
            box->setTristate(true);
            box->setEnabled(!m_readOnly);
            m_buttonGroup->addButton(box, i);
            m_ui.gridLayout->addWidget(box, i % rows, i / rows);
            m_checkBoxes << box;
        }
        // The signal comes from user clicks only, so setCheckState() below does not call back into
        // the controller.
        connect(m_buttonGroup, SIGNAL(buttonClicked(int)), this, SLOT(checkBoxClicked(int)));
    }
    for (int i = 0; i < n; ++i) {
        m_checkBoxes[i]->setText(groups[i]->info().displayName);
        m_checkBoxes[i]->setCheckState(groups[i]->isEnabled());
    }
}

void CSettingsGridWidget::isReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QCheckBox* box : m_checkBoxes)
        box->setEnabled(!readOnly);
}

void CSettingsGridWidget::checkBoxClicked(int id)
{
    CSettingsItem* root = controller() ? controller()->getRootItem() : nullptr;
    if (!root || id < 0 || id >= root->children().size() || id >= m_checkBoxes.size())
        return;
    // The controller then tells its views, and a box in one of them is set to the state derived
    // from the options, which may differ from the one clicked.
    controller()->setItemEnabled(root->children().at(id), m_checkBoxes.at(id)->checkState());
}
