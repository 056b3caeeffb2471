#pragma once
// Shared pieces of the bulk settings command's catalogue work: statements that must succeed,
// id lists, and the value forms of the metadata browse index.

#include "Catalogue/DbID.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class BSqlQuery;

namespace bulksql {

// A statement failed; the catalogue's turn is abandoned and rolled back.
struct Failed {
    QString statement;
    QString error;
};

// Runs one statement with the values bound in order (a null QVariant binds NULL); throws Failed.
void run(BSqlQuery& query, const QString& sql, const QVariantList& values = QVariantList());
// Prepares once, then binds and runs per row.
void prepare(BSqlQuery& query, const QString& sql);
void runPrepared(BSqlQuery& query, const QVariantList& values);

// Row ids joined by ",", for IN lists of numbers.
QString idList(const QList<qint64>& ids);

// A text for binding where the catalogue keeps empty texts as '' rather than NULL.
QVariant text(const QString& value);

// The multi-valued options, stored one row per value.
bool isKeywordOption(const QString& name);
// Options whose value may begin with a language tag and "|".
bool isLanguageOption(const QString& name);
bool isDateOption(const QString& name);
// The value without its language tag when the first "|"-section is one.
QString stripLanguage(const QString& value);
// "2013-04-05T10:11:12" -> "2013;04;05;10".
QString dateForm(const QString& value);
// A metadata path cut at ";", keeping everything after the fourth ";" of an IPTC path whole.
QStringList pathElements(const QString& path);

} // namespace bulksql
