#pragma once
// Writes a tile stack's image to a file for inspection, without metadata, through one output
// asset (TIFF or JPEG by the format's file type).

#include "Asset/Asset.h"
#include "Asset/OutputFormat.h"

class OutputAsset;

class CDebugImageOutAsset : public Asset
{
public:
    explicit CDebugImageOutAsset(const BaseAssetPtr& parent);
    ~CDebugImageOutAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return m_valid; }
    virtual void setImage(const BaseAssetPtr& image);
    virtual void setOutputFormat(const FileOutputFormat& format);

    const FileOutputFormat& outputFormat() const { return m_format; }

private:
    BaseAssetPtr m_image;
    bool m_valid = false;
    AssetPtr<OutputAsset> m_output;
    FileOutputFormat m_format;
};
