// The catalogues panel shows the model it is given, through a sorting proxy its view and its
// selection share.
#include "UI/Kit/CatalogsDWidget.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"
#include "KitApp.h"

#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

TEST(CatalogsPanel, ItsViewShowsTheGivenModelAndSelectsInIt)
{
    kitApp();
    DBModel model;
    CatalogsDWidget panel(&model, nullptr);
    DBView* view = panel.dbView();
    ASSERT_NE(view, nullptr);
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(view->model());
    ASSERT_NE(proxy, nullptr) << "the view shows no model";
    EXPECT_EQ(proxy->sourceModel(), &model);
    EXPECT_EQ(proxy->rowCount(), model.rowCount());
    ASSERT_NE(view->selectionModel(), nullptr);
    EXPECT_EQ(view->selectionModel()->model(), proxy) << "the selection works on another model than the view";
}
