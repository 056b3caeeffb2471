#pragma once
// A mutex that logs every lock and unlock when its owner is an image master, for tracing how
// masters are locked. Nothing in the library locks masters through it by default. Which owners
// are traced is the asset layer's to say (Asset/ImageMasterAsset.cpp registers its test).

#include <QMutex>

class Asset;

class CMutex
{
public:
    explicit CMutex(Asset* owner = nullptr) : m_owner(owner) {}

    void lock();
    bool tryLock();
    bool tryLock(int timeout);
    void unlock();
    int count() const { return m_count; }

    // Whether the locks of a mutex owned by `owner` are logged; none is until it is registered.
    static bool (*s_tracedOwner)(Asset* owner);

private:
    bool traced() const;

    QMutex m_mutex;
    Asset* m_owner;
    int m_count = 0;
};
