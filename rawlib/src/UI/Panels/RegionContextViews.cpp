/*
 * Fills the controls of the region views and carries edits back to the region. update() stores the
 * region's positions and sets the controls with signals blocked; a slot later finds the region
 * from those positions. Brush size, intensity, colour, mode and stroke display are set on the live
 * region, while blending, circle geometry and clone swaps change a duplicate and post it through
 * the region manager. For clones, a controller adds the swap button and composition mode to a
 * wrapped circle view, whose positions it shares.
 */
#include "UI/Panels/RegionContextViews.h"

#include "Regions/BrushRegion.h"
#include "Regions/CircularRegion.h"
#include "UI/Panels/ContextViewServices.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Regions/RegionManager.h"
#include "Settings/SettingsLayer.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QVBoxLayout>

namespace {
QString trView(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

// Builds a form on the view itself, or on an inner widget in a box layout of the view (the form
// used inside popups).
template <class Form>
void buildForm(Form* form, QWidget* view, bool direct)
{
    if (direct) {
        form->setupUi(view);
        return;
    }
    // A widget holds one layout, and the box layout takes that place on the view, so the form gets
    // an inner widget of its own.
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(view);
    form->setupUi(inner);
    layout->addWidget(inner);
}
} // namespace

namespace ContextViews {

// Resolves the stored positions afresh on each call, so no region pointer has to be kept between
// edits. Null means no positions, no manager, no layer or no such region. The early returns leave
// layerOut alone, so callers start it at null.
SettingsRegion* findRegion(const ILayerContextView* view, SettingsLayer** layerOut)
{
    if (view->layerIndex == -1 || view->regionId == -1)
        return nullptr;
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!manager)
        return nullptr;
    SettingsLayer* layer = manager->getLayer(view->layerIndex);
    SettingsRegion* region = manager->getRegion(layer, view->regionId);
    if (layerOut)
        *layerOut = layer;
    return layer ? region : nullptr;
}

void setPositions(ILayerContextView* view, SettingsRegion* region, CRegionManager* manager)
{
    SettingsLayer* layer = manager ? manager->layerForRegion(region) : nullptr;
    const int index = layer ? manager->regionIndex(layer, region) : -1;
    // A region found in no layer keeps its own regionpos, but layerIndex becomes -1, which makes
    // findRegion() return null for it.
    view->regionId = index >= 0 ? index : region->regionpos;
    view->layerIndex = layer ? layer->layerPos : -1;
}

// Text that is no whole number counts as 0: " 42 " gives 42, while "12.5" and "abc" give 0.
int typedValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace ContextViews

// ---- brush ----

BrushContextView::BrushContextView(QWidget* parent, bool direct) : ILayerContextView(parent)
{
    buildForm(static_cast<Ui::BrushPopup*>(this), this, direct);
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    // The button ids are the paint modes themselves: setBrushMode() casts the clicked id back, and
    // update() finds the button by mode.
    m_modeGroup->addButton(btnBrushAdd, CBrushRegion::PaintNormal);
    m_modeGroup->addButton(btnBrushErase, CBrushRegion::PaintEraser);
    btnBrushAdd->setIcon(QIcon(ContextViewServices::imagePath(QStringLiteral("region-brush-add.svg"))));
    btnBrushErase->setIcon(QIcon(ContextViewServices::imagePath(QStringLiteral("region-eraser.svg"))));
    ContextViewServices::styleCombo(comboBlend);

    // Slider and text field share one slot, which tells them apart by sender(); a plain call has
    // no sender and does nothing.
    connect(sldrSize, &QSlider::valueChanged, this, &BrushContextView::sizeAction);
    connect(txtSize, &QLineEdit::editingFinished, this, &BrushContextView::sizeAction);
    connect(sldrIntensity, &QSlider::valueChanged, this, &BrushContextView::intensityAction);
    connect(txtIntensity, &QLineEdit::editingFinished, this, &BrushContextView::intensityAction);
    connect(chkStrokes, &QCheckBox::toggled, this, &BrushContextView::showStrokes);
    connect(clrBrush, SIGNAL(colorChanged(QColor)), this, SLOT(setBrushColor(QColor)));
    connect(m_modeGroup, &QButtonGroup::idClicked, this, &BrushContextView::setBrushMode);
    connect(comboBlend, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &BrushContextView::blendingChanged);
}

void BrushContextView::update(ILayer* layer)
{
    auto* region = dynamic_cast<CBrushRegion*>(layer);
    if (!region) {
        // Clears the positions so that later edits find no region.
        layerIndex = regionId = -1;
        return;
    }
    lblBlend->setVisible(false);
    comboBlend->setVisible(false);
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!manager)
        return;
    ContextViews::setPositions(this, region, manager);
    // Without the block, setting the sliders would run the slots and write whole-number values
    // back to the region being shown.
    blockControlSignals(true);
    sldrSize->setValue(region->brushSize());
    txtSize->setText(QString::number(region->brushSize()));
    sldrIntensity->setValue(int(region->intensity() * 100));
    txtIntensity->setText(QString::number(region->intensity() * 100, 'g', 6));
    clrBrush->setColor(region->brushColor());
    chkStrokes->setChecked(region->doesShowStrokes());
    // The lookup gives null for a mode without a button, and the previous check then stays.
    if (QAbstractButton* b = m_modeGroup->button(region->paintMode()))
        b->setChecked(true);
    comboBlend->setCurrentIndex(region->blendMode());
    blockControlSignals(false);
}

// The group is in the list because idClicked is its signal, not the buttons'.
void BrushContextView::blockControlSignals(bool bBlock)
{
    for (QObject* o : std::initializer_list<QObject*>{sldrSize, sldrIntensity, txtSize, txtIntensity, clrBrush,
                                                      chkStrokes, m_modeGroup, comboBlend})
        o->blockSignals(bBlock);
}

// Null also when the position now holds a region of another kind.
CBrushRegion* BrushContextView::liveRegion() const
{
    return dynamic_cast<CBrushRegion*>(ContextViews::findRegion(this, nullptr));
}

void BrushContextView::sizeAction()
{
    QObject* from = sender();
    if (!from)
        return;
    int v;
    if (from == sldrSize) {
        v = sldrSize->value();
        // setText() does not emit editingFinished, so the field does not call back.
        txtSize->setText(QString::number(v));
    } else if (from == txtSize) {
        v = ContextViews::typedValue(txtSize->text());
        sldrSize->setValue(v);
    } else {
        return;
    }
    if (CBrushRegion* region = liveRegion())
        region->setBrushSize(v);
}

void BrushContextView::intensityAction()
{
    QObject* from = sender();
    if (!from)
        return;
    int v;
    if (from == sldrIntensity) {
        v = sldrIntensity->value();
        txtIntensity->setText(QString::number(v));
    } else if (from == txtIntensity) {
        v = ContextViews::typedValue(txtIntensity->text());
        sldrIntensity->setValue(v);
    } else {
        return;
    }
    // The controls count percent and the region a fraction: 35 becomes 0.35.
    if (CBrushRegion* region = liveRegion())
        region->setIntensity(v * 0.01);
}

void BrushContextView::showStrokes(bool b)
{
    CBrushRegion* region = liveRegion();
    if (!region)
        return;
    region->setShowStrokes(b);
    ContextViewServices::refreshViewer();
}

void BrushContextView::setBrushColor(QColor clr)
{
    if (CBrushRegion* region = liveRegion())
        region->setBrushColor(clr);
}

void BrushContextView::setBrushMode(int n)
{
    if (CBrushRegion* region = liveRegion())
        region->setPaintMode(CBrushRegion::PaintMode(n));
}

void BrushContextView::blendingChanged(int n)
{
    SettingsLayer* layer = nullptr;
    auto* region = dynamic_cast<CBrushRegion*>(ContextViews::findRegion(this, &layer));
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!region || !manager)
        return;
    // The live region keeps its blend mode here; the change travels in the duplicate, which goes
    // to the manager with the layer that findRegion() filled in.
    SettingsRegion* copy = region->duplicate();
    if (!copy)
        return;
    copy->setBlendMode(SettingsRegion::eBlendMode(n));
    manager->postRegionChange(layer, copy, trView("BrushContextView", "Change Blending Mode"));
}

// ---- circle ----

CircleContextView::CircleContextView(QWidget* parent, bool direct) : ILayerContextView(parent)
{
    buildForm(static_cast<Ui::CirclePopup*>(this), this, direct);
    // valueChanged only when a drag ends; sliderMoved copies the moving value meanwhile.
    sldrSize->setTracking(false);
    sldrFeather->setTracking(false);
    sldrSize->setMinimumWidth(100);
    sldrFeather->setMinimumWidth(100);
    ContextViewServices::styleCombo(comboBlend);

    connect(sldrSize, &QSlider::valueChanged, this, &CircleContextView::sizeAction);
    connect(txtSize, &QLineEdit::editingFinished, this, &CircleContextView::sizeAction);
    connect(sldrFeather, &QSlider::valueChanged, this, &CircleContextView::featherAction);
    connect(txtFeather, &QLineEdit::editingFinished, this, &CircleContextView::featherAction);
    connect(sldrFeather, &QSlider::sliderMoved, this, &CircleContextView::featherSliderMoved);
    connect(sldrSize, &QSlider::sliderMoved, this, &CircleContextView::sizeSliderMoved);
    connect(comboBlend, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CircleContextView::blendingChanged);
}

void CircleContextView::update(ILayer* layer)
{
    auto* region = dynamic_cast<CircularSettingsRegion*>(layer);
    if (!region) {
        layerIndex = regionId = -1;
        return;
    }
    // A clone is shown without the blending choice, so its label and combo are hidden.
    const bool clone = region->isCloneRegion();
    lblBlend->setVisible(!clone);
    comboBlend->setVisible(!clone);
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!manager)
        return;
    ContextViews::setPositions(this, region, manager);
    blockControlSignals(true);
    // The size is a diameter and the feather the ring between the radii: rad1 60 and rad2 85 show
    // as 120 and 25.
    sldrSize->setValue(2 * region->rad1);
    txtSize->setText(QString::number(2 * region->rad1));
    sldrFeather->setValue(region->rad2 - region->rad1);
    txtFeather->setText(QString::number(region->rad2 - region->rad1));
    comboBlend->setCurrentIndex(region->blendMode());
    blockControlSignals(false);
}

void CircleContextView::blockControlSignals(bool bBlock)
{
    for (QObject* o : std::initializer_list<QObject*>{sldrSize, sldrFeather, txtSize, txtFeather, comboBlend})
        o->blockSignals(bBlock);
}

void CircleContextView::sizeAction()
{
    QObject* from = sender();
    if (!from || layerIndex == -1 || regionId == -1)
        return;
    int d;
    if (from == sldrSize) {
        d = sldrSize->value();
        txtSize->setText(QString::number(d));
    } else if (from == txtSize) {
        // Held to the slider's range at both ends: a negative size would give negative radii.
        d = qBound(sldrSize->minimum(), ContextViews::typedValue(txtSize->text()), sldrSize->maximum());
        // A changed slider posts its own step first.
        sldrSize->setValue(d);
    } else {
        return;
    }
    // Looked up after the slider's step: that change may have replaced the region.
    SettingsLayer* layer = nullptr;
    auto* region = dynamic_cast<CircularSettingsRegion*>(ContextViews::findRegion(this, &layer));
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!region || !manager)
        return;
    auto* copy = dynamic_cast<CircularSettingsRegion*>(region->duplicate());
    if (!copy)
        return;
    copy->rad2 = qMax(region->rad1 + 2, sldrFeather->value() + d / 2);
    // Whole division: a size of 121 gives the radius 60.
    copy->rad1 = d / 2;
    copy->savePrefs(0);
    manager->postRegionChange(layer, copy, trView("CircleContextView", "Resize Circle"));
}

void CircleContextView::featherAction()
{
    QObject* from = sender();
    if (!from || layerIndex == -1 || regionId == -1)
        return;
    int f;
    if (from == sldrFeather) {
        f = sldrFeather->value();
        txtFeather->setText(QString::number(f));
    } else if (from == txtFeather) {
        // The slider's range bounds typed values; with a maximum of 50, typing 80 gives 50.
        f = qBound(sldrFeather->minimum(), ContextViews::typedValue(txtFeather->text()), sldrFeather->maximum());
        // A new value re-enters this method with the slider as sender and posts a change, so the
        // region is looked up below this line, not above it.
        sldrFeather->setValue(f);
    } else {
        return;
    }
    SettingsLayer* layer = nullptr;
    auto* region = dynamic_cast<CircularSettingsRegion*>(ContextViews::findRegion(this, &layer));
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!region || !manager)
        return;
    auto* copy = dynamic_cast<CircularSettingsRegion*>(region->duplicate());
    if (!copy)
        return;
    // Keeps the outer radius at least 2 beyond the inner: with rad1 60, a feather of 25 gives 85
    // and one of 0 gives 62.
    copy->rad2 = qMax(copy->rad1 + 2, copy->rad1 + f);
    copy->savePrefs(0);
    manager->postRegionChange(layer, copy, trView("CircleContextView", "Resize Feather"));
}

// Updates the text during a drag without posting; featherAction() posts once the slider is
// released.
void CircleContextView::featherSliderMoved(int n) { txtFeather->setText(QString::number(n)); }

void CircleContextView::sizeSliderMoved(int n) { txtSize->setText(QString::number(n)); }

void CircleContextView::blendingChanged(int n)
{
    SettingsLayer* layer = nullptr;
    auto* region = dynamic_cast<CircularSettingsRegion*>(ContextViews::findRegion(this, &layer));
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!region || !manager)
        return;
    SettingsRegion* copy = region->duplicate();
    if (!copy)
        return;
    copy->setBlendMode(SettingsRegion::eBlendMode(n));
    manager->postRegionChange(layer, copy, trView("CircleContextView", "Change Blending Mode"));
}

// ---- clone controller ----

CloneContextViewController::CloneContextViewController(QObject* parent, ILayerContextView* view,
                                                       CRegionManager* manager, QPushButton* swapButton,
                                                       QComboBox* modeCombo)
    : QObject(parent), m_manager(manager), m_view(view), m_swapButton(swapButton), m_modeCombo(modeCombo)
{
    // The manager is the one given at construction and may be null, which both slots check,
    // whereas the views ask for theirs on each use. The view and the two controls are plain
    // pointers and must live as long as this object uses them.
    connect(m_swapButton, &QPushButton::clicked, this, &CloneContextViewController::onSwapSourceClicked);
    connect(m_modeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CloneContextViewController::onCompositionModeIndexChanged);
}

void CloneContextViewController::update(ILayer* layer)
{
    auto* region = dynamic_cast<SettingsRegion*>(layer);
    auto* clone = dynamic_cast<ICloneRegion*>(layer);
    // The region is worked on through two base classes, so both casts must succeed. Otherwise the
    // view's positions are cleared and the slots below do nothing.
    if (!region || !clone) {
        m_view->layerIndex = m_view->regionId = -1;
        return;
    }
    ContextViews::setPositions(m_view, region, m_manager);
    m_view->update(layer);
    // The former block states are put back rather than cleared, so a block set by a caller
    // survives. Unblocked, selecting the mode would run onCompositionModeIndexChanged() and edit
    // the region.
    const bool swapBlocked = m_swapButton->blockSignals(true);
    const bool comboBlocked = m_modeCombo->blockSignals(true);
    setCompositionMode(m_modeCombo, clone->compositionMode());
    m_swapButton->setEnabled(clone->compositionMode() != ICloneRegion::Heal);
    m_modeCombo->blockSignals(comboBlocked);
    m_swapButton->blockSignals(swapBlocked);
}

void CloneContextViewController::setCompositionMode(QComboBox* box, ICloneRegion::eCompositionMode mode)
{
    for (int i = 0; i < box->count(); ++i) {
        // Compares the item data, not the row, so the combo's order does not matter here as long
        // as the items carry their modes. An item without data reads as 0.
        if (box->itemData(i, Qt::UserRole).toInt() == int(mode)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    // Reached when no item matches; the combo keeps its former choice.
    qWarning() << "static void CloneContextViewController::setCompositionMode(QComboBox *, "
                  "ICloneRegion::eCompositionMode)"
               << " mode " << int(mode) << " is not found in the composition mode combo";
}

void CloneContextViewController::onSwapSourceClicked()
{
    if (!m_manager || m_view->layerIndex == -1 || m_view->regionId == -1)
        return;
    SettingsLayer* layer = m_manager->getLayer(m_view->layerIndex);
    SettingsRegion* region = m_manager->getRegion(layer, m_view->regionId);
    auto* clone = dynamic_cast<ICloneRegion*>(region);
    // Heal is tested again although update() disables the button for it, because the region may
    // have changed since.
    if (!layer || !clone || clone->compositionMode() == ICloneRegion::Heal)
        return;
    SettingsRegion* copy = region->duplicate();
    auto* copyClone = dynamic_cast<ICloneRegion*>(copy);
    // The copy has not been handed over yet, so it is still deleted here; deleting null does
    // nothing.
    if (!copyClone) {
        delete copy;
        return;
    }
    copyClone->swapOffset();
    m_manager->postRegionChange(layer, copy, trView("QObject", "Swap clone source with destination."));
}

void CloneContextViewController::onCompositionModeIndexChanged(int index)
{
    if (!m_manager || m_view->layerIndex == -1 || m_view->regionId == -1)
        return;
    SettingsLayer* layer = m_manager->getLayer(m_view->layerIndex);
    SettingsRegion* region = m_manager->getRegion(layer, m_view->regionId);
    // With index -1 there is no item data, and the mode reads as 0.
    const auto mode = ICloneRegion::eCompositionMode(m_modeCombo->itemData(index, Qt::UserRole).toInt());
    // The manager gets the live layer and region here, not a duplicate as in the swap.
    m_manager->setCompositionMode(layer, region, mode);
    m_swapButton->setEnabled(mode != ICloneRegion::Heal);
    // There may be no tool bar; if there is one, its blemish state follows the new mode.
    if (DorrinToolBar* bar = DorrinToolBar::top())
        bar->updateBlemishCheckedState(mode == ICloneRegion::Blemish);
}

// ---- circular clone ----

CircleCloneContextView::CircleCloneContextView(QWidget* parent) : ILayerContextView(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The wrapped circle view holds the positions; update() does not set this view's own
    // layerIndex and regionId.
    m_circleView = new CircleContextView(this, true);
    auto* inner = new QWidget(this);
    setupUi(inner);
    layout->addWidget(m_circleView);
    layout->addWidget(inner);
    // The first three items get their row number as the mode, so their order in the form must
    // match the numbers of eCompositionMode.
    for (int i = 0; i < cmbCompMode->count() && i < 3; ++i)
        cmbCompMode->setItemData(i, i, Qt::UserRole);
    btnSwapSource->setIcon(QIcon(ContextViewServices::imagePath(QStringLiteral("arrows-swap.svg"))));
    ContextViewServices::styleCombo(cmbCompMode);
    // Comes after setupUi(), which creates the button and combo passed here. The manager is
    // fetched once; if it is null now, the controller's slots do nothing.
    m_controller = new CloneContextViewController(this, m_circleView, ContextViewServices::regionManager(),
                                                  btnSwapSource, cmbCompMode);
}

void CircleCloneContextView::update(ILayer* layer)
{
    // The limits go first: filling the sliders under the previous region's limits would clip
    // the values shown.
    if (auto* clone = dynamic_cast<CircularCloneRegion*>(layer))
        updateSliderRange(clone);
    // Runs for other layers too, so that the controller can clear the positions.
    m_controller->update(layer);
}

// These maxima also bound typed input, since sizeAction() and featherAction() clamp to the
// sliders' range. Lowering a maximum from 500 to 300 with the slider at 400 moves it to 300.
void CircleCloneContextView::updateSliderRange(CircularCloneRegion* region)
{
    if (!region)
        return;
    // A maximum below the value moves the slider: that is no edit of the region.
    const bool sizeBlocked = m_circleView->sldrSize->blockSignals(true);
    const bool featherBlocked = m_circleView->sldrFeather->blockSignals(true);
    m_circleView->sldrSize->setMaximum(region->maxCircleDiameter());
    m_circleView->sldrFeather->setMaximum(region->maxFeatherRadius());
    m_circleView->sldrFeather->blockSignals(featherBlocked);
    m_circleView->sldrSize->blockSignals(sizeBlocked);
}

// Covers this view's two controls; the circle view blocks its own while it updates.
void CircleCloneContextView::blockControlSignals(bool bBlock)
{
    btnSwapSource->blockSignals(bBlock);
    cmbCompMode->blockSignals(bBlock);
}
