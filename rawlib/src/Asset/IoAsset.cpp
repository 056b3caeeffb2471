#include "IoAsset.h"

#include "AssetManager.h"
#include "ResourceManager.h"

#include <QDebug>

IoAsset::~IoAsset() { m_pathAsset.reset(); }

TMResource* IoAsset::resource() const { return ResourceManager::io(QString()); }

BaseAssetManager* IoAsset::manager() const { return AssetManager::instance()->ioAssetManager(); }

bool IoAsset::valid()
{
    QMutexLocker lock(dataLock());
    return false;
}

TMReturnStatus IoAsset::run()
{
    qDebug("IoAsset::run() has no body and shouldn't be called");
    return finishRun(1);
}

void IoAsset::setPath(const DbID& id)
{
    QMutexLocker lock(dataLock());
    m_pathId = id;
    m_pathAsset.reset();
}

DbID IoAsset::pathId()
{
    QMutexLocker lock(dataLock());
    return m_pathId;
}

void IoAsset::setFileName(const BString& name) { m_fileName = name; }

IoDataAsset::~IoDataAsset() { m_data.deref(); }

bool IoDataAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

void IoDataAsset::setValid(bool v)
{
    QMutexLocker lock(dataLock());
    m_valid = v;
}
