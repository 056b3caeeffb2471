#pragma once
// Per-catalogue conditions on table Container (alias C) that narrow what a virtual container
// lists. A condition is a text with "?" placeholders and the values bound to them, in order, so
// that words typed by the user never become SQL text. An entry with an empty text means "this
// catalogue, unrestricted": where it meets SQL it stands for the condition "1".

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

struct RefinementCondition
{
    QString text;
    QVariantList values;

    RefinementCondition() = default;
    // A condition without placeholders (a saved search runs as stored).
    RefinementCondition(const QString& t) : text(t) {}
    RefinementCondition(const QString& t, const QVariantList& v) : text(t), values(v) {}

    // The text as an SQL operand: "1" for an empty text.
    QString operand() const { return text.isEmpty() ? QStringLiteral("1") : text; }
    bool operator==(const RefinementCondition& o) const { return text == o.text && values == o.values; }
    bool operator!=(const RefinementCondition& o) const { return !(*this == o); }
};

class RefinementStrings : public QMap<unsigned long long, RefinementCondition>
{
public:
    RefinementStrings() = default;

    // True when there is no entry or every entry's text is empty.
    bool isEmpty() const;

    RefinementStrings operator&(const RefinementStrings& other) const;
    RefinementStrings operator|(const RefinementStrings& other) const;
    RefinementStrings operator&(const RefinementCondition& condition) const;
    RefinementStrings& operator&=(const RefinementStrings& other);
    RefinementStrings& operator|=(const RefinementStrings& other);
    RefinementStrings& operator&=(const RefinementCondition& condition);
};
