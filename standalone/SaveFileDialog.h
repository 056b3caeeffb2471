// The standalone application's save dialog: where to save (each original's folder or a chosen
// one, optionally a sub-folder), the naming rule with a live example, what to do with existing
// files, the file type, the colour space and an optional size reduction. "Save" stores every
// choice in the top-level settings and hands them, as one SaveDialogOptions record, to the
// listener of requestSaveImages (connected directly; it runs while the dialog still exists).
#pragma once

#include "LMVRecords.h"
#include "LmvImage.h"

#include <QDialog>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;
class Ui_SaveFileDialog;

struct SaveDialogOptions {
    int saveLocationOption = 0;  // 0 the folder of each original, 1 customSaveLocation
    bool putInSubFolder = false;
    int fileNameOption = 0;      // 0 name_Lumivant, 1 custom + counter, 2 name + custom
    int overwriteMode = 0;       // 0 replace, 1 keep both, 2 ask
    int saveTypeOption = 0;
    int colorSpaceOption = 0;
    QString customSaveLocation;
    QString subfolderName;
    QString customFileName;
    LMVSaveSettings lmvSaveSettings{};
};

class SaveFileDialog : public QDialog {
    Q_OBJECT
public:
    SaveFileDialog(QList<SharedLmvImage> images, QWidget* parent = nullptr);
    ~SaveFileDialog() override;

    static SaveDialogOptions loadOptionsFromSettings();
    void preserveSettings(SaveDialogOptions options);
    static QString getSuffixFor(const QString& suffix, int saveTypeOption);
    static QString getDefaultSuffix();
    // Every photograph is one the window could not open: there is nothing a save could write.
    static bool nothingCanBeSaved(const QList<SharedLmvImage>& images);

    QList<int> getSaveTypeOptions() const;
    QStringList getSaveTypeOptionsTexts() const;
    QList<int> getSaveColorSpaceOptions() const;
    QStringList getSaveColorSpaceOptionsTexts() const;
    int fileTypeOptionFromIndex(int index) const;
    int getOverwriteMode() const;
    QList<QVariant> getComboboxContents(QComboBox* box) const;
    int fileListType() const { return m_fileListType; }

signals:
    void requestSaveImages(SaveDialogOptions saveOptions, QList<SharedLmvImage> images);

private slots:
    void saveLocationIndexChanged(int position);
    void customSaveLocationButtonClicked(bool checked);
    void predefinedFileNameOptionsIndexChanged(int rule);
    void saveButtonClicked(bool checked);

private:
    void updateFileListType();
    void initializeFileCountLabel();
    void populateDialog();
    void populateFileType();
    void populateOutputColorSpace();
    void generateExampleFileName(int rule, const QString& custom);
    void setCustomFieldValidator();
    void chooseCustomSaveDirectory();

    QList<SharedLmvImage> m_images;
    QFileInfo m_firstFile;  // the photograph the example name is made from
    int m_refused = 0;      // photographs the window could not open, which the save refuses
    int m_fileListType = 0;
    Ui_SaveFileDialog* ui;
};
