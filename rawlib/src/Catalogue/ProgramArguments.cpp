/*
 * Sorts the command line once, in the constructor, into two flags, folders, supported files and
 * unknown options; what fits none of these is logged and dropped.
 */
#include "Catalogue/ProgramArguments.h"

#include "Utilities/FileUtilities.h"
#include "Globals/GlobalsServices.h"

#include <QDebug>
#include <QFileInfo>

ProgramArguments::ProgramArguments(QStringList arguments) : m_arguments(std::move(arguments))
{
    qDebug() << "Dorrin program arguments" << m_arguments;
    QStringList rest = m_arguments;
    // The first entry is the program itself, and removeFirst() must not be called on an empty
    // list.
    if (!rest.isEmpty())
        rest.removeFirst();
    // removeAll() returns how many entries it took out, so a repeated flag still gives true and
    // none reaches the loop.
    m_nuke = rest.removeAll(QStringLiteral("-nuke")) > 0;
    m_restart = rest.removeAll(QStringLiteral("-restart")) > 0;
    for (const QString& name : qAsConst(rest)) {
        const QFileInfo info(name);
        // An existing file whose name starts with '-' is still handled as a file, and a lone '-'
        // is no option.
        if (name.size() > 1 && name.startsWith(QLatin1Char('-')) && !info.exists())
            m_unknownOptions.append(name);
        else if (info.isDir())
            m_folders.append(info.absoluteFilePath());
        else if (extensionCategory(info) == 0)
            qDebug() << "Unsupported file " << info.absoluteFilePath();
        else if (info.exists())
            m_fileNames.append(info.absoluteFilePath());
        else
            qDebug() << "Commandline processing - File doesn't exist: " << name;
    }
}

ProgramArguments::~ProgramArguments() = default;

namespace GlobalsServices {
ProgramArguments* createProgramArguments(const QStringList& arguments) { return new ProgramArguments(arguments); }
void destroyProgramArguments(ProgramArguments* arguments) { delete arguments; }
} // namespace GlobalsServices
