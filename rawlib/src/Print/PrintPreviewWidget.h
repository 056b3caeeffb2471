#pragma once
// The preview of one page of a print queue in its settings dialog. Only what the queue uses is
// declared here (the shown queue, the previewed page and regenerating); the preview's own code
// completes it.

#include "AssetRequestor.h"

#include <QWidget>

class PrintQueue;

class PrintPreviewWidget : public QWidget, public AssetRequestor
{
public:
    PrintPreviewWidget(QWidget* parent, const char* name);
    ~PrintPreviewWidget() override;

    // Rebuilds the preview of the current page.
    void regenPreview();

    PrintQueue* queue = nullptr;
    int page = 1; // from 1
};
