#include "ContainerSelectionController.h"

#include <QStringList>

RefinementCondition ContainerSelectionController::createSearchQuery(const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return RefinementCondition();
    QStringList browseTests, nameTests;
    QVariantList patterns;
    for (const QString& word : words) {
        browseTests << QStringLiteral("value like ?");
        nameTests << QStringLiteral("name like ?");
        patterns << QVariant(QLatin1Char('%') + word + QLatin1Char('%'));
    }
    RefinementCondition condition;
    condition.text = QStringLiteral("C.childID in (select childID from Browse where (%1) union select id from Version "
                                    "where (%2))")
                         .arg(browseTests.join(QStringLiteral(" or ")), nameTests.join(QStringLiteral(" or ")));
    condition.values = patterns + patterns;
    return condition;
}
