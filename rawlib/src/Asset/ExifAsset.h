#pragma once
// The EXIF, IPTC and GPS list of one master's file. The catalogue keeps a copy in its Exif table:
// a master whose row names one decodes it; otherwise the reader reads the file once and the
// list is stored for the next time.

#include "Asset/IoAsset.h"
#include "Catalogue/MetaVersionList.h"

#include <QHash>

class ExifList;
class ImageMasterAsset;

class ExifAsset : public IoAsset
{
public:
    explicit ExifAsset(const AssetPtr<ImageMasterAsset>& master);
    ~ExifAsset() override;

    TMReturnStatus run() override;
    bool valid() override;
    QString caption() override;
    virtual bool runInline();

    AssetPtr<ImageMasterAsset> imageMaster() const;
    // Adds the list's indexed values for every version of the master.
    bool appendEXIF(QHash<QString, MetaVersionList>& index);

    // Why the file's EXIF data were refused as damaged (runInline() then fails), one line for
    // the user; empty when they were not.
    QString damage();

    // Read by users once the asset is valid; owned.
    ExifList* exifList = nullptr;

private:
    QString m_damage;
};
