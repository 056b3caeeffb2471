/*
 * Holds the templates in two maps, by name and by template, and copies the first to and from the
 * language's text file. Loading fills both maps through add, so lines from the file get the same
 * trimming and the same refusal of blank names as entries from callers. Adding and removing change
 * memory first and write the file only when asked. The path is worked out anew at every load and
 * save, so a change of language moves both to another file.
 */
#include "Rename/RenameFormats.h"

#include "Globals/Globals.h"
#include "Utilities/Product.h"
#include "Rename/TextFileCommit.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace {
const QString kSeparator = QStringLiteral("|||");

void logFileFailure(const QString& path)
{
    qDebug() << "Failed to open rename formats file: " << path;
}
} // namespace

RenameFormats::RenameFormats()
{
    load();
}

QString RenameFormats::filePath()
{
    const QString home = globals ? QString(globals->userHome) : QString();
    return home + QLatin1String("/locale/") + CurrentLanguage::get().name() + QLatin1String("/rename.txt");
}

void RenameFormats::load()
{
    const QString path = filePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logFileFailure(path);
        return;
    }
    // Cleared only once the file is open: a failed load keeps the entries already held.
    m_templates.clear();
    m_names.clear();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString line;
    while (in.readLineInto(&line)) {
        // The first separator ends the name: "Spaced|||[a]|||b" gives the template "[a]|||b".
        const int at = line.indexOf(kSeparator);
        if (at >= 0)
            add(line.left(at), line.mid(at + kSeparator.size()), false);
    }
}

void RenameFormats::save()
{
    const QString path = filePath();
    QString text;
    for (auto it = m_templates.constBegin(); it != m_templates.constEnd(); ++it)
        text += it.key() + kSeparator + it.value() + QLatin1Char('\n');
    // Through a temporary file: a failed write keeps every template of the old file.
    if (!TextFileCommit::write(path, text.toUtf8()))
        logFileFailure(path);
}

void RenameFormats::add(const QString& name, const QString& tmpl, bool save)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return;
    const QString t = tmpl.trimmed();
    m_templates.insert(n, t);
    // When two names share a template, the one added last answers name().
    m_names.insert(t, n);
    if (save)
        this->save();
}

void RenameFormats::remove(const QString& name, bool save)
{
    const QString n = name.trimmed();
    const QString t = m_templates.value(n);
    // An empty template looks the same as an unknown name here, so neither is removed.
    if (t.isEmpty())
        return;
    m_templates.remove(n);
    m_names.remove(t);
    if (save)
        this->save();
}

QString RenameFormats::format(const QString& name) const
{
    return m_templates.value(name.trimmed());
}

QString RenameFormats::name(const QString& tmpl) const
{
    return m_names.value(tmpl.trimmed());
}
