// The metadata page: resolution and the embedded metadata blocks of file and gallery outputs.
#include "UI/Output/MetadataWidget.h"

MetadataWidget::MetadataWidget(OutputFormat::types type, QWidget* parent) : SettingsBase(type, parent)
{
    setupUi(this);
}

void MetadataWidget::SetConfig(const OutputFormat* format)
{
    if (type != OutputFormat::file && type != OutputFormat::gallery)
        return;
    // Gallery formats take this cast too, so they must derive from FileOutputFormat.
    const auto* f = static_cast<const FileOutputFormat*>(format);
    m_DPI->setValue(f->dpi);
    m_settingsEmbedEXIF->setChecked(f->m_embedExif);
    m_settingsEmbedXMP->setChecked(f->m_embedXMP);
    m_settingsEmbedIPTC->setChecked(f->m_embedIPTC);
    m_settingsEmbedCopyright->setChecked(f->m_embedCopyright);
    m_profileCheck->setChecked(f->m_embedProfile);
}

void MetadataWidget::SaveConfig(OutputFormat* format)
{
    if (type != OutputFormat::file && type != OutputFormat::gallery)
        return;
    auto* f = static_cast<FileOutputFormat*>(format);
    // One check box drives both profile flags; SetConfig reads back only m_embedProfile, so the
    // two must be written together.
    f->saveprofile = m_profileCheck->isChecked();
    f->m_embedExif = m_settingsEmbedEXIF->isChecked();
    f->m_embedProfile = m_profileCheck->isChecked();
    f->m_embedXMP = m_settingsEmbedXMP->isChecked();
    f->m_embedIPTC = m_settingsEmbedIPTC->isChecked();
    f->m_embedCopyright = m_settingsEmbedCopyright->isChecked();
    // Parses the shown text in base 10, which works because the DPI box has no prefix or suffix;
    // adding one would make this 0.
    f->dpi = m_DPI->text().toInt(nullptr, 10);
}
