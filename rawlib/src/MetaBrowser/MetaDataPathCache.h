#pragma once
// The metadata browser's cache of node ids by path. Until the browser brings it, the catalogue's
// notices to it are accepted and change nothing.

#include <QString>

class MetaDataPathCache
{
public:
    static void dbMounted(unsigned long long index);
    static void metaIdAdded(const QString& path, unsigned long long db);
};
