#pragma once
// The plug-in views of the pipe settings of a tile stack: the plain one that each PipeSettings
// holds (it reaches the version's stacks, tiles and plug-in data, recording their uses in the
// thread's shared use list), and the one a run gets over its prerequisites (tiles and data come
// only from those).

#include "Plugins/kit/PluginViews_0.h"

#include "Asset/Asset.h"

#include <QMap>

class PipeSettings;
class PluginDataWrapperAsset;
class TileMapper;

class PluginPipeSettingsImpl : public PluginPipeSettings_0
{
public:
    explicit PluginPipeSettingsImpl(const PipeSettings* settings) : m_settings(settings) {}

    int fileType() const override;
    int mip() const override;
    QSize size(int step, int mip) const override;
    QTransform transform(int step, int mip) const override;
    QSize tileSize() const override;
    int tilePad() const override;
    int paddedWidth() const override;
    int paddedHeight() const override;
    PluginData_0* dependency(const QString& name) const override;
    PluginTile_0* tileAt(int column, int row, int step, int mip) const override;
    PluginTile_0* tileAtXY(int x, int y, int step, int mip) const override;
    QList<PluginDependency*> tilesIn(const QRect& rect, int step, int mip) const override;
    bool crop() const override;
    QString versionName() const override;

    const PipeSettings* pipeSettings() const { return m_settings; }

protected:
    int mipOf(int mip) const;

    const PipeSettings* m_settings;
};

class PluginPipeSettingsTileMapper : public PluginPipeSettingsImpl
{
public:
    PluginPipeSettingsTileMapper(const PipeSettings* settings, const TileMapper& mapper,
                                 const QList<BaseAssetPtr>& prerequisites);

    // Only data that was a prerequisite; it is computed by now.
    PluginData_0* dependency(const QString& name) const override;
    // Only prerequisite tiles; asking for another one sets the rerun flag.
    PluginTile_0* tileAt(int column, int row, int step, int mip) const override;
    PluginTile_0* tileAtXY(int x, int y, int step, int mip) const override;
    // Not available while running.
    QList<PluginDependency*> tilesIn(const QRect& rect, int step, int mip) const override;

    bool rerun() const { return m_rerun; }

private:
    const TileMapper* m_mapper;
    QMap<QString, PluginDataWrapperAsset*> m_data;
    mutable bool m_rerun = false;
};
