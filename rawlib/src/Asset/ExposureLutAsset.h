#pragma once
// The 16-bit tone table of one settings layer's exposure, black point and contrast, which the
// exposure filter applies to every sample. The version shares one per distinct set of inputs.

#include "Asset/Asset.h"

#include <atomic>
#include <cstdint>

class SettingsLayer;
class CameraReader;
class VersionAsset;

class ExposureLutAsset : public Asset
{
public:
    ExposureLutAsset(const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit,
                     const AssetPtr<VersionAsset>& version);
    ~ExposureLutAsset() override;

    TMReturnStatus run() override;
    // Tiles on other threads read the table once they see it valid: the flag publishes it.
    bool valid() override { return m_valid.load(std::memory_order_acquire); }

    bool isIdentical(const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit) const;
    // Builds the table from the recorded inputs (what run does, without the scheduler).
    void build();
    const uint16_t* table() const { return m_table; }

private:
    int m_contrast = 0;
    double m_exposure = 0;
    double m_blackPoint = 0;
    bool m_fourteenBit = false;
    std::atomic<bool> m_valid{false};
    int m_highPin = 0;
    int m_highTop = 0;
    int m_highDelta = 0;
    int m_autoHr = 0;
    uint16_t* m_table = nullptr;
};

// The version's makers of its exposure tables.
Asset* makeExposureLutAsset(const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit,
                            const AssetPtr<VersionAsset>& version);
bool exposureLutIsIdentical(Asset* lut, const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit);
