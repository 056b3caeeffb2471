// A TIFF catalogue version whose full-size and half-size main stacks render at the same time:
// the half size reads the full size's source tiles while the full size renders them, and every
// tile of both must come out as it does when the sizes render one after the other.
#include "CatalogueTiffVersions.h"

#include <gtest/gtest.h>

namespace {

using catalogueTiff::Planes;

// Smooth and distinct everywhere, so a tile out of place or unwritten shows.
Planes pattern(int w, int h)
{
    Planes p{w, h, {}};
    p.v.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p.at(x, y, 0) = uint16_t(8000 + x * 90 + y * 7);
            p.at(x, y, 1) = uint16_t(9000 + y * 95 + x * 5);
            p.at(x, y, 2) = uint16_t(20000 + ((x * y) % 4000) * 5);
        }
    return p;
}

class TiffSourceSizes : public catalogueTiff::Fixture
{
};

TEST_F(TiffSourceSizes, BothSizesAtOnceEqualOneAfterTheOther)
{
    // Small tiles, so the two versions' tiles outnumber the tile allocator's limit and the
    // allocator purges the least used ones while the sizes render.
    TileSize::s_width = TileSize::s_height = 32;
    const QSize size(320, 256);
    const Planes photo = pattern(size.width(), size.height());
    ASSERT_TRUE(catalogueTiff::writeTiff(folderPath + QStringLiteral("/reference.tif"), photo));
    ASSERT_TRUE(catalogueTiff::writeTiff(folderPath + QStringLiteral("/together.tif"), photo));

    const AssetPtr<VersionAsset> one = versionOf(QStringLiteral("reference.tif"), size);
    ASSERT_FALSE(one.isNull());
    QList<Planes> reference, single;
    for (int mip : {0, 1}) {
        ASSERT_TRUE(renderTogether({one->tileStack(mip, true)}, single));
        reference.append(single.first());
    }
    ASSERT_EQ(reference[0].w, size.width());
    ASSERT_EQ(reference[1].w, size.width() / 2);

    const AssetPtr<VersionAsset> version = versionOf(QStringLiteral("together.tif"), size);
    ASSERT_FALSE(version.isNull());
    const AssetPtr<TileStack> full = version->tileStack(0, true), half = version->tileStack(1, true);
    ASSERT_FALSE(full.isNull());
    ASSERT_FALSE(half.isNull());
    for (int round = 0; round < 30; ++round) {
        // A settings change renders every step of both again, the source's ring from the top.
        if (round > 0) {
            full->versionSettingsChanged(0);
            half->versionSettingsChanged(0);
        }
        QList<Planes> both;
        ASSERT_TRUE(renderTogether(round % 2 ? QList<AssetPtr<TileStack>>{half, full}
                                             : QList<AssetPtr<TileStack>>{full, half},
                                   both))
            << "round " << round;
        ASSERT_TRUE(both[round % 2 ? 1 : 0] == reference[0]) << "full size differs in round " << round;
        ASSERT_TRUE(both[round % 2 ? 0 : 1] == reference[1]) << "half size differs in round " << round;
    }
}

} // namespace
