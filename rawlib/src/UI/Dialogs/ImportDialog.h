/*
 * Declares the form and the dialog that runs it. ImportDialog inherits Ui_ImportForm publicly, so
 * code holding the dialog can reach its widgets directly. Location and record live in the dialog
 * object, so an opener has to read them before destroying it.
 */
#pragma once
// "Import Photos": the source (a folder or the grid's selection), the catalogue location, the
// subfolder choice and, under "Apply Import Settings", keywords and settings presets. It starts
// no import: its openers read the location and the record after exec().

#include "Catalogue/ImportSettings.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class CIconButton;
// A forward declaration is enough, as DbID appears here only in references; code that sets or
// calls s_chooseCatalog needs the full type.
struct DbID;
class CPresetsController;
class CPresetsDataModel;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class SimplePresetsView;

// The pointers are null until setupUi runs. Widgets and layouts belong to their Qt parents, not to
// this class.
class Ui_ImportForm
{
public:
    QGridLayout* gridLayout_4 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* label_2 = nullptr;
    QPushButton* sourceFolderButton = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* catalogButton = nullptr;
    QCheckBox* recurseSubfolders = nullptr;
    QGroupBox* importOptions = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label_6 = nullptr;
    QTextEdit* keywordEdit = nullptr;
    QLabel* label_7 = nullptr;
    CIconButton* m_addPresetButton = nullptr;
    CIconButton* m_removePresetButton = nullptr;
    QListWidget* m_presetList = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ImportDialog : public QDialog, public Ui_ImportForm
{
    Q_OBJECT
public:
    // Item data role holding a preset's relative path beside the name on show; getPresetsList
    // reads it back.
    static constexpr int kPresetPathRole = Qt::UserRole;
    static const char* const kSelectedFiles;

    // sourceFolder is a folder path, kSelectedFiles, or empty; when empty, Begin Import stays
    // disabled until a folder is picked.
    ImportDialog(QWidget* parent, const QString& sourceFolder);
    ~ImportDialog() override;

    void setPresets(const QString& stored);
    QString getPresets() const;
    QStringList getPresetsList() const;

    // Zero as long as no catalogue has been chosen; updateOkButton tests for it.
    unsigned long long locationDb() const { return m_locationDb; }
    unsigned long long locationContainer() const { return m_locationContainer; }
    bool locationChosen() const { return m_locationChosen; }
    // Before OK only importPath is filled in; the other values are written by on_okButton_clicked.
    ImportSettings& importSettings() { return m_importSettings; }
    QDialog* presetPicker() const { return m_presetPicker; }
    SimplePresetsView* presetTree() const { return m_presetTree; }

    // Test seams for the folder prompt (QFileDialog when unset) and the catalogue chooser
    // (GlobalsServices::chooseCatalogFolder when unset).
    static std::function<QString(QWidget*, const QString& caption, const QString& start)> s_getDirectory;
    static std::function<bool(QWidget*, const QString& title, const DbID& current, DbID& chosen, QString& path)> s_chooseCatalog;

public slots:
    void on_catalogButton_clicked();
    void on_okButton_clicked();
    // Called by the timer when no catalogue is mounted. Being virtual, it can be overridden to
    // avoid the blocking message box.
    virtual void showWarning();
    virtual void on_m_presetList_itemDoubleClicked(QListWidgetItem* item);
    virtual void on_m_addPresetButton_clicked();
    virtual void on_m_removePresetButton_clicked();
    void on_sourceFolderButton_clicked();

private:
    void buildPresetPicker();
    void updateOkButton();
    void insertPreset(const QString& name, const QString& relativePath);

    // These three are set together, by the constructor or by on_catalogButton_clicked.
    unsigned long long m_locationDb = 0;
    unsigned long long m_locationContainer = 0;
    bool m_locationChosen = false;
    ImportSettings m_importSettings;
    QTimer m_warningTimer;
    // A child of this dialog, created in the constructor and kept for its whole life, so the
    // tree's state lasts from one pick to the next.
    QDialog* m_presetPicker = nullptr;
    SimplePresetsView* m_presetTree = nullptr;
    // Owned by the model; deleting it separately would free it twice.
    CPresetsController* m_presetsController = nullptr;
    // Deleted by the destructor, after the tree that displays it.
    CPresetsDataModel* m_presetsModel = nullptr;
};
