#pragma once
// The metadata browser panel: its tree view and its locked refinements. Only what the container
// selection controller and its command call is declared so far; the panel comes with the
// metadata browser.

#include "DbID.h"
#include "RefinementStrings.h"

#include <QList>
#include <QString>
#include <QWidget>

class BrowseMetaView;
class ContainerSelectionController;

class BrowseMetaWidget : public QWidget
{
public:
    explicit BrowseMetaWidget(QWidget* parent);

    // Every locked refinement and the view's current one, joined by "and".
    RefinementStrings refinementString();
    // Replaces the locked refinements with their value paths and names.
    void setRefinements(const QList<RefinementStrings>& refinements, const QList<QList<QString>>& paths,
                        const QList<QList<QString>>& names);
    // Limits the counts to these catalogue folders.
    void useContainers(QList<DbID> containers, bool recursive);
    // Whether the counts follow the catalogue selection ("Link to Catalogs").
    bool isCountingSelection();

    BrowseMetaView* m_view = nullptr;
    QList<RefinementStrings> m_refinements;
    QList<QList<QString>> m_refinementPaths;
    QList<QList<QString>> m_refinementNames;
    ContainerSelectionController* m_controller = nullptr;
};
