/*
 * Wires a grid cell together: clicks on the five buttons become quickCorrectChanged with the
 * matching action, and numbers flow from an image or a caller back to the buttons. The click
 * handlers here only emit the signal; they write no number themselves. setLmvImage stores the
 * image, hands it to the image area and then refreshes the buttons from it.
 */
#include "PageItemWidget.h"

#include "ImageArea.h"
#include "PageItemWidgetForm.h"
#include "Preset.h"
#include "QLMVParams.h"

#include <QFile>

PageItemWidget::PageItemWidget(QWidget* parent) : QWidget(parent), ui(new Ui_PageItemWidget)
{
    registerQuickCorrectTypes();
    ui->setupUi(this);
    QFile css(QStringLiteral(":/Style/quickcorrect-styles.css"));
    if (css.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(css.readAll()));
    ui->imageArea->setDisplayMode(AbstractImageArea::PreviewSlider);
    connectButtons();
}

// The form is a plain struct of pointers, so this frees only the struct; the widgets it points to
// are children of the cell and go with QWidget's destructor.
PageItemWidget::~PageItemWidget() { delete ui; }

QWidget* PageItemWidget::imageArea() const { return ui->imageArea; }

ImageArea* PageItemWidget::area() const { return ui->imageArea; }

void PageItemWidget::connectButtons()
{
    ui->strengthButton->setTextFormat(QStringLiteral("%1: %2"), tr("S"));
    ui->exposureButton->setTextFormat(QStringLiteral("%1: %2"), tr("E"));
    // The channel buttons show the bare number, so their format has no %1 and no letter is passed.
    for (ModifierButton* b : {ui->redChannelButton, ui->greenChannelButton, ui->blueChannelButton})
        b->setTextFormat(QStringLiteral("%2"));
    const ModifierButton* buttons[] = {ui->strengthButton, ui->exposureButton, ui->redChannelButton,
                                       ui->greenChannelButton, ui->blueChannelButton};
    for (int i = 0; i < 5; ++i) {
        // The loop index becomes the action, so the array order must match the numeric order of
        // QuickCorrectAction. Moving a button in the array alone would make its press report
        // another action.
        const auto action = QuickCorrectAction(i);
        connect(buttons[i], &ModifierButton::clicked, this,
                [this, action](Qt::MouseButton button, Qt::KeyboardModifiers mods) {
                    emit quickCorrectChanged(action, button, mods);
                });
    }
}

void PageItemWidget::setLmvImage(SharedLmvImage image)
{
    for (const QMetaObject::Connection& c : m_imageConnections)
        disconnect(c);
    m_imageConnections.clear();
    m_image = image;
    ui->imageArea->setLmvImage(image);
    setQuickCorrectValues(image);
}

void PageItemWidget::setQuickCorrectValues(SharedLmvImage image)
{
    // A null image leaves the numbers already on the buttons.
    if (!image)
        return;
    if (image->uber())
        ui->strengthButton->setValue(image->uber()->uberStrength);
    const QSharedPointer<Preset> preset = image->preset();
    const LMVParams* p = preset ? preset->params(0) : nullptr;
    if (p) {
        // An exposure strength of 180 shows as 150, the same cap as in setQuickCorrectValue.
        ui->exposureButton->setValue(qMin(image->exposureStrength(), 150));
        ui->redChannelButton->setValue(p->iDeltaR);
        ui->greenChannelButton->setValue(p->iDeltaG);
        ui->blueChannelButton->setValue(p->iDeltaB);
    }
}

void PageItemWidget::setVisibleQuickCorrectButtons(bool visible, bool keepSpace)
{
    // sizePolicy() returns a copy, so the change takes effect only once it is set back. With
    // keepSpace the hidden row still takes its height and the image area does not grow.
    QSizePolicy policy = ui->quickCorrectButtons->sizePolicy();
    policy.setRetainSizeWhenHidden(keepSpace);
    ui->quickCorrectButtons->setSizePolicy(policy);
    ui->quickCorrectButtons->setVisible(visible);
}

void PageItemWidget::setQuickCorrectValue(QuickCorrectAction action, int value)
{
    switch (action) {
    case QC_STRENGTH:
        ui->strengthButton->setValue(value);
        break;
    case QC_EXPOSURE:
        ui->exposureButton->setValue(qMin(value, 150));
        break;
    case QC_RED:
        ui->redChannelButton->setValue(value);
        break;
    case QC_GREEN:
        ui->greenChannelButton->setValue(value);
        break;
    case QC_BLUE:
        ui->blueChannelButton->setValue(value);
        break;
    }
}

int PageItemWidget::quickCorrectValue(QuickCorrectAction action) const
{
    switch (action) {
    case QC_STRENGTH:
        return ui->strengthButton->value().toInt();
    case QC_EXPOSURE:
        return ui->exposureButton->value().toInt();
    case QC_RED:
        return ui->redChannelButton->value().toInt();
    case QC_GREEN:
        return ui->greenChannelButton->value().toInt();
    case QC_BLUE:
        return ui->blueChannelButton->value().toInt();
    }
    return 0;
}

// Empties only the image area; m_image keeps its reference, so lmvImage() still returns the image.
void PageItemWidget::unloadItem() { ui->imageArea->setLmvImage(SharedLmvImage()); }
