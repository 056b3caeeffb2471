// Regions made from their stored type word, and the cache reset of shape regions.
#include "Regions/RegionFactory.h"

#include "Regions/BrushRegion.h"
#include "Regions/CircularRegion.h"
#include "Regions/ShapeCloneRegions.h"

namespace RegionFactory {

// The comparison is case-sensitive, so the word must already be in lower case. The caller owns the
// new region.
SettingsRegion* createFromTypeWord(const QString& word)
{
    if (word == QLatin1String("circular"))
        return new CircularSettingsRegion;
    if (word == QLatin1String("bezier"))
        return new CBezierRegion;
    if (word == QLatin1String("polygon"))
        return new CPolygonRegion;
    if (word == QLatin1String("brush"))
        return new CBrushRegion(QSize());
    if (word == QLatin1String("polygonclone"))
        return new PolygonCloneRegion;
    if (word == QLatin1String("bezierclone")) {
        auto* region = new BezierCloneRegion;
        // This type is given its offset from shape to source here; the other clone types keep what
        // their constructors set.
        region->setOffset(QPoint(200, 200));
        return region;
    }
    if (word == QLatin1String("circleclone"))
        return new CircularCloneRegion;
    return nullptr;
}

void resetShapeCache(SettingsRegion* region)
{
    // A null region and one that is not a shape both fail the cast, so the call does nothing for
    // them.
    if (auto* shape = dynamic_cast<CShapeRegion*>(region)) {
        shape->resetCaches();
    }
}

}
