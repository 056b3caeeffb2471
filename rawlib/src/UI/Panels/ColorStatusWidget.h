#pragma once
// The permanent right-hand part of the main window's status bar: the pixel readout and four
// toggle buttons (soft proofing, multi-image view, locked position and zoom, clipping warning),
// each mirroring the main window's checkable action in both directions.

#include "ui_ColorStatus.h"

#include <QWidget>

class SoftProofingMenu;

class ColorStatusWidget : public QWidget, public Ui::ColorStatus
{
    Q_OBJECT
public:
    explicit ColorStatusWidget(QWidget* parent);
    ~ColorStatusWidget() override;

    SoftProofingMenu* softProofingMenu() const { return m_menu; }

private:
    SoftProofingMenu* m_menu = nullptr;
};
