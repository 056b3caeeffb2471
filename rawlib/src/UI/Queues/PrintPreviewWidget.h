#pragma once
// The preview of one page of a print queue in its settings dialog: the page's images rendered by
// the page task that prints them, on an image fitted to the widget, with the outlines of the
// cells that have no image on that page.

#include "Asset/AssetRequestor.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

class PrintPageAsset;
class PrintQueue;

class PrintPreviewWidget : public QWidget, public AssetRequestor
{
public:
    PrintPreviewWidget(QWidget* parent, const char* name);
    ~PrintPreviewWidget() override;

    // Rebuilds the preview of the current page; while a page renders, once after it.
    void regenPreview();

    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void assetChanged(const BaseAssetPtr&) override {}

    PrintQueue* queue = nullptr; // not owned
    QImage previewImage;
    AssetPtr<PrintPageAsset> pageTask;
    bool pendingRegen = false;
    QPainter painter; // active on the image exactly while a page task runs
    int page = 1;     // from 1

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_closing = false;
};
