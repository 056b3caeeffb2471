// The export helper's correction window: on confirm every opened photograph is corrected with
// its own settings and written over its file, and the program ends; on cancel it ends unwritten.
#pragma once

#include "MainWindow.h"

class LRMainWindow : public MainWindow {
    Q_OBJECT
public:
    LRMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options, QWidget* parent = nullptr);

    // Paths of the last export that were not corrected.
    QStringList failedPaths() const { return m_failedPaths; }
    // True once a Save wrote every photograph the window held.
    bool savedAll() const { return m_savedAll; }

public slots:
    void openFile(QString& fileName);
    void openFiles(const QStringList& fileNames);

private slots:
    void slotApplyActivated();
    void slotCancelActivated();
    void showLitPreset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTopBar();

    float m_fJpegQuality;
    QStringList m_failedPaths;
    bool m_savedAll = false;
};
