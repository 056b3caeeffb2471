#pragma once
// The "Hardware Acceleration" page: OpenCL on or off, its platform (by vendor text), its graphics
// card (by device name) and the utilization level, kept for the OpenCL manager's next start.

#include "OpenCL/CLPlatformSource.h"
#include "ui_CLSettingsWidget.h"

#include <QMap>
#include <QWidget>

#include <memory>

class QVBoxLayout;

class CLSettingsWidget : public QWidget, public Ui::CLSettingsWidget
{
    Q_OBJECT
public:
    explicit CLSettingsWidget(QWidget* parent = nullptr);
    ~CLSettingsWidget() override;

    void loadSettings();
    void saveSettings();

    // Where the page learns the platforms and cards; tests hand it made-up lists.
    static CLPlatformSource* (*s_makeSource)();

public Q_SLOTS:
    void setPlatform(const QString& vendor);
    void updateUtilizationLabel(int level);

private:
    void populateDeviceList(QMap<QString, CLDeviceEntry> devices);

    QVBoxLayout* m_deviceLayout;
    QMap<QString, CLPlatformEntry> m_platforms;
    std::unique_ptr<CLPlatformSource> m_source;
};
