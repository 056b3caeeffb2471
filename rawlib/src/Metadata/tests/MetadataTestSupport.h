#pragma once
// Shared set-up of the metadata tests: both option tables built as the library's start-up builds
// them, and the XMP namespaces registered.

#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Options/XmpNamespaces.h"

#include <QStringList>
#include <QtGlobal>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void buildMetadataTables()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    TXMPMeta<XQString> meta;
    registerXMP(meta);
}

// Collects the debug messages written while it lives.
class DebugLines {
public:
    DebugLines()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&DebugLines::handle);
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList list;
        return list;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines() << message; }
    QtMessageHandler m_previous;
};
