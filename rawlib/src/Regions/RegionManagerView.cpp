// The layers panel over the region manager.
#include "Regions/RegionManagerView.h"

#include "UI/Panels/CIconButton.h"
#include "Regions/CircularRegion.h"
#include "Globals/Globals.h"
#include "UI/Panels/ILayerContextView.h"
#include "UI/Kit/KestravonStyle.h"
#include "Regions/LayerContextViewFactory.h"
#include "Options/OptionList.h"
#include "Utilities/Product.h"
#include "Regions/RegionDataModel.h"
#include "Regions/RegionManager.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Regions/ShapeCloneRegions.h"
#include "UI/Toolbars/ToolbarServices.h"

#include <QFontDatabase>
#include <QVBoxLayout>
#include <memory>

namespace {
// Without globals the result starts at the slash, so "images/pan.svg" becomes "/images/pan.svg"
// and no null is dereferenced.
QString supportImage(const QString& relative)
{
    return (globals ? QString(globals->systemHome) : QString()) + QLatin1Char('/') + relative;
}

QPixmap pixmap(const QString& relative, int side)
{
    return QIcon(supportImage(relative)).pixmap(side, side);
}

// A clone region of the tool's kind, for its stored preferences only; never added to settings.
std::unique_ptr<SettingsRegion> temporaryCloneRegion(int mode)
{
    // Modes with no clone region of their own, such as pan, brush or the -1 passed when there is
    // no tool bar, give null, so each caller tests the result.
    switch (mode) {
    case DorrinToolBar::CUR_CIRC:
        return std::unique_ptr<SettingsRegion>(new CircularCloneRegion);
    case DorrinToolBar::CUR_POLY:
        return std::unique_ptr<SettingsRegion>(new PolygonCloneRegion);
    case DorrinToolBar::CUR_CURV:
        return std::unique_ptr<SettingsRegion>(new BezierCloneRegion);
    default:
        return nullptr;
    }
}

// Whether the tool's next clone region would be a blemish one.
bool blemishFor(int mode)
{
    std::unique_ptr<SettingsRegion> region = temporaryCloneRegion(mode);
    if (!region)
        return false;
    // The stored preferences must be loaded before the mode is read; a freshly built region would
    // only report its constructor's default.
    region->loadPrefs();
    auto* clone = dynamic_cast<ICloneRegion*>(region.get());
    return clone && clone->compositionMode() == ICloneRegion::Blemish;
}

// Keep this list in step with temporaryCloneRegion: these are exactly the modes for which it
// builds a region. The brush counts as a panel tool but not as a region tool.
bool isRegionTool(int mode)
{
    return mode == DorrinToolBar::CUR_CIRC || mode == DorrinToolBar::CUR_POLY || mode == DorrinToolBar::CUR_CURV;
}

DorrinToolBar* toolBar()
{
    // Looked up afresh on each call and possibly null, hence the test around each use.
    return DorrinToolBar::top();
}
} // namespace

CRegionManagerView::CRegionManagerView(QWidget* parent, CRegionManager* manager) : QWidget(parent), m_manager(manager)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(globals && globals->smallUI ? 10 : 11);
    if (globals && globals->style)
        globals->style->applyTo(this);
    // Set after the style has been applied, so that the size chosen above is the one that stays.
    setFont(font);

    if (m_manager)
        m_manager->addView(this);
    // The model gets no parent here, so the destructor deletes it.
    m_model = new CRegionDataModel(m_manager);
    m_ui.setupUi(this);

    QTreeView* tree = m_ui.treeView;
    // Setting a model gives the tree a new selection model, so the selectionChanged connection
    // further down has to come after this line.
    tree->setModel(m_model);
    tree->setAlternatingRowColors(globals && globals->altRowColor);
    tree->setAnimated(true);
    // Added to the existing triggers: a click on an item that is already selected also starts
    // editing it.
    tree->setEditTriggers(tree->editTriggers() | QAbstractItemView::SelectedClicked);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDropIndicatorShown(true);
    QPalette palette = tree->palette();
    // Only visible when alternating rows were switched on above from globals->altRowColor.
    palette.setColor(QPalette::All, QPalette::AlternateBase, QColor(QStringLiteral("#424242")));
    tree->setPalette(palette);

    QIcon invert;
    invert.addPixmap(pixmap(QStringLiteral("images/region-invert-off.svg"), 18), QIcon::Normal, QIcon::Off);
    // The On pixmaps show while the button is checked, a state updateControls takes from the
    // layer's invertRegions option.
    invert.addPixmap(pixmap(QStringLiteral("images/region-invert-on.svg"), 18), QIcon::Normal, QIcon::On);
    invert.addPixmap(pixmap(QStringLiteral("images/region-invert-on.svg"), 18), QIcon::Selected, QIcon::On);
    m_ui.btnInvert->setIcon(invert);
    const QIcon add(pixmap(QStringLiteral("images/addButtonMuted.svg"), 18));
    m_ui.btnAddLayer->setIcon(add);
    m_ui.btnHealClone->setIcon(add);
    m_ui.btnDuplicate->setIcon(QIcon(pixmap(QStringLiteral("images/duplicateLayerButton.svg"), 18)));
    m_ui.btnDelete->setIcon(QIcon(pixmap(QStringLiteral("images/Delete-Layer.svg"), 18)));

    connect(m_ui.btnAddLayer, &QToolButton::clicked, this, &CRegionManagerView::addLayer);
    connect(m_ui.btnHealClone, &QToolButton::clicked, this, &CRegionManagerView::addHealCloneLayer);
    connect(m_ui.btnDuplicate, &QAbstractButton::clicked, this, &CRegionManagerView::duplicateLayer);
    connect(m_ui.btnInvert, &QAbstractButton::clicked, this, &CRegionManagerView::invertLayer);
    connect(m_ui.btnDelete, &QAbstractButton::clicked, this, &CRegionManagerView::deleteSelected);
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CRegionManagerView::treeSelectionChanged);

    // Each button's id is its cursor mode. A click therefore hands setRegionMode the mode itself,
    // and button(mode) finds the button again when the tool bar changes. A new tool needs only a
    // row in the table, plus a place in changeCursorMode's panelTool test.
    m_tools = new IconGroupButton(this);
    struct Tool {
        const char* tip;
        const char* icon;
        int id;
    };
    const Tool tools[] = {
        {QT_TR_NOOP("Pan"), "images/pan.svg", DorrinToolBar::CUR_PAN},
        {QT_TR_NOOP("Circle"), "images/region-circle.svg", DorrinToolBar::CUR_CIRC},
        {QT_TR_NOOP("Polygon"), "images/region-polygon.svg", DorrinToolBar::CUR_POLY},
        {QT_TR_NOOP("Curve"), "images/region-curve.svg", DorrinToolBar::CUR_CURV},
        {QT_TR_NOOP("Brush"), "images/region-brush-toolbar.svg", DorrinToolBar::CUR_BRUSH},
    };
    for (const Tool& t : tools) {
        auto* button = new CIconButton(m_tools);
        button->setIcon(QIcon(pixmap(QLatin1String(t.icon), 24)));
        // QT_TR_NOOP only marks the tips for translation; the lookup happens here, in the language
        // in use when the panel is built.
        button->setToolTip(tr(t.tip));
        m_tools->addButton(button, t.id);
    }
    m_ui.cursorLayout->addStretch(1);
    m_ui.cursorLayout->addWidget(m_tools);
    m_ui.cursorLayout->addStretch(1);
    connect(m_tools, QOverload<int>::of(&IconGroupButton::buttonClicked), this, &CRegionManagerView::setRegionMode);

    // updateContextBox reaches this layout through contextBox->layout(), so it must exist before
    // the first refresh. The box stays hidden until there is a view to put in it.
    auto* boxLayout = new QVBoxLayout(m_ui.contextBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_ui.contextBox->hide();
    setFocusPolicy(Qt::StrongFocus);
}

CRegionManagerView::~CRegionManagerView()
{
    // The tree is a child widget and is destroyed only after this body has run, so it must let go
    // of the model before the model is deleted.
    m_ui.treeView->setModel(nullptr);
    delete m_model;
}

// ---- refresh ----

void CRegionManagerView::updateControls()
{
    // The order matters: a model reset leaves a tree collapsed and with nothing selected, so
    // expansion and then selection are restored, and the button states below are read from that
    // restored selection.
    m_model->reset();
    m_ui.treeView->expandAll();
    updateTreeSelection();

    SettingsLayer* current = m_manager ? m_manager->currentLayer() : nullptr;
    if (!current) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_ui.btnDelete, m_ui.btnDuplicate, m_ui.btnInvert,
                                                          m_ui.btnAddLayer, m_ui.btnHealClone})
            w->setEnabled(false);
        updateContextBox();
        return;
    }
    // Regions can be inverted or brushed only on an enabled layer that has options and is not the
    // heal-clone layer. The options test also guards the getBool call below.
    const bool regionsAllowed = current->options && current->enabled()
        && current->layerId != Settings::kHealCloneLayerId;
    bool inverted = false;
    CIconButton* brush = m_tools->button(DorrinToolBar::CUR_BRUSH);
    if (regionsAllowed) {
        inverted = current->options->getBool(QStringLiteral("invertRegions"));
        if (brush)
            brush->setEnabled(true);
    } else {
        if (brush)
            brush->setEnabled(false);
        // The brush may still be the active tool when its button goes grey; the circle takes over
        // so that the tool in use is one the panel offers.
        if (DorrinToolBar* bar = toolBar())
            if (bar->cursorMode() == DorrinToolBar::CUR_BRUSH)
                bar->setCursorMode(DorrinToolBar::CUR_CIRC, false);
    }
    m_ui.btnInvert->setChecked(inverted);
    // The help text shows only while there are fewer than two layers.
    m_ui.lblHelp->setVisible(m_manager->layerCount() < 2);

    bool deletable = false;
    bool invertible = false;
    // These buttons follow the first selected tree item; with nothing selected all three stay
    // disabled. The main layer can be neither deleted, duplicated nor inverted, yet a region on it
    // can be all three if the layer is enabled and has options. The heal-clone layer can be
    // deleted but not inverted.
    const QModelIndexList selected = m_ui.treeView->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) {
        ILayer* object = CRegionDataModel::objectOf(selected.first());
        if (auto* layer = dynamic_cast<SettingsLayer*>(object)) {
            deletable = layer->layerId != Settings::kMainLayerId;
            invertible = regionsAllowed && layer->layerId != Settings::kMainLayerId;
        } else if (dynamic_cast<SettingsRegion*>(object)) {
            deletable = true;
            invertible = regionsAllowed;
        }
    }
    m_ui.btnDelete->setEnabled(deletable);
    m_ui.btnDuplicate->setEnabled(deletable);
    m_ui.btnInvert->setEnabled(invertible);
    m_ui.btnAddLayer->setEnabled(m_manager->canAddLayer(false));
    m_ui.btnHealClone->setEnabled(m_manager->canAddLayer(true));
    if (!CurrentLanguage::get().isEnglish())
        m_ui.btnHealClone->setFixedWidth(100);
    updateContextBox();
}

void CRegionManagerView::updateTreeSelection()
{
    if (!m_manager)
        return;
    const QModelIndex at = m_model->createModelIndex(m_manager->currentLayer(), m_manager->currentRegion());
    // Showing the manager's own current item is no choice of the user's: it must not run the
    // selection handler, which would reset the tool bar's blemish tool on every settings change.
    m_selecting = true;
    // The signal arrives during this call, so a plain flag around it is enough. The flags do not
    // clear an older selection; updateControls has just reset the model when it calls this.
    m_ui.treeView->selectionModel()->setCurrentIndex(at, QItemSelectionModel::Select | QItemSelectionModel::Current);
    m_selecting = false;
}

void CRegionManagerView::updateContextBox()
{
    SettingsRegion* region = m_manager ? m_manager->currentRegion() : nullptr;
    SettingsLayer* layer = m_manager ? m_manager->currentLayer() : nullptr;
    // A current region takes precedence over its layer. The casts bring two different pointer
    // types to their common base, and with neither set the target is null.
    ILayer* target = region ? static_cast<ILayer*>(region) : static_cast<ILayer*>(layer);
    const QString title = region ? region->name().toQString() : layer ? layer->name.toQString() : QString();

    // A view of the right type is kept and pointed at the new target; it is rebuilt only when the
    // type changes, as it may when going from a layer to a region.
    if (m_contextView && m_contextView->contextViewType() == LayerContextViewFactory::type(target)) {
        m_ui.contextBox->setTitle(title);
        m_contextView->update(target);
        return;
    }
    const bool hadView = m_contextView != nullptr;
    if (m_contextView) {
        m_ui.contextBox->layout()->removeWidget(m_contextView);
        delete m_contextView;
        m_contextView = nullptr;
    }
    m_contextView = LayerContextViewFactory::createContexView(target, true);
    if (m_contextView) {
        m_ui.contextBox->layout()->addWidget(m_contextView);
        m_ui.contextBox->show();
        m_ui.contextBox->setTitle(title);
        m_contextView->update(target);
    } else if (hadView) {
        // Only a box that held a view needs hiding; otherwise it is still hidden from the
        // constructor or from an earlier pass.
        m_ui.contextBox->hide();
    }
}

// ---- buttons and tools ----

void CRegionManagerView::addLayer()
{
    m_manager->addLayer();
    // Returns to the last remembered drawing tool: after choosing the polygon and then having the
    // tool bar switch to pan, adding a layer selects the polygon again.
    if (DorrinToolBar* bar = toolBar())
        bar->setCursorMode(DorrinToolBar::cursorModes(m_regionMode), false);
}

void CRegionManagerView::addHealCloneLayer()
{
    // The result is ignored, so the tool is switched even if no layer was added.
    m_manager->addHealCloneLayer();
    if (DorrinToolBar* bar = toolBar())
        bar->setCursorMode(DorrinToolBar::cursorModes(m_regionMode), false);
}

void CRegionManagerView::invertLayer()
{
    m_manager->invertCurrentLayer();
}

void CRegionManagerView::duplicateLayer()
{
    m_manager->duplicateCurrentLayer();
}

void CRegionManagerView::deleteSelected()
{
    // Takes the same first item that updateControls used to enable the button, so what is deleted
    // is what was checked.
    const QModelIndexList selected = m_ui.treeView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    ILayer* object = CRegionDataModel::objectOf(selected.first());
    if (auto* layer = dynamic_cast<SettingsLayer*>(object))
        m_manager->deleteLayer(layer);
    else if (auto* region = dynamic_cast<SettingsRegion*>(object))
        m_manager->deleteRegion(region);
}

void CRegionManagerView::setRegionMode(int id)
{
    // The range test depends on the order of the enum: modes from CUR_CIRC to CUR_BRUSH are
    // remembered for the next added layer, while others are only passed to the tool bar.
    if (id >= DorrinToolBar::CUR_CIRC && id <= DorrinToolBar::CUR_BRUSH)
        m_regionMode = id;
    if (DorrinToolBar* bar = toolBar())
        bar->changeMode(DorrinToolBar::cursorModes(id));
}

void CRegionManagerView::treeSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // The argument holds only newly selected items, so merely clearing the selection leaves the
    // manager's current layer as it is.
    const QModelIndexList indexes = selected.indexes();
    if (m_selecting || indexes.isEmpty())
        return;
    ILayer* object = CRegionDataModel::objectOf(indexes.first());
    if (auto* layer = dynamic_cast<SettingsLayer*>(object)) {
        DorrinToolBar* bar = toolBar();
        // Read before the layer changes, so that blemish is judged by the tool in use when the
        // user made the choice. Without a tool bar, CUR_NONE is no region tool and blemish stays
        // false.
        const int mode = bar ? int(bar->cursorMode()) : DorrinToolBar::CUR_NONE;
        m_manager->setCurrentLayer(layer, nullptr);
        bool blemish = false;
        // With the circle tool and an enabled heal-clone layer, the circle's stored preference
        // decides; choosing another layer always unchecks the blemish tool.
        if (isRegionTool(mode) && layer->enabled() && layer->layerId == Settings::kHealCloneLayerId)
            blemish = blemishFor(mode);
        if (bar)
            bar->updateBlemishCheckedState(blemish);
    } else if (auto* region = dynamic_cast<SettingsRegion*>(object)) {
        m_manager->setCurrentRegion(region);
    }
}

void CRegionManagerView::changeCursorMode(DorrinToolBar::cursorModes mode)
{
    bool blemish = false;
    const bool panelTool = mode == DorrinToolBar::CUR_PAN || mode == DorrinToolBar::CUR_CIRC
        || mode == DorrinToolBar::CUR_POLY || mode == DorrinToolBar::CUR_CURV || mode == DorrinToolBar::CUR_BRUSH;
    if (panelTool) {
        m_tools->setExclusive(true);
        if (CIconButton* b = m_tools->button(mode))
            b->setChecked(true);
        // Pan is shown as checked but not remembered, so the last drawing tool survives it.
        if (mode != DorrinToolBar::CUR_PAN)
            m_regionMode = mode;
        SettingsLayer* current = m_manager ? m_manager->currentLayer() : nullptr;
        if (isRegionTool(mode) && current && current->layerId == Settings::kHealCloneLayerId)
            blemish = blemishFor(mode);
    } else if (CIconButton* checked = m_tools->checkedButton()) {
        // An exclusive group refuses to leave all its buttons unchecked, so exclusivity is lifted
        // to clear the last one; the next panel tool turns it back on.
        m_tools->setExclusive(false);
        checked->setChecked(false);
    }
    if (DorrinToolBar* bar = toolBar())
        bar->updateBlemishCheckedState(blemish);
}

void CRegionManagerView::setHealingCloneToolSelected(bool selected)
{
    DorrinToolBar* bar = toolBar();
    if (selected) {
        // False means no layer was added, in which case an existing one is enabled instead: the
        // current layer if it is the heal-clone one, otherwise the layer at position 1, which also
        // becomes current.
        if (!m_manager->addHealCloneLayer()) {
            SettingsLayer* current = m_manager->currentLayer();
            if (!current) {
                // With no current layer there is nothing to heal on, so the tool is unchecked and
                // neither region nor preferences are touched.
                if (bar)
                    bar->updateBlemishCheckedState(false);
                return;
            }
            if (current->layerId == Settings::kHealCloneLayerId) {
                current->setEnabled(true);
            } else if (SettingsLayer* heal = m_manager->getLayer(1)) {
                heal->setEnabled(true);
                m_manager->setCurrentLayer(heal, nullptr);
            }
        }
        // A circle, polygon or curve tool is kept; anything else becomes the circle. This precedes
        // the preference step below, which picks the region kind from the tool bar's mode.
        if (bar && !isRegionTool(bar->cursorMode()))
            bar->setCursorMode(DorrinToolBar::CUR_CIRC, false);
    }
    const auto mode = selected ? ICloneRegion::Blemish : ICloneRegion::Clone;
    if (m_manager->currentRegion()) {
        // An existing current region is changed itself; the stored preferences are written only
        // when there is none.
        m_manager->setCompositionMode(mode);
    } else if (std::unique_ptr<SettingsRegion> region = temporaryCloneRegion(bar ? bar->cursorMode() : -1)) {
        // The throwaway region carries the mode into the preferences, where blemishFor reads it
        // back. Without a region tool there is no such region and nothing is saved.
        if (auto* clone = dynamic_cast<ICloneRegion*>(region.get()))
            clone->setCompositionMode(mode);
        region->savePrefs(1);
    }
    if (bar)
        bar->updateBlemishCheckedState(selected);
}

QWidget* GlobalsServices::createRegionManagerView(QWidget* parent, CRegionManager* manager)
{
    // Ownership follows Qt's rule: the parent deletes the view, or the caller does if parent is
    // null.
    return new CRegionManagerView(parent, manager);
}
