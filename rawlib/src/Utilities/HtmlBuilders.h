/*
 * Assembles a report in one byte buffer owned by the page builder; table builders append to that
 * same buffer through a pointer. Output order is therefore call order, and a table has to be ended
 * before the page goes on.
 */
#pragma once
// Plain HTML5 report pages built as UTF-8 bytes. Texts are inserted unchanged (no escaping).

#include <QByteArray>
#include <QString>
#include <initializer_list>

class HtmlTableBuilder
{
public:
    explicit HtmlTableBuilder(QByteArray& page);
    ~HtmlTableBuilder();
    HtmlTableBuilder(const HtmlTableBuilder&) = delete;
    HtmlTableBuilder& operator=(const HtmlTableBuilder&) = delete;
    HtmlTableBuilder(HtmlTableBuilder&& other) noexcept;

    void finish();
    void beginRow();
    void endRow();
    void addHeaderCell(const char* text);
    void addHeaderRow(std::initializer_list<const char*> cells);
    void addDataCell(const QString& text);
    void addDataRow(std::initializer_list<QString> cells);

private:
    // Not owned; null once this builder has been moved from, which the destructor tests.
    QByteArray* m_page;
};

class HtmlPageBuilder
{
public:
    void beginDocument(const QString& title);
    void endDocument();
    void addParagraph(const QString& text);
    void addSpacer();
    void addSeparator();
    void addSpacedSeparator();
    HtmlTableBuilder beginTable();

    const QByteArray& page() const { return m_page; }
    QByteArray& page() { return m_page; }

private:
    QByteArray m_page;
};
