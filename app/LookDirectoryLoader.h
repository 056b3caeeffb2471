// Turns a folder tree of look tables into look groups: every folder that holds a description
// file ("localize.xml") gives that file's groups, every other folder that directly holds ".cube"
// files gives one group of them. The loader owns nothing it makes; the records outlive it.
#pragma once

#include <QList>
#include <QString>

class LookFile;
class LookGroup;

// True when `folder` directly holds a regular, non-hidden file whose suffix is exactly "cube".
bool containsCubes(QString folder);

class LookDirectoryLoader {
public:
    // An empty root means the user's looks folder.
    explicit LookDirectoryLoader(QString root);

    // Scans the tree, appending to the lists; `guidPrefix` goes before every hashed path.
    void load(QString guidPrefix);

    QList<LookFile*> files() const { return m_files; }
    // The description files' groups in the order found, then the folder groups.
    QList<LookGroup*> groups() const;

private:
    void loadFolder(const QString& folder, const QString& relative, const QString& base, const QString& prefix);

    QString m_root;
    QList<LookFile*> m_files;
    QList<LookGroup*> m_folderGroups;
};
