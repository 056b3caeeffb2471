/*
 * Judges a typed file name against the entries its folder has at that moment and a set of
 * forbidden characters, and in fixup() numbers a taken name and replaces those characters. Both
 * ways complete the text with the suffix first and compare without regard to case.
 */
#include "UI/Dialogs/CFilenameValidator.h"

#include <QDir>

namespace {
const QString kForbidden = QStringLiteral("<>:\"/\\|?*");

bool containsIgnoringCase(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}
} // namespace

CFilenameValidator::CFilenameValidator(QObject* parent, QFileInfo folder, QString suffix)
    : QValidator(parent), m_folder(std::move(folder)), m_suffix(std::move(suffix))
{
}

QString CFilenameValidator::candidate(const QString& text) const
{
    // Null and empty differ: "a" with the suffix "jpg" is "a.jpg", with an empty suffix that is
    // not null it is "a.".
    return m_suffix.isNull() ? text : text + QLatin1Char('.') + m_suffix;
}

QStringList CFilenameValidator::entries() const
{
    QFileInfo folder(m_folder.filePath()); // looked at anew on every call
    if (!folder.exists() || !folder.isDir())
        return {};
    return QDir(folder.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

QValidator::State CFilenameValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Intermediate;
    const QString name = candidate(input);
    if (name.startsWith(QLatin1Char('.')))
        return Invalid;
    // A taken name is Intermediate, not Invalid, so that typing can go on from "shot" to "shot2".
    if (containsIgnoringCase(entries(), name))
        return Intermediate;
    for (QChar c : kForbidden) {
        if (name.contains(c))
            return Invalid;
    }
    return Acceptable;
}

void CFilenameValidator::fixup(QString& input) const
{
    if (input.isEmpty())
        return;
    const QStringList names = entries();
    if (containsIgnoringCase(names, candidate(input))) {
        // With "shot" and "shot 2" taken, the input "shot" becomes "shot 3".
        int n = 2;
        while (containsIgnoringCase(names, candidate(input + QLatin1Char(' ') + QString::number(n))))
            ++n;
        input += QLatin1Char(' ') + QString::number(n);
    }
    for (QChar c : kForbidden)
        input.replace(c, QLatin1Char('_'));
}
