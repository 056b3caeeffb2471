#pragma once
// The batch conversion dialog: the user picks one of the library's batch presets, and the versions
// selected in the organize window are sent to it, which runs it on them.

#include <QDialog>

class BatchQueue;
class QComboBox;
class QDialogButtonBox;
class QLabel;

class BatchConvertDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BatchConvertDialog(QWidget* parent = nullptr);

    // Opens the dialog over the main window and waits for it; an accepted choice runs the batch.
    static void staticDoConvert();

    // The names of the presets offered, in the library's order.
    QStringList presetNames() const;
    // Chooses the preset of that name; false when none is offered under it.
    bool choosePreset(const QString& name);
    // The preset chosen now, looked up again in the library's list; null when it is gone.
    BatchQueue* chosenQueue() const;

    // Sends the organize window's selection to the chosen preset, then closes as accepted.
    void accept() override;

private:
    QComboBox* m_presets = nullptr;
    QLabel* m_none = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
