#pragma once
// The histogram panel's container: it moves its "line" frame to the luminance under the pointer
// and hides it when the edited version changes; it draws nothing itself. Also the placeholder
// curves widget of the log curves panel.

#include "Asset/AssetRequestor.h"

#include <QWidget>

class VersionAsset;

class HistogramWidget : public QWidget, public AssetRequestor
{
    Q_OBJECT
public:
    HistogramWidget(QWidget* parent, const char* name, Qt::WindowFlags flags = Qt::WindowFlags());

    bool m_connected = false;

public Q_SLOTS:
    void hotnessChanged(AssetPtr<VersionAsset> newhot);
    void hotnessChangedAWhileAgo(AssetPtr<VersionAsset> newhot);
    void rgbHover(int r, int g, int b, int l);

protected:
    void showEvent(QShowEvent* event) override;
};

class logCurvesWidget : public QWidget
{
    Q_OBJECT
public:
    logCurvesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags = Qt::WindowFlags());

    virtual QSize maximumSizeHint() const { return QSize(300, 300); }
    QSize sizeHint() const override { return QSize(0, 0); }
    QSize minimumSizeHint() const override { return QSize(100, 100); }

    int m_grab = 0;

public Q_SLOTS:
    virtual void buttonResetAll() {}
    virtual void buttonReset() {}
    virtual void buttonClickWhite() {}
    virtual void buttonClickGrey() {}
    virtual void buttonClickBlack() {}

protected:
    void mouseReleaseEvent(QMouseEvent*) override { m_grab = 0; }
    void mousePressEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void paintEvent(QPaintEvent*) override {}
};
