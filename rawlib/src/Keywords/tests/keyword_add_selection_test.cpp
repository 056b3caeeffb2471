// Where the Add and Add Child commands of the keyword window put the new keyword: beside or under
// the selected keyword, and at the top level when nothing is selected.
// The controller is compiled in here with Qt's precondition checks on, as a debug build has them:
// asking an empty selection for its first keyword aborts instead of reading past the list.
#define QT_FORCE_ASSERTS
#include "../CKeywordsController.cpp"

#include "../../UI/Keywords/tests/KeywordUiSupport.h"

#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"

#include <QItemSelectionModel>
#include <QTreeView>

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

class AddKeyword : public kwtest::UserFolder
{
protected:
    void SetUp() override
    {
        kwtest::UserFolder::SetUp();
        globals->mainWindow = nullptr;
        manager.reset(new CKeywordManager);
        keywords = manager->keywordsController();
        view = manager->view();
        model = view->keywordModel();
        ASSERT_TRUE(keywords->addKeywords({kw("Places", {kw("Europe")}), kw("Animals")}, keywords->getRoot(), -1));
    }
    void TearDown() override
    {
        manager.reset();
        mainDouble() = nullptr;
        kwtest::UserFolder::TearDown();
    }
    // Selects the keyword at `path`, or nothing for an empty path.
    void select(const QString& path)
    {
        QItemSelectionModel* selection = view->keywordTreeView->selectionModel();
        selection->clearSelection();
        selection->clearCurrentIndex();
        if (!path.isEmpty())
            selection->select(model->createModelIndex(keywords->findKeyword(path)),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    std::unique_ptr<CKeywordManager> manager;
    CKeywordsController* keywords = nullptr;
    CKeywordManagerWidget* view = nullptr;
    CKeywordModel* model = nullptr;
};

} // namespace

TEST_F(AddKeyword, ANewKeywordGoesBesideOrUnderTheSelectionOrToTheTop)
{
    const struct {
        const char* selected; // "" for none
        bool child;
        const char* tree;
    } steps[] = {
        {"", true, "Places(Europe),Animals,New Keyword"},
        {"", false, "Places(Europe),Animals,New Keyword,New Keyword 2"},
        {"Places;Europe", true, "Places(Europe(New Keyword)),Animals,New Keyword,New Keyword 2"},
        {"Places;Europe", false, "Places(Europe(New Keyword),New Keyword),Animals,New Keyword,New Keyword 2"},
        {"Animals", true, "Places(Europe(New Keyword),New Keyword),Animals(New Keyword),New Keyword,New Keyword 2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.child ? "child of " : "beside ") << '"' << s.selected << '"');
        select(QString::fromUtf8(s.selected));
        if (s.child)
            keywords->addChildKeyword();
        else
            keywords->addKeyword();
        EXPECT_EQ(dump(model), QString::fromUtf8(s.tree));
    }
}
