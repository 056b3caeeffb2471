#include "Utilities/BError.h"

#include <QDebug>

BError::BError(QString message, IBError::eType type, QString file, int line)
    : m_message(std::move(message)), m_type(type), m_file(std::move(file)), m_line(line)
{
}

QString BError::errorMessage() const
{
    // One argument at a time, as the log format has always been built.
    return QStringLiteral("BError: type = %1, \"%2\" in file %3:%4")
        .arg(static_cast<int>(m_type))
        .arg(m_message)
        .arg(m_file)
        .arg(m_line);
}

void BError::printMessage() const
{
    qDebug("%s", errorMessage().toLocal8Bit().constData());
}
