// Only a copy or a move is a drop onto the keyword tree: any other action is refused before the
// data is read, even where a move of the same keywords would be taken, and changes nothing.
#include "KeywordUiSupport.h"

#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"

#include <QMimeData>

#include <memory>

using kwui::dump;

namespace {

CKeyword* kw(const char* name, QList<CKeyword*> children = {})
{
    auto* k = new CKeyword(QString::fromUtf8(name), nullptr, false);
    for (CKeyword* c : children) {
        c->setParent(k);
        k->addChild(c, -1);
    }
    return k;
}

class KeywordDropActions : public kwtest::UserFolder
{
protected:
    void SetUp() override
    {
        kwtest::UserFolder::SetUp();
        globals->mainWindow = nullptr;
        globals->userHome = BString(home.path());
        manager.reset(new CKeywordManager);
        keywords = manager->keywordsController();
        kwModel = manager->view()->keywordModel();
        ASSERT_TRUE(keywords->addKeywords({kw("Places", {kw("Europe", {kw("Paris")})}), kw("Animals", {kw("Dogs")})},
                                          keywords->getRoot(), -1));
    }
    void TearDown() override
    {
        manager.reset();
        mainDouble() = nullptr;
        kwtest::UserFolder::TearDown();
    }
    QModelIndex at(const QString& path) { return kwModel->createModelIndex(keywords->findKeyword(path)); }

    std::unique_ptr<CKeywordManager> manager;
    CKeywordsController* keywords = nullptr;
    CKeywordModel* kwModel = nullptr;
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
