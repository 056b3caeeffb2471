/*
 * Runs catalogue statements so that a failure leaves by throwing Failed, and turns metadata values
 * into the forms of the browse index. With values, run goes through prepare and runPrepared; a
 * caller with many rows calls prepare once, then runPrepared for each row. The value helpers
 * depend on their argument alone.
 */
#include "Commands/BulkSettingsSql.h"

#include "DbManager/Database.h"
#include "DbManager/DbConnection.h"

#include <QRegularExpression>
#include <QSqlError>

namespace bulksql {

void prepare(BSqlQuery& query, const QString& sql)
{
    if (!query.prepare(sql))
        throw Failed{sql, query.lastError().text()};
}

void runPrepared(BSqlQuery& query, const QVariantList& values)
{
    // Binding is by position from 0, so the list must follow the order of the statement's
    // placeholders.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.connection().exec(query))
        throw Failed{query.lastQuery(), query.lastError().text()};
}

void run(BSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (values.isEmpty()) {
        if (!query.connection().exec(query, sql))
            throw Failed{sql, query.lastError().text()};
        return;
    }
    prepare(query, sql);
    runPrepared(query, values);
}

QString idList(const QList<qint64>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

QVariant text(const QString& value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

bool isKeywordOption(const QString& name)
{
    return name == QLatin1String("keywordlist") || name == QLatin1String("SupplementalCategory") ||
           name == QLatin1String("Category");
}

bool isLanguageOption(const QString& name)
{
    return name == QLatin1String("title") || name == QLatin1String("description") ||
           name == QLatin1String("UsageTerms") || name == QLatin1String("rights");
}

bool isDateOption(const QString& name)
{
    // The catalogue names the second date option "DigitizedDateTime".
    return name == QLatin1String("Date") || name == QLatin1String("DigitizedDate") ||
           name == QLatin1String("DigitizedDateTime");
}

QString stripLanguage(const QString& value)
{
    static const QRegularExpression tag(QStringLiteral("\\A(?:[A-Za-z]{1,8}-[\\dA-Za-z]{1,8})\\z"));
    const int bar = value.indexOf(QLatin1Char('|'));
    // The tag needs a hyphen: "en-US|Sunset" gives "Sunset", while "en|Sunset" comes back whole
    // because its bar may belong to the text.
    if (bar < 0 || !tag.match(value.left(bar)).hasMatch())
        return value;
    return value.mid(bar + 1);
}

QString dateForm(const QString& value)
{
    // Thirteen characters reach to the hour: "2013-04-05T10" becomes "2013;04;05T10", then index
    // 10 turns into ";". A bare date has 10 characters and so no index 10, hence the size check.
    QString form = value.left(13);
    form.replace(QLatin1Char('-'), QLatin1Char(';'));
    if (form.size() > 10)
        form[10] = QLatin1Char(';');
    return form;
}

QStringList pathElements(const QString& path)
{
    QStringList parts = path.split(QLatin1Char(';'));
    // "Root of All Meta;IPTC;a;b;c;d" splits into six parts and ends as five, the last being
    // "c;d". With only four parts the join would add an empty fifth, which the size check
    // prevents.
    if (path.startsWith(QLatin1String("Root of All Meta;IPTC")) && parts.size() >= 5) {
        const QString rest = QStringList(parts.mid(4)).join(QLatin1Char(';'));
        parts = parts.mid(0, 4);
        parts.append(rest);
    }
    return parts;
}

} // namespace bulksql
