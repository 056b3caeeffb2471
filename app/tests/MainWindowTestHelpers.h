// The standalone window the main-window tests open, and the wait for it to show its page.
#pragma once

#include "ImageLoader.h"
#include "MainWindow.h"
#include "LoaderTestHelpers.h"

#include <QStringList>

inline MainWindowOptions* standaloneOptions(const QStringList& files)
{
    auto* o = new MainWindowOptions;
    o->hasFileControls = true;
    o->preloadImages = true;
    o->hasMenu = true;
    o->hideToolRaw = false;
    o->showCropTool = true;
    o->preloadSizeRatio = 3;
    o->fileList = files;
    o->defaultPresetName = QStringLiteral("Zentro '21");
    return o;
}

// Waits until the window has shown its current page and bound the current image.
inline bool settled(MainWindow& w)
{
    return loadertest::waitFor([&w] {
        return !w.pageLoading() && w.currentImage() && w.currentImage()->visibilityStatus() == LmvImage::DISPLAYED &&
               w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED && w.imageLoader()->numPendingLoads() == 0;
    });
}
