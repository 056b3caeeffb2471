/*
 * Restores the window layout at start, saves it on closing, and turns Apply, Cancel and closing
 * into exit codes for the running event loop. Apply copies the current image's preset stack into
 * the host's stack before it ends the loop, so the result is in place when the loop's caller
 * continues.
 */
#include "PluginMainWindow.h"

#include "OpenFileManager.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "lmv/BoundedSetting.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSettings>

namespace {
const char* const kGeometryKey = "LMVPluginMainWindow/Geometry";
const char* const kStateKey = "LMVPluginMainWindow/WindowState";
}

PluginMainWindow::PluginMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options,
                                   QWidget* parent)
    : MainWindow(platform, params, options, parent), m_pluginParams(params)
{
    connect(this, &MainWindow::applyActivated, this, &PluginMainWindow::slotApplyActivated);
    connect(this, &MainWindow::cancelActivated, this, &PluginMainWindow::slotCancelActivated);
    QSettings settings;
    restoreGeometry(lmv::readBytes(settings, QLatin1String(kGeometryKey)));
    // The version 0 must equal the one passed to saveState in closeEvent; Qt rejects a state saved
    // under another version.
    restoreState(lmv::readBytes(settings, QLatin1String(kStateKey)), 0);
}

void PluginMainWindow::slotApplyActivated()
{
    const SharedLmvImage image = m_fileManager->currentImage();
    if (image && image->preset() && m_pluginParams) {
        m_pluginParams->CopyParams(image->preset()->paramsStack());
        // Graduated-filter layers the user switched off must not reach the host.
        if (!m_pluginParams->gradFiltersEnabled() && m_pluginParams->count() >= 3) {
            // Changes only the host's stack, after the copy; the image's preset keeps its layers.
            m_pluginParams->mask(1)->type = 0;
            m_pluginParams->mask(2)->type = 0;
        }
    }
    QCoreApplication::exit(0);
}

void PluginMainWindow::slotCancelActivated() { QCoreApplication::exit(1); }

void PluginMainWindow::closeEvent(QCloseEvent* event)
{
    QSettings settings;
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings.setValue(QLatin1String(kStateKey), saveState(0));
    // Keeps Qt from closing the window itself; ending the event loop takes its place.
    event->ignore();
    QCoreApplication::exit(1);
}
