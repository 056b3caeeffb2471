#pragma once
// The indexes of the lens database. The lens name index points into the lens index; lens index
// entries are erased only by the lens insertion, which keeps both in step.

#include "lens/LensLookupTable.h"
#include "lens/LensNodes.h"

#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class LensDbPrivate
{
public:
    LookupTables lookupTables;
    // menu maker + model → camera index key
    std::unordered_map<std::string, std::string> menuIndex;
    // EXIF maker + model → camera
    std::map<std::string, CameraNode> cameraIndex;
    // mount → lens, one copy per mount of a lens
    std::multimap<std::string, LensNode> lensIndex;
    // lens name → stored copies, at most one per distinct mount list
    std::unordered_map<std::string, std::vector<LensNode*>> lensNameIndex;

    // Held by every public LensDB operation; recursive because they call each other.
    mutable std::recursive_mutex mutex;

    CameraNode* getExifCamera(const QString& exifMaker, const QString& model);
    void insertLensPtrToNamedMap(LensNode* lens);
    void removeLensPtrFromNamedMap(const LensNode& lens);
    static void removeLensPtrFromList(const LensNode& lens, std::vector<LensNode*>& list);
};

// Trims both texts and compares them ignoring case: how mounts are compared.
bool strMatches(const std::string& a, const std::string& b);
