// The presets panel.
#include "UI/Presets/CPresetsWidget.h"

#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsItem.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/SettingsTree/CSettingsTreeDialog.h"
#include "Commands/CommandServices.h"
#include "UI/Panels/DWidget.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "Browser/SelectionList.h"
#include "Settings/Settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>

// Builds the presets panel and keeps the controller's items, the tree view and the combo box of
// favourites in step. A choice in the tree or, outside manage mode, in the combo box goes to the
// controller's selectPreset, and the handler then moves the other widget with its signal held
// back, so one choice applies once. Manage mode stops applying and shows the buttons, which work
// on the selected rows. Items may be replaced while a preset applies, so a pointer taken before
// that call must not be used after it.
CPresetsWidget* CPresetsWidget::s_lastCreated = nullptr;

namespace {
// Without globals the path is used as given, so the panel can still be built, if without its
// icons.
QIcon supportIcon(const QString& relative)
{
    return QIcon(globals ? globals->systemHome.toQString() + relative : relative);
}
} // namespace

CPresetsWidget::CPresetsWidget(QWidget* parent) : QWidget(parent)
{
    // Has no parent yet: adding it to the title layout below hands it to the title widget.
    m_combo = new QComboBox(nullptr);
    if (globals && globals->style)
        globals->style->applyTo(m_combo);
    if (globals)
        m_combo->setView(globals->getComboListView(m_combo));

    m_controller = new CPresetsController(this);
    m_model = new CPresetsDataModel(m_controller);
    // The panel deletes the controller itself; the model must not do it again.
    m_model->releaseController();
    // The destructor still deletes the model explicitly, which also takes it off this child list,
    // so it is not deleted twice.
    m_model->setParent(this);

    m_ui.setupUi(this);
    m_ui.btnAddFolder->setIcon(supportIcon(QStringLiteral("/images/addFolder.svg")));
    m_ui.btnDelete->setIcon(supportIcon(QStringLiteral("/images/removeButtonMuted.svg")));
    m_ui.btnView->setIcon(supportIcon(QStringLiteral("/images/view.svg")));
    for (QPushButton* b : {m_ui.btnAddFolder, m_ui.btnDelete, m_ui.btnView}) {
        b->hide();
        b->setFocusPolicy(Qt::NoFocus);
    }

    QTreeView* tree = m_ui.treeView;
    // The model comes first: header section 0 and the selection model connected below exist for it
    // only once it is set.
    tree->setModel(m_model);
    tree->setAlternatingRowColors(globals && globals->altRowColor);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(tree->editTriggers() | QAbstractItemView::SelectedClicked);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setDropIndicatorShown(true);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setStretchLastSection(false);
    tree->setHeaderHidden(true);
    // Column 1 belongs to manage mode; setManageMode shows and hides it together with the header.
    tree->setColumnHidden(1, true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette palette = tree->palette();
    palette.setColor(QPalette::All, QPalette::AlternateBase, QColor(QStringLiteral("#424242")));
    tree->setPalette(palette);

    m_combo->setMinimumContentsLength(13);
    m_combo->setMinimumWidth(50);
    m_combo->setMaxVisibleItems(11);

    m_titleWidget = new QWidget(nullptr);
    auto* titleLayout = new QHBoxLayout(m_titleWidget);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(7);
    titleLayout->addWidget(m_combo);
    m_addButton = new QPushButton(m_titleWidget);
    m_addButton->setIcon(supportIcon(QStringLiteral("/images/addButtonMuted.svg")));
    m_addButton->setToolTip(tr("Add Preset"));
    m_addButton->setFixedSize(18, 18);
    m_addButton->setFlat(true);
    m_addButton->setFocusPolicy(Qt::NoFocus);
    titleLayout->addWidget(m_addButton);

    // First fill of the combo box; it reads the controller's menu list, so the controller must
    // exist by now.
    menuUpdated();

    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CPresetsWidget::treeSelectionChanged);
    connect(m_ui.btnManage, &QPushButton::toggled, this, &CPresetsWidget::setManageMode);
    connect(m_ui.btnAddFolder, &QPushButton::clicked, this, &CPresetsWidget::addFolder);
    connect(m_ui.btnDelete, &QPushButton::clicked, this, &CPresetsWidget::removeSelected);
    connect(m_ui.btnView, &QPushButton::clicked, this, &CPresetsWidget::viewSelected);
    connect(tree, &QTreeView::expanded, this, &CPresetsWidget::expanded);
    connect(tree, &QTreeView::collapsed, this, &CPresetsWidget::collapsed);
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CPresetsWidget::comboSelectionChanged);
    // The slot has two overloads; the empty QOverload picks the one without arguments, which
    // suggests no name.
    connect(m_addButton, &QPushButton::clicked, this, QOverload<>::of(&CPresetsWidget::showAddPresetDialog));

    expandPresets();
    s_lastCreated = this;
}

CPresetsWidget::~CPresetsWidget()
{
    // A newer panel may have taken the pointer over; deleting this one must then leave it alone.
    if (s_lastCreated == this)
        s_lastCreated = nullptr;
    // The views go first: they must not ask a model whose controller is gone.
    m_ui.treeView->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    delete m_controller;
    m_controller = nullptr;
    // The title widget (with the combo box in it) belongs to the dock once placed.
    if (!m_titlePlaced)
        delete m_titleWidget;
}

CPresetsWidget* CPresetsWidget::lastCreatedInstance()
{
    return s_lastCreated;
}

// ---- the controller's view ----

void CPresetsWidget::menuUpdated()
{
    // The position is remembered, not the preset, because the entries are about to be thrown away.
    const int remembered = m_combo->currentIndex();
    const QList<CPresetsItem*>& items = m_controller->menuItems();
    {
        // Restoring the index would otherwise reach comboSelectionChanged and apply that favourite
        // again.
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        m_combo->addItem(tr("My Favorites"));
        for (int i = 0; i < items.size(); ++i) {
            m_combo->addItem(items[i]->displayName());
            // The heading takes row 0, so favourite i sits in row i + 1.
            m_combo->setItemData(i + 1, items[i]->displayName(), Qt::ToolTipRole);
        }
        // With two favourites the valid rows are 0 to 2: a remembered 3 falls back to the heading,
        // as does the -1 of a combo box that was empty.
        m_combo->setCurrentIndex(remembered >= 0 && remembered <= items.size() ? remembered : 0);
    }
}

CPresetsItem* CPresetsWidget::selectedItem()
{
    // Goes by the current index, not the selection: clearSelection leaves the current index in
    // place, so an item can be returned with nothing highlighted.
    return m_model->itemFor(m_ui.treeView->currentIndex());
}

void CPresetsWidget::dataItemChanged(CPresetsItem* first, CPresetsItem* last)
{
    m_model->dataChanged(first, last);
}

void CPresetsWidget::deselect()
{
    {
        TreeSelectionChangedSignalBlocker blocker(*this);
        m_ui.treeView->selectionModel()->clearSelection();
    }
    // This signal is not blocked, but comboSelectionChanged ignores row 0, so nothing is applied.
    m_combo->setCurrentIndex(0);
}

// ---- applying ----

void CPresetsWidget::treeSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // In manage mode a click only marks rows for the buttons.
    if (m_manageMode)
        return;
    if (selected.isEmpty() || selected.indexes().isEmpty()) {
        m_combo->setCurrentIndex(0);
        return;
    }
    // Selection changes made while the preset applies must not come back in here and apply another
    // one.
    TreeSelectionChangedSignalBlocker blocker(*this);
    CPresetsItem* item = m_model->itemFor(selected.indexes().first());
    // The tree may be rebuilt while the preset applies: take what the combo box shows first.
    const int entry = m_controller->menuItems().indexOf(item) + 1;
    m_controller->selectPreset(item);
    // The tree has already applied the preset; the combo box only follows. For a preset that is no
    // favourite indexOf gave -1, so entry is 0, the heading; the third favourite gives 3.
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(entry);
}

void CPresetsWidget::comboSelectionChanged(int index)
{
    const QList<CPresetsItem*>& items = m_controller->menuItems();
    // Row 0 is the heading. The upper bound includes size() because the rows are shifted by one:
    // with four favourites, row 4 is items[3].
    if (index <= 0 || index > items.size())
        return;
    CPresetsItem* item = items[index - 1];
    // Copied before applying, since the path is what finds the preset again if the item is
    // replaced.
    const QString path = item->relativePath();
    if (!m_manageMode) {
        m_controller->selectPreset(item);
        // Applying may have rebuilt the tree; find the preset again.
        item = m_controller->findItem(m_controller->getPresetsRoot(), path);
        if (!item)
            return;
    }
    // Selecting the row would otherwise run treeSelectionChanged and apply the preset a second
    // time.
    TreeSelectionChangedSignalBlocker blocker(*this);
    if (!m_manageMode)
        expandToPreset(item);
    const QModelIndex at = m_model->createModelIndex(item);
    // Rows selects every column; selectedRows, which the buttons rely on, reports only rows that
    // are selected in full.
    m_ui.treeView->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    m_ui.treeView->scrollTo(at);
}

// ---- manage mode and its buttons ----

void CPresetsWidget::setManageMode(bool on)
{
    // Set before the reload, so that whoever asks inManageMode while the tree is rebuilt gets the
    // new state.
    m_manageMode = on;
    m_controller->reloadPresets();
    QTreeView* tree = m_ui.treeView;
    tree->setHeaderHidden(!on);
    tree->setColumnHidden(1, !on);
    if (on) {
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    } else {
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        // Rows marked in manage mode, possibly several, must not carry over into single selection.
        deselect();
    }
    for (QPushButton* b : {m_ui.btnAddFolder, m_ui.btnDelete, m_ui.btnView})
        b->setVisible(on);
    m_ui.btnManage->setText(on ? tr("Done") : tr("Manage"));
    m_ui.btnManage->setFocusPolicy(Qt::NoFocus);
}

QModelIndexList CPresetsWidget::selectedNames() const
{
    return m_ui.treeView->selectionModel()->selectedRows(0);
}

void CPresetsWidget::removeSelected()
{
    m_controller->remove(selectedNames());
}

void CPresetsWidget::addFolder()
{
    m_controller->addFolder(selectedNames());
}

void CPresetsWidget::viewSelected()
{
    if (!m_manageMode)
        return;
    // Of several selected rows only the first is shown; an empty selection, a folder or an item
    // without settings opens no dialog.
    const QModelIndexList rows = selectedNames();
    CPresetsItem* item = rows.isEmpty() ? nullptr : m_model->itemFor(rows.first());
    if (!item || item->isFolder())
        return;
    Settings* settings = item->settings();
    if (!settings)
        return;
    CSettingsTreeDialog dialog(globals ? globals->getTopWindow() : nullptr, true);
    dialog.filename(item->displayName());
    dialog.viewOnlyMode(settings);
    dialog.exec();
}

void CPresetsWidget::showAddPresetDialog()
{
    showAddPresetDialog(QString(), SettingsTreeOptionGroup());
}

void CPresetsWidget::showAddPresetDialog(const QString& name, const SettingsTreeOptionGroup& group)
{
    SelectionList* selection = CommandServices::topSelectionList();
    // A preset is made only with at least one version selected; otherwise the dialog does not
    // open.
    if (!selection || selection->selectedDbIDs().isEmpty())
        return;
    CSettingsTreeDialog dialog(globals ? globals->getTopWindow() : nullptr, true);
    // Tests for null, not empty: QString() leaves the dialog's name untouched, while an empty
    // string that is not null is passed on.
    if (!name.isNull())
        dialog.filename(name);
    int result;
    {
        // The limiter covers just the run of the dialog; it is gone before the enabled settings
        // are copied.
        CSettingsTreeController::DefaultEnabledOptionGroupLimiter limit(*dialog.controller(), group);
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return;
    m_controller->addSettings(dialog.copyEnabledSettings(), dialog.filename());
    // The reload puts the new preset in the order of the presets home, such as Mid between Alpine
    // and Zest.
    m_controller->reloadPresets();
}

// ---- expanded folders ----

void CPresetsWidget::expanded(const QModelIndex& index)
{
    // The state is kept on the item, where expandPresets finds it when the view has to be
    // restored.
    if (CPresetsItem* item = m_model->itemFor(index))
        item->setExpanded(true);
}

void CPresetsWidget::collapsed(const QModelIndex& index)
{
    if (CPresetsItem* item = m_model->itemFor(index))
        item->setExpanded(false);
}

void CPresetsWidget::expandPresets()
{
    // Here the flags drive the view; the block keeps expanded and collapsed from writing back to
    // the items during the walk.
    const QSignalBlocker block(m_ui.treeView);
    expandPreset(m_controller->getPresetsRoot());
}

void CPresetsWidget::expandPreset(CPresetsItem* item)
{
    if (!item)
        return;
    // The root has no parent and no row of its own in the view, so only its children are visited.
    if (item->parent()) {
        const QModelIndex at = m_model->createModelIndex(item);
        if (item->isFolder() && item->isExpanded())
            m_ui.treeView->expand(at);
        else
            m_ui.treeView->collapse(at);
    }
    for (CPresetsItem* child : item->children())
        expandPreset(child);
}

void CPresetsWidget::expandToPreset(CPresetsItem* item)
{
    if (!item || !item->parent())
        return;
    // Climbs to the root first, so folders open from the outside in. For Presets/Looks/Warm the
    // root returns at once, Looks is opened, and Warm, being no folder, is left as it is.
    expandToPreset(item->parent());
    if (item->isFolder()) {
        m_ui.treeView->expand(m_model->createModelIndex(item));
        item->setExpanded(true);
    }
}

void CPresetsWidget::addedToDWidget(DWidget* dock)
{
    // Later calls do nothing, so the title widget is handed over once.
    if (m_titlePlaced || !dock)
        return;
    dock->setTitleWidget(m_titleWidget);
    m_ui.treeView->setColumnWidth(1, 70);
    // From here on the destructor leaves the title widget to the dock.
    m_titlePlaced = true;
}

CPresetsWidget::TreeSelectionChangedSignalBlocker::TreeSelectionChangedSignalBlocker(CPresetsWidget& panel)
    : m_panel(panel)
{
    // disconnect returns false when the slot is already disconnected, as inside another blocker.
    // Such an inner blocker then reconnects nothing, and the outer one restores the single
    // connection; otherwise the slot would end up connected twice and run twice per change.
    m_removed = QObject::disconnect(panel.m_ui.treeView->selectionModel(), &QItemSelectionModel::selectionChanged,
                                    &panel, &CPresetsWidget::treeSelectionChanged);
}

CPresetsWidget::TreeSelectionChangedSignalBlocker::~TreeSelectionChangedSignalBlocker()
{
    if (m_removed)
        QObject::connect(m_panel.m_ui.treeView->selectionModel(), &QItemSelectionModel::selectionChanged, &m_panel,
                         &CPresetsWidget::treeSelectionChanged);
}
