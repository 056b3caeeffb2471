#pragma once
// The metadata browser's tree view and its selection model. The selected values become one SQL
// condition per mounted catalogue that narrows the thumbnail view's container; every effective
// selection change goes through the container selection controller's two hooks.
//
// The constructor, refinementString and forceSelection live in files of their own, as do the
// selection model's constructor and selectedPaths, so that tests of the controller can put
// doubles in their place.

#include "Asset/RefinementStrings.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMap>
#include <QStringList>
#include <QTreeView>

class ContainerSelectionController;

class BrowseMetaView : public QTreeView
{
    Q_OBJECT
public:
    BrowseMetaView(QWidget* parent, const char* name);
    ~BrowseMetaView() override;

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;

    // The conditions of the selected metadata values, per catalogue.
    RefinementStrings refinementString();
    // The full display name of every selected item, in the selection model's order.
    QStringList refinementDisplayStringList();
    // The full path of every selected item, in the selection model's order.
    QStringList pathString();
    // Selects through the view's selection model so that the usual notices run.
    void forceSelection(const QItemSelection& selection);

    // Set by a press with exactly Control; the controller reads and clears it.
    bool controlClicked = false;
    // Set when the locked refinements changed; the controller reads and clears it.
    bool refinementChanged = false;
    ContainerSelectionController* controller = nullptr;

Q_SIGNALS:
    void containerSelectionChanged(QWidget* view, bool addSelection);

public Q_SLOTS:
    void refinementUpdated(QMap<QString, bool> pathsInPlay);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

protected Q_SLOTS:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void expanded(const QModelIndex& index);
    void collapsed(const QModelIndex& index);
};

class MetaSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    MetaSelectionModel(QAbstractItemModel* model, BrowseMetaView* view);

    // The full paths of the selected items, in the selection's order.
    QStringList selectedPaths();

    BrowseMetaView* view = nullptr;
    using QItemSelectionModel::select;

public Q_SLOTS:
    // Drops a request that leaves the selection as it is; otherwise tells the controller before
    // and after.
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
};
