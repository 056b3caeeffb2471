// Stand-ins until the organize window and its thumbnail grid arrive (issues 107 and 109): nothing is
// shown and no folder is browsed.
#include "ThumbView.h"
#include "UberWindow.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void ThumbView::setContainer(AssetPtr<NContainerAsset>) {}
LMV_WEAK void UberWindow::setBrowseDir(const QString&, bool) {}
LMV_WEAK void UberWindow::showSlideshow() {}
