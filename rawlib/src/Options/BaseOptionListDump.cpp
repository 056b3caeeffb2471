// Diagnostic listings of the options a list holds, and the text conversion of array values.
#include "Options/BaseOptionList.h"

namespace {

// Writes out the options a list itself holds, a line for each with id, name, group and value,
// between a header and a footer. Both listings walk the option table by index, pass over options
// the list does not hold and let valueText turn the typed value into text. One writes to a stream
// the caller gives, the other to the debug log. The variant conversion at the end stands apart
// from them and handles array values only.
const char* const kHeader = "------- Option List -------------------------------------";
const char* const kFooter = "---------------------------------------------------------\n\n";

// The value text of a present option, or false when the option is not listed.
bool valueText(const BaseOptionList& list, const OptionDefinition& d, QString& text)
{
    // The getter that fits the definition's type sets this flag, and it becomes the result, so an
    // option whose read fails is left out of the listing.
    bool found = false;
    switch (d.type) {
    case OptionTable::IntType:
        text = QString::number(list.getInt(d.id, d.owner, found));
        break;
    case OptionTable::DoubleType:
        text = QVariant(list.getDouble(d.id, d.owner, found)).toString();
        break;
    case OptionTable::BoolType:
        text = list.getBool(d.id, d.owner, found) ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case OptionTable::StringType:
        text = list.getString(d.id, d.owner, found);
        break;
    case OptionTable::VariantType: {
        QVariant value = list.getVariant(d.id, d.owner, found);
        const char* typeName = value.typeName();
        // Array variants are recognised by type name and formatted by their own class. An invalid
        // variant has no type name and falls through to toString, which gives an empty text.
        if (typeName && qstrcmp(typeName, "int2Array") == 0)
            text = value.value<int2Array>().toString();
        else if (typeName && qstrcmp(typeName, "float2Array") == 0)
            text = value.value<float2Array>().toString();
        else
            text = value.toString();
        break;
    }
    default:
        return false;
    }
    return found;
}

} // namespace

QDebug operator<<(QDebug stream, BaseOptionList& list)
{
    stream << kHeader;
    const OptionTable* t = list.constTable();
    // Without a table the loop does not run, and the header and footer appear alone.
    for (int i = 0; t && i < t->count(); ++i) {
        const OptionDefinition& d = *t->definition(i);
        QString text;
        if (!list.contains(i) || !valueText(list, d, text))
            continue;
        stream << "ID: " << d.id << "\tName: " << d.name << "\tGroup: " << d.group << "\tValue: " << text << "\n";
    }
    stream << kFooter;
    return stream;
}

void BaseOptionList::printOptions()
{
    qDebug() << kHeader;
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i) {
        const OptionDefinition& d = *t->definition(i);
        QString text;
        if (!contains(i) || !valueText(*this, d, text))
            continue;
        qDebug() << "ID: " << d.id << "\tName: " << d.name << "\tGroup: " << d.group << "\tValue: " << text;
    }
    qDebug() << kFooter;
}

QString BaseOptionList::myVarToString(const QVariant& value)
{
    // An invalid QVariant has type number 0, so without the nonzero test it would match an array
    // type whose number is still 0.
    if (int2Array::s_vtype && value.userType() == int2Array::s_vtype)
        return value.value<int2Array>().toString();
    if (float2Array::s_vtype && value.userType() == float2Array::s_vtype)
        return value.value<float2Array>().toString();
    qDebug("Unknown variant in strieng func");
    return QString();
}
