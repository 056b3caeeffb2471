/*
 * Loads a shape region's feather radius and blending mode into controls and turns the user's edits
 * into region changes. update() fills the controls while their signals are blocked; an edit runs
 * the other way, from a control's signal to a changed duplicate of the region, posted to the
 * region manager with its layer and a label. The clone view embeds a shape view for the radius and
 * hands the swap button and the mode box to a controller.
 */
#include "UI/Panels/ShapeContextViews.h"

#include "UI/Panels/ContextViewServices.h"
#include "Regions/CurveHelpers.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Panels/RegionContextViews.h"
#include "Regions/RegionManager.h"
#include "Settings/SettingsLayer.h"
#include "Regions/ShapeRegion.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QIcon>
#include <QVBoxLayout>

namespace ShapeSlider {

double growth(const QSizeF& bounds, const QSize& image)
{
    const double w = bounds.width();
    const double h = bounds.height();
    // The coefficients run from the constant term up, for (w + x)(h + x) = 3 W H. Bounds of 100 x
    // 200 in an image of 200 x 100 give -40000, 300 and 1; the roots are 100 and -400, so the
    // result is 100.
    double c[3] = {w * h - 3.0 * double(image.width()) * double(image.height()), w + h, 1.0};
    double s[2] = {0, 0};
    const int n = SolveQuadric(c, s);
    double e = -1;
    for (int i = 0; i < n; ++i)
        e = qMax(e, s[i]);
    return e;
}

void applyLimit(QSlider* slider, CShapeRegion* region, VersionAsset* version)
{
    if (!slider || !region || !version)
        return;
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull())
        return;
    const double e = growth(region->boundingRect().size(), master->mipSize(0));
    // A growth of 100 on a radius of 10 gives int(10 + 33.3) = 43. Without positive growth the
    // slider keeps the maximum it had.
    if (e > 0)
        slider->setMaximum(int(region->getFeatherRadius() + e / 3));
}

} // namespace ShapeSlider

namespace {
QString trShape(const char* text) { return QCoreApplication::translate("ShapeContextView", text); }
}

ShapeContextView::ShapeContextView(QWidget* parent, bool direct) : ILayerContextView(parent)
{
    if (direct) {
        setupUi(this);
    } else {
        auto* inner = new QWidget(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setupUi(inner);
        layout->addWidget(inner);
    }
    // Without tracking, a drag gives one valueChanged, on release, and so posts one region change;
    // sliderMoved keeps the text box in step meanwhile.
    sldrSize->setTracking(false);
    sldrSize->setMinimumWidth(100);
    connect(sldrSize, &QSlider::valueChanged, this, &ShapeContextView::sizeAction);
    connect(sldrSize, &QSlider::sliderMoved, this, &ShapeContextView::sizeSliderMoved);
    connect(txtSize, &QLineEdit::editingFinished, this, &ShapeContextView::sizeAction);
    connect(comboBlend, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ShapeContextView::blendingChanged);
}

void ShapeContextView::update(ILayer* layer)
{
    auto* region = dynamic_cast<CShapeRegion*>(layer);
    if (!region) {
        // sizeAction gives up on these values, so a resize after another kind of layer was shown
        // reaches no region.
        layerIndex = regionId = -1;
        return;
    }
    lblBlend->hide();
    comboBlend->hide();
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!manager)
        return;
    ContextViews::setPositions(this, region, manager);
    // Setting the slider and the combo box would otherwise emit, and the slots would post the
    // loaded values as edits.
    blockControlSignals(true);
    AssetPtr<VersionAsset> version = manager->hotVersion();
    // The limit goes first because setValue clamps to the current maximum: a radius of 60 under an
    // old maximum of 43 would show as 43.
    ShapeSlider::applyLimit(sldrSize, region, version.get());
    sldrSize->setValue(region->getFeatherRadius());
    txtSize->setText(QString::number(region->getFeatherRadius()));
    comboBlend->setCurrentIndex(region->blendMode());
    blockControlSignals(false);
}

void ShapeContextView::blockControlSignals(bool bBlock)
{
    sldrSize->blockSignals(bBlock);
    txtSize->blockSignals(bBlock);
    comboBlend->blockSignals(bBlock);
}

void ShapeContextView::sizeAction()
{
    if (layerIndex == -1 || regionId == -1 || !ContextViews::findRegion(this, nullptr))
        return;
    // The slider and the text box share this slot and sender() tells them apart; a direct call has
    // no sender and changes nothing.
    QObject* from = sender();
    if (!from)
        return;
    int v = -1;
    if (from == sldrSize) {
        v = sldrSize->value();
        txtSize->setText(QString::number(v));
    } else if (from == txtSize) {
        // With v at 500 and a maximum of 400, the slider moves to 400 and its signal runs this
        // slot again, posting 400; v still holds 500 here, which is posted after it.
        v = ContextViews::typedValue(txtSize->text());
        // A changed slider posts its clamped value first.
        sldrSize->setValue(v);
    }
    // Looked up after the slider's step, which may have replaced the region.
    SettingsLayer* layer = nullptr;
    auto* region = dynamic_cast<CShapeRegion*>(ContextViews::findRegion(this, &layer));
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!region || !manager)
        return;
    auto* copy = dynamic_cast<CShapeRegion*>(region->duplicate());
    if (!copy)
        return;
    if (v >= 0 || from == txtSize)
        copy->setFeatherRadius(v);
    manager->postRegionChange(layer, copy, trShape("Resize Feather"));
}

void ShapeContextView::sizeSliderMoved(int v) { txtSize->setText(QString::number(v)); }

void ShapeContextView::blendingChanged(int i)
{
    SettingsLayer* layer = nullptr;
    auto* region = dynamic_cast<CShapeRegion*>(ContextViews::findRegion(this, &layer));
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!region || !manager)
        return;
    SettingsRegion* copy = region->duplicate();
    if (!copy)
        return;
    copy->setBlendMode(SettingsRegion::eBlendMode(i));
    manager->postRegionChange(layer, copy, trShape("Change Blending Mode"));
}

// ---- shape clones ----

ShapeCloneContextView::ShapeCloneContextView(QWidget* parent) : ILayerContextView(parent)
{
    auto* inner = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setupUi(inner);
    m_shapeView = new ShapeContextView(this, true);
    layout->addWidget(m_shapeView);
    layout->addWidget(inner);
    btnSwapSource->setIcon(QIcon(ContextViewServices::imagePath(QStringLiteral("arrows-swap.svg"))));
    cmbCompMode->setItemData(0, 0, Qt::UserRole);
    cmbCompMode->setItemData(1, 2, Qt::UserRole);
    // The controller takes the button and the box, so setupUi has to have made them first.
    m_controller = new CloneContextViewController(this, m_shapeView, ContextViewServices::regionManager(),
                                                  btnSwapSource, cmbCompMode);
    ContextViewServices::styleCombo(cmbCompMode);
}

void ShapeCloneContextView::update(ILayer* layer)
{
    m_controller->update(layer);
    auto* clone = dynamic_cast<ICloneRegion*>(layer);
    if (clone && dynamic_cast<SettingsRegion*>(layer) && clone->compositionMode() == ICloneRegion::Blemish) {
        // A maximum below the value moves the slider: that is no edit of the region.
        const bool blocked = m_shapeView->sldrSize->blockSignals(true);
        // A region with radius 500 then shows 400 on the slider but keeps its 500.
        m_shapeView->sldrSize->setMaximum(400);
        // Restores the earlier state instead of plain false, so a block set by a caller survives.
        m_shapeView->sldrSize->blockSignals(blocked);
    }
}

void ShapeCloneContextView::blockControlSignals(bool bBlock)
{
    btnSwapSource->blockSignals(bBlock);
    cmbCompMode->blockSignals(bBlock);
}
