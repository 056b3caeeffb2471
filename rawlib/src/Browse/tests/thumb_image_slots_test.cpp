// The grid's image loader with every slot taken: a pass that finds four images loading and more
// items waiting ends, and the next item starts only when a slot frees.
#include "BrowseLibrary.h"

#include "UI/Organize/ThumbItem.h"
#include "Browse/ThumbLoaders.h"
#include "UI/Organize/ThumbView.h"

#include <QApplication>

#include <atomic>
#include <functional>
#include <memory>

using namespace browselib;

namespace {

// What the test items received; the grid's own items come with the organize window.
struct ItemState {
    QMap<QString, int> settings;
    bool hasData = false, thumbRequested = false, highRequest = false;
    QString name;
    HID master;
    bool reference = false;
};
QMutex g_stateLock;
QMap<const ThumbItem*, ItemState> g_state;
QList<HID> g_dataOrder; // items in the order they first received a value
QList<HID> g_started;   // items in the order their images were started
std::function<AssetPtr<ThumbQImageAsset>(ThumbItem*)> g_makeImage;

} // namespace

bool ThumbItem::hasSettings()
{
    QMutexLocker lock(&g_stateLock);
    return g_state[this].hasData;
}
void ThumbItem::setSettings(const QString& name, int value)
{
    QMutexLocker lock(&g_stateLock);
    ItemState& s = g_state[this];
    if (!s.hasData)
        g_dataOrder << hid();
    s.hasData = true;
    s.settings[name] = value;
}
void ThumbItem::setFilename(const QString& name)
{
    QMutexLocker lock(&g_stateLock);
    g_state[this].name = name;
}
void ThumbItem::setMasterVersionHid(HID master, bool reference)
{
    QMutexLocker lock(&g_stateLock);
    g_state[this].master = master;
    g_state[this].reference = reference;
}
bool ThumbItem::hasThumb()
{
    QMutexLocker lock(&g_stateLock);
    return g_state[this].thumbRequested;
}
AssetPtr<ThumbQImageAsset> ThumbItem::startImage(bool high)
{
    AssetPtr<ThumbQImageAsset> image = g_makeImage ? g_makeImage(this) : AssetPtr<ThumbQImageAsset>();
    QMutexLocker lock(&g_stateLock);
    if (!image.isNull()) {
        g_state[this].thumbRequested = true;
        g_state[this].highRequest = high;
        g_started << hid();
    }
    return image;
}

namespace {

// An image that finishes when the test says so, telling its loader as a real one does.
class HeldImage : public ThumbQImageAsset
{
public:
    HeldImage() : ThumbQImageAsset(AssetPtr<VersionAsset>()) {}
    bool valid() override { return done.load(); }
    void finish(ThumbThumbAsset* loader)
    {
        QMutexLocker lock(waitList()->lock());
        done = true;
        loader->thumbComplete(this);
    }
    std::atomic<bool> done{false};
};

void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_image_slots_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}
struct WidgetApp : ::testing::Environment {
    void SetUp() override { widgets(); }
};
const auto* const s_app = ::testing::AddGlobalTestEnvironment(new WidgetApp);

struct Holder : AssetRequestor {
    Holder() { setBasePriority(30000); }
};

// A view with one item per entry, `onScreen` of them visible.
struct TestView {
    explicit TestView(const QList<HID>& hids)
    {
        for (const HID& h : hids) {
            auto* item = new ThumbItem(&view.m_controller, h);
            items << item;
            view.m_items.insert(h, item);
        }
    }
    ~TestView()
    {
        QMutexLocker lock(&g_stateLock);
        for (ThumbItem* item : qAsConst(items))
            g_state.remove(item);
        qDeleteAll(items);
    }
    QMap<HID, bool> visible(const QList<HID>& on)
    {
        QMap<HID, bool> map;
        for (const HID& h : view.m_items.keys())
            map.insert(h, on.contains(h));
        return map;
    }
    ThumbView view;
    QList<ThumbItem*> items;
};

void reset()
{
    QMutexLocker lock(&g_stateLock);
    g_state.clear();
    g_dataOrder.clear();
    g_started.clear();
    g_makeImage = nullptr;
}

TEST(ImageSlots, APassWithEverySlotTakenEndsAndTheNextItemWaitsForAFreeSlot)
{
    widgets();
    ensureResources();
    MemoryManager::instance();
    reset();
    QList<HID> hids;
    for (quint64 h = 1; h <= 6; ++h)
        hids << HID(1, h);
    TestView t(hids);
    AssetPtr<ThumbThumbAsset> loader(new ThumbThumbAsset(&t.view));
    QList<AssetPtr<HeldImage>> images;
    QMutex imagesLock;
    // Item 1 never has a thumbnail to load, so it is a candidate in every pass.
    g_makeImage = [&](ThumbItem* item) {
        if (item->hid().hid == 1)
            return AssetPtr<ThumbQImageAsset>();
        auto* image = new HeldImage;
        QMutexLocker lock(&imagesLock);
        images << AssetPtr<HeldImage>(image);
        return AssetPtr<ThumbQImageAsset>(image);
    };
    Holder holder;
    holder.addAsset(loader, 30000);
    {
        QMutexLocker lock(&t.view.m_itemLock);
        loader->onScreen = t.visible({});
    }
    loader->restart();
    const bool ended = spinUntil([&] { return loader->valid(); });
    EXPECT_TRUE(ended) << "four loading: the pass ends with items still waiting";
    EXPECT_EQ(loader->inFlightCount(), 4);
    {
        QMutexLocker lock(&g_stateLock);
        EXPECT_EQ(g_started, (QList<HID>{HID(1, 2), HID(1, 3), HID(1, 4), HID(1, 5)}));
    }
    AssetPtr<HeldImage> first;
    {
        QMutexLocker lock(&imagesLock);
        ASSERT_FALSE(images.isEmpty());
        first = images.first();
    }
    first->finish(loader.get());
    EXPECT_TRUE(spinUntil([&] {
        QMutexLocker lock(&g_stateLock);
        return g_started.contains(HID(1, 6));
    })) << "a freed slot starts the next item";
    // Every image finishes, so that the loader's last run ends before the view goes.
    for (int round = 0; round < 8; ++round) {
        QList<AssetPtr<HeldImage>> open;
        {
            QMutexLocker lock(&imagesLock);
            for (const AssetPtr<HeldImage>& image : qAsConst(images))
                if (!image->done)
                    open << image;
        }
        if (open.isEmpty())
            break;
        for (const AssetPtr<HeldImage>& image : qAsConst(open))
            image->finish(loader.get());
        spinUntil([&] { return loader->valid(); });
    }
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    EXPECT_EQ(loader->inFlightCount(), 0);
    // What the grid's destructor does: a run still to come ends without reaching the view.
    loader->viewGone.store(true);
    loader->restart();
    EXPECT_TRUE(spinUntil([&] { return loader->valid() && !loader->isActive(); }));
    holder.removeAsset(loader);
    images.clear();
    g_makeImage = nullptr;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace
