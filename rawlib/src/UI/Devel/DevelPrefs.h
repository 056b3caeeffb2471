#pragma once
// The "Development" page of the preferences: profiler mode, the profiling programs' folders, the
// raw-processing switches and the other developer switches.

#include "ui_DevelPrefs.h"

#include <QString>
#include <QWidget>

class DevelPrefs : public QWidget, private Ui::DevelPrefs
{
    Q_OBJECT
public:
    explicit DevelPrefs(QWidget* parent = nullptr);

    virtual void loadSettings();
    virtual void saveSettings();

    QString binFolder() const { return bin; }
    QString refFolder() const { return ref; }
    // The folder chooser; tests answer in its place.
    static QString (*s_chooseFolder)(QWidget* parent, const QString& caption);

public slots:
    virtual void on_chkWheelUpZoomsIn_toggled(bool b);
    virtual void on_chkAdvancedColorCorrection_toggled(bool b);
    virtual void on_btnBin_clicked();
    virtual void on_btnRef_clicked();

private:
    QString bin;
    QString ref;
};
