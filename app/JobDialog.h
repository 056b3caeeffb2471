// The "Session Configuration" dialog in which a batch job is set up: source folder, preset,
// output and originals folders, prepress and upload. Every choice is remembered in the per-user
// settings when the configuration is taken (the upload password in the credential store).
#pragma once

#include "JobConfiguration.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

class PresetManager;
class QComboBox;
class Ui_JobDialog;

class JobDialog : public QDialog {
    Q_OBJECT
public:
    enum class OpenType { Files = 0, Folders = 1 };

    // Host names of the upload servers and the entry that holds the password.
    static const char* const DEFAULT_UPLOAD_SERVER;
    static const char* const EUROPEAN_UPLOAD_SERVER;
    static const char* const PASSWORD_KEY;

    JobDialog(const QString& sourceFolder, PresetManager* presetManager, OpenType openType,
              bool hasBackgroundBalancing, bool hasJobPrepress, QDialog* parent = nullptr);
    ~JobDialog() override;

    JobConfiguration configuration() const;
    static bool folderIsWritable(QString folder);

public slots:
    void on_chooseSourceFolderButton_clicked();
    void on_chooseOutputFolderButton_clicked();
    void on_chooseOriginalFolderButton_clicked();
    void on_presetGroupComboBox_currentIndexChanged(int index);
    void on_outOverwriteRadioButton_toggled(bool checked);
    void on_helpHalcyneButton_clicked();
    void on_uploadHalcyneServerButton_clicked();
    void checkInputValidity();
    void onComboBoxSizeChanged(int index);

private:
    void loadPresetComboBox();
    void loadSettings();
    void connectCheckInputValidity();
    void showWritePermissionsErrorMessage() const;
    QString chooseFolder(const QString& start);
    QList<QVariant> getComboboxContents(QComboBox* box) const;
    void preserveSettings(JobConfiguration configuration) const;
    int addUniqueItem(QComboBox* box, const QString& text, const QVariant& data);
    void askCustomServer(bool replaceOnly);

    Ui_JobDialog* ui;
    PresetManager* m_presetManager;
    bool m_outputFolderChosen = true;
    bool m_relativeOutputGiven = true;
    bool m_originalsFolderChosen = true;
    bool m_relativeOriginalsGiven = true;
    bool m_uploadAccountComplete = true;
    bool m_foldersDiffer = true;  // output and originals never share one folder
};
