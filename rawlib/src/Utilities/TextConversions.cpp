// Redirect links, strict conversions and XML helpers.

#include "Utilities/TextConversions.h"

#include "Utilities/UtilitiesServices.h"
#include "Utilities/Product.h"

namespace {
const char* const kDefaultRedirectHost = "www.veltro.example";

QString hostSetting()
{
    return UtilitiesServices::redirectHost(QLatin1String(kDefaultRedirectHost));
}
} // namespace

const char* Utilities::redirectHostKey()
{
    return "/Preferences/General/RedirectHost";
}

QUrl Utilities::standardRedirectUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(hostSetting());
    url.setPath(QStringLiteral("/redirect"));
    return url;
}

QUrlQuery Utilities::standardRedirectCommandQueryWithoutLangAndVersion(const QString& function,
                                                                       const QString& subfunction)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("_redirect"), QStringLiteral("command"));
    query.addQueryItem(QStringLiteral("function"), function);
    query.addQueryItem(QStringLiteral("app"), QStringLiteral("Kestravon"));
    query.addQueryItem(QStringLiteral("subfunction"), subfunction);
    return query;
}

void Utilities::addLangAndVersion(QUrlQuery& query)
{
    query.addQueryItem(QStringLiteral("version"), Product::majorVersionStr());
    query.addQueryItem(QStringLiteral("lang"), CurrentLanguage::get().nameOrJpIfJapanese().toUpper());
}

QUrlQuery Utilities::standardRedirectCommandQuery(const QString& function, const QString& subfunction)
{
    QUrlQuery query = standardRedirectCommandQueryWithoutLangAndVersion(function, subfunction);
    addLangAndVersion(query);
    return query;
}

QDomDocument Utilities::Xml::getDomDocument()
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    return document;
}

QDomElement Utilities::Xml::createElem(QDomNode& parent, const QString& tag)
{
    QDomDocument owner = parent.isDocument() ? parent.toDocument() : parent.ownerDocument();
    QDomElement element = owner.createElement(tag);
    parent.appendChild(element);
    return element;
}

QDomText Utilities::Xml::createTextElem(QDomNode& parent, const QString& tag, const QString& text)
{
    QDomElement element = createElem(parent, tag);
    QDomText node = element.ownerDocument().createTextNode(text);
    element.appendChild(node);
    return node;
}

namespace ConvertQString {
template <> float to<float>(const QString& text)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    if (!ok)
        throw Error(QStringLiteral("conversion from string '%1' to float failed").arg(text));
    return v;
}

template <> double to<double>(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("conversion from string '%1' to double failed").arg(text));
    return v;
}

template <> int to<int>(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("conversion from string '%1' to int failed").arg(text));
    return v;
}

template <> bool to<bool>(const QString& text)
{
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    throw Error(QStringLiteral("conversion from string '%1' to bool failed").arg(text));
}
}
