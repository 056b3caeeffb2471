// The keyword sets panel on photographs in a catalogue on disk: a click on a keyword of the chosen
// set puts it on the selected versions as one "Add Keywords" step, a Control-click takes it off,
// and the selection clears when the current image changes so that the same keyword applies again.
#include "../../../Keywords/tests/KeywordTestSupport.h"
#include "../../Kit/tests/UiDrain.h"

#include "Keywords/CKeyword.h"
#include "UI/Keywords/CKeywordManager.h"
#include "Keywords/CKeywordSet.h"
#include "UI/Keywords/CKeywordSetModel.h"
#include "Keywords/CKeywordSetsController.h"
#include "UI/Keywords/CKeywordSetsWidget.h"
#include "UI/Panels/DWidget.h"
#include "Globals/GlobalsServices.h"

#include "../../../Commands/tests/BulkSettingsFixture.h"

#include <QTest>
#include <QTreeView>

#include <memory>

using namespace bulkfixture;

namespace {
QList<DbID> g_selected;
} // namespace

// The organise window's selection, as the tests see it.
QList<DbID> GlobalsServices::topWindowVersions(bool)
{
    return g_selected;
}

namespace {

QObject* entry(const QString& path)
{
    auto* e = new CKeyword(path.split(';').last(), nullptr, false);
    e->setInternalPath(path);
    return e;
}

class KeywordPanel : public BulkSettings
{
protected:
    void SetUp() override
    {
        kwtest::app();
        BulkSettings::SetUp();
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        g_selected.clear();
        stack()->clear();
    }
    void TearDown() override
    {
        globals->keywordManager = nullptr;
        g_selected.clear();
        stack()->clear();
        BulkSettings::TearDown();
    }
    QStringList keywordRows(DbIndex index, const QList<DbID>& versions)
    {
        QStringList out;
        for (const DbID& v : versions)
            out << QString::number(versions.indexOf(v)) + ":" +
                       rows(index, QStringLiteral("select value from NewSettingsMulti where name = 'keywordlist' and "
                                                  "settingsID = %1 and coalesce(remove, 0) = 0 order by value")
                                       .arg(v.id))
                           .join(',');
        return out;
    }
    // A click on the row of `name` in the panel's tree, as the window system delivers it.
    static void click(QTreeView* tree, const QString& name, Qt::KeyboardModifiers modifiers)
    {
        QAbstractItemModel* model = tree->model();
        QModelIndex at;
        for (int r = 0; r < model->rowCount(tree->rootIndex()); ++r)
            if (model->index(r, 0, tree->rootIndex()).data().toString() == name)
                at = model->index(r, 0, tree->rootIndex());
        ASSERT_TRUE(at.isValid()) << name.toStdString();
        const QPoint inViewport = tree->visualRect(at).center();
        QWindow* window = tree->window()->windowHandle();
        ASSERT_TRUE(window);
        const QPoint inWindow = tree->viewport()->mapTo(tree->window(), inViewport);
        QTest::mouseClick(window, Qt::LeftButton, modifiers, inWindow);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(KeywordPanel, ClickAddsAndControlClickRemovesAsOneStepEach)
{
    const QList<DbID> versions = importVersions(3, db, "panel");
    ASSERT_EQ(versions.size(), 3);
    stack()->clear();

    auto manager = std::make_unique<CKeywordManager>();
    CKeywordsController* keywords = manager->keywordsController();
    CKeywordSetsController* sets = manager->setsController();
    auto* places = new CKeyword("Places", nullptr, false);
    auto* europe = new CKeyword("Europe", places, false);
    places->addChild(europe, -1);
    europe->addChild(new CKeyword("Paris", europe, false), -1);
    europe->addChild(new CKeyword("Rome", europe, false), -1);
    ASSERT_TRUE(keywords->addKeywords({places}, keywords->getRoot(), -1));
    ASSERT_TRUE(sets->addSets({new CKeywordSet("Travel")}, -1));
    ASSERT_TRUE(sets->addKeywords({entry(";Places;Europe;Paris"), entry(";Places;Europe;Rome")},
                                  sets->findSet("Travel"), -1));
    globals->keywordManager = manager.get();

    DWidget panel(nullptr, "KeywordSets");
    auto* widget = new CKeywordSetsWidget;
    panel.setWidget(widget);
    panel.resize(300, 260);
    panel.show();
    ASSERT_TRUE(uidrain::waitExposed(&panel));

    g_selected = versions.mid(0, 2);
    int notices = 0;
    QObject::connect(Commander::instance(), &Commander::hotnessChanged, [&] { ++notices; });
    int before = stack()->count();
    click(widget->treeView, "Paris", Qt::NoModifier);
    ASSERT_EQ(stack()->count(), before + 1) << "one step for both versions";
    EXPECT_EQ(stack()->text(before), "Add Keywords");
    EXPECT_EQ(keywordRows(db, versions), (QStringList{"0:Places;Europe;Paris", "1:Places;Europe;Paris", "2:"}));

    // The step announces the current image anew, which clears the panel's selection: the same
    // keyword can be clicked again at once.
    EXPECT_GE(notices, 1);
    EXPECT_FALSE(widget->treeView->selectionModel()->hasSelection());
    before = stack()->count();
    click(widget->treeView, "Paris", Qt::NoModifier);
    EXPECT_EQ(stack()->count(), before + 1);
    EXPECT_EQ(keywordRows(db, versions), (QStringList{"0:Places;Europe;Paris", "1:Places;Europe;Paris", "2:"}));

    // Rome on the third version only; then a Control-click takes Paris off the first two.
    g_selected = versions.mid(2, 1);
    click(widget->treeView, "Rome", Qt::NoModifier);
    EXPECT_EQ(keywordRows(db, versions), (QStringList{"0:Places;Europe;Paris", "1:Places;Europe;Paris", "2:Places;Europe;Rome"}));
    g_selected = versions.mid(0, 2);
    before = stack()->count();
    click(widget->treeView, "Paris", Qt::ControlModifier);
    ASSERT_EQ(stack()->count(), before + 1);
    EXPECT_EQ(stack()->text(before), "Add Keywords");
    EXPECT_EQ(keywordRows(db, versions), (QStringList{"0:", "1:", "2:Places;Europe;Rome"}));

    // The step undoes as one.
    stack()->undo();
    EXPECT_EQ(keywordRows(db, versions), (QStringList{"0:Places;Europe;Paris", "1:Places;Europe;Paris", "2:Places;Europe;Rome"}));
    globals->keywordManager = nullptr;
}
