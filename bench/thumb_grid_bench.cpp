// The thumbnail grid's placement after a scroll and its full re-layout (positions, stack runs,
// placement) for 5 000 and 20 000 versions, one stack of five in every fifty, over an empty
// catalogue (the items get no versions, so only the grid's own work is timed).
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetHub.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Asset/NContainerAsset.h"
#include "Tasks/ResourceManager.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbView.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

struct Fixture
{
    // The members are initialised before this body runs, so dir already exists when the catalogue
    // is registered inside it. The catalogue has to be registered before it can be mounted by its
    // index.
    Fixture()
    {
        qputenv("CORES", "4");
        new ResourceManager(0, 4);
        MemoryManager::instance();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
        DbManager::instance()->mount(db);
    }
    QTemporaryDir dir;
    DbIndex db = 0;
};

Fixture& fixture()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static.
    // The application is built before the Fixture and, as statics go in reverse order, destroyed
    // after it.
    static int argc = 1;
    static char name[] = "thumb-grid-bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static Fixture f;
    return f;
}

// A grid of `n` entries, 10 columns of 95-pixel cells, a 1000 x 800 viewport.
std::unique_ptr<ThumbView> makeGrid(int n)
{
    // Asked for first, since this call also sets up the application and the managers the view
    // needs.
    const DbIndex db = fixture().db;
    std::unique_ptr<ThumbView> view(new ThumbView);
    view->m_animate = false;
    view->setMode(ThumbView::Grid);
    auto* filter = new ThumbFilter;
    filter->entries = new QVector<FilterEntry>;
    view->m_filter = filter;
    auto* c = new NContainerAsset;
    c->initialContainer = DbID(db, 1);
    view->m_container = AssetPtr<NContainerAsset>(c);
    for (int i = 0; i < n; ++i) {
        FilterEntry e;
        e.kind = 1;
        e.hid = HID(db, quint64(i + 1));
        e.id = DbID(db, quint64(1000000 + i));
        e.parentId = c->initialContainer;
        // The last five of every fifty entries share a stack as parent: 45 to 49 get stack 2000000
        // (open), 95 to 99 get 2000001 (closed). The two id ranges stay apart, as 20,000 entries
        // end at 1019999. Each stack's info is inserted five times with the same content.
        if (i % 50 >= 45) {
            const DbID stack(db, quint64(2000000 + i / 50));
            e.parentId = stack;
            ContainerInfo info;
            info.isStack = true;
            info.open = (i / 50) % 2 == 0;
            info.count = 5;
            filter->containerInfo.insert(stack, info);
        }
        filter->entries->append(e);
    }
    view->m_visibleRect = QRectF(0, 0, 1000, 800);
    // The preload area reaches one viewport beyond the visible one on every side; scrollAndPlace
    // keeps the same proportions.
    view->m_preloadRect = QRectF(-1000, -800, 3000, 2400);
    return view;
}

void scrollAndPlace(ThumbView& view, int step)
{
    // The position wraps after 40 viewports: step 1 gives 800, step 39 gives 31,200 and step 40 is
    // back at 0.
    const double y = (step % 40) * 800.0;
    view.m_visibleRect = QRectF(0, y, 1000, 800);
    view.m_preloadRect = QRectF(-1000, y - 800, 3000, 2400);
    view.placeItems(false);
    view.placeItems(true);
}

void placement(benchmark::State& state)
{
    std::unique_ptr<ThumbView> view = makeGrid(int(state.range(0)));
    // Placement works from the positions, so they are laid out once, untimed.
    view->assignPositions();
    int step = 0;
    for (auto _ : state)
        scrollAndPlace(*view, ++step);
    state.counters["items"] = view->m_items.size();
}

void relayout(benchmark::State& state)
{
    std::unique_ptr<ThumbView> view = makeGrid(int(state.range(0)));
    // This first layout is untimed, so the loop measures only repeated layouts of a grid that
    // already has positions.
    view->assignPositions();
    for (auto _ : state)
        view->assignPositions();
    state.counters["positions"] = view->count();
}

} // namespace

BENCHMARK(placement)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(relayout)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
