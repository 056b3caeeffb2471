/*
 * Shows the current look as a group and a look drop-down with a strength, and carries these to and
 * from the parameters. A choice goes to the LooksModel through setCurrentLook; the model's
 * currentLookChanged returns to changeCurrentLook, which sets the controls and emits changed. The
 * drop-downs have list models of the panel's own whose rows run parallel to the model's groups and
 * looks, so row numbers are used on both sides unconverted. setLooksModel replaces the model made
 * in the constructor and connects these signals.
 */
#include "LooksWidget.h"

#include "LooksModel.h"
#include "LooksWidgetForm.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QAction>
#include <QDesktopServices>
#include <QStandardItemModel>

#include <cstring>

namespace {
bool isZero(const LMV_GUID& guid)
{
    const LMV_GUID none = zeroGuid();
    return std::memcmp(guid.bytes, none.bytes, sizeof none.bytes) == 0;
}
}

LooksWidget::LooksWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui_LooksWidget), m_model(new LooksModel(this))
{
    ui->setupUi(this);
    setFixedWidth(305);
    installWheelFilters();

    m_showAction = new QAction(tr("LOOKS"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_L));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowLooksTool"), m_showAction, ui->showButton, true);
    ui->groupBoxMiddle->setVisible(ui->showButton->isChecked());

    setGroupEnabler(ui->looksRadioButton);
    addEnablerGroup({ui->lookCheckBox, ui->groupLookComboBox, ui->lookComboBox, ui->lookStrengthSliderOut,
                     ui->strengthSpinBoxOut, ui->strengthLabelOut});

    connect(ui->looksRadioButton, &QRadioButton::toggled, this, &LooksWidget::radioToggled);
    connect(ui->lookCheckBox, &QCheckBox::toggled, this, &LooksWidget::toggleLooksGroup);
    connect(ui->lookComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LooksWidget::lookRowChanged);
    connect(ui->groupLookComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LooksWidget::groupSelectionChanged);
    connect(ui->strengthSpinBoxOut, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
            [this](int, bool moving) { emit changed(moving); });
    connect(ui->lookStrengthSliderOut, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
            [this](int, bool moving) { emit changed(moving); });
    connect(ui->helpButton, &QPushButton::clicked, this, &LooksWidget::helpButtonClicked);
    ui->lookStrengthSliderOut->setDefault(LMV::DEFAULT_PARAMS.iOutLUTstrength);
}

LooksWidget::~LooksWidget() { delete ui; }

QStandardItemModel* LooksWidget::groupListModel() const
{
    return qobject_cast<QStandardItemModel*>(ui->groupLookComboBox->model());
}

QStandardItemModel* LooksWidget::lookListModel() const
{
    return qobject_cast<QStandardItemModel*>(ui->lookComboBox->model());
}

// A fresh list model of the panel's own for a drop-down. The drop-down deletes the model it
// replaces itself when that one is its child (its first), so ownership is read before the change.
void LooksWidget::replaceListModel(QComboBox* box)
{
    QAbstractItemModel* old = box->model();
    const bool ours = old && old->parent() == this;
    // The box gets an empty list, so its current row is -1 until the first row is put in.
    box->setModel(new QStandardItemModel(this));
    if (ours)
        old->deleteLater();
}

void LooksWidget::setOutputLooks(QList<LookGroup*> groups)
{
    ui->groupLookComboBox->clear();
    // Set before the list is filled: the first row put into an empty drop-down becomes its current
    // one and runs groupSelectionChanged, which reads m_groups.
    m_groups = groups;
    replaceListModel(ui->groupLookComboBox);
    for (LookGroup* group : m_groups)
        appendGroup(group);
    ui->lookCheckBox->setCheckable(!m_groups.isEmpty());
    ui->looksRadioButton->setChecked(false);
    ui->lookCheckBox->setChecked(false);
}

void LooksWidget::appendGroup(LookGroup* group)
{
    QStandardItemModel* list = groupListModel();
    insertGroup(group, list ? list->rowCount() : 0);
}

void LooksWidget::insertGroup(LookGroup* group, int row)
{
    QStandardItemModel* list = groupListModel();
    if (!list || !group)
        return;
    const QString name = group->name(QString());
    auto* item = new QStandardItem(name);
    // The item carries the name alone. groupSelectionChanged finds the group by its row in
    // m_groups, so list and m_groups must keep the same order.
    item->setData(name, Qt::UserRole);
    item->setData(name, Qt::ToolTipRole);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    list->insertRow(row, item);
}

void LooksWidget::setLooksModel(LooksModel* model)
{
    m_model = model;
    setOutputLooks(model->groups());
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first) { rowsInserted(parent, first); });
    // The signal before the removal is used because removeGroup asks the model for the row, which
    // must still exist then.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first) { removeGroup(parent, first); });
    connect(model, &LooksModel::currentLookChanged, this, &LooksWidget::changeCurrentLook);
    if (!m_groups.isEmpty())
        groupSelectionChanged(0);
    // Filling the look list makes its first row current, and lookRowChanged may pass that on as a
    // choice. Clearing it last lets the panel start with no look chosen.
    m_model->setCurrentLook(QModelIndex());
}

QStandardItem* LooksWidget::createLookItem(Look* look)
{
    const QString name = look->name(QString());
    auto* item = new QStandardItem(name);
    item->setData(name, Qt::UserRole);
    item->setData(name, Qt::ToolTipRole);
    // lookRowChanged and fillParams take the look from this role.
    item->setData(QVariant::fromValue(look), Qt::UserRole + 1);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

void LooksWidget::loadLooksForCurrentGroup(LookGroup* group)
{
    ui->lookComboBox->clear();
    QStandardItemModel* list = lookListModel();
    if (!list || !group)
        return;
    for (Look* look : group->looks())
        list->appendRow(createLookItem(look));
}

void LooksWidget::groupSelectionChanged(int index)
{
    // Clearing the drop-down reports -1, which ends here and leaves the look list as it was.
    if (index < 0 || index >= m_groups.size())
        return;
    replaceListModel(ui->lookComboBox);
    loadLooksForCurrentGroup(m_groups[index]);
    const QModelIndex look = getCurrentLook();
    // After the reload the drop-down stands on the group's first look; with the section switched
    // on, that one becomes the current look.
    if (look.isValid() && ui->looksRadioButton->isChecked())
        m_model->setCurrentLook(look);
}

QModelIndex LooksWidget::getCurrentLook()
{
    if (!m_model)
        return QModelIndex();
    // Rows 2 and 0 in the drop-downs mean the first look of the model's third group. A drop-down
    // with nothing chosen gives -1, for which the model returns an invalid index.
    const QModelIndex group = m_model->index(ui->groupLookComboBox->currentIndex(), 0);
    if (!group.isValid())
        return QModelIndex();
    return m_model->index(ui->lookComboBox->currentIndex(), 0, group);
}

void LooksWidget::lookRowChanged(int row)
{
    QStandardItemModel* list = lookListModel();
    if (!list || row < 0)
        return;
    Look* look = list->index(row, 0).data(Qt::UserRole + 1).value<Look*>();
    if (!look)
        return;
    const QModelIndex index = m_model->indexForLook(look);
    if (index.isValid())
        m_model->setCurrentLook(index);
}

void LooksWidget::toggleLooksGroup(bool on)
{
    if (!on) {
        m_model->setCurrentLook(QModelIndex());
        return;
    }
    const QModelIndex current = m_model->currentLook();
    // Switching on keeps a look that is already current and otherwise takes the one the drop-downs
    // show.
    m_model->setCurrentLook(current.isValid() ? current : getCurrentLook());
}

void LooksWidget::radioToggled(bool checked)
{
    // Read before anything else, because switching the section off clears the current look, and
    // changeCurrentLook then unticks the box.
    const bool d = ui->lookCheckBox->isChecked();
    groupRadioButtonToggled(checked);
    toggleLooksGroup(checked && d);
    // The tick is put back with the box's signals blocked, so toggleLooksGroup does not run again.
    // A box ticked when the section goes off is therefore still ticked when it comes on, and the
    // look returns with it.
    const bool was = ui->lookCheckBox->blockSignals(true);
    ui->lookCheckBox->setChecked(d);
    ui->lookCheckBox->blockSignals(was);
    ui->lookComboBox->setEnabled(d);
    ui->groupLookComboBox->setEnabled(d);
    ui->lookStrengthSliderOut->setEnabled(d);
}

void LooksWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}

void LooksWidget::changeCurrentLook()
{
    const QModelIndex current = m_model->currentLook();
    if (current.isValid()) {
        // This blocks only what the panel itself emits; the slots of its controls still run.
        // Nested calls keep the outer block, since each restores the state it found, and the one
        // changed signal goes out at the end.
        const bool was = blockSignals(true);
        ui->looksRadioButton->setChecked(true);
        // The group goes first: a new group reloads the look list, which then stands on its first
        // row, so a look row set earlier would be lost.
        ui->groupLookComboBox->setCurrentIndex(current.parent().row());
        ui->lookComboBox->setCurrentIndex(current.row());
        ui->lookCheckBox->setChecked(true);
        blockSignals(was);
    } else {
        ui->lookCheckBox->setChecked(false);
    }
    emit changed(false);
}

void LooksWidget::rowsInserted(QModelIndex parent, int row)
{
    // Only top-level rows, the groups, get an entry in the group drop-down.
    if (!parent.isValid())
        createGroup(m_model->index(row, 0));
}

void LooksWidget::createGroup(QModelIndex index)
{
    auto* group = index.data(Qt::UserRole + 1).value<LookGroup*>();
    if (!group)
        return;
    // m_groups is updated before the list. A group put in at row 0 moves the drop-down's current
    // row from 1 to 2, say, which runs groupSelectionChanged, and that must find the groups
    // already shifted.
    m_groups.insert(index.row(), group);
    insertGroup(group, index.row());
}

void LooksWidget::removeGroup(QModelIndex parent, int row)
{
    const QModelIndex index = m_model->index(row, 0, parent);
    if (!index.isValid())
        return;
    if (!parent.isValid()) {
        if (QStandardItemModel* list = groupListModel())
            list->removeRow(row);
        if (row < m_groups.size())
            m_groups.removeAt(row);
    } else if (parent.row() == ui->groupLookComboBox->currentIndex()) {
        // The look list holds one group's looks, so a look removed from a group not on show needs
        // no change here.
        if (QStandardItemModel* list = lookListModel())
            list->removeRow(row);
    }
}

void LooksWidget::setStrength(int value, bool moving)
{
    ui->lookStrengthSliderOut->setValue(value);
    ui->strengthSpinBoxOut->setValue(value);
    emit changed(moving);
}

int LooksWidget::strength() const { return ui->lookStrengthSliderOut->value(); }

void LooksWidget::fillParams(QLMVParams* params)
{
    LMVParams* block = params ? params->params(0) : nullptr;
    if (!block)
        return;
    block->bGroupLooks = ui->looksRadioButton->isChecked();
    // The look counts as on only with both a current look in the model and the tick.
    block->boutLUT = m_model->currentLook().isValid() && ui->lookCheckBox->isChecked();
    block->outLUT = zeroGuid();
    // Taken from the list even with the look off, so that switching it on again restores it.
    const int row = ui->lookComboBox->currentIndex();
    if (QStandardItemModel* list = lookListModel()) {
        // With no row chosen the index is invalid and gives no look, so the zero GUID set above
        // stays.
        const QModelIndex entry = list->index(row, 0);
        Look* look = entry.data(Qt::UserRole + 1).value<Look*>();
        if (!entry.data(Qt::UserRole).isNull() && look)
            block->outLUT = guidFromString(look->guid().toStdString());
    }
    block->iOutLUTstrength = ui->lookStrengthSliderOut->value();
}

void LooksWidget::readParams(const QLMVParams* params)
{
    const LMVParams* block = params ? params->params(0) : nullptr;
    if (!block)
        return;
    // Reading parameters must not look like a change made by the user, so changed is held back
    // until all controls are set.
    const bool was = blockSignals(true);
    // Taken before the controls are set, because unticking the box clears the model's current look
    // through toggleLooksGroup.
    const QModelIndex remembered = m_model->currentLook();
    ui->lookCheckBox->setChecked(block->boutLUT);
    ui->looksRadioButton->setChecked(block->bGroupLooks);
    ui->lookStrengthSliderOut->setValue(block->iOutLUTstrength);
    ui->strengthSpinBoxOut->setValue(block->iOutLUTstrength);
    if (block->bGroupLooks && block->boutLUT && !isZero(block->outLUT)) {
        const QList<QModelIndex> found =
            m_model->indexForGuid(QString::fromStdString(stringFromGuid(block->outLUT)));
        if (remembered.isValid()) {
            // One GUID can be found in several rows. Say it is in groups 0 and 2: a remembered row
            // among them is left alone, so the choice does not jump between groups; if another
            // look was remembered, the row in group 2 is taken; with none remembered, the row in
            // group 0.
            if (!found.contains(remembered) && !found.isEmpty() && found.last().isValid())
                m_model->setCurrentLook(found.last());
        } else if (!found.isEmpty()) {
            m_model->setCurrentLook(found.first());
        }
        const QModelIndex current = m_model->currentLook();
        // Without a current look both drop-downs go to -1 and show nothing. The group again comes
        // before the look, since it reloads the list.
        ui->groupLookComboBox->setCurrentIndex(current.isValid() ? current.parent().row() : -1);
        ui->lookComboBox->setCurrentIndex(current.isValid() ? current.row() : -1);
    }
    blockSignals(was);
}

void LooksWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-looksgroup.html")));
}
