#include "MetaBrowser/MetaDataPathCache.h"

#include "Catalogue/AssetDB.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Catalogue/MetaDataTable.h"

#include <QMutexLocker>

MetaDataPathCache* MetaDataPathCache::s_instance = nullptr;

MetaDataPathCacheInit::MetaDataPathCacheInit()
{
    if (!MetaDataPathCache::s_instance)
        MetaDataPathCache::s_instance = new MetaDataPathCache;
}

namespace {
const MetaDataPathCacheInit s_init;

MetaDataPathCache* cache()
{
    // Reached before the library's own static set-up ran (another static's constructor).
    static MetaDataPathCacheInit s_late;
    return MetaDataPathCache::s_instance;
}

const QString& rootPath()
{
    static const QString s_root = QLatin1String(MetaDataTable::kRootPath);
    return s_root;
}
} // namespace

QString MetaDataPathCache::keyOf(const QString& path)
{
    return path.startsWith(rootPath(), Qt::CaseSensitive) ? path.mid(rootPath().size()) : path;
}

MetaDataPathCache::Answer MetaDataPathCache::lookup(unsigned long long index, const QString& key)
{
    // The path is a bound value; "=" compares it exactly, and soft-deleted rows count.
    BSqlQuery query(index, false);
    if (!AssetDB::run(query, QStringLiteral("SELECT id FROM MetaData WHERE path = ?"), {rootPath() + key}))
        return Answer{0, !query.heldElsewhere()};
    return Answer{query.next() ? query.value(0).toULongLong() : 0, true};
}

void MetaDataPathCache::storeLocked(Inner& inner, unsigned long long index, const Answer& answer, quint64 ticket)
{
    Entry& entry = inner[index];
    if (entry.ticket > ticket)
        return;
    entry.id = answer.answered ? answer.id : 0;
    entry.answered = answer.answered;
    entry.ticket = ticket;
}

unsigned long long MetaDataPathCache::askAgain(QMutexLocker& lock, unsigned long long index, const QString& key)
{
    const quint64 ticket = m_nextTicket++;
    lock.unlock();
    Answer answer;
    try {
        // A catalogue that is not mounted is not asked: its entry waits for the mount.
        if (!DbManager::instance()->mounted().contains(index)) {
            lock.relock();
            return 0;
        }
        answer = lookup(index, key);
    } catch (...) {
        lock.relock();
        throw;
    }
    lock.relock();
    Inner& inner = m_map[key];
    storeLocked(inner, index, answer, ticket);
    const Entry entry = inner.value(index);
    return entry.answered ? entry.id : 0;
}

unsigned long long MetaDataPathCache::metaId(unsigned long long index, const QString& key)
{
    MetaDataPathCache* self = cache();
    QMutexLocker lock(&self->m_lock);
    auto known = self->m_map.constFind(key);
    if (known != self->m_map.constEnd()) {
        const auto entry = known->constFind(index);
        if (entry != known->constEnd() && entry->answered)
            return entry->id;
        return self->askAgain(lock, index, key);
    }

    // First time for this key: ask every mounted catalogue with the lock released.
    ++self->m_inFlight[key].callers;
    struct Leave {
        MetaDataPathCache* self;
        const QString& key;
        ~Leave()
        {
            auto it = self->m_inFlight.find(key);
            if (--it->callers == 0)
                self->m_inFlight.erase(it);
        }
    } leave{self, key}; // destroyed before `lock`, so always under the lock
    for (;;) {
        const quint64 stamp = self->m_inFlight.value(key).stamp;
        const quint64 ticket = self->m_nextTicket++;
        lock.unlock();
        QList<QPair<unsigned long long, Answer>> answers;
        try {
            const QList<DbIndex> mounted = DbManager::instance()->mounted();
            for (DbIndex db : mounted)
                answers.append(qMakePair(db, lookup(db, key)));
        } catch (...) {
            lock.relock(); // the map stays as it was
            throw;
        }
        lock.relock();
        known = self->m_map.constFind(key);
        if (known != self->m_map.constEnd()) {
            // Another caller stored it first and is kept current.
            const Entry entry = known->value(index);
            return entry.answered ? entry.id : 0;
        }
        if (self->m_inFlight.value(key).stamp != stamp)
            continue; // a mount or an insertion of this key came meanwhile: ask again
        Inner& inner = self->m_map[key];
        for (const auto& answer : qAsConst(answers))
            self->storeLocked(inner, answer.first, answer.second, ticket);
        const Entry entry = inner.value(index);
        return entry.answered ? entry.id : 0;
    }
}

void MetaDataPathCache::dbMounted(unsigned long long index)
{
    MetaDataPathCache* self = cache();
    QMutexLocker lock(&self->m_lock);
    for (auto it = self->m_inFlight.begin(); it != self->m_inFlight.end(); ++it)
        ++it->stamp; // their mounted lists may lack this catalogue
    if (self->m_map.isEmpty())
        return;
    const QStringList keys = self->m_map.keys();
    const quint64 ticket = self->m_nextTicket++;
    lock.unlock();
    QList<Answer> ids;
    ids.reserve(keys.size());
    try {
        for (const QString& key : keys)
            ids.append(lookup(index, key));
    } catch (...) {
        lock.relock();
        throw;
    }
    lock.relock();
    for (int i = 0; i < keys.size(); ++i)
        self->storeLocked(self->m_map[keys[i]], index, ids[i], ticket);
}

void MetaDataPathCache::metaIdAdded(const QString& path, unsigned long long db)
{
    const QString key = keyOf(path);
    MetaDataPathCache* self = cache();
    QMutexLocker lock(&self->m_lock);
    if (!self->m_map.contains(key)) {
        auto flying = self->m_inFlight.find(key);
        if (flying != self->m_inFlight.end())
            ++flying->stamp;
        return;
    }
    const quint64 ticket = self->m_nextTicket++;
    lock.unlock();
    // The caller may hold this catalogue's connection: it is recursive, and no cache lock is held.
    const Answer answer = lookup(db, key);
    lock.relock();
    self->storeLocked(self->m_map[key], db, answer, ticket);
}
