#pragma once
// Edits one output of a batch (files, web gallery or copies): a list of pages on the left and
// the chosen page on the right. An owner that is a tab widget gets the output's summary as
// the text and tool tip of the tab that holds the dialog.

#include "Asset/OutputFormat.h"
#include "UI/Output/SettingsDialogForm.h"

#include <QMap>
#include <QModelIndex>
#include <QWidget>

class AdditionalImageWidget;
class GallerySettingsWidget;
class ImageTypeWidget;
class ImportWidget;
class MetadataWidget;
class OutputNameWidget;
class PostProcessingWidget;
class QComboBox;
class QStringListModel;
class SettingsBase;

class SettingsDialog : public QWidget, private Ui::SettingsDialog
{
    Q_OBJECT
public:
    enum settingOptions { imageType = 0, outputName, gallery, additionalImage, metadata, postProcessing, import };

    SettingsDialog(OutputFormat::types type, QWidget* owner);
    ~SettingsDialog() override;

    int ExportMode() const { return m_exportMode; }
    void SetConfig(const OutputFormat* format);
    void SaveConfig(OutputFormat* format);
    void DoNew();
    void DoAdd();
    void DoAddFile();
    void DoAddGellary();
    void DoAddCopy();
    void SetTabText();
    static void ComboboxStyle(QComboBox* box);

    // Read by the owner after SaveConfig: the job-name prompt was switched an odd number of times.
    bool askForJobChanged = false;

    ImageTypeWidget* imageTypePage() const { return m_imageType; }
    OutputNameWidget* outputNamePage() const { return m_outputName; }
    AdditionalImageWidget* additionalImagePage() const { return m_additionalImage; }
    MetadataWidget* metadataPage() const { return m_metadata; }
    PostProcessingWidget* postProcessingPage() const { return m_postProcessing; }
    ImportWidget* importPage() const { return m_import; }
    GallerySettingsWidget* galleryPage() const { return m_gallery; }
    QListView* pageList() const { return listView; }
    SettingsBase* page(int slot) const { return slot >= 0 && slot < 8 ? m_pages[slot] : nullptr; }
    int currentSlot() const { return m_current; }

public Q_SLOTS:
    void onSettingOptionChange(QModelIndex index);
    void enableAdditionalImage(bool on);

private:
    // The preferences' outside viewer on the post-processing page, or none.
    void applyViewerPreference();
    void applyOutputDefaults();

    int m_exportMode = 0;
    ImageTypeWidget* m_imageType = nullptr;
    OutputNameWidget* m_outputName = nullptr;
    AdditionalImageWidget* m_additionalImage = nullptr;
    MetadataWidget* m_metadata = nullptr;
    PostProcessingWidget* m_postProcessing = nullptr;
    ImportWidget* m_import = nullptr;
    GallerySettingsWidget* m_gallery = nullptr;
    QMap<settingOptions, QString> m_pageNames;
    SettingsBase* m_pages[8] = {};
    int m_current = 0;
    QStringListModel* m_listModel = nullptr;
    QWidget* m_owner = nullptr;
};
