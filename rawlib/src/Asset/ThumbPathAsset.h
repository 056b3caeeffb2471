#pragma once
// Hands the image files shown in a thumbnail view to the file watcher: whenever the view's
// items change, the items the watcher does not know yet are loaded (version, master, folder),
// each file is registered (with its XMP sidecar in the temporary catalogue), and the masters
// whose files changed since they were catalogued are queued for import again.

#include "Asset/Asset.h"
#include "Asset/FileWatcherServices.h"
#include "Asset/VersionAsset.h"

#include <QMap>

#include <atomic>

class ThumbView;

class ThumbPathAsset : public Asset
{
public:
    explicit ThumbPathAsset(ThumbView* view);
    ~ThumbPathAsset() override;

    TMReturnStatus run() override;
    bool valid() override;
    // Invalid again and queued: the next run collects the view's items anew.
    void restart();

    int stage() const { return m_stage.load(); }

    // Where the files go; the process-wide file watcher unless one is set.
    struct Watcher
    {
        virtual ~Watcher() = default;
        virtual bool watches(HID hid) = 0;
        virtual void addItems(const QMap<QString, WatchedFile>& items) = 0;
        virtual void importItems(const FileWatcherServices::ImportRequest& request) = 0;
    };
    static Watcher* s_watcher;

private:
    // Collect, load and hand over, done.
    enum Stage { Collect = 0, HandOver = 1, Finished = 2 };

    bool collect(Watcher& watcher);
    // The wait list of the first asset still loading, locked; null when all are loaded.
    TMWaitList* load(AutoUser& user);
    void handOver(Watcher& watcher);

    ThumbView* m_view;
    std::atomic<bool> m_valid{false};
    std::atomic<int> m_stage{Collect};
    QMap<HID, AssetPtr<VersionAsset>> m_versions;
};
