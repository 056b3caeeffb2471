// HTML report pages, redirect links, strict text conversions and XML helpers.

#include "Utilities/HtmlBuilders.h"
#include "Utilities/Product.h"
#include "Utilities/TextConversions.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HtmlBuilders, PageTemplate)
{
    HtmlPageBuilder page;
    page.beginDocument("Old");
    page.beginDocument("Camera <Data> & more");
    const QByteArray text = page.page();
    EXPECT_TRUE(text.startsWith("<!doctype html>\n\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n\n"));
    EXPECT_EQ(text.count("Camera <Data> & more"), 3);
    EXPECT_FALSE(text.contains("Old"));
    EXPECT_TRUE(text.endsWith("<body>\n  <h1 align=\"center\">Camera <Data> & more</h1>\n\n"));
    EXPECT_TRUE(text.contains("  <meta name=\"author\" content=\"Veltro Corp.\">\n\n  <style>\n    table, th, td {\n"
                              "      border: 1px solid black;\n    }\n    hr {\n      border-width: 5px;\n    }\n"
                              "  </style>\n</head>\n"));
    const int before = page.page().size();
    page.addParagraph("p");
    page.addSpacer();
    page.addSpacedSeparator();
    page.endDocument();
    EXPECT_EQ(page.page().mid(before),
              QByteArray("\n  <p>\n    p\n  </p>\n  <br/>\n  <br/>\n  <hr/>\n  <br/>\n\n</body>\n</html>\n"));
}

TEST(HtmlBuilders, Tables)
{
    HtmlPageBuilder page;
    {
        HtmlTableBuilder table = page.beginTable();
        table.addHeaderRow({"Reader", "Cameras"});
        table.addDataRow({QString::fromUtf8("R\xc3\xa9"), "<b>"});
    }
    EXPECT_EQ(page.page(), QByteArray("  <table>\n    <tr>\n      <th>Reader</th>\n      <th>Cameras</th>\n    </tr>\n"
                                      "    <tr>\n      <td>R\xc3\xa9</td>\n      <td><b></td>\n    </tr>\n  </table>\n"));
    QByteArray other;
    {
        HtmlTableBuilder table(other);
        table.addHeaderRow({});
    }
    EXPECT_EQ(other, QByteArray("  <table>\n    <tr>\n    </tr>\n  </table>\n"));
}

TEST(RedirectLinks, QueryItemsInOrder)
{
    QTemporaryDir dir;
    QSettings store(dir.path() + "/s.ini", QSettings::IniFormat);
    store.setValue(CurrentLanguage::settingsKey(), 1);
    CurrentLanguage::initFromSettings(store);
    const QUrlQuery query = Utilities::standardRedirectCommandQuery("purchase", "download");
    const auto items = query.queryItems();
    ASSERT_EQ(items.size(), 6);
    const QStringList keys{"_redirect", "function", "app", "subfunction", "version", "lang"};
    const QStringList values{"command", "purchase", "Kestravon", "download", "3", "DE"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i].first, keys[i]);
        EXPECT_EQ(items[i].second, values[i]);
    }
    store.setValue(CurrentLanguage::settingsKey(), 2);
    CurrentLanguage::initFromSettings(store);
    QUrlQuery q;
    Utilities::addLangAndVersion(q);
    EXPECT_EQ(q.queryItemValue("lang"), QString("JP"));
    EXPECT_EQ(Utilities::standardRedirectCommandQueryWithoutLangAndVersion("f", "s").queryItems().size(), 4);
    const QUrl url = Utilities::standardRedirectUrl();
    EXPECT_EQ(url.scheme(), QString("http"));
    EXPECT_EQ(url.path(), QString("/redirect"));
    store.setValue(CurrentLanguage::settingsKey(), 0);
    CurrentLanguage::initFromSettings(store);
}

TEST(ConvertQString, StrictConversions)
{
    EXPECT_EQ(ConvertQString::to<int>("42"), 42);
    EXPECT_DOUBLE_EQ(ConvertQString::to<double>("12.5"), 12.5);
    EXPECT_FLOAT_EQ(ConvertQString::to<float>("0.25"), 0.25f);
    EXPECT_TRUE(ConvertQString::to<bool>("true"));
    EXPECT_FALSE(ConvertQString::to<bool>("false"));
    for (const char* text : {"True", "1", ""}) {
        try {
            ConvertQString::to<bool>(text);
            ADD_FAILURE() << text;
        } catch (const ConvertQString::Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("conversion from string '") + text + "' to bool failed");
        }
    }
    EXPECT_THROW(ConvertQString::to<int>("12.5"), ConvertQString::Error);
    EXPECT_THROW(ConvertQString::to<double>("x"), std::runtime_error);
    try {
        ConvertQString::to<float>(QString::fromUtf8("\xc3\xa9"));
    } catch (const ConvertQString::Error& e) {
        EXPECT_EQ(std::string(e.what()), "conversion from string '\xc3\xa9' to float failed");
    }
}

TEST(XmlHelpers, DocumentAndElements)
{
    QDomDocument doc = Utilities::Xml::getDomDocument();
    ASSERT_TRUE(doc.firstChild().isProcessingInstruction());
    EXPECT_EQ(doc.firstChild().toProcessingInstruction().data(), QString("version=\"1.0\" encoding=\"UTF-8\""));
    QDomElement root = Utilities::Xml::createElem(doc, "profiles");
    QDomText text = Utilities::Xml::createTextElem(root, "name", "a<b");
    EXPECT_EQ(text.data(), QString("a<b"));
    const std::string xml = doc.toString(-1).toStdString();
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<profiles><name>a&lt;b</name></profiles>"), std::string::npos) << xml;
}
