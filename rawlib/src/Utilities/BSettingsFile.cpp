// The text format of the settings store's files: key paths, value and list escapes, parsing,
// writing, and the replacement of a file on disk.

#include "Utilities/BSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>
#include <cstdio>

bool qt_verify_key(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return false;
    for (QChar c : path) {
        if (c == QLatin1Char('=') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
    }
    return true;
}

namespace BSettingsFormat {

QString groupKey(const QString& group, const QString& key)
{
    if (group.isEmpty() || group == QLatin1String("/"))
        return key.startsWith(QLatin1Char('/')) ? key : QLatin1Char('/') + key;
    if (group.endsWith(QLatin1Char('/')) || key.startsWith(QLatin1Char('/')))
        return group + key;
    return group + QLatin1Char('/') + key;
}

bool verifyKey(const QString& path)
{
    return qt_verify_key(path);
}

bool resolveEntry(const QString& path, QString& file, QString& group, QString& key)
{
    if (!qt_verify_key(path))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return false;
    file = parts.at(0);
    if (parts.size() == 2) {
        group = QStringLiteral("General");
        key = parts.at(1);
    } else {
        group = parts.at(1);
        key = parts.mid(2).join(QLatin1Char('/'));
    }
    return true;
}

bool resolveListing(const QString& path, QString& file, QString& group, QString& subPath)
{
    if (!qt_verify_key(path))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    file = parts.at(0);
    if (parts.size() == 1) {
        group = QStringLiteral("General");
        subPath = QString();
    } else {
        group = parts.at(1);
        subPath = parts.mid(2).join(QLatin1Char('/'));
    }
    return true;
}

QString decodeValue(const QString& text)
{
    QString value = QLatin1String("");
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            if (c != QLatin1Char('\\'))
                value.append(c);
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            value.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('0'))
            value = QString();
        else
            value.append(next);
    }
    return value;
}

QString encodeValue(const QString& value)
{
    if (value.isNull())
        return QStringLiteral("\\0");
    QString out = value;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out;
}

QString encodeList(const QStringList& list)
{
    if (list.isEmpty())
        return QString();
    QString out = QLatin1String("");
    for (const QString& element : list) {
        if (element.isNull()) {
            out += QLatin1String("^0");
        } else {
            QString escaped = element;
            escaped.replace(QLatin1Char('^'), QLatin1String("^^"));
            out += escaped;
        }
        out += QLatin1String("^e");
    }
    return out;
}

QStringList decodeList(const QString& value)
{
    QStringList list;
    if (value.isEmpty())
        return list;
    QString current = QLatin1String("");
    bool pending = false; // text after the last terminator
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('^')) {
            current.append(c);
            pending = true;
            continue;
        }
        if (i + 1 >= value.size())
            break; // a lone '^' at the very end adds nothing
        const QChar next = value.at(++i);
        if (next == QLatin1Char('e')) {
            list.append(current);
            current = QLatin1String("");
            pending = false;
        } else if (next == QLatin1Char('0')) {
            current = QString();
            pending = true;
        } else {
            current.append(next);
            pending = true;
        }
    }
    if (pending)
        list.append(current);
    return list;
}

bool replaceFile(const QString& path, const QString& text, bool failedBefore)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString tmp = target + QLatin1String(".tmp");
    QFile out(tmp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    bool ok = out.write(bytes) == bytes.size();
    ok = out.flush() && ok;
    out.close();
    ok = ok && out.error() == QFileDevice::NoError;
    // rename(2) replaces the target in one step: a run killed here leaves the old file or the new one,
    // never none.
    if (ok && !failedBefore)
        ok = ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) == 0;
    if (QFile::exists(tmp))
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)QFile::remove(tmp);
    return ok;
}

} // namespace BSettingsFormat

void BSettingsHeading::read(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable = true;
        return;
    }
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    stream.setAutoDetectUnicode(true);
    parseGroupValid = false;
    while (!stream.atEnd())
        parseLine(stream);
    parseGroupValid = false;
    parseGroup.clear();
}

void BSettingsHeading::parseLine(QTextStream& stream)
{
    const QString line = stream.readLine();
    if (line.isEmpty() || line.at(0) == QLatin1Char('#'))
        return;
    if (line.at(0) == QLatin1Char('[')) {
        QString name = line.mid(1);
        if (name.endsWith(QLatin1Char(']')))
            name.chop(1);
        parseGroup = name;
        parseGroupValid = true;
        if (!groups.contains(name))
            groups.insert(name, BSettingsGroup());
        return;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (!parseGroupValid || eq < 0)
        return;
    const QString key = line.left(eq).trimmed();

    // Decode the value, following continuation lines (a final unescaped backslash).
    QString value = QLatin1String("");
    QString text = line.mid(eq + 1);
    for (;;) {
        bool continued = false;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != QLatin1Char('\\')) {
                value.append(c);
                continue;
            }
            if (i + 1 >= text.size()) {
                continued = true;
                break;
            }
            const QChar next = text.at(++i);
            if (next == QLatin1Char('n'))
                value.append(QLatin1Char('\n'));
            else if (next == QLatin1Char('0'))
                value = QString();
            else
                value.append(next);
        }
        if (!continued || stream.atEnd())
            break;
        value.append(QLatin1Char('\n'));
        text = stream.readLine();
    }
    groups[parseGroup].entries.insert(key, value);
}

QString BSettingsHeading::text() const
{
    QString out;
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        if (g.value().entries.isEmpty())
            continue;
        out += QLatin1Char('[') + g.key() + QLatin1String("]\n");
        const QMap<QString, QString>& entries = g.value().entries;
        for (auto e = entries.constBegin(); e != entries.constEnd(); ++e)
            out += e.key() + QLatin1Char('=') + BSettingsFormat::encodeValue(e.value()) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out;
}
