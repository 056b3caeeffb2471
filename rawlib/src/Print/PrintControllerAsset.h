#pragma once
// The one print controller: a task on the GUI resource that asks the print queues in turn for
// work, prints their pages and hears of each page's end. Only what the print queues and their
// page task call is declared here; the controller's own code completes it.

#include "Asset.h"
#include "AssetRequestor.h"

class PrintQueue;

class PrintControllerAsset : public Asset, public AssetRequestor
{
public:
    // The controller, made on first use; empty while the controller's code is not built in.
    static AssetPtr<PrintControllerAsset> instance();
    // Schedules the controller to look at the queues again.
    void queueChanged();
    // Called by a page task at its end: ends the page and posts its page-complete notice.
    void assetDone(const PrintQueue* queue);

    TMReturnStatus run() override;
    bool valid() override;

private:
    PrintControllerAsset();
};

// Wakes the controller when there is one.
inline void wakePrintController()
{
    AssetPtr<PrintControllerAsset> controller = PrintControllerAsset::instance();
    if (!controller.isNull())
        controller->queueChanged();
}
