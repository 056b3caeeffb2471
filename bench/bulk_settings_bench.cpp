// A bulk settings change on 10,000 versions of one catalogue on disk, and its undo and redo:
// each run is one set-based pass over all versions. Figures are versions per second.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {
// kVersions must be a multiple of kBatch, because the inner loop of the fixture runs a full batch
// each time: 10,000 gives 20 transactions, while 10,200 would create 10,500 versions and falsify
// the rates.
const int kVersions = 10000;
const int kBatch = 500;
const int kOptions = 8;

struct Fixture {
    QTemporaryDir dir;
    DbIndex db = 0;
    QList<DbID> versions;
};

// Fills the catalogue on the first call and returns the same one afterwards. A db of zero marks a
// fixture that is not filled yet, so this relies on the registered catalogue having a non-zero
// index.
Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "bulk-settings-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    if (f.db)
        return f;
    if (!OptionList::s_table)
        OptionList::buildFactoryDefaults();
    MemoryManager::instance();
    f.db = registerTestCatalogue(f.dir.path() + QStringLiteral("/cat"));
    AssetManager* a = AssetManager::instance();
    for (int start = 0; start < kVersions; start += kBatch) {
        BSqlTransaction batch(f.db, true);
        batch.transaction();
        for (int i = start; i < start + kBatch; ++i) {
            const MasterTableItem master = a->masterTable.getItemOrAdd(
                BString(QStringLiteral("IMG_%1.JPG").arg(i)), BString("/photos"), BString(""), DbID(), HID());
            VersionTableItem v;
            v.masterID = master.id;
            // addItem comes first because the settings calls below need v.id.
            CATALOGUE_SET_UP(a->versionTable.addItem(v, f.db));
            // The version's live settings rows and settings row are filed under its own id.
            CATALOGUE_SET_UP(a->settingsTable.addSettings(v.id, f.db));
            QMultiMap<int, NewSettingsItem> items;
            for (int o = 0; o < kOptions; ++o) {
                NewSettingsItem item;
                item.settingsID = v.id.id;
                // Option 0 is the rating, stored as 0, a value rating() is never asked for below.
                // The others differ by version: option2 of version 3 holds "5".
                item.name = o == 0 ? QStringLiteral("rating") : QStringLiteral("option%1").arg(o);
                item.value = QString::number(o == 0 ? 0 : i + o);
                // All eight items share the key 0, which a QMultiMap keeps side by side; a plain
                // QMap would retain just the last.
                items.insert(0, item);
            }
            CATALOGUE_SET_UP(a->newSettingsTable.addOrUpdate(items, f.db, true, false));
            f.versions.append(v.id);
        }
        CATALOGUE_SET_UP(batch.commit());
    }
    return f;
}

// Makes settings that set nothing but the rating here, on layer 0. The caller owns them and must
// keep them alive while a command uses the raw pointer.
std::unique_ptr<Settings> rating(int value)
{
    std::unique_ptr<Settings> s(new Settings(true));
    s->layerByID(0)->options->setInt(QStringLiteral("rating"), 0, value);
    return s;
}

void changeAndUndo(benchmark::State& state)
{
    Fixture& f = fixture();
    int value = 1;
    for (auto _ : state) {
        // The rating cycles through 2, 3, 4, 5, 1, so it is never the stored 0 and two runs in a
        // row never ask for the same one. Declared before the command, the settings are destroyed
        // after it.
        std::unique_ptr<Settings> s = rating(value++ % 5 + 1);
        BulkSettingsChangedCmd command(f.versions, s.get(), QStringLiteral("Rate"), QString());
        command.redo();
        command.undo();
    }
    // One iteration counts its 10,000 versions once, although it covers both the change and its
    // undo.
    state.counters["versions/s"] =
        benchmark::Counter(double(kVersions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The timed work is building the settings and constructing and destroying the command, with a new
// rating in each run.
void change(benchmark::State& state)
{
    Fixture& f = fixture();
    int value = 1;
    for (auto _ : state) {
        std::unique_ptr<Settings> s = rating(value++ % 5 + 1);
        BulkSettingsChangedCmd command(f.versions, s.get(), QStringLiteral("Rate"), QString());
    }
    state.counters["versions/s"] =
        benchmark::Counter(double(kVersions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void undoRedo(benchmark::State& state)
{
    Fixture& f = fixture();
    std::unique_ptr<Settings> s = rating(4);
    BulkSettingsChangedCmd command(f.versions, s.get(), QStringLiteral("Rate"), QString());
    // Applied once before timing, so each iteration starts from the changed state and, by ending
    // with redo, leaves it for the next.
    command.redo();
    for (auto _ : state) {
        command.undo();
        command.redo();
    }
    // The factor 2 counts the undo and the redo as separate passes, 20,000 versions per iteration.
    state.counters["versions/s"] =
        benchmark::Counter(2.0 * double(kVersions) * double(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

// The three benchmarks share one catalogue in this process, so each starts from the state the one
// before it left.
BENCHMARK(change)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(changeAndUndo)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(undoRedo)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
