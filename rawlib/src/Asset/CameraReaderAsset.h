#pragma once
// The camera reader of one master's file, made once from the family the master's row names (or
// chosen by the file) and kept while the asset lives. Its users set it up from an EXIF list
// under the reader lock.

#include "Asset/IoAsset.h"

#include <QMutex>

class CameraReader;
class ExifList;
class ImageMasterAsset;

class CameraReaderAsset : public IoAsset
{
public:
    explicit CameraReaderAsset(const AssetPtr<ImageMasterAsset>& master);
    ~CameraReaderAsset() override;

    TMReturnStatus run() override;
    bool valid() override;
    QString caption() override;
    virtual int runInline();

    AssetPtr<ImageMasterAsset> imageMaster() const;
    // The file's reader; null until the asset has run successfully.
    virtual CameraReader* cameraReader();
    // Callers hold `readerLock` and call these only on a valid asset; the list stays theirs.
    void parseMakerAndSetupFromExif(ExifList* list);
    void setupFromExif(ExifList* list);

    CameraReader* reader = nullptr;
    QMutex readerLock;

protected:
    // For test subclasses that bring their own reader.
    CameraReaderAsset(const BaseAssetPtr& parent, Allocator* allocator) : IoAsset(parent, allocator) {}

private:
    bool m_valid = false;
};
