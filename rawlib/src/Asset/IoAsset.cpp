/*
 * Keeps a folder id and the path asset found from it, both guarded by the data lock. setPath()
 * changes the id and pathAsset() resolves it on demand; the data-carrying subclass adds a byte
 * buffer whose validity is a flag set from outside.
 */
#include "Asset/IoAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Tasks/ResourceManager.h"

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
    // Without this reset pathAsset() would go on returning the previous folder's asset.
    m_pathAsset.reset();
}

DbID IoAsset::pathId()
{
    QMutexLocker lock(dataLock());
    return m_pathId;
}

AssetPtr<PathAsset> IoAsset::pathAsset()
{
    QMutexLocker lock(dataLock());
    // While the pointer is null and the id valid, each call repeats the lookup; once found, the
    // asset is kept until setPath().
    if (m_pathAsset.isNull() && m_pathId.isValid()) {
        if (auto* paths = dynamic_cast<PathAllocator*>(
                MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path"))))
            m_pathAsset = AssetPtr<PathAsset>(AssetRef(paths->findAsset(m_pathId)));
    }
    return m_pathAsset;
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
