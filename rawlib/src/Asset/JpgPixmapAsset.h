#pragma once
// Decodes the JPEG bytes of a data asset into an image, at Qt's own size and format.
#include "Asset/IoAsset.h"

#include <QImage>

class JpgPixmapAsset : public Asset
{
public:
    explicit JpgPixmapAsset(Asset* parent);
    ~JpgPixmapAsset() override;

    bool valid() override;
    TMReturnStatus run() override;

    void setSource(IoDataAsset* source);
    void setExpectedSize(int width, int height);
    // A copy of the decoded picture (null before a successful run).
    QImage image();

private:
    QImage* m_image = nullptr;
    BaseAssetPtr m_source;
    int m_width = 0;
    int m_height = 0;
};
