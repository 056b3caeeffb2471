// The correction window inside an image-editor host: the host's image is its only image; Apply
// writes the chosen parameters into the host's stack and ends the entry's event loop with 0,
// Cancel and the close box end it with 1.
#pragma once

#include "MainWindow.h"

class PluginMainWindow : public MainWindow {
    Q_OBJECT
public:
    PluginMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void slotApplyActivated();
    void slotCancelActivated();

private:
    QLMVParams* m_pluginParams;  // the host's stack; not ours
};
