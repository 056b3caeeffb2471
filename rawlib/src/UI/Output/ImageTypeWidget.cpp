// The image type page: file type and quality, resampling quality, resize mode and size.
#include "UI/Output/ImageTypeWidget.h"

#include "UI/Output/SettingsDialog.h"

#include <algorithm>

ImageTypeWidget::ImageTypeWidget(OutputFormat::types type, QWidget* parent) : SettingsBase(type, parent)
{
    setupUi(this);
}

// Enables and labels the size fields for a mode; it leaves the radio buttons alone, so a caller
// has to set those itself. Mode 2 relabels the same two fields as long and short side, and mode 0
// disables them.
void ImageTypeWidget::setScaleMode(int mode)
{
    const bool on = mode != 0;
    for (QWidget* w : {static_cast<QWidget*>(m_widthEdit), static_cast<QWidget*>(m_heightEdit),
                       static_cast<QWidget*>(m_widthLabel), static_cast<QWidget*>(m_heightLabel),
                       static_cast<QWidget*>(m_doNotEnlarge)})
        w->setEnabled(on);
    m_widthLabel->setText(mode == 2 ? tr("Long") : tr("Width"));
    m_heightLabel->setText(mode == 2 ? tr("Short") : tr("Height"));
    if (dialog)
        dialog->SetTabText();
}

void ImageTypeWidget::on_m_formatCombo_currentIndexChanged(int)
{
    // Entry 0 is JPEG, the one type with a quality setting here.
    const bool jpeg = m_formatCombo->currentIndex() == 0;
    m_qualitySpin->setEnabled(jpeg);
    m_qualityLabel->setEnabled(jpeg);
    if (dialog)
        dialog->SetTabText();
}

void ImageTypeWidget::on_m_fullRadio_clicked() { setScaleMode(0); }
void ImageTypeWidget::on_m_resizeWH_clicked() { setScaleMode(1); }
void ImageTypeWidget::on_m_resizeLS_clicked() { setScaleMode(2); }

void ImageTypeWidget::on_m_qualitySpin_valueChanged(const QString&)
{
    if (m_formatCombo->currentIndex() == 0 && dialog)
        dialog->SetTabText();
}

void ImageTypeWidget::SetConfig(const OutputFormat* format)
{
    m_formatCombo->setCurrentIndex(format->fileformat);
    m_qualitySpin->setValue(format->quality);
    if (type == OutputFormat::gallery) {
        // Galleries are fixed to JPEG: the stored file type is overridden and the list locked.
        m_formatCombo->setCurrentIndex(0);
        m_formatCombo->setEnabled(false);
    }
    m_mipQuality->setCurrentIndex(format->mipQuality);
    m_widthEdit->setValue(format->width1);
    m_heightEdit->setValue(format->height1);
    if (format->newscalemode == 2)
        m_resizeLS->setChecked(true);
    else if (format->newscalemode == 1)
        m_resizeWH->setChecked(true);
    else if (format->newscalemode == 0)
        m_fullRadio->setChecked(true);
    m_doNotEnlarge->setChecked(format->dontenlarge);
    // setChecked does not emit clicked, so the slots above have not run and the fields must be
    // updated here.
    setScaleMode(format->newscalemode);
}

namespace {
// Fills a missing side from the other, then keeps each within the stored limits.
void fillAndClamp(int& w, int& h, int low, int high)
{
    if (w == 0 && h > 0)
        w = h;
    else if (h == 0 && w > 0)
        h = w;
    // The fill has to come first: clamping would turn a missing 0 into 32 and hide it. With limits
    // 32..9999, 0 x 600 becomes 600 x 600 and 20 x 12000 becomes 32 x 9999.
    w = std::min(std::max(w, low), high);
    h = std::min(std::max(h, low), high);
}
} // namespace

void ImageTypeWidget::SaveConfig(OutputFormat* format)
{
    format->fileformat = m_formatCombo->currentIndex();
    format->quality = m_qualitySpin->value();
    format->mipQuality = m_mipQuality->currentIndex();
    // Text that is no whole number parses as 0, which fillAndClamp treats as a missing side.
    int w = m_widthEdit->text().toInt(nullptr, 10);
    int h = m_heightEdit->text().toInt(nullptr, 10);
    fillAndClamp(w, h, 32, 9999);
    format->width1 = w;
    format->height1 = h;
    // With neither resize button checked the mode falls back to 0.
    format->newscalemode = m_resizeWH->isChecked() ? 1 : m_resizeLS->isChecked() ? 2 : 0;
    format->dontenlarge = m_doNotEnlarge->isChecked();
}
