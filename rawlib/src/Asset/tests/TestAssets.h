#pragma once
// A small asset kind for the tests: its run computes a value; purging drops it.
#include "Asset/AnonAllocator.h"
#include "Asset/Asset.h"
#include "Tasks/ResourceManager.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>

#include "../../../testsupport/TestWaitLimit.h"

inline std::atomic<int>& liveTestAssets()
{
    static std::atomic<int> s_live{0};
    return s_live;
}

class ValueAsset : public Asset
{
public:
    ValueAsset(Allocator* a, const BaseAssetPtr& parent = BaseAssetPtr(), int value = 0)
        : Asset(parent, a), m_value(value)
    {
        ++liveTestAssets();
    }
    ~ValueAsset() override { --liveTestAssets(); }

    bool valid() override
    {
        QMutexLocker l(dataLock());
        return m_valid;
    }
    void purge() override
    {
        QMutexLocker l(dataLock());
        m_valid = false;
        ++purges;
    }
    TMReturnStatus run() override
    {
        ++runs;
        if (m_body)
            m_body(*this);
        {
            QMutexLocker l(dataLock());
            m_valid = m_error == 0;
            m_result = m_value * 2;
        }
        return finishRun(m_error);
    }
    void setValid(bool v)
    {
        QMutexLocker l(dataLock());
        m_valid = v;
    }
    int result()
    {
        QMutexLocker l(dataLock());
        return m_result;
    }

    int m_value;
    int m_result = 0;
    bool m_valid = false;
    int m_error = 0;
    std::function<void(ValueAsset&)> m_body;
    std::atomic<int> runs{0};
    std::atomic<int> purges{0};
};

// Until `cond` holds, or false and a failure at the caller's line once the tests' wait limit has
// passed (a wait for what never comes names itself).
inline bool waitFor(const std::function<bool()>& cond, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE())
{
    const lmvtest::WaitLimit limit;
    while (!cond()) {
        if (limit.over()) {
            lmvtest::waitGaveUp(file, line, "the state of this wait");
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}

// Whether every test asset is gone and has left `alloc`: the test kinds count down in their own
// destructors, before the asset's base leaves its allocator, so the count alone may reach zero
// while a worker still writes to an allocator the fixture is about to destroy.
inline bool assetsGone(AnonAllocator& alloc, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return waitFor([&] { return liveTestAssets().load() == 0 && alloc.count() == 0; }, file, line);
}

// Worker pools for the tests of one program.
inline void ensureResources(int cores = 4)
{
    if (!ResourceManager::cpu()) {
        qputenv("CORES", QByteArray::number(cores));
        static ResourceManager* s_resources = new ResourceManager(0, 2);
        (void)s_resources;
        qunsetenv("CORES");
    }
}
