#pragma once
// The left part of the main window's status bar: the image count, then the folder and the name of
// the hot version. It follows the hot version by itself and refreshes when the version or its
// image master complete, or when the version's name changes. Once the grid shows other versions
// (another folder browsed or imported) without the hot one, its folder and name go until the next
// hot version.

#include "Asset/AssetRequestor.h"
#include "ui_FileStatus.h"

#include <QWidget>

class ImageMasterAsset;
class VersionAsset;

class FileStatusWidget : public QWidget, public Ui::FileStatus, public AssetRequestor
{
    Q_OBJECT
public:
    explicit FileStatusWidget(QWidget* parent = nullptr);
    ~FileStatusWidget() override;

    void updateUi();
    void assetComplete(const BaseAssetPtr& asset, int status) override;
    void assetChanged(const BaseAssetPtr& asset) override;

public Q_SLOTS:
    void hotnessChanged(const AssetPtr<VersionAsset>& version);

private:
    void gridChanged();

    bool m_leftTheGrid = false;
    AssetPtr<VersionAsset> m_version;
    AssetPtr<ImageMasterAsset> m_master;
};
