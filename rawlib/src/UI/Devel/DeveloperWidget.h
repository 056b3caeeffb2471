#pragma once
// The developer panel: raw statistics and, in profiler mode, camera profiling, one tab each.

#include "ui_DeveloperWidget.h"

#include <QWidget>

class DevelStats;
class CameraProfilingWidget;

class DeveloperWidget : public QWidget, private Ui::DeveloperWidget
{
public:
    explicit DeveloperWidget(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabWidget; }
    DevelStats* statsPage() const { return m_stats; }
    CameraProfilingWidget* profilingPage() const { return m_profiling; }

private:
    DevelStats* m_stats = nullptr;
    CameraProfilingWidget* m_profiling = nullptr;
};
