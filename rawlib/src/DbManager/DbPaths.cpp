// Catalogue-relative paths: a folder inside the catalogue's own folder is stored under the
// marker "__CATALOG_ROOT__", a folder under a remapped location under that remapping's marker.
// Prefixes match at a folder boundary and markers are replaced as whole components only, so
// /x/cat2 is not inside /x/cat and a folder named "M2" is not the marker "M".
#include "DbManager/DbManager.h"

#include "Catalogue/InfoTable.h"

#include <QDebug>

namespace {
const QString kRoot = QStringLiteral("__CATALOG_ROOT__");

bool boundaryBefore(const QString& text, int at, const QString& part)
{
    return at == 0 || text.at(at - 1) == QLatin1Char('/') || part.startsWith(QLatin1Char('/'));
}

bool boundaryAfter(const QString& text, int end, const QString& part)
{
    return end == text.size() || text.at(end) == QLatin1Char('/') || part.endsWith(QLatin1Char('/'));
}

// Whether `text` begins with `prefix` followed by the end or a folder separator.
bool startsWithFolder(const QString& text, const QString& prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix) && boundaryAfter(text, prefix.size(), prefix);
}

// Replaces every occurrence of `part` that stands as whole components.
QString replaceComponents(const QString& text, const QString& part, const QString& by)
{
    if (part.isEmpty())
        return text;
    QString out;
    int from = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) {
        if (at < from || !boundaryBefore(text, at, part) || !boundaryAfter(text, at + part.size(), part))
            continue;
        out += text.midRef(from, at - from);
        out += by;
        from = at + part.size();
    }
    out += text.midRef(from);
    return out;
}
} // namespace

BString DbManager::expandFilesystemPath(unsigned long long db, const BString& stored) const
{
    QString location;
    Remappings remappings;
    {
        QMutexLocker lock(&m_specLock);
        if (db >= m_slotCount || db >= DbIndex(m_specs.size()))
            return BString();
        location = m_specs.at(int(db)).url;
        remappings = m_remappings.value(int(db));
    }
    if (location.endsWith(QLatin1Char('/')))
        location.chop(1);
    QString text = replaceComponents(stored, kRoot, location);
    for (const auto& r : qAsConst(remappings))
        text = replaceComponents(text, r.first, r.second);
    return text;
}

BString DbManager::compressFilesystemPath(unsigned long long db, const BString& path) const
{
    QString location;
    Remappings remappings;
    {
        QMutexLocker lock(&m_specLock);
        if (db >= m_slotCount || db >= DbIndex(m_specs.size()))
            return BString();
        location = m_specs.at(int(db)).url;
        remappings = m_remappings.value(int(db));
    }
    QString text = path;
    if (startsWithFolder(text, location))
        text = kRoot + QLatin1Char('/') + text.mid(location.size());
    for (const auto& r : qAsConst(remappings)) {
        const QString& from = r.first;
        const QString& to = r.second;
        if (startsWithFolder(text, to))
            text = from + QLatin1Char('/') + text.mid(to.size());
        else
            text = replaceComponents(text, to, QLatin1Char('/') + from + QLatin1Char('/'));
    }
    return text;
}

void DbManager::loadPathRemappings(unsigned long long db)
{
    const QString guid = spec(db).guid.toString();
    const QString overridePrefix = QStringLiteral("remap|%1|").arg(guid);
    InfoTable info;
    Remappings loaded;
    const auto rows = info.properties(db, QStringLiteral("remap||%"));
    for (const auto& row : rows) {
        const QString from = row.first.mid(7);
        QString to = row.second.toString();
        const QVariant local = info.property(m_root, overridePrefix + from);
        if (local.isValid()) {
            to = local.toString();
            qDebug().noquote() << from << "@" << guid << " --> " << to;
        } else {
            qDebug().noquote() << from << " --> " << to;
        }
        loaded.append(qMakePair(from, to));
    }
    // Conversions on other threads see the old list or the new one, never a half-built one.
    QMutexLocker lock(&m_specLock);
    if (db < DbIndex(m_remappings.size()))
        m_remappings[int(db)] = loaded;
}

DbManager::Remappings DbManager::pathRemappings(DbIndex index) const
{
    QMutexLocker lock(&m_specLock);
    return m_remappings.value(int(index));
}
