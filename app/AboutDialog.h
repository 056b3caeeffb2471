// The about box of the window and of the UI library's DoAbout: product, version, the face
// layer's credit and the companion program's buttons.
#pragma once

#include <QDialog>
#include <QString>

struct MainWindowOptions;
class Ui_AboutDialog;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(QString productName, QString productVersion, QWidget* parent = nullptr);
    // With the partner look when the options ask for it; otherwise the form as it is.
    AboutDialog(QString productName, QString productVersion, MainWindowOptions* options, QWidget* parent = nullptr);
    ~AboutDialog() override;

    Ui_AboutDialog* form() const { return ui; }

private slots:
    void on_hwlButton1_clicked();
    void on_hwlButton2_clicked();

private:
    void launchHWLProcess(const QString& command);

    Ui_AboutDialog* ui;
};
