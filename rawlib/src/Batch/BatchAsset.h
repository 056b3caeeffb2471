#pragma once
// The execution of one batch item: it sets the item up (names, folders, the tile-stack level),
// then handles the item's output records one per pass (rendered files and gallery images through
// a JPEG or TIFF writer, copies of the master, settings-only writes) and reports to the batch
// controller. Each run is one re-entrant step: it ends blocked on an asset that is not ready,
// with a yield, or done; what must survive lives in the fields.

#include "Asset/Asset.h"
#include "Utilities/BString.h"

#include <QMutex>
#include <QString>

class BatchItem;
class CopyOutputFormat;
class FileOutputFormat;
class OutputAsset;
class OutputFormat;
class ProxyVersionAsset;
class RawDataAsset;
class TileStack;
class VersionWriterAsset;
class ImageMasterAsset;

class BatchAsset : public Asset
{
public:
    enum State { New = 0, SettingUp = 1, Processing = 2, Finished = 3 };

    using Asset::Asset;
    // The asset that renders and writes `item`; the controllers give it an empty parent.
    BatchAsset(BatchItem* item, const BaseAssetPtr& parent);
    ~BatchAsset() override;

    TMReturnStatus run() override;
    bool valid() override;
    // An output made for this item has written all its scanlines and finished its encoder
    // (before a writer stores the bytes).
    virtual void outputComplete();
    // The preparatory asset the item's rendering needs, or null.
    BaseAssetPtr preflightAsset();

    void doInit();
    void doProcessing();
    void doClearSettings();
    void doPushSettings();

    // Gives the versions that the library wrote into a copied master's sidecar the names of the
    // copy; false when there is no sidecar, it is empty, or it cannot be read or written.
    static bool CopyBatchRenameVersionsInXMP(QString path);

    // ---- rules of the set-up and rendering, open to tests ----
    // The name template after the rule of its record kind.
    static QString normalizedTemplate(const OutputFormat* format);
    // The mip level that holds `needed`, from the master's sizes at levels 0..4.
    static int chooseLevel(const QSize sizes[5], QSize needed);
    // The output scale of a record for a stack of `stack` pixels.
    static double outputScale(const OutputFormat* format, QSize stack, bool rotated);
    // The thumbnail size of an image `image` within `box`.
    static QSize thumbnailSize(QSize image, QSize box);
    // A generated name kept to one component; a generated folder kept below `root`.
    static QString safeFileName(const QString& name);
    static QString safeSubFolder(const QString& folder);

    BatchItem* item() const { return m_item; }
    // Takes a finished item off its queue (the item goes with it): its place among the active
    // items must not wait for the last reference to this asset, which a failed output may keep.
    void leaveQueue();
    // The item was taken off its queue (and deleted) by whoever started this asset: forget it.
    void forgetItem() { m_item = nullptr; }
    int state() const { return m_state; }
    const AssetPtr<ProxyVersionAsset>& version() const { return m_version; }
    void setVersion(const AssetPtr<ProxyVersionAsset>& version) { m_version = version; }

protected:
    BatchItem* m_item = nullptr;

private:
    // Ends the run done with `code`, reporting to the controller first.
    TMReturnStatus finishItem(int code);
    [[noreturn]] void finishAndThrow(int code);
    [[noreturn]] void yield();
    // Adds `asset` to the step's uses; ends the step blocked on it unless it is valid.
    void need(AutoUser& user, Asset* asset);
    // The master's folder path, expanded for its catalogue, ending in "/".
    QString masterFolder(const AssetPtr<ImageMasterAsset>& master);
    void advance();
    void renderFormat(FileOutputFormat* format, int index, bool rotated, AutoUser& user);
    bool applyPreset(FileOutputFormat* format);
    void completeOutput(AutoUser& user);
    void copyMaster(CopyOutputFormat* format, AutoUser& user);
    void importCopy(CopyOutputFormat* format, const QString& copy);

    int m_state = New;
    bool m_almostDone = false;
    // A gallery page (its picture, preview or page) of an output could not be written.
    bool m_pageFailed = false;
    AssetPtr<ProxyVersionAsset> m_version;
    AssetPtr<TileStack> m_tileStack;
    AssetPtr<RawDataAsset> m_rawData;
    AssetPtr<OutputAsset> m_output;
    AssetPtr<TileStack> m_postStack;
    AssetPtr<VersionWriterAsset> m_versionWriter;
    int m_currentFormat = 0;
    bool m_settingsChanged = false;
    QString m_viewer;
    QString m_viewerArguments;
    QMutex m_lock;
    bool m_clearPending = false;
    bool m_pushPending = false;
    // The output name this item holds reserved until its writer is done.
    QString m_reservedName;
    // For the log: the kind of asset the last blocked step waited for.
    const char* m_waitingFor = "";
};

// Held around every start of an outside viewer by any batch item.
extern QMutex externalAppLock;
