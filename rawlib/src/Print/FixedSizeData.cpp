/*
 * Keeps the named print sizes and moves them between memory and a text file. The controller owns
 * its entries: loadData replaces the whole list with one entry per line that parses, and saveData
 * writes the list back through toString. fromString and toString must agree on separator, field
 * order and unit words. A size stays in the unit it was given in and is converted only when
 * millimetres are asked for.
 */
#include "Print/FixedSizeData.h"
#include "lmv/BoundedSetting.h"

#include "Globals/Globals.h"
#include "Utilities/Product.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

FixedSizeData::FixedSizeData(const QString& name, sizeUnits unit, double width, double height)
    : m_name(name), m_unit(unit), m_width(width), m_height(height)
{
}

void FixedSizeData::setSize(QSizeF size, sizeUnits unit)
{
    m_width = size.width();
    m_height = size.height();
    m_unit = unit;
}

QSizeF FixedSizeData::sizeMM() const
{
    // A 4 by 6 inch entry gives 101.6 by 152.4.
    const double f = m_unit == Millimetres ? 1.0 : 25.4;
    return QSizeF(m_width * f, m_height * f);
}

bool FixedSizeData::fromString(QString& line)
{
    const QStringList fields = line.split(QLatin1Char('|'));
    // Checked before the first assignment, so a short line changes nothing; fields after the
    // fourth are ignored.
    if (fields.size() < 4)
        return false;
    m_name = fields.at(0);
    // Only "mm", in upper or lower case, means millimetres; an empty or unknown unit reads as
    // inches.
    m_unit = fields.at(1).simplified().toUpper() == QLatin1String("MM") ? Millimetres : Inches;
    // A field that is no number reads as 0; a size is one the panel offers (at most 999.99).
    m_width = lmv::realFrom(fields.at(2), QStringLiteral("width"), 0.0, 0.0, 999.99);
    m_height = lmv::realFrom(fields.at(3), QStringLiteral("height"), 0.0, 0.0, 999.99);
    return true;
}

QString FixedSizeData::toString() const
{
    // The texts go in with a single arg call, so a "%2" inside a name is not taken for a
    // placeholder.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(m_name,
             m_unit == Millimetres ? QStringLiteral("mm") : QStringLiteral("in"),
             QString::number(m_width, 'g', 6),
             QString::number(m_height, 'g', 6));
}

FixedSizeDataController::~FixedSizeDataController() { clear(); }

void FixedSizeDataController::clear()
{
    qDeleteAll(m_list);
    m_list.clear();
}

QString FixedSizeDataController::filePath()
{
    return (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/locale/")
           + CurrentLanguage::get().name() + QStringLiteral("/printFixedSizes.txt");
}

bool FixedSizeDataController::loadData()
{
    // Runs before the file is looked at: a failed load leaves an empty list, and entry pointers
    // obtained earlier are no longer valid.
    clear();
    const QString path = filePath();
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug("Couldn't open %s for reading", QFile::encodeName(path).constData());
        return false;
    }
    QTextStream in(&file); // the system's locale encoding
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.trimmed().isEmpty())
            continue;
        auto* entry = new FixedSizeData;
        if (entry->fromString(line))
            m_list.append(entry);
        else
            delete entry;
    }
    return true;
}

bool FixedSizeDataController::saveData()
{
    const QString path = filePath();
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QFileInfo(path).absolutePath());
    // The list is written beside the file and moved over it only when complete, so a failed
    // save leaves the old list as it was.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        QTextStream out(&file);
        for (const FixedSizeData* entry : m_list)
            out << entry->toString() << '\n';
        // The stream buffers its text, so a write error may show only after this flush; commit
        // must come after it.
        out.flush();
        ok = out.status() == QTextStream::Ok && file.commit();
    }
    if (!ok)
        qDebug("Couldn't open %s for writing", QFile::encodeName(path).constData());
    return ok;
}

FixedSizeData* FixedSizeDataController::findByName(QString name)
{
    for (FixedSizeData* entry : m_list)
        if (entry->name() == name)
            return entry;
    return nullptr;
}
