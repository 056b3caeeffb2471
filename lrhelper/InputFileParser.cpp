#include "InputFileParser.h"

#include <QDebug>
#include <QFile>

InputFileParser::InputFileParser(const QString& inputFilePath) : m_inputFilePath(inputFilePath) {}

namespace {

// One line without its line feed and a carriage return before it; empty past the end.
QString readLine(QFile& file)
{
    QByteArray line = file.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

}  // namespace

bool InputFileParser::parse()
{
    qDebug() << "m_inputFilePath= " << m_inputFilePath;
    QFile file(m_inputFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    readLine(file);
    const QString preset = readLine(file);
    readLine(file);
    readLine(file);
    QStringList files;
    while (!file.atEnd())
        files << readLine(file);
    file.close();
    m_preset = preset;
    m_files = files;
    return true;
}
