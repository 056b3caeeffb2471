#pragma once
// Per-maker tables from the lens ids that cameras write into EXIF to lens names.

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct LensLookupTable {
    std::map<std::string, std::string> ids;  // id → lens name, byte-wise order
    std::string lowerMaker;                  // names the table's file
    std::string maker;                       // as registered
    // An id whose name holds " or " has its single lenses under "id.1", "id.2", ...
    bool numberedAlternatives = false;

    // Reads folder + "profile_" + lowerMaker + "lenstable.txt" into ids, keeping what is there.
    bool load(const QString& folder);
    bool getLensId(const std::string& id, std::string& name) const;
    std::vector<std::string> getKeysForValue(const std::string& name) const;
    // True when the table changed; an empty name never replaces a known one.
    bool insertLensInfo(const std::string& id, const std::string& name);
};

bool loadLensTableMap(const QString& folder, const std::string& lowerMaker, std::map<std::string, std::string>& ids);

class LookupTables
{
public:
    // The nine built-in makers, in this order.
    LookupTables();
    LensLookupTable* addTableFor(const std::string& maker, bool numberedAlternatives);
    // The first table whose lower-case or registered maker equals name exactly.
    LensLookupTable* get(const std::string& name) const;

    std::vector<std::unique_ptr<LensLookupTable>> tables;
    LensLookupTable* canon = nullptr;
    LensLookupTable* nikon = nullptr;
    LensLookupTable* pentax = nullptr;
    LensLookupTable* minolta = nullptr;
    LensLookupTable* olympus = nullptr;
    LensLookupTable* panasonic = nullptr;
    LensLookupTable* sony = nullptr;
    LensLookupTable* samsung = nullptr;
    LensLookupTable* fujifilm = nullptr;
};
