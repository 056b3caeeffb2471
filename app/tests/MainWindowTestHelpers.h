// The standalone window the main-window tests open, and the wait for it to show its page.
#pragma once

#include "ImageLoader.h"
#include "MainWindow.h"
#include "LoaderTestHelpers.h"

#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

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

// A test of a standalone window on the staged engine, over the photograph types, with none of an
// earlier window's stored layout or favourites.
class StandaloneWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadertest::useStagedEngine();
        Environment::setSupportedFileTypes({"jpg", "tif", "png"});
        Environment::setIsPhotoshopPlugin(false);
        QSettings s;
        for (const char* key : {"ViewMode", "WindowGemetry", "WindowState", "favorite-presets", "PresetPanelView"})
            s.remove(QLatin1String(key));
    }
    void TearDown() override { Environment::setSupportedFileTypes({}); }
};
