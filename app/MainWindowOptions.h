// Start-up options of the correction window: what a shell opens, which preset it starts with,
// which controls, panels and features the window offers, and the sizes of the preload cache.
// A shell fills one on the heap and hands it to the window, which owns it from then on.
#pragma once

#include "JobConfiguration.h"
#include "lmv/BoundedSetting.h"

#include <QSettings>
#include <QString>
#include <QStringList>

// Page size of the multi-image view: 3 columns by 2 rows.
constexpr int N_UP_VIEW_PAGE_SIZE = 6;

struct MainWindowOptions {
    QStringList fileList;
    QString defaultPresetName;
    float jpegQuality = 0.93f;
    bool hasQuickCorrectButtons = false;
    bool hasJobs = false;
    bool supportsMultipleMotifsOnScreen = false;
    bool preloadImages = false;
    bool hasMenu = false;
    bool hasFileControls = false;
    bool hasFaceDetectionControls = false;
    bool hasExportToAPI = false;
    bool hasPartnerHelpButton = false;
    bool hasCorrectionPanel = true;
    bool hasPresetImportExport = true;
    QString callerPath;
    bool showSaveButtons = true;
    bool showSaveAllButton = true;
    bool hideToolFaceSelection = false;
    bool hideToolFaces = false;
    bool hideToolEyes = false;
    bool hideToolSkin = false;
    bool hideToolMakeup = false;
    bool hideToolRaw = true;
    bool hideToolJobPostprocess = true;
    bool showCropTool = false;
    bool showSavePesetMasterButton = false;
    bool isBundledWithHWL = true;
    qint32 preloadSizeRatio = 5;
    qint32 preloadCacheSize = 50;
    qint32 preloadCacheSizeFull = 2;
    JobConfiguration jobConfiguration;
    bool hasBackgroundBalancing = false;
    bool hasJobPrepress = false;

    // The largest number of images on one page.
    int largestPageSize() const { return supportsMultipleMotifsOnScreen ? N_UP_VIEW_PAGE_SIZE : 1; }

    // The shells' setting "preloadSizeRatio" (default 3): 0 preloads nothing, and more than the
    // preload cache holds would only push out what was preloaded.
    static qint32 preloadSizeRatioSetting()
    {
        return lmv::readWhole(QSettings(), QStringLiteral("preloadSizeRatio"), 3, 0,
                              MainWindowOptions().preloadCacheSize);
    }
};
