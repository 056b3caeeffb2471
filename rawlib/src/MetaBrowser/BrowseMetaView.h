#pragma once
// The metadata browser's tree view and its selection model. Only what the container selection
// controller and its command call is declared so far; the view comes with the metadata browser.

#include "RefinementStrings.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTreeView>

class ContainerSelectionController;

class BrowseMetaView : public QTreeView
{
public:
    BrowseMetaView(QWidget* parent, const char* name);

    // The conditions of the selected metadata values, per catalogue.
    RefinementStrings refinementString();
    // Selects through the view's selection model so that the usual notices run.
    void forceSelection(const QItemSelection& selection);

    bool controlClicked = false;
    // Set when the locked refinements changed; the controller reads and clears it.
    bool refinementChanged = false;
    ContainerSelectionController* controller = nullptr;
};

class MetaSelectionModel : public QItemSelectionModel
{
public:
    MetaSelectionModel(QAbstractItemModel* model, BrowseMetaView* view);

    // The full paths of the selected items, in the selection's order.
    QStringList selectedPaths();

    BrowseMetaView* view = nullptr;
};
