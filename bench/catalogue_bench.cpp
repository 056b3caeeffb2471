// The catalogue on disk: 10,000 files imported (folder nodes, file rows, masters, versions and
// their settings, in batches of 500 per transaction as an import runs them), then the settings
// of every version read back. Figures are rows per second.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {
// kFiles must be a multiple of kBatch, since each transaction takes a full 500 files; 10,000 makes
// 20 of them.
const int kFiles = 10000;
const int kFolders = 100;
const int kBatch = 500;
const int kOptions = 8;

// The settings ids are collected by importFiles and are what readSettings later looks up.
struct Fixture {
    QTemporaryDir dir;
    DbIndex db = 0;
    QList<DbID> settings;
};

Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "catalogue-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    return f;
}

void importFiles(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // The size is read before the list is cleared, so the first pass, with no settings yet,
        // writes to "import0". Registering the catalogue is part of the timed work.
        f.db = registerTestCatalogue(f.dir.path() + QStringLiteral("/import%1").arg(f.settings.size()));
        f.settings.clear();
        AssetManager* a = AssetManager::instance();
        for (int start = 0; start < kFiles; start += kBatch) {
            BSqlTransaction batch(f.db, true);
            batch.transaction();
            for (int i = start; i < start + kBatch; ++i) {
                PathTableItem folder;
                // 7 and 100 share no factor, so the pairs give 700 different folders: file 123
                // goes to /photos/4/day23. From file 700 on, each path has been seen before and
                // getItemOrAdd finds it instead of adding it.
                const QString path = QStringLiteral("/photos/%1/day%2")
                    .arg(QString::number(i % 7), QString::number(i % kFolders));
                // This call fills in folder, whose id the master row below needs.
                CATALOGUE_SET_UP(a->pathTable.getItemOrAdd(folder, f.db, BString(path)));
                const MasterTableItem master = a->masterTable.getItemOrAdd(
                    BString(QStringLiteral("IMG_%1.CR2").arg(i)), BString(path), BString(""), folder.id, HID());
                SettingsTableItem s;
                VersionTableItem v;
                v.masterID = master.id;
                // The settings row is added before the version, because the version row is stored
                // with its id.
                v.settingID = a->settingsTable.addSettings(s, f.db);
                CATALOGUE_SET_UP(a->versionTable.addItem(v, f.db));
                QMultiMap<int, NewSettingsItem> items;
                for (int o = 0; o < kOptions; ++o) {
                    NewSettingsItem item;
                    item.settingsID = v.settingID.id;
                    item.name = QStringLiteral("option%1").arg(o);
                    item.value = QString::number(i + o);
                    // The shared key 0 needs a multimap, or the eight options would replace one
                    // another.
                    items.insert(0, item);
                }
                CATALOGUE_SET_UP(a->newSettingsTable.addOrUpdate(items, f.db, true, false));
                f.settings.append(v.settingID);
            }
            CATALOGUE_SET_UP(batch.commit());
        }
    }
    // Per file: its file row, master, version, settings row, settings values, and ID rows.
    const double rows = double(kFiles) * (4 + kOptions + 3);
    // A pass counts as 10,000 x (4 + 8 + 3) = 150,000 rows.
    state.counters["rows/s"] = benchmark::Counter(rows * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Reads back the ids that importFiles left in the fixture, so that benchmark must have run earlier
// in the same process; with an empty list the loop reads nothing.
void readSettings(benchmark::State& state)
{
    Fixture& f = fixture();
    AssetManager* a = AssetManager::instance();
    qint64 rows = 0;
    for (auto _ : state) {
        for (const DbID& id : qAsConst(f.settings)) {
            QMultiMap<int, NewSettingsItem> out;
            CATALOGUE_SET_UP(a->newSettingsTable.getItems(out, id, -1));
            rows += out.size();
        }
    }
    // rows already sums over all iterations, so unlike the import figure it is not multiplied by
    // their number.
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
} // namespace

// Registration order matters here: the import comes first and supplies the ids for the read.
BENCHMARK(importFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readSettings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
