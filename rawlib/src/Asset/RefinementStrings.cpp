/*
 * Combines per-catalogue conditions into new ones, keeping each text's placeholders in step with
 * its values. Intersection keeps a catalogue's condition when the other side has none, while union
 * lifts the restriction in that case. The compound operators build the combined map first and then
 * assign it.
 */
#include "Asset/RefinementStrings.h"

namespace {

// "(left) <op> (right)" with the values of both sides in the order of their placeholders. The
// texts are joined as they are (no formatting pass, so "%" in them stays literal).
RefinementCondition joined(const RefinementCondition& left, const char* op, const RefinementCondition& right)
{
    RefinementCondition result;
    // The parentheses keep an inner "or" from mixing with the new operator. "a = ?" joined by
    // "and" with an empty text gives "(a = ?) and (1)", with the left side's value alone.
    result.text = QLatin1Char('(') + left.operand() + QLatin1String(") ") + QLatin1String(op) +
                  QLatin1String(" (") + right.operand() + QLatin1Char(')');
    result.values = left.values + right.values;
    return result;
}

} // namespace

bool RefinementStrings::isEmpty() const
{
    // Looks at the texts, not the number of entries: a map that lists catalogues without
    // restricting them counts as empty too.
    for (auto it = constBegin(); it != constEnd(); ++it)
        if (!it.value().text.isEmpty())
            return false;
    return true;
}

RefinementStrings RefinementStrings::operator&(const RefinementStrings& other) const
{
    RefinementStrings result;
    for (auto it = constBegin(); it != constEnd(); ++it) {
        auto o = other.constFind(it.key());
        result.insert(it.key(), o == other.constEnd() ? it.value() : joined(it.value(), "and", o.value()));
    }
    // Catalogues found only on the other side were not reached by the first loop.
    for (auto o = other.constBegin(); o != other.constEnd(); ++o)
        if (!contains(o.key()))
            result.insert(o.key(), o.value());
    return result;
}

RefinementStrings RefinementStrings::operator|(const RefinementStrings& other) const
{
    RefinementStrings result;
    for (auto it = constBegin(); it != constEnd(); ++it) {
        auto o = other.constFind(it.key());
        // A catalogue that one side leaves unrestricted is unrestricted in the union.
        result.insert(it.key(), o == other.constEnd() ? RefinementCondition() : joined(it.value(), "or", o.value()));
    }
    // With catalogue 1 on the left and 2 on the right, both end up in the result with empty texts.
    for (auto o = other.constBegin(); o != other.constEnd(); ++o)
        if (!contains(o.key()))
            result.insert(o.key(), RefinementCondition());
    return result;
}

RefinementStrings RefinementStrings::operator&(const RefinementCondition& condition) const
{
    RefinementStrings result;
    // The condition is attached to catalogues already listed, so a map without entries stays
    // without entries.
    for (auto it = constBegin(); it != constEnd(); ++it)
        result.insert(it.key(), joined(it.value(), "and", condition));
    return result;
}

RefinementStrings& RefinementStrings::operator&=(const RefinementStrings& other)
{
    *this = *this & other;
    return *this;
}

RefinementStrings& RefinementStrings::operator|=(const RefinementStrings& other)
{
    *this = *this | other;
    return *this;
}

RefinementStrings& RefinementStrings::operator&=(const RefinementCondition& condition)
{
    *this = *this & condition;
    return *this;
}
