/*
 * Popups that show a region's values in sliders and text fields and write each change straight
 * back to the live region. Showing a popup runs updateControls(), which loads the controls from
 * the region. A slider and its text field share one slot, which uses sender() to tell which of
 * them changed, copies the value to the other and then sets it on the region. The shape popup can
 * also start two background writers for the region's debug images. The popups hold plain pointers
 * to their items, so an item must be cleared from its popup before it goes away.
 */
#include "UI/Panels/RegionPopups.h"

#include "Asset/AssetRequestor.h"
#include "Utilities/Image/BTiledImageAsset.h"
#include "Regions/BrushRegion.h"
#include "Regions/CircularRegion.h"
#include "Regions/CircularRegionItem.h"
#include "UI/Panels/ContextViewServices.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Asset/RegionAlphaImgAsset.h"
#include "UI/Panels/RegionContextViews.h"
#include "UI/Panels/RegionDebugImage.h"
#include "Asset/RegionSourceImgAsset.h"
#include "UI/Panels/ShapeContextViews.h"
#include "Regions/ShapeRegion.h"
#include "Regions/ShapeRegionItem.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "Asset/VersionAsset.h"

#include <QButtonGroup>
#include <QDir>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The background requestor of the debug image writers; each is let go once it has run.
class DebugImageRequestor : public AssetRequestor
{
public:
    // One requestor for the whole program, made on first use, so the writers do not depend on the
    // popup that started them staying open.
    static DebugImageRequestor& instance()
    {
        static DebugImageRequestor requestor;
        return requestor;
    }
    void start(const BaseAssetPtr& writer)
    {
        addAsset(writer, 0);
        startAsset(writer);
    }
    void assetComplete(const BaseAssetPtr& asset, int) override { removeAsset(asset); }

private:
    DebugImageRequestor() { setBasePriority(140000); }
};

// The form of a popup on an inner widget that becomes the popup's content.
template <class Form>
QWidget* innerForm(Form* form, QWidget* owner)
{
    // The form's widget pointers stay in `form`, so the popup can use them after the inner widget
    // has become its content.
    auto* inner = new QWidget(owner);
    form->setupUi(inner);
    return inner;
}
} // namespace

// ---- base ----

CBaseShapePopup::CBaseShapePopup(QWidget* parent) : CHudPopup(QString(), QStringLiteral("CBaseShapePopup"), parent, 0)
{
    setObjectName(QStringLiteral("CBaseShapePopup"));
}

// ---- brush ----

CBrushPopup::CBrushPopup(QWidget* parent) : CBaseShapePopup(parent)
{
    setWidget(innerForm(&m_ui, this));
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    // The button ids are the paint modes themselves. That lets idClicked pass a mode straight to
    // setBrushMode() and lets updateControls() find the button by mode.
    m_modeGroup->addButton(m_ui.btnBrushAdd, CBrushRegion::PaintNormal);
    m_modeGroup->addButton(m_ui.btnBrushErase, CBrushRegion::PaintEraser);
    m_ui.btnBrushAdd->setIcon(QIcon(ContextViewServices::imagePath(QStringLiteral("region-brush-add.svg"))));
    m_ui.btnBrushErase->setIcon(QIcon(ContextViewServices::imagePath(QStringLiteral("region-eraser.svg"))));
    // This slider keeps Qt's default tracking, so the brush size follows during a drag. The circle
    // and shape popups turn tracking off.
    connect(m_ui.sldrSize, &QSlider::valueChanged, this, &CBrushPopup::sizeAction);
    connect(m_ui.txtSize, &QLineEdit::editingFinished, this, &CBrushPopup::sizeAction);
    connect(m_ui.sldrIntensity, &QSlider::valueChanged, this, &CBrushPopup::intensityAction);
    connect(m_ui.txtIntensity, &QLineEdit::editingFinished, this, &CBrushPopup::intensityAction);
    connect(m_ui.chkStrokes, &QCheckBox::toggled, this, &CBrushPopup::showStrokes);
    connect(m_ui.clrBrush, SIGNAL(colorChanged(QColor)), this, SLOT(setBrushColor(QColor)));
    connect(m_modeGroup, &QButtonGroup::idClicked, this, &CBrushPopup::setBrushMode);
}

// Null when no item is set or when its region is not a brush; the slots then do nothing.
CBrushRegion* CBrushPopup::region() const
{
    return shapeItem() ? dynamic_cast<CBrushRegion*>(shapeItem()->region()) : nullptr;
}

void CBrushPopup::updateControls()
{
    CBrushRegion* brush = region();
    if (!brush)
        return;
    // Read first: each control's handler writes back into the region.
    const int size = brush->brushSize();
    const double intensity = brush->intensity();
    const QColor color = brush->brushColor();
    const bool strokes = brush->doesShowStrokes();
    const int mode = brush->paintMode();
    m_ui.sldrSize->setValue(size);
    m_ui.txtSize->setText(QString::number(size));
    // The region holds a fraction and the controls show a percentage: 0.5 appears as 50.
    m_ui.sldrIntensity->setValue(int(intensity * 100));
    // The text is set after the slider because the slider's handler writes the text too. setText()
    // does not emit editingFinished, so it starts no further edit.
    m_ui.txtIntensity->setText(QString::number(intensity * 100, 'g', 6));
    m_ui.clrBrush->setColor(color);
    m_ui.chkStrokes->setChecked(strokes);
    // Checking a button from code does not emit idClicked, so setBrushMode() is not run. A mode
    // without a button leaves the checked one as it is.
    if (QAbstractButton* b = m_modeGroup->button(mode))
        b->setChecked(true);
}

void CBrushPopup::showEvent(QShowEvent* event)
{
    // Loaded on every show, since the region may have changed while the popup was hidden.
    updateControls();
    CBaseShapePopup::showEvent(event);
}

// Works only as a slot: called directly there is no sender and nothing happens. Setting the slider
// from the text field runs this slot again with the slider as sender. Typing 30 while the slider
// is at 20 sets size 30 in that inner call, and the outer call then sets 30 once more.
void CBrushPopup::sizeAction()
{
    QObject* from = sender();
    if (!from || !region())
        return;
    int v;
    if (from == m_ui.sldrSize) {
        v = m_ui.sldrSize->value();
        m_ui.txtSize->setText(QString::number(v));
    } else if (from == m_ui.txtSize) {
        v = ContextViews::typedValue(m_ui.txtSize->text());
        m_ui.sldrSize->setValue(v);
    } else {
        return;
    }
    // Looked up again rather than kept from the check above, because setting a control has run
    // handlers in between.
    if (CBrushRegion* brush = region())
        brush->setBrushSize(v);
}

void CBrushPopup::intensityAction()
{
    QObject* from = sender();
    if (!from || !region())
        return;
    int v;
    if (from == m_ui.sldrIntensity) {
        v = m_ui.sldrIntensity->value();
        m_ui.txtIntensity->setText(QString::number(v));
    } else if (from == m_ui.txtIntensity) {
        v = ContextViews::typedValue(m_ui.txtIntensity->text());
        m_ui.sldrIntensity->setValue(v);
    } else {
        return;
    }
    // Back from percentage to fraction: 35 becomes 0.35.
    if (CBrushRegion* brush = region())
        brush->setIntensity(v * 0.01);
}

void CBrushPopup::showStrokes(bool b)
{
    CBrushRegion* brush = region();
    if (!brush)
        return;
    brush->setShowStrokes(b);
    // No null check is needed, as region() gives a brush only when there is an item.
    shapeItem()->update();
}

void CBrushPopup::setBrushColor(QColor clr)
{
    if (CBrushRegion* brush = region())
        brush->setBrushColor(clr);
}

void CBrushPopup::setBrushMode(int n)
{
    // `n` is a button id, and the group holds only PaintNormal and PaintEraser, so the cast gives
    // a real mode.
    if (CBrushRegion* brush = region())
        brush->setPaintMode(CBrushRegion::PaintMode(n));
}

// ---- circle ----

CCirclePopup::CCirclePopup(QWidget* parent) : CHudPopup(QString(), QStringLiteral("CCirclePopup"), parent, 0)
{
    setObjectName(QStringLiteral("CCirclePopup"));
    // The popup is itself the form, so the cast picks that base and setupUi() fills the popup's
    // own members.
    setWidget(innerForm(static_cast<Ui::CirclePopup*>(this), this));
    // Without tracking, valueChanged comes when a drag ends, so the region is written once per
    // drag. Until then sliderMoved keeps the text field in step with the handle.
    sldrSize->setTracking(false);
    sldrFeather->setTracking(false);
    connect(sldrSize, &QSlider::valueChanged, this, &CCirclePopup::sizeAction);
    connect(txtSize, &QLineEdit::editingFinished, this, &CCirclePopup::sizeAction);
    connect(sldrFeather, &QSlider::valueChanged, this, &CCirclePopup::featherAction);
    connect(txtFeather, &QLineEdit::editingFinished, this, &CCirclePopup::featherAction);
    connect(sldrFeather, &QSlider::sliderMoved, this, &CCirclePopup::featherSliderMoved);
    connect(sldrSize, &QSlider::sliderMoved, this, &CCirclePopup::sizeSliderMoved);
}

void CCirclePopup::updateControls()
{
    CircularSettingsRegion* region = m_item ? m_item->region() : nullptr;
    if (!region)
        return;
    // The controls show a diameter and a feather width, while the region holds two radii: rad1 50
    // and rad2 80 give size 100 and feather 30. Both are read before any slider is set, because a
    // change of sldrSize runs sizeAction(), which sets rad2 from the feather slider's old value.
    const int diameter = 2 * region->rad1;
    const int feather = region->rad2 - region->rad1;
    sldrSize->setValue(diameter);
    txtSize->setText(QString::number(diameter));
    sldrFeather->setValue(feather);
    txtFeather->setText(QString::number(feather));
}

void CCirclePopup::showEvent(QShowEvent* event)
{
    updateControls();
    CHudPopup::showEvent(event);
}

void CCirclePopup::sizeAction()
{
    QObject* from = sender();
    if (!from || !m_item || !m_item->region())
        return;
    int d;
    if (from == sldrSize) {
        d = sldrSize->value();
        txtSize->setText(QString::number(d));
    } else if (from == txtSize) {
        // Not lowered to the slider's maximum, but never below its minimum: no negative radius.
        d = qMax(sldrSize->minimum(), ContextViews::typedValue(txtSize->text()));
        sldrSize->setValue(d);
    } else {
        return;
    }
    CircularSettingsRegion* region = m_item->region();
    if (!region)
        return;
    region->rad2 = qMax(region->rad1 + 2, sldrFeather->value() + d / 2);
    // `d` is a diameter and the division is whole, so 100 and 101 both give a radius of 50.
    m_item->setRad1(d / 2);
}

void CCirclePopup::featherAction()
{
    QObject* from = sender();
    if (!from || !m_item || !m_item->region())
        return;
    int f;
    if (from == sldrFeather) {
        f = sldrFeather->value();
        txtFeather->setText(QString::number(f));
    } else if (from == txtFeather) {
        // Text that is not a number counts as 0 and is then raised to the slider's minimum.
        f = qMax(sldrFeather->minimum(), ContextViews::typedValue(txtFeather->text()));
        sldrFeather->setValue(f);
    } else {
        return;
    }
    CircularSettingsRegion* region = m_item->region();
    // Feather is the width between the two radii, so only rad2 moves: feather 30 on rad1 50 sets
    // rad2 to 80.
    if (region)
        m_item->setRad2(f + region->rad1);
}

// Runs during a drag and changes only the text; featherAction() writes the region when the drag
// ends.
void CCirclePopup::featherSliderMoved(int n) { txtFeather->setText(QString::number(n)); }

void CCirclePopup::sizeSliderMoved(int n) { txtSize->setText(QString::number(n)); }

// ---- shape ----

QString CShapePopup::debugFolder()
{
    return (globals ? globals->userHome.toQString() : QString()) + QStringLiteral("/region_debug");
}

CShapePopup::CShapePopup(QWidget* parent) : CBaseShapePopup(parent)
{
    QWidget* inner = innerForm(static_cast<Ui::ShapePopup*>(this), this);
    // Outside developer mode the button is not made and m_debugButton stays null, so users of
    // debugButton() must check it.
    if (ToolbarImages::developerMode()) {
        m_debugButton = new QPushButton(QStringLiteral("Create debug image"), inner);
        verticalLayout->addWidget(m_debugButton);
        connect(m_debugButton, &QPushButton::clicked, this, &CShapePopup::createDebugImage);
    }
    setWidget(inner);
    sldrSize->setTracking(false);
    connect(sldrSize, &QSlider::valueChanged, this, &CShapePopup::sizeAction);
    connect(txtSize, &QLineEdit::editingFinished, this, &CShapePopup::sizeAction);
    connect(sldrSize, &QSlider::sliderMoved, this, &CShapePopup::sizeSliderMoved);
}

void CShapePopup::showEvent(QShowEvent* event)
{
    updateControls();
    CBaseShapePopup::showEvent(event);
}

void CShapePopup::updateControls()
{
    CShapeRegionItem* item = shapeItem();
    CShapeRegion* region = item ? item->region() : nullptr;
    if (!region)
        return;
    // Read before the limit is applied: a narrower range can move the slider, and that runs
    // sizeAction(), which writes to the region.
    const int radius = region->getFeatherRadius();
    // The limit comes before the value because a slider clamps setValue() to its current range.
    ShapeSlider::applyLimit(sldrSize, region, item->version.get());
    sldrSize->setValue(radius);
    txtSize->setText(QString::number(radius));
}

void CShapePopup::sizeAction()
{
    CShapeRegionItem* item = shapeItem();
    if (!item || !item->region())
        return;
    QObject* from = sender();
    int v;
    // The text branch sets the slider, which runs this slot again as in the brush popup. A sender
    // other than these two controls changes nothing.
    if (from && from == sldrSize) {
        v = sldrSize->value();
        txtSize->setText(QString::number(v));
    } else if (from && from == txtSize) {
        v = ContextViews::typedValue(txtSize->text());
        sldrSize->setValue(v);
    } else {
        return;
    }
    if (CShapeRegion* region = item->region())
        region->setFeatherRadius(v, item);
}

void CShapePopup::sizeSliderMoved(int v) { txtSize->setText(QString::number(v)); }

// Starts two writers, one for the region's source image and one for the alpha image built on it,
// and returns without waiting. Each writer waits for its own image in
// RegionDebugImageAsset::run(). Without an item, version or region nothing is started.
void CShapePopup::createDebugImage()
{
    CShapeRegionItem* item = shapeItem();
    CShapeRegion* region = item ? item->region() : nullptr;
    if (!item || item->version.isNull() || !region)
        return;
    // The folder is made here: the writers only write files.
    const QString folder = debugFolder();
    if (!QDir().mkpath(folder))
        return;
    BaseAssetPtr source = item->version->regionSourceImgAsset(region);
    auto* sourceImage = dynamic_cast<CRegionSourceImgAsset*>(source.asset());
    if (!sourceImage)
        return;
    AssetPtr<CRegionSourceImgAsset> typedSource(sourceImage);
    BaseAssetPtr mask(new CRegionAlphaImgAsset(region, typedSource, BaseAssetPtr(), BaseTiledImageAsset::s_allocator));
    // Done before either writer starts, as both images depend on this source.
    sourceImage->updateRegion(region);
    // Both files are named after the region's text, the second with a suffix, so repeating this
    // for a region with the same text replaces the earlier pair.
    const QString name = folder + QLatin1Char('/') + QString::fromLatin1(region->regionText());
    BaseAssetPtr first(new RegionDebugImageAsset(source, name));
    BaseAssetPtr second(new RegionDebugImageAsset(mask, name + QStringLiteral("_blurred")));
    for (const BaseAssetPtr& writer : {first, second})
        DebugImageRequestor::instance().start(writer);
}

// ---- the regions' popups ----

CHudWidget* CShapeRegion::createPopup() { return new CShapePopup(globals ? globals->mainWindow : nullptr); }

// Without globals the popup has no parent, and its owner must then delete it.
CHudWidget* CBrushRegion::createPopup() { return new CBrushPopup(globals ? globals->mainWindow : nullptr); }
