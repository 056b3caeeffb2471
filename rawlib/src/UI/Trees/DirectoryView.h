#pragma once
// The file-system folder tree. Only what the container selection controller and its command
// call is declared so far; the tree itself comes with the navigation trees.

#include <QString>
#include <QTreeWidget>

class ContainerSelectionController;

class DirectoryView : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

    virtual void setDir(const QString& path);
    // Clears the tree's selection, its current folder and the organize window's browse folder.
    virtual void clearSelection();
    // The current folder; empty when none is chosen.
    virtual QString cleanDir();
    // Reads the tree again and selects the current folder again.
    virtual void refresh();

    ContainerSelectionController* selectionController = nullptr;
};
