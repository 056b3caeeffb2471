// A thumbnail whose rating, label, pick tag, turn or flags change with a version's settings is
// drawn again: without it the grid goes on showing the old stars or label until something else
// repaints the cell.
#include "GridFixture.h"
#include "../../Kit/tests/UiDrain.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "UI/Organize/ThumbItem.h"

#include <QGraphicsScene>
#include <functional>
#include <memory>

using namespace gridfixture;

namespace {
std::unique_ptr<Settings> change(const std::function<void(OptionList&)>& set, const std::function<void(OptionList&)>& remove)
{
    auto* s = new Settings(false);
    auto* options = new OptionList(true);
    if (set)
        set(*options);
    auto* layer = new SettingsLayer(options, QMap<int, SettingsRegion*>());
    layer->layerId = 0;
    if (remove) {
        layer->removedOptions = new OptionList(true);
        remove(*layer->removedOptions);
    }
    s->addLayer(layer);
    return std::unique_ptr<Settings>(s);
}
} // namespace

TEST_F(Grid, AThumbnailIsDrawnAgainWhenItsShownSettingsChange)
{
    ThumbController& c = view->m_controller;
    QGraphicsScene scene;
    auto* item = new ThumbItem(&c, HID(db, 1));
    c.m_layouts->find(item)->setSize(QSize(200, 200), 0);
    scene.addItem(item);
    int repaints = 0;
    QObject::connect(&scene, &QGraphicsScene::changed, [&] { ++repaints; });
    // The scene reports the drawing it owes through a queued call: delivered once the posted
    // events are.
    auto repainted = [&] {
        uidrain::deliverPosted();
        return repaints > 0;
    };
    repainted();
    const struct {
        const char* what;
        std::function<void(OptionList&)> set, remove;
    } cases[] = {
        {"a rating", [](OptionList& o) { o.setInt(OptionId::kRating, 0, 4, false); }, {}},
        {"a label", [](OptionList& o) { o.setInt(OptionId::kLabel, 0, 2, false); }, {}},
        {"a pick tag", [](OptionList& o) { o.setInt(OptionId::kTag, 0, 1, false); }, {}},
        {"a turn", [](OptionList& o) { o.setInt(OptionId::kAutorotate, 0, 3, false); }, {}},
        {"the crop flag", [](OptionList& o) { o.setBool(OptionId::kCropon, 0, true, false); }, {}},
        {"a removed rating", {}, [](OptionList& r) { r.setInt(OptionId::kRating, 0, 0, false); }},
        {"a removed crop flag", {}, [](OptionList& r) { r.setBool(OptionId::kCropon, 0, false, false); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        repaints = 0;
        auto s = change(k.set, k.remove);
        item->settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), s.get(), false);
        EXPECT_TRUE(repainted()) << "the cell is not drawn again";
    }
    scene.removeItem(item);
    delete item;
}
