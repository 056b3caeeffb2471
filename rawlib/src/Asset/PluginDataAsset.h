#pragma once
// A version's plug-in data: the wrappers that run the plug-ins' data objects as assets (their
// prerequisites first) and cache them by name ("<plug-in>:<data>"), dropped again when the
// processing is invalidated at or before the step they depend on.

#include "Asset/Asset.h"
#include "Asset/AssetRequestor.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

class PluginData_0;
class ProcessingSettings;
class TileStack;
class VersionAsset;

class PluginDataWrapperAsset : public Asset
{
public:
    // The error of a data object whose run failed, or of a data prerequisite no wrapper holds.
    static constexpr int kDataFailed = 1033;

    PluginDataWrapperAsset(const QString& name, PluginData_0* data, const AssetPtr<TileStack>& stack);
    ~PluginDataWrapperAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return m_valid; }
    TMResource* resource() const override { return m_resource; }

    const QString& name() const { return m_name; }
    const QString& filterName() const { return m_filterName; }
    PluginData_0* data() const { return m_data; }
    int error() const { return m_error; }

private:
    void startPrereqs();
    void clearPrereqs();
    TMReturnStatus finish(int error);
    void releaseSettings();

    QString m_name;
    QString m_filterName;
    PluginData_0* m_data; // the plug-in's
    bool m_valid = false;
    int m_step = 0;
    int m_error = 0;
    TMResource* m_resource;
    QList<BaseAssetPtr> m_prerequisites;
    AssetPtr<TileStack> m_stack;
    AssetPtr<VersionAsset> m_version;
    ProcessingSettings* m_settings = nullptr;
};

class PluginDataAsset : public QObject, public Asset, public AssetRequestor
{
    Q_OBJECT
public:
    explicit PluginDataAsset(AssetPtr<VersionAsset> version);
    ~PluginDataAsset() override;

    // The cached wrapper of the name, else one made through the named plug-in's createDependency;
    // null when no plug-in gives data of that name.
    AssetPtr<PluginDataWrapperAsset> wrapper(const QString& name);
    AssetPtr<PluginDataWrapperAsset> wrapper(PluginData_0* data);
    // Drops every wrapper whose step in the main pipe is step or later.
    void invalidate(int step);

    void assetComplete(const BaseAssetPtr& asset, int error) override;
    TMReturnStatus run() override;
    bool valid() override { return true; }

    static Allocator* s_allocator;

signals:
    void pluginDataCompleted(const QString& name);
    void pluginDataDeleted(const QList<QString>& names);

private:
    AssetPtr<VersionAsset> version() const;

    QMutex m_lock;
    QMap<QString, AssetPtr<PluginDataWrapperAsset>> m_byName;
    QMap<PluginData_0*, AssetPtr<PluginDataWrapperAsset>> m_byData;
};

struct PluginDataAllocatorRegistration
{
    static Allocator* createAllocator();
};
