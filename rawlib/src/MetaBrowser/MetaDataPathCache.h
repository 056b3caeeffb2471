#pragma once
// The metadata browser's cache of node ids: path key (the full metadata path without "Root of All
// Meta") -> catalogue index -> the id of that path's MetaData row there, 0 when it has none.
// Answers of absence are kept like any other; keys are never dropped. Mounts and node
// insertions refresh only keys already asked for. Only answers the catalogue gave are kept: a
// lookup that found the catalogue held elsewhere (BSqlQuery::heldElsewhere) leaves the entry
// unanswered, and the next question for it asks that catalogue again.
//
// Catalogue statements run with the cache lock released and their answers are stored under it,
// so a caller that holds a catalogue connection (an insertion reporting its node) never waits on
// a thread that holds the cache lock while it waits for that connection.

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

class MetaDataPathCache
{
public:
    // Node id of `key` in catalogue `index`, or 0. Safe from any thread.
    static unsigned long long metaId(unsigned long long index, const QString& key);
    // A catalogue joined the mounted list: every cached key is looked up in it again.
    static void dbMounted(unsigned long long index);
    // A node was inserted into catalogue `db`; `path` is a full path or a key.
    static void metaIdAdded(const QString& path, unsigned long long db);

    // The key of a full path: the path without a leading "Root of All Meta" (case-sensitive).
    static QString keyOf(const QString& path);

    static MetaDataPathCache* s_instance;

private:
    friend class MetaDataPathCacheInit;
    MetaDataPathCache() = default;

    // One stored answer and the ticket of the lookup that produced it: a lookup that began
    // earlier never replaces the answer of one that began later.
    struct Entry {
        unsigned long long id = 0;
        quint64 ticket = 0;
        // False while the catalogue has not answered: the id means nothing then.
        bool answered = false;
    };
    typedef QMap<unsigned long long, Entry> Inner;
    // One lookup's outcome: no answer when the catalogue was held elsewhere.
    struct Answer {
        unsigned long long id = 0;
        bool answered = false;
    };

    // Runs the statement; no cache state is touched.
    static Answer lookup(unsigned long long index, const QString& key);
    // Under m_lock: stores the answer, or marks the entry unanswered, unless a later lookup has
    // already stored its outcome.
    void storeLocked(Inner& inner, unsigned long long index, const Answer& answer, quint64 ticket);
    // Under m_lock, `lock` held: the id of an entry whose catalogue gave no answer yet, asked
    // again when that catalogue is mounted; 0 otherwise.
    unsigned long long askAgain(QMutexLocker& lock, unsigned long long index, const QString& key);

    QMutex m_lock;
    QMap<QString, Inner> m_map;
    quint64 m_nextTicket = 1;
    // Keys whose first lookups are running: raised by every mount and every insertion of the
    // key meanwhile, so that the first answer is asked again instead of stored stale.
    struct InFlight {
        int callers = 0;
        quint64 stamp = 0;
    };
    QHash<QString, InFlight> m_inFlight;
};

// Its static instance creates the cache when the library is loaded.
class MetaDataPathCacheInit
{
public:
    MetaDataPathCacheInit();
};
