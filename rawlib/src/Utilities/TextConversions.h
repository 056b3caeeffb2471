#pragma once
// Links to the maker's redirect service, strict text conversions and small XML helpers.

#include <QDomDocument>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

namespace Utilities {
QUrl standardRedirectUrl();
QUrlQuery standardRedirectCommandQuery(const QString& function, const QString& subfunction);
QUrlQuery standardRedirectCommandQueryWithoutLangAndVersion(const QString& function, const QString& subfunction);
void addLangAndVersion(QUrlQuery& query);
// The settings key of the redirect service's host.
const char* redirectHostKey();

namespace Xml {
QDomDocument getDomDocument();
QDomElement createElem(QDomNode& parent, const QString& tag);
QDomText createTextElem(QDomNode& parent, const QString& tag, const QString& text);
}
}

namespace ConvertQString {
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message) : std::runtime_error(message.toUtf8().constData()) {}
};

template <typename T>
T to(const QString& text);
template <> float to<float>(const QString& text);
template <> double to<double>(const QString& text);
template <> int to<int>(const QString& text);
template <> bool to<bool>(const QString& text);
}
