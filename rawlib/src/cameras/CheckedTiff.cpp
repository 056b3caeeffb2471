/*
 * Finds directory entries by tag and reads ASCII values; a null from find() can go straight into
 * ascii(), which then returns an empty string.
 */
#include "cameras/CheckedTiff.h"

const CheckedTiff::Entry* CheckedTiff::find(const QList<Entry>& entries, uint16_t tag)
{
    for (const Entry& e : entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

QString CheckedTiff::ascii(const Entry* e)
{
    QByteArray bytes;
    if (!e || e->type != 2 || !value(*e, bytes))
        return QString();
    const int nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

