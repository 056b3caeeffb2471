// The page template and the table rows of the report pages.

#include "Utilities/HtmlBuilders.h"

namespace {
// Each % marks a place for the title, three in all; a % written for any other purpose, such as a
// CSS width, would be replaced too.
const char* const kTemplate =
    "<!doctype html>\n"
    "\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "  <meta charset=\"utf-8\">\n"
    "\n"
    "  <title>%</title>\n"
    "  <meta name=\"description\" content=\"%\">\n"
    "  <meta name=\"author\" content=\"Veltro Corp.\">\n"
    "\n"
    "  <style>\n"
    "    table, th, td {\n"
    "      border: 1px solid black;\n"
    "    }\n"
    "    hr {\n"
    "      border-width: 5px;\n"
    "    }\n"
    "  </style>\n"
    "</head>\n"
    "\n"
    "<body>\n"
    "  <h1 align=\"center\">%</h1>\n"
    "\n";
}

void HtmlPageBuilder::beginDocument(const QString& title)
{
    // Assigns rather than appends, so whatever the page held before is dropped: call it first.
    m_page = QByteArray(kTemplate).replace('%', title.toUtf8());
}

// Closes the page but no table: a table builder still alive would write its closing tag behind the
// end of the document.
void HtmlPageBuilder::endDocument()
{
    m_page += "\n</body>\n</html>\n";
}

void HtmlPageBuilder::addParagraph(const QString& text)
{
    m_page += "\n  <p>\n    " + text.toUtf8() + "\n  </p>\n";
}

void HtmlPageBuilder::addSpacer()
{
    m_page += "  <br/>\n";
}

void HtmlPageBuilder::addSeparator()
{
    m_page += "  <hr/>\n";
}

void HtmlPageBuilder::addSpacedSeparator()
{
    m_page += "  <br/>\n  <hr/>\n  <br/>\n";
}

// The builder keeps a pointer to this page's bytes, so the page builder must not be destroyed
// while the table is being written.
HtmlTableBuilder HtmlPageBuilder::beginTable()
{
    return HtmlTableBuilder(m_page);
}

HtmlTableBuilder::HtmlTableBuilder(QByteArray& page) : m_page(&page)
{
    *m_page += "  <table>\n";
}

HtmlTableBuilder::HtmlTableBuilder(HtmlTableBuilder&& other) noexcept : m_page(other.m_page)
{
    // Leaves other's destructor nothing to write. No rows may be added through other afterwards,
    // as the row methods use the pointer unchecked.
    other.m_page = nullptr;
}

HtmlTableBuilder::~HtmlTableBuilder()
{
    if (m_page)
        *m_page += "  </table>\n";
}

void HtmlTableBuilder::finish()
{
    *m_page += "  </table>\n";
}

void HtmlTableBuilder::beginRow()
{
    *m_page += "    <tr>\n";
}

void HtmlTableBuilder::endRow()
{
    *m_page += "    </tr>\n";
}

void HtmlTableBuilder::addHeaderCell(const char* text)
{
    *m_page += QByteArray("      <th>") + text + "</th>\n";
}

void HtmlTableBuilder::addHeaderRow(std::initializer_list<const char*> cells)
{
    beginRow();
    for (const char* cell : cells)
        addHeaderCell(cell);
    endRow();
}

void HtmlTableBuilder::addDataCell(const QString& text)
{
    *m_page += "      <td>" + text.toUtf8() + "</td>\n";
}

void HtmlTableBuilder::addDataRow(std::initializer_list<QString> cells)
{
    beginRow();
    for (const QString& cell : cells)
        addDataCell(cell);
    endRow();
}
