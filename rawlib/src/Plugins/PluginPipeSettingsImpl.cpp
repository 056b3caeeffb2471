#include "Plugins/PluginPipeSettingsImpl.h"

#include "Utilities/BError.h"
#include "Pipe/PipeSettings.h"
#include "Asset/PluginDataAsset.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileMapper.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

namespace {
void recordUse(Asset* asset)
{
    if (AutoUser* shared = ThreadSharedAutoUser::current())
        if (asset)
            shared->record(asset);
}

AssetPtr<TileStack> stackOf(const PipeSettings* settings, int mip)
{
    AssetPtr<VersionAsset> version = settings->version();
    if (version.isNull())
        return {};
    AssetPtr<TileStack> stack = version->tileStack(mip, settings->crop());
    recordUse(stack.asset());
    return stack;
}

PluginTile_0* viewOf(const AssetPtr<StackTile>& tile)
{
    if (tile.isNull())
        return nullptr;
    recordUse(tile.asset());
    return tile->proxy();
}
} // namespace

int PluginPipeSettingsImpl::mipOf(int mip) const
{
    return mip < 0 ? m_settings->mip() : mip;
}

int PluginPipeSettingsImpl::fileType() const
{
    return m_settings->fileType();
}

int PluginPipeSettingsImpl::mip() const
{
    return m_settings->mip();
}

QSize PluginPipeSettingsImpl::size(int step, int mip) const
{
    AssetPtr<TileStack> stack = stackOf(m_settings, mipOf(mip));
    return stack.isNull() || step < 0 || step >= stack->stepCount() ? QSize() : stack->sizeAt(step);
}

QTransform PluginPipeSettingsImpl::transform(int step, int mip) const
{
    AssetPtr<TileStack> stack = stackOf(m_settings, mipOf(mip));
    return stack.isNull() || step < 0 || step >= stack->stepCount() ? QTransform() : stack->transformAt(step);
}

QSize PluginPipeSettingsImpl::tileSize() const
{
    return m_settings->tileSize();
}

int PluginPipeSettingsImpl::tilePad() const
{
    return m_settings->tilePad();
}

int PluginPipeSettingsImpl::paddedWidth() const
{
    return m_settings->tileSize().width() + 2 * m_settings->tilePad();
}

int PluginPipeSettingsImpl::paddedHeight() const
{
    return m_settings->tileSize().height() + 2 * m_settings->tilePad();
}

PluginData_0* PluginPipeSettingsImpl::dependency(const QString& name) const
{
    AssetPtr<VersionAsset> version = m_settings->version();
    if (version.isNull())
        return nullptr;
    AssetPtr<PluginDataAsset> data(AssetRef(version->pluginData()));
    if (data.isNull())
        return nullptr;
    recordUse(data.asset());
    AssetPtr<PluginDataWrapperAsset> wrapper = data->wrapper(name);
    if (wrapper.isNull())
        return nullptr;
    recordUse(wrapper.asset());
    return wrapper->data();
}

PluginTile_0* PluginPipeSettingsImpl::tileAt(int column, int row, int step, int mip) const
{
    AssetPtr<TileStack> stack = stackOf(m_settings, mipOf(mip));
    return stack.isNull() ? nullptr : viewOf(stack->tileAt(column, row, step));
}

PluginTile_0* PluginPipeSettingsImpl::tileAtXY(int x, int y, int step, int mip) const
{
    AssetPtr<TileStack> stack = stackOf(m_settings, mipOf(mip));
    return stack.isNull() ? nullptr : viewOf(stack->tileAtXY(x, y, step));
}

QList<PluginDependency*> PluginPipeSettingsImpl::tilesIn(const QRect& rect, int step, int mip) const
{
    QList<PluginDependency*> result;
    AssetPtr<TileStack> stack = stackOf(m_settings, mipOf(mip));
    if (stack.isNull())
        return result;
    for (const AssetPtr<StackTile>& tile : stack->tilesIn(rect, step))
        if (PluginTile_0* view = viewOf(tile))
            result.append(view);
    return result;
}

bool PluginPipeSettingsImpl::crop() const
{
    return m_settings->crop();
}

QString PluginPipeSettingsImpl::versionName() const
{
    AssetPtr<VersionAsset> version = m_settings->version();
    return version.isNull() ? QString() : version->row().name.toQString();
}

// ---- over the prerequisites of a run ----

PluginPipeSettingsTileMapper::PluginPipeSettingsTileMapper(const PipeSettings* settings, const TileMapper& mapper,
                                                           const QList<BaseAssetPtr>& prerequisites)
    : PluginPipeSettingsImpl(settings), m_mapper(&mapper)
{
    for (const BaseAssetPtr& p : prerequisites)
        if (auto* w = dynamic_cast<PluginDataWrapperAsset*>(p.asset()))
            m_data.insert(w->name(), w);
}

PluginData_0* PluginPipeSettingsTileMapper::dependency(const QString& name) const
{
    PluginDataWrapperAsset* w = m_data.value(name, nullptr);
    return w ? w->data() : nullptr;
}

PluginTile_0* PluginPipeSettingsTileMapper::tileAt(int column, int row, int step, int mip) const
{
    try {
        StackTile* tile = m_mapper->tileAt(column, row, step, mip);
        return tile ? tile->proxy() : nullptr;
    } catch (const BError& e) {
        if (e.type() == IBError::StaleTileList)
            m_rerun = true;
        return nullptr;
    }
}

PluginTile_0* PluginPipeSettingsTileMapper::tileAtXY(int x, int y, int step, int mip) const
{
    try {
        StackTile* tile = m_mapper->tileAtXY(x, y, step, mip);
        return tile ? tile->proxy() : nullptr;
    } catch (const BError& e) {
        if (e.type() == IBError::StaleTileList)
            m_rerun = true;
        return nullptr;
    }
}

QList<PluginDependency*> PluginPipeSettingsTileMapper::tilesIn(const QRect&, int, int) const
{
    qDebug("You are not allowed to look up tiles by ROI when running");
    return {};
}
