/*
 * Wires the caller's model through a sort proxy into the tree view, then stacks search field and
 * view in one content widget.
 */
#include "UI/Kit/CatalogsDWidget.h"

#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"

#include <QSortFilterProxyModel>
#include <QVBoxLayout>

CatalogsDWidget::CatalogsDWidget(DBModel* model, QWidget* parent)
    : DWidget(parent, nullptr), m_search(new CSimpleSearchWidget(this)), m_view(new DBView(this, "Catalogs"))
{
    setObjectName(QStringLiteral("Catalogs"));
    // The style sheet has a rule of its own for this name.
    m_view->setObjectName(QStringLiteral("DBView"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSearchWidget(m_search);

    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setSortRole(Qt::DisplayRole);
    m_view->setModel(proxy);
    // A view accepts only a selection model built on the model it shows, hence the proxy here; it
    // comes after setModel, which installs a selection model of its own.
    auto* selection = new DBSelectionModel(proxy, m_view);
    m_view->setSelectionModel(selection);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Catalogs"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding to this layout moves the widget from the panel to content.
    layout->addWidget(m_search);
    layout->addWidget(m_view);
    setWidget(content);
}
