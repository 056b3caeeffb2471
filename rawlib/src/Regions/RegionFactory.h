#pragma once
// Regions made from their stored type word, and the cache reset of shape regions.

#include <QString>

class SettingsRegion;

namespace RegionFactory {
// A region of the class named by the lower-cased type word ("circular", "bezier", ...) in its
// default state, or null for a word no class answers to.
SettingsRegion* createFromTypeWord(const QString& lowerCaseWord);
// Forgets the cached shape and alpha image of a shape region; other regions have none.
void resetShapeCache(SettingsRegion* region);
}
