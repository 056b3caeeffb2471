#pragma once
// The "Performance" page: processing and disk thread counts and the batch items in flight, bounded
// and reset by the machine's recommended values. Thread counts take effect at the next start.

#include "ui_PerformancePreferencesWidget.h"

#include <QWidget>

class PerformancePreferencesWidget : public QWidget, public Ui::PerformancePreferencesWidget
{
    Q_OBJECT
public:
    explicit PerformancePreferencesWidget(QWidget* parent = nullptr);

    void loadSettings();
    void saveSettings();

public Q_SLOTS:
    void on_btnResetCPU_clicked();
    void on_btnResetIO_clicked();
    void on_btnResetBatch_clicked();
    void on_btnResetAll_clicked();
};
