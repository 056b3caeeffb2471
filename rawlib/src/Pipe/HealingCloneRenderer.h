#pragma once
// Heals every blemish region of a tile stack once per settings state: gathers a destination and
// a source area of the heal step's input per region, runs the healing-clone algorithm on them and
// keeps the results, cached per region id across recomputations. The blemish filter paints the
// results into its tiles with renderOn.

#include "Pipe/HealingClone.h"
#include "Pipe/Renderer.h"

#include <QRect>
#include <QSize>

#include <memory>

class BImage;
class SettingsLayer;
class TileProcessingRect;

class HealingCloneRenderer : public Renderer
{
public:
    enum State { kReset = 0, kMasks = 1, kRegions = 2, kPixels = 3, kAlgorithm = 4, kDone = 5 };

    explicit HealingCloneRenderer(const AssetPtr<TileStack>& stack);
    ~HealingCloneRenderer() override;

    TMReturnStatus run() override;
    bool valid() override;
    QString caption() override { return QStringLiteral("HealingCloneRenderer"); }

    // Back to the reset state; a computation in progress stops at its next check. No lock taken.
    bool invalidate();
    // Paints the region's healed pixels where its mask is set into `image`, whose padded pixel
    // (0, 0) lies at rect's top-left; the outermost rows and columns of the painted area are left.
    void renderOn(BImage* image, const QRect& rect, int regionId);
    // The pixels of rect; outside the image the nearest image pixel repeats.
    static HealingClone::Image getPixels(const TileProcessingRect& tiles, const QRect& rect, const QSize& imageSize);
    void cleanupCache(const SettingsLayer& layer);

    int state() const;
    int jobCount() const;
    // How often the algorithm itself ran (cache hits not counted).
    int algorithmRuns() const;
    // The tolerance from the settings store, read once per process; unusable values give 0.01.
    static double algorithmEpsilon();
    static double epsilonFromSetting(const QVariant& value);

    // Called right before each run of the algorithm (a seam for tests that change the settings
    // while it runs).
    static void (*s_beforeAlgorithm)(HealingCloneRenderer*);

    class Private;

private:
    void setupMasks();
    void setupRegions();
    void setupAlgorithm();
    void runAlgorithm();
    // One compare-and-swap from `from` to `to`; a state that is neither forces a restart.
    bool advance(int from, int to);

    std::unique_ptr<Private> d;
};
