// The gallery page: layout, texts, sizes and metadata display of a web gallery.
#include "UI/Output/GallerySettingsWidget.h"

#include "UI/Keywords/CIptcDataManager.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "Globals/Globals.h"

#include <algorithm>

GallerySettingsWidget::GallerySettingsWidget(OutputFormat::types type, QWidget* parent) : SettingsBase(type, parent)
{
    setupUi(this);
    CIptcDataManager* manager = globals ? globals->iptcDataManager : nullptr;
    // Without the IPTC manager or its data sets the list stays empty; SetConfig then finds no
    // match and leaves it alone.
    if (manager && manager->setController()) {
        CIptcDataSetController* sets = manager->setController();
        for (int i = 0; i < sets->setCount(); ++i)
            if (CIptcDataSet* set = sets->getSet(i))
                m_metaDataSetComboBox->addItem(set->name());
    }
}

void GallerySettingsWidget::on_m_displayMetaDataCheckBox_toggled(bool on) { m_metaDataSetComboBox->setEnabled(on); }

void GallerySettingsWidget::SetConfig(const OutputFormat* format)
{
    // The cast below is only valid for a gallery format, so other output types leave the page
    // untouched.
    if (type != OutputFormat::gallery)
        return;
    const auto* g = static_cast<const GalleryOutputFormat*>(format);
    m_thumbWidth->setValue(g->thumbWidth);
    m_thumbHeight->setValue(g->thumbHeight);
    m_previewWidth->setValue(g->previewWidth);
    m_previewHeight->setValue(g->previewHeight);
    // Changing this box emits toggled, which enables or disables the data set list through the
    // slot above.
    m_displayMetaDataCheckBox->setChecked(g->galleryOutputMetaData);
    m_showThumbNameCheckBox->setChecked(g->showThumbnailName);
    // The set is stored by name, not by position. When no entry has exactly this name, the current
    // choice stays.
    const int set = m_metaDataSetComboBox->findText(g->galleryMetaDataSet.toQString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (set >= 0)
        m_metaDataSetComboBox->setCurrentIndex(set);
    m_galleryTypeComboBox->setCurrentIndex(g->gallerystyle);
    m_galleryTitleLineEdit->setText(g->galleryTitle.toQString());
    m_galleryHeadingLineEdit->setText(g->galleryHeading.toQString());
}

namespace {
void fillSides(int& w, int& h)
{
    if (w == 0 && h > 0)
        w = h;
    else if (h == 0 && w > 0)
        h = w;
}
} // namespace

void GallerySettingsWidget::SaveConfig(OutputFormat* format)
{
    if (type != OutputFormat::gallery)
        return;
    auto* g = static_cast<GalleryOutputFormat*>(format);
    int w = m_thumbWidth->value();
    int h = m_thumbHeight->value();
    fillSides(w, h);
    // Thumbnails are held to 32..512 although the spin boxes accept 16..10240: an entry of 20 x
    // 600 is stored as 32 x 512. The limits act on each side separately, so they can change the
    // proportion.
    g->thumbWidth = std::min(std::max(w, 32), 512);
    g->thumbHeight = std::min(std::max(h, 32), 512);
    w = m_previewWidth->value();
    h = m_previewHeight->value();
    fillSides(w, h);
    // Previews have only the lower limit of 32 here; the upper one is the spin box's 10240.
    g->previewWidth = std::max(w, 32);
    g->previewHeight = std::max(h, 32);
    g->galleryOutputMetaData = m_displayMetaDataCheckBox->isChecked();
    g->showThumbnailName = m_showThumbNameCheckBox->isChecked();
    g->galleryMetaDataSet = BString(m_metaDataSetComboBox->currentText());
    // The list position is the stored style, so the order of the entries set in the form must
    // match the saved values.
    g->gallerystyle = m_galleryTypeComboBox->currentIndex();
    g->galleryHeading = BString(m_galleryHeadingLineEdit->text());
    g->galleryTitle = BString(m_galleryTitleLineEdit->text());
}
