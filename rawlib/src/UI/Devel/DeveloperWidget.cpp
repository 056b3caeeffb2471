#include "UI/Devel/DeveloperWidget.h"

#include "UI/Devel/CameraProfilingWidget.h"
#include "UI/Devel/DevelStats.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Toolbars/ToolbarServices.h"

DeveloperWidget::DeveloperWidget(QWidget* parent) : QWidget(parent)
{
    QFont f;
    f.setPointSize(11);
    setFont(f);
    if (globals && globals->style)
        globals->style->applyTo(this);
    setupUi(this);
    m_stats = new DevelStats(this);
    tabWidget->addTab(m_stats, QStringLiteral("RAW Stats"));
    // Read once, when the panel is built.
    if (globals && globals->profilerMode) {
        m_profiling = new CameraProfilingWidget(this);
        tabWidget->addTab(m_profiling, QStringLiteral("Camera Profiling"));
    }
}

namespace GlobalsServices {
// The tool bar's developer tool holds the developer panel.
QWidget* createDeveloperWidget(QWidget* parent)
{
    return new DeveloperWidget(parent);
}
} // namespace GlobalsServices
