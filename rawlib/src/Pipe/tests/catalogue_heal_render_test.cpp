// A photograph with a painted blemish as a catalogue version whose stored settings carry the
// heal/clone layer with one blemish region and one heal region, rendered through the main pipe at
// full size: the blemish is healed, the rest of the photograph is what the version without the
// layer gives, and tiles of 256 and 512 pixels give the same image (no seam at a tile border).
#include "CatalogueTiffVersions.h"

#include "Regions/CircularRegion.h"
#include "Options/OptionList.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using catalogueTiff::Planes;

class CatalogueHealRender : public catalogueTiff::Fixture
{
};

bool insideDisc(int x, int y, QPoint c, int r)
{
    const qint64 dx = x - c.x(), dy = y - c.y();
    return dx * dx + dy * dy < qint64(r) * r;
}

QImage eightBit(const Planes& p)
{
    QImage img(p.w, p.h, QImage::Format_RGB32);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            img.setPixel(x, y, qRgb(p.at(x, y, 0) >> 8, p.at(x, y, 1) >> 8, p.at(x, y, 2) >> 8));
    return img;
}

TEST_F(CatalogueHealRender, ABlemishAndAHealRegionThroughTheMainPipeLeaveNoSeam)
{
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB32);
    Planes src{photo.width(), photo.height(), {}};
    src.v.resize(size_t(src.w) * src.h * 3);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const QRgb c = photo.pixel(x, y);
            src.at(x, y, 0) = uint16_t(qRed(c) * 257);
            src.at(x, y, 1) = uint16_t(qGreen(c) * 257);
            src.at(x, y, 2) = uint16_t(qBlue(c) * 257);
        }
    // A dark blemish painted across the corner of four 256-pixel tiles at (256, 256).
    const QPoint spot(250, 262), healAt(330, 120);
    const int blemishOuter = 24, healOuter = 14;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (insideDisc(x, y, spot, 12))
                for (int c = 0; c < 3; ++c)
                    src.at(x, y, c) = uint16_t(src.at(x, y, c) / 6);
    const QSize size(src.w, src.h);
    for (const char* name : {"plain.tif", "tiles256.tif", "tiles512.tif"})
        ASSERT_TRUE(catalogueTiff::writeTiff(folderPath + QLatin1Char('/') + QLatin1String(name), src));

    // The heal/clone layer as the region manager adds it, with its two regions.
    auto healSettings = [&] {
        Settings s(true);
        auto* layer = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        layer->layerId = Settings::kHealCloneLayerId;
        layer->layerPos = 1;
        auto* blemish = new CircularCloneRegion;
        blemish->setCompositionMode(ICloneRegion::Blemish);
        blemish->centre = spot;
        blemish->rad1 = 18;
        blemish->rad2 = blemishOuter;
        blemish->setOffset(QPoint(-60, 0));
        blemish->regionid = blemish->regionpos = 1;
        layer->addRegion(blemish);
        auto* heal = new CircularCloneRegion;
        heal->setCompositionMode(ICloneRegion::Heal);
        heal->centre = healAt;
        heal->rad1 = 10;
        heal->rad2 = healOuter;
        heal->regionid = heal->regionpos = 2;
        layer->addRegion(heal);
        s.addLayer(layer);
        return s;
    };

    TileSize::s_width = TileSize::s_height = 256;
    Planes plain;
    ASSERT_TRUE(render(versionOf(QStringLiteral("plain.tif"), size)->tileStack(0, true), plain));
    Planes healed[2];
    for (int i = 0; i < 2; ++i) {
        const int tile = i == 0 ? 256 : 512;
        TileSize::s_width = TileSize::s_height = tile;
        Settings settings = healSettings();
        const AssetPtr<VersionAsset> v = versionOf(QStringLiteral("tiles%1.tif").arg(tile), size, settings);
        ASSERT_FALSE(v.isNull());
        // The stored rows came back as the version's own layer and regions.
        ProcessingSettings* ps = v->processingSettingsAcquire();
        ASSERT_NE(ps, nullptr);
        SettingsLayer* layer = ps->layerByID(Settings::kHealCloneLayerId);
        const int regions = layer ? layer->regions.size() : -1;
        v->processingSettingsRelease(ps);
        ASSERT_EQ(regions, 2);
        const AssetPtr<TileStack> stack = v->tileStack(0, true);
        ASSERT_FALSE(stack.isNull());
        ASSERT_EQ(stack->tileSize(), QSize(tile, tile));
        ASSERT_TRUE(render(stack, healed[i])) << tile;
    }
    ASSERT_EQ(plain.w, src.w);
    ASSERT_EQ(healed[0].w, src.w);
    ASSERT_EQ(healed[1].h, src.h);

    const QString out = QDir::tempPath() + QStringLiteral("/catalogue_blemish_");
    EXPECT_TRUE(eightBit(plain).save(out + QStringLiteral("painted.png")));
    EXPECT_TRUE(eightBit(healed[0]).save(out + QStringLiteral("healed.png")));

    // No seam: the tile grid leaves no trace, so both tile sizes give the same pixels.
    EXPECT_TRUE(healed[0] == healed[1]) << "the 256-pixel tiles differ from the 512-pixel ones";

    // Outside the regions' outer circles the photograph is the plain version's, exactly; inside
    // the blemish it is back near its surroundings.
    long changedOutside = 0;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            if (insideDisc(x, y, spot, blemishOuter + 1) || insideDisc(x, y, healAt, healOuter + 1))
                continue;
            for (int c = 0; c < 3; ++c)
                changedOutside += healed[0].at(x, y, c) != plain.at(x, y, c);
        }
    EXPECT_EQ(changedOutside, 0);
    double before = 0, after = 0, around = 0;
    for (int c = 0; c < 3; ++c)
        for (int d = -4; d <= 4; ++d) {
            before += plain.at(spot.x() + d, spot.y(), c);
            after += healed[0].at(spot.x() + d, spot.y(), c);
            around += plain.at(spot.x() - 30 + d, spot.y(), c);
        }
    EXPECT_GT(after, 2 * before);
    EXPECT_LT(std::fabs(after - around), around * 0.5) << "after " << after << ", around " << around;
    // The heal region smooths what it covers.
    long healChanged = 0;
    for (int y = healAt.y() - 10; y <= healAt.y() + 10; ++y)
        for (int x = healAt.x() - 10; x <= healAt.x() + 10; ++x)
            healChanged += healed[0].at(x, y, 1) != plain.at(x, y, 1);
    EXPECT_GT(healChanged, 0);
}

} // namespace
