#include "Utilities/BError.h"

#include <QDebug>

BError::BError(QString message, IBError::eType type, QString file, int line)
    : m_message(std::move(message)), m_type(type), m_file(std::move(file)), m_line(line)
{
}

QString BError::errorMessage() const
{
    // In one call, so that a "%1" in the message or the file name stays as it is.
    return QStringLiteral("BError: type = %1, \"%2\" in file %3:%4")
        .arg(QString::number(static_cast<int>(m_type)), m_message, m_file, QString::number(m_line));
}

void BError::printMessage() const
{
    qDebug("%s", errorMessage().toLocal8Bit().constData());
}
