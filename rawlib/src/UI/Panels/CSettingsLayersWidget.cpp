/*
 * Shows one check box per layer name and writes clicks back to the controller's map of check
 * states. dataChanged() pulls names and states from the controller, rebuilding the boxes when
 * their number differs, and checkBoxClicked() stores a click. A layer's position is at once its
 * index in m_checkBoxes, its id in the button group and its key in the map, so these must stay in
 * step.
 */
#include "UI/Panels/CSettingsLayersWidget.h"

#include "UI/SettingsTree/CSettingsTreeController.h"

#include <QButtonGroup>
#include <QCheckBox>

CSettingsLayersWidget::CSettingsLayersWidget(QWidget* parent, CSettingsTreeController* controller)
    : CBaseSettingsWidget(parent, controller)
{
    m_ui.setupUi(this);
    // m_showLayers is still false here, so this call only hides the widget.
    dataChanged(nullptr, nullptr);
}

CSettingsLayersWidget::~CSettingsLayersWidget()
{
    qDeleteAll(m_checkBoxes);
    m_checkBoxes.clear();
    delete m_buttonGroup;
}

void CSettingsLayersWidget::layersChanged() {}

void CSettingsLayersWidget::isReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QCheckBox* box : m_checkBoxes)
        box->setEnabled(!readOnly);
}

// Up to three columns, filled top to bottom.
void CSettingsLayersWidget::rebuild(const QList<QString>& names)
{
    qDeleteAll(m_checkBoxes);
    m_checkBoxes.clear();
    delete m_buttonGroup;
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setExclusive(m_singleChoice);
    const int n = names.size();
    // Rounds up: 7 names give 3 rows, so index 4 lands in row 1, column 1. With no names rows is
    // 0, but the loop that divides by it never runs.
    const int rows = (n + 2) / 3;
    for (int i = 0; i < n; ++i) {
        auto* box = new QCheckBox(names.at(i), m_ui.m_layerGroupBox);
        m_checkBoxes.append(box);
        m_buttonGroup->addButton(box, i);
        m_ui.gridLayout->addWidget(box, i % rows, i / rows);
    }
    // idClicked comes from user clicks, not from setChecked() or setCheckState(), so dataChanged()
    // can fill the boxes without writing to the map.
    connect(m_buttonGroup, &QButtonGroup::idClicked, this,
            &CSettingsLayersWidget::checkBoxClicked);
}

void CSettingsLayersWidget::dataChanged(CSettingsItem*, CSettingsItem*)
{
    setVisible(m_showLayers);
    if (!m_showLayers)
        return;
    CSettingsTreeController* ctl = controller();
    const QList<QString> names = ctl->layerNames();
    // The group is null until the first rebuild.
    if (m_checkBoxes.size() != names.size() || !m_buttonGroup)
        rebuild(names);
    const QMap<int, Qt::CheckState>& states = ctl->layerPosToCheckStateMap();
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        const int p = it.key();
        if (p < 0 || p >= m_checkBoxes.size())
            continue;
        QCheckBox* box = m_checkBoxes.at(p);
        box->setText(names.value(p));
        if (m_singleChoice) {
            box->setChecked(it.value() == Qt::Checked);
        } else {
            if (it.value() == Qt::PartiallyChecked)
                box->setTristate(true);
            box->setCheckState(it.value());
        }
    }
}

void CSettingsLayersWidget::checkBoxClicked(int aIndex)
{
    QMap<int, Qt::CheckState>& states = controller()->layerPosToCheckStateMap();
    if (aIndex < 0 || aIndex >= states.size() || !states.contains(aIndex) || aIndex >= m_checkBoxes.size())
        return;
    const Qt::CheckState clicked = m_checkBoxes.at(aIndex)->checkState();
    if (!m_singleChoice) {
        states[aIndex] = clicked;
        return;
    }
    // Exactly one position can stay checked, so the others are cleared in the map too.
    for (auto it = states.begin(); it != states.end(); ++it)
        it.value() = it.key() == aIndex ? clicked : Qt::Unchecked;
}
