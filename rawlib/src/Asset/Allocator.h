/*
 * The interface through which an asset reports its creation, destruction, touches and purge
 * changes, and which decides whether a dying asset is deleted directly or by way of preDelete and
 * doDelete.
 */
#pragma once
// What an asset asks of the allocator that keeps its books.
#include <QString>

class Asset;

class Allocator
{
public:
    virtual ~Allocator() = default;
    virtual QString caption() = 0;
    virtual QString status() = 0;
    virtual void sizeFactorChanged() = 0;
    virtual void registerAsset(Asset*) = 0;
    virtual void unregisterAsset(Asset*) = 0;
    virtual bool easyDelete() = 0;
    virtual bool preDelete(Asset*) = 0;
    virtual void doDelete(Asset*) = 0;
    virtual void touchAsset(Asset*) = 0;
    virtual void untouchAsset(Asset*) = 0;
    virtual void purgedChanged(Asset*, bool purged) = 0;
    virtual bool lightweightAssets() = 0;
};
