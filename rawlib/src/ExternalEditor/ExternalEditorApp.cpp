/*
 * Turns a desktop-entry id into an editor: appFromIdentifier finds the entry file, execOf pulls
 * out its Exec value, execProgram cuts that down to the program, and fromValidPath stores its
 * canonical path. A step that finds nothing yields an empty string, which ends the lookup as an
 * empty App, so callers test isEmpty(). detectApps runs this lookup over the fixed id table and
 * keeps the hits.
 */
#include "ExternalEditor/ExternalEditorApp.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {
const int s_appMetaType = qRegisterMetaType<ExternalEditor::App>("ExternalEditor::App");

// The first word of a desktop entry's Exec value: the program (quoted or plain).
QString execProgram(const QString& exec)
{
    const QString text = exec.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        QString word;
        for (int i = 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // The bound keeps at() inside the text: a backslash as the last character is taken as
            // a plain character, and the loop then ends without a closing quote.
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                word += text.at(++i);
            } else if (c == QLatin1Char('"')) {
                return word;
            } else {
                word += c;
            }
        }
        return QString();
    }
    const int blank = text.indexOf(QLatin1Char(' '));
    // "pinta-standin %F" gives "pinta-standin"; the field codes after the blank are dropped.
    return blank < 0 ? text : text.left(blank);
}

// The Exec value of the [Desktop Entry] group of a desktop entry file.
QString execOf(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inMain = false;
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A later group header switches this off again, so the Exec lines of action groups are
            // not taken.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inMain && line.startsWith(QLatin1String("Exec"))) {
            const int eq = line.indexOf(QLatin1Char('='));
            // The prefix test above also lets longer keys such as "ExecX" through; comparing the
            // trimmed text before '=' rejects them and still accepts "Exec = gimp".
            if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec"))
                return line.mid(eq + 1);
        }
    }
    return QString();
}
} // namespace

int ExternalEditor::comparePaths(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

ExternalEditor::App ExternalEditor::App::fromValidPath(const QString& path)
{
    // canonicalFilePath resolves links and "..", so two routes to one program compare equal.
    return App(QFileInfo(path).canonicalFilePath());
}

QString ExternalEditor::App::uiName() const
{
    return QFileInfo(m_path).fileName();
}

QIcon ExternalEditor::App::icon() const
{
    const QString name = uiName();
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return QIcon();
    return QIcon::fromTheme(name);
}

ExternalEditor::App ExternalEditor::appFromIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return App();
    QString id = identifier;
    if (!id.endsWith(QLatin1String(".desktop")))
        id += QLatin1String(".desktop");
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (entry.isEmpty())
        return App();
    const QString program = execProgram(execOf(entry));
    if (program.isEmpty())
        return App();
    // A bare program name is searched on the PATH, which gives an empty string when nothing
    // executable matches; an absolute one still needs the existence check below.
    const QString path = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return App();
    return App::fromValidPath(path);
}

const QStringList& ExternalEditor::knownEditorIdentifiers()
{
    static const QStringList ids = {
        QStringLiteral("gimp.desktop"),          QStringLiteral("org.kde.krita.desktop"),
        QStringLiteral("org.kde.kolourpaint.desktop"), QStringLiteral("mtpaint.desktop"),
        QStringLiteral("pinta.desktop"),         QStringLiteral("org.gnome.eog.desktop"),
    };
    return ids;
}

std::vector<ExternalEditor::App> ExternalEditor::detectApps()
{
    std::vector<App> found;
    for (const QString& id : knownEditorIdentifiers()) {
        const App app = appFromIdentifier(id);
        if (!app.isEmpty())
            found.push_back(app);
    }
    return found;
}
