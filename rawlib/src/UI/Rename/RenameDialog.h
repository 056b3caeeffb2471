#pragma once
// The "Rename Versions" dialog: builds a rename template and previews it for the hot version in a
// dry-run renaming session. On OK it keeps its inputs, resets the job sequence when asked and
// completes the template; the caller reads the controls and issues the rename command.

#include "Asset/Asset.h"
#include "UI/Rename/RenameDialogForm.h"

#include <QDialog>

class QRegExpValidator;
class SelectionList;
class VersionAsset;

class RenameDialog : public QDialog, public Ui::RenameDialog
{
    Q_OBJECT
public:
    RenameDialog(const SelectionList& selection, QWidget* parent = nullptr, const char* name = nullptr,
                 bool modal = false, Qt::WindowFlags flags = Qt::WindowFlags());
    ~RenameDialog() override;

    void init(const SelectionList& selection);

    AssetPtr<VersionAsset> m_hotVersion;
    QRegExpValidator* m_validator = nullptr;
    bool m_hasMasters = false;
    bool m_needsOriginalExtension = false;

public slots:
    void updatePreview();

private slots:
    void on_m_JobNameCombo_currentIndexChanged(QString text);
    void on_renameCombo_currentIndexChanged(QString text);
    void on_addRenameButton_clicked();
    void on_renameStringEdit_editingFinished();
    void on_renameStringEdit_textChanged();
    void on_buttonBox_accepted();
    void on_childVersionsCheck_toggled(bool on);
    void on_m_JobNameCombo_editTextChanged(QString text);

private:
    void enableTokenControls(bool jobTokens, bool rseq);
    // Takes the command stack's hot version and waits for it, its master and the master's EXIF.
    void refreshHotVersion();
};
