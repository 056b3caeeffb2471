// The test items, state and application of the grid's loader tests: what the items received,
// the image each is given, and the widgets application the loaders' view needs.
#pragma once

#include "BrowseLibrary.h"

#include "UI/Organize/ThumbItem.h"
#include "Browse/ThumbLoaders.h"
#include "UI/Organize/ThumbView.h"

#include <QApplication>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

namespace thumbtests {

using namespace browselib;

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

} // namespace thumbtests

// The grid item's methods the loaders call, answered from the state above.
using namespace thumbtests;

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

namespace thumbtests {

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
    // the program's own name, as its command line gave it
    static char* argv[] = {program_invocation_short_name, nullptr};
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

} // namespace thumbtests
