// Only a copy or a move is a drop onto the keyword tree: any other action is refused before the
// data is read, even where a move of the same keywords would be taken, and changes nothing.
#include "KeywordUiSupport.h"

#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"

#include <QMimeData>

#include <memory>

using kwui::dump;

using kwtest::kw;

namespace {

class KeywordDropActions : public kwui::ManagerFolder
{
protected:
    void SetUp() override
    {
        kwui::ManagerFolder::SetUp();
        ASSERT_TRUE(keywords->addKeywords({kw("Places", {kw("Europe", {kw("Paris")})}), kw("Animals", {kw("Dogs")})},
                                          keywords->getRoot(), -1));
    }
};

TEST_F(KeywordDropActions, OnlyACopyOrAMoveIsTaken)
{
    const QString shape = dump(kwModel);
    ASSERT_EQ(shape, "Places(Europe(Paris)),Animals(Dogs)");
    std::unique_ptr<QMimeData> dogs(kwModel->mimeData({at("Animals;Dogs")}));
    ASSERT_TRUE(dogs);
    const int commands = Commander::instance()->count();
    for (Qt::DropAction action : {Qt::LinkAction, Qt::IgnoreAction, Qt::TargetMoveAction}) {
        SCOPED_TRACE(int(action));
        EXPECT_FALSE(kwModel->dropMimeData(dogs.get(), action, -1, 0, at("Places")));
        EXPECT_EQ(dump(kwModel), shape);
        EXPECT_EQ(Commander::instance()->count(), commands);
    }
    // The same keyword moved there is taken: the refusals above are the action's.
    ASSERT_TRUE(kwModel->dropMimeData(dogs.get(), Qt::MoveAction, -1, 0, at("Places")));
    EXPECT_EQ(dump(kwModel), "Places(Europe(Paris),Dogs),Animals");
}

} // namespace
