#pragma once
// Statistics of one version's image for the correction-engine step: measured once with the older
// analysis on a reduced copy (the coarsest mip level whose image before the step still has at
// least 500,000 pixels), kept with the user's correction switches, and read by the filter for
// every tile so that all tiles are corrected alike.

#include "Asset/Asset.h"
#include "Asset/LumivantClassic.h"

#include <QList>
#include <QRect>
#include <QSize>

class QProgressDialog;
class StackTile;
class TileProcessingRect;
class TileStack;
class VersionAsset;

struct LumivantVariables {
    bool tintOn;
    int tintType;
    float tintScale;
    bool vibrancyOn;
    int vibrancyLevel;
    bool autoStrengthOn;
    int autoStrengthTarget;
    int reserved;
    int autoStrengthCeiling;
    bool contrastOn;
    float contrastDegree;
    int contrastMode;
    int blackEnhance;
    bool sharpenOn;
    float sharpenScale;
    bool skinToneOn;
    float skinToneScale;
    int skinToneBias;
    float skinToneBiasScale;
    bool dcfOn;
    int dcfMode;
    bool dcfDiffusion;

    LumivantVariables() { defaults(); }
    void defaults();
    bool operator!=(const LumivantVariables& o) const;
    bool operator==(const LumivantVariables& o) const { return !(*this != o); }
};

// What the analysis and apply routines hand back to the progress callback, and the region the
// copy routine reads from its tiles.
struct LVCallerData_tag {
    char* cancelFlag = nullptr;
    QProgressDialog* progressDialog = nullptr;
    TileProcessingRect* rect = nullptr;
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

int lumivantProgress(int done, int total, void* data);

class LumivantData
{
public:
    LumivantData() = default;
    ~LumivantData();
    LumivantData(const LumivantData&) = delete;
    LumivantData& operator=(const LumivantData&) = delete;

    void setDefaults() { variables.defaults(); }
    void setLumivantVariables(const LumivantVariables& v);
    static int mapTintOption(int option);
    void setTintOption(int option);
    bool gatherStatistics(TileProcessingRect* rect, QSize& size);

    lvclassic::LVIMAGEPARAM* statistics = nullptr;
    LumivantVariables variables;
};

// A debugging comparison of two statistics records (the contrast map itself is not compared).
bool isEqual(const lvclassic::LVIMAGEPARAM* a, const lvclassic::LVIMAGEPARAM* b);

class LumivantAsset : public Asset
{
public:
    LumivantAsset(AssetPtr<VersionAsset> version, int step, bool applyCrop);
    ~LumivantAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return m_isValid; }

    void calculateMIPAndROI();
    AssetPtr<VersionAsset> version() const;
    void setMip(int level);
    void invalidate() { m_isValid = false; }
    void setLumivantVariables(const LumivantVariables& v) { m_data.setLumivantVariables(v); }
    void setTintOption(int option) { m_data.setTintOption(option); }

    LumivantData& data() { return m_data; }
    int step() const { return m_step; }
    int mip() const { return m_mip; }
    QRect roi() const { return m_roi; }
    bool applyCrop() const { return m_applyCrop; }
    AssetPtr<TileStack> stack() const { return m_stack; }

    static constexpr int kMinimumPixels = 500000;
    // The mip level chosen for the image sizes at levels 0 to 4.
    static int chooseMip(const QSize sizes[5]);

    static Allocator* s_allocator;

private:
    TMReturnStatus complete(int error);

    bool m_isValid = false;
    LumivantData m_data;
    QList<AssetPtr<StackTile>> m_tiles;
    AssetPtr<TileStack> m_stack;
    int m_step = 0;
    int m_mip = 0;
    QRect m_roi = QRect(QPoint(0, 0), QPoint(-1, -1));
    bool m_applyCrop;
    int m_stackRevision = 1;
};

struct LumivantAllocatorRegistration
{
    static Allocator* createAllocator();
};

Asset* makeLumivantAsset(const AssetPtr<VersionAsset>& version, int step, bool applyCrop);
