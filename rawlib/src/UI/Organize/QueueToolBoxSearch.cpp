// The catalogue search field's text as a condition on the caller's container rows (alias C):
// a version is found when any word is part of one of its keyword or IPTC values or its name.
#include "UI/Organize/QueueToolBox.h"

#include <QDebug>
#include <QStringList>

namespace {

// A standard SQL literal: the word reaches the condition only here, its quotes doubled.
QString likePattern(QString word)
{
    word.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1String("'%") + word + QLatin1String("%'");
}

} // namespace

QString QueueToolBox::createSearchQuery(QString text)
{
    if (text.isEmpty())
        return QString();
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    QStringList values;
    QStringList names;
    for (const QString& word : words) {
        const QString pattern = likePattern(word);
        values << QLatin1String("browse.value LIKE ") + pattern;
        names << QLatin1String("name LIKE ") + pattern;
    }
    const QString condition =
        QLatin1String("C.childid IN (SELECT browse.childid FROM browse LEFT JOIN metadata ON browse.id = metadata.id"
                      " WHERE (")
        + values.join(QLatin1String(" OR "))
        + QLatin1String(") AND (metadata.type = 'KW' OR metadata.type = 'IPTC')"
                        " UNION SELECT id FROM Version WHERE ")
        + names.join(QLatin1String(" OR ")) + QLatin1Char(')');
    qDebug().noquote() << "SEARCHING FOR " + condition;
    return condition;
}
