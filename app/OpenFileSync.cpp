// Carrying settings from one open document to others: the current preset, the current RAW
// settings and background balancing over a batch. Every change is an ordinary undoable change of
// the document it is made to.
#include "OpenFileManager.h"

#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"

#include <QSet>

#include <cmath>

void OpenFileManager::synchronizeCurrentPresetForward() { synchronizeCurrentPreset(false); }

void OpenFileManager::synchronizeCurrentPresetToAll() { synchronizeCurrentPreset(true); }

// Forward reaches the documents after the current one, to-all the earlier ones as well. With five
// documents and index 2 current, forward changes 3 and 4; to-all changes 0, 1, 3 and 4, and also 2
// in category mode.
void OpenFileManager::synchronizeCurrentPreset(bool toAll)
{
    const SharedLmvImage current = currentImage();
    if (!current || !m_presetManager)
        return;
    const QSharedPointer<Preset> preset = current->preset();
    // The current document follows its category when its preset is the same object the manager
    // gives for its detected class. Each target then gets the preset of its own class rather than
    // this one.
    const bool categoryMode = m_presetManager->presetForCategory(current->detectedClass()) == preset;
    for (int i = 0; i < m_images.size(); ++i) {
        const SharedLmvImage& target = m_images.at(i);
        const bool isCurrent = i == m_currentIndex;
        if (i < m_currentIndex && !toAll)
            continue;
        if (isCurrent && !(toAll && categoryMode))
            continue;
        if (categoryMode) {
            target->setPreset(m_presetManager->presetForCategory(target->detectedClass()), QStringLiteral("sync"),
                              IMMEDIATE);
            target->setNeedsCategoryPreset(true);
        } else {
            target->setPreset(preset, QStringLiteral("sync"), IMMEDIATE);
        }
    }
}

void OpenFileManager::synchronizeCurrentRawSettingsForward()
{
    const SharedLmvImage current = currentImage();
    if (!current || !current->rawParams())
        return;
    // Each target gets its own copy; with one shared object, a later edit of one document's RAW
    // settings would reach the others.
    for (int i = m_currentIndex + 1; i < m_images.size(); ++i)
        m_images.at(i)->setCorrectionParamsRaw(QSharedPointer<LMVRAWParams>(new LMVRAWParams(*current->rawParams())));
}

uint OpenFileManager::initialBG(double factor)
{
    struct Channel {
        double sum = 0.0;
        double m = 0.0;  // running sum of squared deviations
    } channels[3];
    int n = 0;
    for (const SharedLmvImage& image : m_images) {
        unsigned int rgb = 0;
        if (!image->getDetectorBG(&rgb))
            continue;
        ++n;
        const int values[3] = {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
        for (int c = 0; c < 3; ++c) {
            const double x = values[c];
            channels[c].sum += x;
            if (n >= 2) {
                // With x already in the sum, d * d / (n * (n - 1)) is what the new value adds to
                // the squared deviations, so one pass is enough. For 10 then 20, d = 2 * 20 - 30 =
                // 10 and m = 100 / 2 = 50, the same as 25 + 25 around the mean 15.
                const double d = n * x - channels[c].sum;
                channels[c].m += d * d / (double(n) * (n - 1));
            }
        }
    }
    // The division by n - 1 below needs at least two measurements.
    if (n < 2)
        return 0;
    uint out = 0;
    for (int c = 0; c < 3; ++c) {
        const double value = qMin(255.0, channels[c].sum / n + factor * std::sqrt(channels[c].m / (n - 1)));
        out = (out << 8) | (uint(int(value)) & 0xFF);
    }
    return out;
}

void OpenFileManager::setJobBGMaskParam(QLMVParams* params) { m_jobBGMaskParam->CopyJobBGMaskParams(params); }

// An empty list stands for all open documents. With 3 and 4 on the page, 2 to 5 on the film strip
// and 0 to 7 open, the order is 3, 4, 2, 5, 0, 1, 6, 7; the set of seen pointers keeps a document
// from being changed twice.
void OpenFileManager::synchronizePostprocessingBG(bool bDoBG, uint rgb, QList<SharedLmvImage> images,
                                                  QLMVParams* bgmaskParams, bool perImageParams)
{
    QList<SharedLmvImage> targets = images;
    if (targets.isEmpty()) {
        // What the user sees first: the page, then the film strip, then the rest.
        QSet<LmvImage*> seen;
        const auto take = [&](const QList<SharedLmvImage>& list) {
            for (const SharedLmvImage& image : list)
                if (!seen.contains(image.data())) {
                    seen.insert(image.data());
                    targets << image;
                }
        };
        take(imagesOnCurrentPage());
        take(imagesVisibleOnFilmstrip());
        take(m_images);
    }
    for (const SharedLmvImage& image : targets) {
        QLMVParams stack(4);
        stack.CopyParams(image->preset()->paramsStack());
        LMVParams* main = stack.params(0);
        main->bgm_bEnabled = bDoBG;
        // Switching off only clears the enabled flag: the target colour, the mask settings and the
        // remembered last background stay as they were.
        if (bDoBG) {
            main->bgm_colorTarget = rgb;
            m_hasBG = true;
            m_lastBG = rgb;
            stack.CopyJobBGMaskParams(bgmaskParams);
            if (perImageParams && bgmaskParams) {
                main->bgm_iBG = bgmaskParams->params(0)->bgm_iBG;
                main->bgm_iFG = bgmaskParams->params(0)->bgm_iFG;
            }
        }
        image->setCorrectionParams(*main, QStringLiteral("settings"), IMMEDIATE);
    }
}
