#pragma once
// An outside image editor, identified by the absolute path of its program, and the lookup of
// installed editors through the desktop entries of the XDG application folders.

#include "lmv/BoundedSetting.h"
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <vector>

namespace ExternalEditor {

// Compares two paths ignoring case and nothing else; negative, zero or positive.
int comparePaths(const QString& a, const QString& b);

class App
{
public:
    App() = default;
    // Stored as given, unchecked (stored lists are read this way).
    App(const QString& path) : m_path(path) {}
    // The canonical path of an existing program; empty when it does not exist.
    static App fromValidPath(const QString& path);

    const QString& path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }
    // The program's file name, shown in menus and combo boxes.
    QString uiName() const;
    // The theme icon named after the program, or a null icon.
    QIcon icon() const;

    bool operator==(const App& other) const { return comparePaths(m_path, other.m_path) == 0; }
    bool operator!=(const App& other) const { return !(*this == other); }
    bool operator<(const App& other) const { return comparePaths(m_path, other.m_path) < 0; }

    // A stored list of editors: a string list of their paths, read back exactly as stored.
    struct Serializer
    {
        template <class Container> static Container readCollection(QSettings& store, const QString& key)
        {
            Container result;
            for (const QString& path : lmv::readList(store, key))
                result.push_back(App(path));
            return result;
        }
        template <class Container>
        static void writeCollection(QSettings& store, const QString& key, const Container& apps)
        {
            QStringList paths;
            for (const App& app : apps)
                paths << app.path();
            store.setValue(key, paths);
        }
    };

private:
    QString m_path;
};

// The program that the desktop entry `identifier` (such as "gimp.desktop") starts, found in the
// XDG application folders; empty when there is no such entry or program.
App appFromIdentifier(const QString& identifier);
// The known image editors that are installed, in the order of the fixed table.
std::vector<App> detectApps();
// The desktop-entry ids that detectApps looks for.
const QStringList& knownEditorIdentifiers();

} // namespace ExternalEditor

Q_DECLARE_METATYPE(ExternalEditor::App)
