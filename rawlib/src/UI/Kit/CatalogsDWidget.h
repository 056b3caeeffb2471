#pragma once
// The catalogue dock panel: the search field over the catalogue tree.

#include "UI/Panels/DWidget.h"

class CSimpleSearchWidget;
class DBModel;
class DBView;

class CatalogsDWidget : public DWidget
{
    Q_OBJECT
public:
    // The model stays the caller's.
    CatalogsDWidget(DBModel* model, QWidget* parent);

    CSimpleSearchWidget* searchWidget() const { return m_search; }
    DBView* dbView() const { return m_view; }

private:
    CSimpleSearchWidget* m_search;
    DBView* m_view;
};
