#pragma once
// The metadata browser panel: "Link to Catalogs", "Refine", one row per locked refinement, and
// the metadata tree. It keeps the tree model's container in step with the locked refinements,
// the tool box's search text and, when linked, the selected catalogue folders.
//
// The constructor, refinementString, setRefinements, useContainers and isCountingSelection live
// in a file of their own, so that tests of the controller can put doubles in their place.

#include "Catalogue/DbID.h"
#include "Asset/RefinementStrings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class BrowseMetaView;
class ContainerSelectionController;
class QCheckBox;
class QFrame;
class QPushButton;
class QueueToolBox;

class BrowseMetaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BrowseMetaWidget(QWidget* parent);
    ~BrowseMetaWidget() override;

    // Every locked refinement and the view's current one, joined by "and".
    RefinementStrings refinementString();
    // Every path of every locked refinement.
    QMap<QString, bool> pathsInPlay();
    // Replaces the locked refinements with their value paths and names.
    void setRefinements(const QList<RefinementStrings>& refinements, const QList<QList<QString>>& paths,
                        const QList<QList<QString>>& names);
    // Limits the counts to these catalogue folders.
    void useContainers(QList<DbID> containers, bool recursive);
    // Whether the counts follow the catalogue selection ("Link to Catalogs").
    bool isCountingSelection();
    void updateNContainerAsset();

    BrowseMetaView* m_view = nullptr;
    QFrame* m_controlsFrame = nullptr;
    QFrame* m_refinementsFrame = nullptr;
    QCheckBox* m_linkCheckBox = nullptr;
    QPushButton* m_refineButton = nullptr;
    QList<RefinementStrings> m_refinements;
    QList<QList<QString>> m_refinementPaths;
    QList<QList<QString>> m_refinementNames;
    QList<QFrame*> m_refinementRows;
    QueueToolBox* m_toolBox = nullptr;
    QList<DbID> m_containers;
    bool m_recursive = false;
    ContainerSelectionController* m_controller = nullptr;

Q_SIGNALS:
    // Declared for the meta-object; the panel tells the controller directly.
    void containerSelectionChanged(QWidget* view, bool addSelection);
    void refinementChanged();

public Q_SLOTS:
    void doRefine(RefinementStrings refine = RefinementStrings(), QList<QString> paths = QList<QString>(),
                  QList<QString> names = QList<QString>());
    void removeRefine();
    void countControlChanged(int state);

private:
    void setupUI();
    // Removes the locked refinement at `row` with its row frame.
    void dropRefinement(int row);
};
