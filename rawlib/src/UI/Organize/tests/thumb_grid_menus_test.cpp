// The grid beside the real main window over an imported catalogue: the version entries of a
// thumbnail's context menu (the editor action, the main window's groups, the HDR rule, the queue
// submenus), the main-menu actions dispatched by the grid, and the double click that switches to
// image-only mode.
#include "MenuGridFixture.h"

using namespace menugrid;

namespace {

TEST_F(MenuGrid, VersionEntriesShowTheEditorTheGroupsAndTheQueues)
{
    auto* alpha = new BatchQueue(BString("Alpha"));
    alpha->hotkey = QKeySequence(QStringLiteral("Ctrl+1"));
    auto* imported = new BatchQueue(BString("From Import"));
    imported->importJobId = QUuid::createUuid();
    auto* alphaAgain = new BatchQueue(BString("Alpha"));
    batch << alpha << imported << alphaAgain;
    auto* prints = new PrintQueue(BString("Prints"));
    prints->hotkey = QKeySequence(QStringLiteral("Ctrl+P"));
    print << new FilePrints << prints;
    QList<BatchQueue*> batchList = batch;
    QList<PrintQueue*> printList = print;
    globals->batchQueues = &batchList;
    globals->printQueues = &printList;
    show(folders[0]);

    QMenu menu;
    view->setupVItemMenu(menu);
    const QList<QAction*> entries = menu.actions();
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries[0], ExternalEditorActions::action());
    QStringList titles;
    for (int i = 1; i < entries.size(); ++i)
        titles << (entries[i]->isSeparator() ? QStringLiteral("-") : entries[i]->menu() ? entries[i]->menu()->title() : QStringLiteral("?"));
    EXPECT_EQ(titles, (QStringList{"Edit with Kestravon HDR", "Settings", "Version", "Stacking", "XMP", "-",
                                   "Send selected files to batch", "Send selected files to print"}));

    // Each group submenu holds exactly the main window's group, separators included.
    const struct {
        const char* title;
        int group;
        QList<int> expected;
    } groups[] = {
        {"Edit with Kestravon HDR", W::GROUP_MERGE, {49, 50, 51}},
        {"Settings", W::GROUP_SETTINGS, {53, 54, 172, 153, 171, 128, 129, 130}},
        {"Version", W::GROUP_VERSION, {4, 5, 6, 7, 171, 8, 9, 171, 152}},
        {"Stacking", W::GROUP_STACK, {10, 11, 12}},
        {"XMP", W::GROUP_XMP, {131, 132}},
    };
    for (const auto& g : groups) {
        QMenu* sub = submenu(menu, QString::fromLatin1(g.title));
        ASSERT_TRUE(sub) << g.title;
        EXPECT_EQ(ids(sub->actions()), g.expected) << g.title;
        EXPECT_EQ(sub->actions(), window->group(g.group)->actions()) << g.title;
    }

    // Batch: the queue with an import job is left out; the two of the same name both listed.
    QStringList names, icons;
    for (QAction* a : view->m_sendToBatchMenu->actions()) {
        names << a->text();
        icons << a->iconText();
    }
    EXPECT_EQ(names, (QStringList{"Alpha", "Alpha"}));
    EXPECT_EQ(icons, names);
    EXPECT_EQ(view->m_sendToBatchMenu->actions().first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    // Print: the file print queue is left out.
    ASSERT_EQ(view->m_sendToPrintMenu->actions().size(), 1);
    EXPECT_EQ(view->m_sendToPrintMenu->actions().first()->iconText(), "Prints");
    EXPECT_EQ(view->m_sendToPrintMenu->actions().first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    // With no organize window an entry sends nothing and nothing breaks; so does a null action.
    view->m_sendToBatchMenu->actions().first()->trigger();
    view->m_sendToPrintMenu->actions().first()->trigger();
    view->doSendToBatch(nullptr);
    view->doSendToPrint(nullptr);

    // Without queues the two submenus are empty.
    batchList.clear();
    printList.clear();
    QMenu bare;
    view->setupVItemMenu(bare);
    EXPECT_TRUE(view->m_sendToBatchMenu->actions().isEmpty());
    EXPECT_TRUE(view->m_sendToPrintMenu->actions().isEmpty());
}

TEST_F(MenuGrid, MainMenuActionsRunThroughTheGridDispatcher)
{
    show(folders[0]);
    const QList<int> two = plainPhotos(2);
    ASSERT_EQ(two.size(), 2);
    Commander* commander = Commander::instance();

    select({two[0]});
    window->action(W::ACT_NEW_VERSION_FROM_CURRENT)->trigger();
    EXPECT_EQ(commander->undoText(), "New Version from Current");
    EXPECT_EQ(view->m_specialVersions.size(), 1);
    const int afterNew = commander->count();

    select(two);
    window->action(W::ACT_STACK)->trigger();
    EXPECT_EQ(commander->undoText(), "Stack versions");
    EXPECT_EQ(commander->count(), afterNew + 1);

    // A context item outside the selection is acted on alone, and forgotten afterwards.
    select({two[0]});
    view->m_contextHid = photos[two[1]].hid;
    view->m_contextVersion = photos[two[1]].version;
    window->action(W::ACT_ROLL_UNROLL_STACK)->trigger();
    EXPECT_EQ(commander->undoText(), "Toggle stacks");
    EXPECT_FALSE(view->m_contextHid.isValid());

    // Nothing selected: no step.
    select({});
    const int before = commander->count();
    window->action(W::ACT_UNSTACK)->trigger();
    EXPECT_EQ(commander->count(), before);
}

TEST_F(MenuGrid, DoubleClickOnThePictureSwitchesToImageOnlyMode)
{
    show(folders[0]);
    ASSERT_TRUE(spinUntil([&] { return !view->m_items.isEmpty(); }));
    ThumbItem* item = nullptr;
    for (int i : plainPhotos(20))
        if ((item = view->m_items.value(photos[i].hid)))
            break;
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->scene());
    // A point of the item outside every click feature, and one inside the first of them.
    QPointF picture(-1, -1), feature(-1, -1);
    const QRectF box = item->boundingRect();
    for (qreal y = box.top() + 1; y < box.bottom() && picture.x() < 0; y += 2)
        for (qreal x = box.left() + 1; x < box.right(); x += 2) {
            bool inFeature = false;
            for (ThumbController::Features f : qAsConst(view->m_controller.m_clickFeatures))
                inFeature = inFeature || view->m_controller.getRect(item, f).contains(QPointF(x, y));
            if (!inFeature) {
                picture = QPointF(x + 0, y + 0);
                break;
            }
        }
    ASSERT_GE(picture.x(), 0);
    auto click = [&](QPointF at, bool twice) {
        if (twice) {
            QGraphicsSceneMouseEvent dbl(QEvent::GraphicsSceneMouseDoubleClick);
            dbl.setButton(Qt::LeftButton);
            dbl.setPos(at);
            item->scene()->sendEvent(item, &dbl);
        }
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        release.setPos(at);
        item->scene()->sendEvent(item, &release);
    };
    click(picture, false);
    EXPECT_FALSE(window->imageOnly()) << "a single click";
    if (!view->m_controller.m_clickFeatures.isEmpty()) {
        const QRectF r = view->m_controller.getRect(item, view->m_controller.m_clickFeatures.first());
        if (r.isValid()) {
            feature = r.center();
            click(feature, true);
            EXPECT_FALSE(window->imageOnly()) << "a double click on a click feature";
        }
    }
    click(picture, true);
    EXPECT_TRUE(window->imageOnly());
}

} // namespace

namespace {
// A release no item took is the grid's own click: over a thumbnail it selects that one alone,
// over empty space it selects none. One step of the history each.
TEST_F(MenuGrid, AReleaseNoItemTookSelectsTheThumbnailUnderItOrNone)
{
    show(folders[0]);
    ASSERT_TRUE(spinUntil([&] { return !view->m_items.isEmpty(); }));
    const QList<int> two = plainPhotos(2);
    ASSERT_EQ(two.size(), 2);
    ThumbItem* item = view->m_items.value(photos[two[1]].hid);
    ASSERT_TRUE(item && item->scene() == &view->m_scene);
    select({two[0]});
    auto release = [&](QPointF at) {
        QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMouseRelease);
        e.setButton(Qt::LeftButton);
        e.setScenePos(at);
        e.setAccepted(false);
        QApplication::sendEvent(&view->m_scene, &e);
    };
    Commander* commander = Commander::instance();
    const int steps = commander->count();
    release(item->sceneBoundingRect().center());
    ASSERT_EQ(view->m_selection.selectedRecords().size(), 1);
    EXPECT_EQ(view->m_selection.selectedRecords().first().hid, photos[two[1]].hid);
    EXPECT_EQ(commander->count(), steps + 1);
    release(view->m_scene.itemsBoundingRect().bottomRight() + QPointF(50, 50));
    EXPECT_TRUE(view->m_selection.selectedRecords().isEmpty());
    EXPECT_EQ(commander->count(), steps + 2);
}
} // namespace
