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

using kwtest::kw;

namespace {

class AddKeyword : public kwui::ManagerFolder
{
protected:
    void SetUp() override
    {
        kwui::ManagerFolder::SetUp();
        ASSERT_TRUE(keywords->addKeywords({kw("Places", {kw("Europe")}), kw("Animals")}, keywords->getRoot(), -1));
    }
    // Selects the keyword at `path`, or nothing for an empty path.
    void select(const QString& path)
    {
        QItemSelectionModel* selection = view->keywordTreeView->selectionModel();
        selection->clearSelection();
        selection->clearCurrentIndex();
        if (!path.isEmpty())
            selection->select(kwModel->createModelIndex(keywords->findKeyword(path)),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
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
        EXPECT_EQ(dump(kwModel), QString::fromUtf8(s.tree));
    }
}
