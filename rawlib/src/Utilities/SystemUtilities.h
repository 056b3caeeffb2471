#pragma once
// What the library asks of the desktop: the trash, per-user and shared data folders, printers,
// starting outside applications, and a few user-interface helpers.

#include <QString>
#include <QStringList>

class QIcon;
class QImage;
class QPainter;

namespace dorrin {
QString trashLocation(QString path);
QString trashPath(QString path);
bool moveToTrash(const QStringList& paths, QStringList& trashed);
[[nodiscard]] bool removeFromTrash(const QStringList& formerPaths, const QStringList& trashedPaths);
bool canMoveToTrash(QString path);
bool deleteImmediately(const QStringList& paths);
bool printerExists(QString name);
// Opens the files in the named application; every argument reaches it as one argument.
bool launchProcess(const QString& application, const QString& argumentText, const QString& unused = QString());
bool launchProcessWithPathArgs(const QString& application, QStringList paths);
// The arguments of an argument text: split at blanks, a double-quoted part is one argument.
QStringList splitArguments(const QString& text);
// The program that opens files in a named application (a setting; see launchProcess).
QString launcherProgram();
}

enum { UserDomain = 0, LocalDomain = 1 };
QString macApplicationSupportPath(int domain);
QString macUserApplicationSupportPath();
QString macSystemApplicationSupportPath();

bool openExternal(QString& a, QString& b);
void mySetPriority(int priority);
bool shiftKeyPressed();
bool altKeyPressed();
bool controlKeyPressed();
double painterZoom(QPainter& painter);
void fixIconSet(QIcon& icon);
void warnImage(QImage& image);
// warnImage with explicit levels (warnImage takes them from the preferences).
void warnImage(QImage& image, int shadowLevel, int highlightLevel);
