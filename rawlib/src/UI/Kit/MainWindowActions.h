#pragma once
// The main window's actions by their "Action" id and its action groups by their "Group"
// number, for widgets that share them. Without a main window there are none.

#include <QList>

class QAction;

namespace MainWindowActions {
enum Id {
    NewCatalog = 1,
    OpenCatalog = 2,
    CloseCatalog = 3,
    NewLibraryFolder = 52,
    WriteStandardXmp = 150,
    WriteKestravonXmp = 151,
    SeparatorAction = 171,
};
enum Group { CatalogGroup = 12 };

// The action carrying that "Action" id; null when none.
QAction* action(int id);
// The actions of that "Group", in the window's order; empty without a main window.
QList<QAction*> group(int number);
} // namespace MainWindowActions
