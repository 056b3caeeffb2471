#pragma once
// The "Color Management" page of the preferences: the monitor profile (the system's display
// profile or a chosen file) and the profiles assumed for JPEG and TIFF files without one.

#include "Utilities/BString.h"
#include "ui_ColorPreferencesWidget.h"

#include <QWidget>

class ColorPreferencesWidget : public QWidget, public Ui_ColorPreferencesWidget
{
    Q_OBJECT
public:
    ColorPreferencesWidget(QWidget* parent = nullptr, char const* name = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSettings();
    void saveSettings();
    void updateUi();

    QString monitorProfilePath() const { return m_monitorProfile; }
    bool usesSystemProfile() const { return m_useSystemProfile; }

public Q_SLOTS:
    virtual void resetProfile();
    virtual void resetJpegProfile();
    virtual void resetTiffProfile();
    virtual void selectProfile();
    virtual void selectJPEGProfile();
    virtual void selectTIFFProfile();
    void on_chkSystemDefault_toggled(bool b);

private:
    // The JPEG and TIFF choices differ only in these.
    void selectDefaultProfile(const QString& title, QLabel* label, void (ColorPreferencesWidget::*reset)());
    void showFileMissing();
    static QString systemMonitorProfile();

    BString m_monitorProfile;
    bool m_useSystemProfile = false;
};
