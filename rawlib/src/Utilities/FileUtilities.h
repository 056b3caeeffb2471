#pragma once
// Copying, naming, checking, creating and removing files and folders.

#include "Utilities/BString.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstdio>

class QLabel;

enum CopyMode { CopyOverwrite = 0, CopyAsk = 1, CopyRename = 2 };
enum CopyStateValue { CopyYes = 0, CopyNo = 1, CopyYesToAll = 2, CopyNoToAll = 3, CopyCancel = 4 };
typedef int CopyState;

namespace Ui {
// The form of the replace dialog: the message and one button per answer.
class ReplaceFileDialog
{
public:
    void setupUi(QDialog* dialog);
    QLabel* label = nullptr;
};
}

class ReplaceFileDialog : public QDialog, public Ui::ReplaceFileDialog
{
public:
    explicit ReplaceFileDialog(QWidget* parent = nullptr);
    CopyState state() const { return m_state; }
    void choose(CopyState state);

private:
    CopyState m_state = CopyNo;
};

QString uniqueName(QString path);
bool checkDestination(QString& path, CopyMode mode, CopyState& state, QWidget* parent);
[[nodiscard]] bool rmdirRecursive(QString folder, bool result);
[[nodiscard]] bool mkdirRecursive(QString path);
[[nodiscard]] bool checkAndCreate(QString path);
[[nodiscard]] bool DBcheckAndCreate(QString path, uint64_t catalogue);
[[nodiscard]] bool DBmkdirRecursive(QString path, bool unused, uint64_t catalogue);
int extensionCategory(const QFileInfo& info);
QString makeTmpDBPath(QString path);
[[nodiscard]] bool recycleFile(const QString& path);
FILE* unifopen(BString path);
void printQString(const QString* text);

namespace dorrin {
[[nodiscard]] bool copyAndRename(QString source, QString wanted, QString& result);
// Copies what the target lacks; false when a part of it could not be copied.
[[nodiscard]] bool copyFiles(QString source, QString target);
[[nodiscard]] bool rmdir(const QString& folder);
bool checkFile(const QString& path, const QDir& folder, bool relative);
bool checkFolder(const QString& path, const QDir& folder, bool relative);
}

// What the file utilities ask of other subsystems: camera readers' suffixes and the catalogue's
// folder tables. The reader registry answers the first (CameraReader.Utils/FileUtilitiesExtensions.cpp);
// the catalogue's two live in Catalogue/CatalogueFolders.cpp.
namespace FileUtilitiesServices {
// ".CR2" style, upper case.
bool supportedUpperCaseExtension(const QString& dotSuffix);
// The catalogue's folder; empty when there is no catalogue of that index.
QString catalogueFolder(uint64_t catalogue);
// Registers folder (with its parent folder parent) as a container of the catalogue.
bool registerFolder(uint64_t catalogue, const QString& parent, const QString& folder);
}
