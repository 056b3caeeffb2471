// Print queue files under a temporary user folder: every key written and read back, the reading
// rules for odd or absent values, fresh files, a save that fails mid-write, names that would
// leave the layouts folder, loading all queues; and the queue's item lists and counts.
#include "PrintFixture.h"

#include "UI/Queues/PrintProgressDialog.h"

#include <QMap>
#include <QPointer>

#include <functional>
#include <string>

#include "../../../testsupport/FileSizeLimit.h"

#include <QStandardPaths>
#include <QTableWidget>

namespace {

class PrintQueueFile : public PrintTest
{
protected:
    // A queue file "t.queue" with the given text, read into a new queue.
    std::unique_ptr<PrintQueue> fromText(const QByteArray& text)
    {
        const QString path = layouts() + QStringLiteral("/t.queue");
        EXPECT_TRUE(write(path, text));
        return std::unique_ptr<PrintQueue>(PrintQueue::loadQueue(path));
    }
    QString srgb() const { return support.path() + QStringLiteral("/Profiles/srgb.icm"); }
};

PrintItem* item(const char* name, int batch = 0)
{
    auto* i = new PrintItem;
    i->name = BString(name);
    i->batchNumber = batch;
    return i;
}

} // namespace

TEST_F(PrintQueueFile, ANewQueueHasTheValuesOfANewQueue)
{
    PrintQueue q(BString("Fresh"));
    EXPECT_EQ(q.name(), QStringLiteral("Fresh"));
    EXPECT_EQ(q.names(), QStringList({"", "", ""}));
    EXPECT_TRUE(q.paused);
    EXPECT_FALSE(q.continuous);
    EXPECT_TRUE(q.singleRun);
    EXPECT_EQ(q.printer, nullptr);
    EXPECT_EQ(q.formatIndex, PrintQueue::FixedSize);
    EXPECT_EQ(q.dpi, 300);
    EXPECT_EQ(q.paperWidth, -1);
    EXPECT_EQ(q.paperHeight, -1);
    EXPECT_EQ(q.orientation, 0);
    EXPECT_EQ(q.colorMode, 1);
    EXPECT_EQ(q.paperSource, 6);
    EXPECT_EQ(q.pageSize, 30);
    EXPECT_EQ(q.copies, 1);
    EXPECT_TRUE(q.systemDialogPending);
    EXPECT_TRUE(q.isOnHeap());
    EXPECT_NE(dynamic_cast<CustomPrintFormat*>(q.formats[0]), nullptr);
    EXPECT_NE(dynamic_cast<FixedSizePrintFormat*>(q.formats[1]), nullptr);
    EXPECT_NE(dynamic_cast<NxMPrintFormat*>(q.formats[2]), nullptr);
    EXPECT_NE(dynamic_cast<ContactPrintFormat*>(q.formats[3]), nullptr);
    ASSERT_TRUE(q.saveQueue());
    const QByteArray text = bytes(layouts() + QStringLiteral("/Fresh.queue"));
    for (const char* key : {"name-en=\n", "name-de=\n", "name-ja=\n", "formattype=fixed\n", "settings=current\n",
                            "papersize=-1, -1\n", "margins=0, 0, 0, 0\n", "pagesize=30\n", "dpi=300\n"})
        EXPECT_TRUE(text.contains(key)) << key << "\n" << text.constData();
    q.setName(BString("Named"));
    EXPECT_EQ(q.names(), QStringList({"Named", "Named", "Named"}));
}

TEST_F(PrintQueueFile, EveryKeyIsWrittenAndReadBack)
{
    ASSERT_TRUE(write(support.path() + "/Profiles/printer.icc", "not checked here"));
    ASSERT_TRUE(QDir().mkpath(home.path() + "/out"));
    for (int format = 0; format < 4; ++format) {
        PrintQueue q(BString("All"));
        q.setName(BString("All"));
        q.names()[1] = QStringLiteral("Alle");
        q.hotkey = QKeySequence(QStringLiteral("Ctrl+Shift+P"));
        q.formatIndex = format;
        q.settingsMode = format; // 0 to 3 as well
        q.settingsFile = QStringLiteral("/s.xmp");
        q.profileFile = support.path() + "/Profiles/printer.icc";
        q.ignoreCrop = true;
        q.preserveRotation = format % 2 == 0;
        q.preserveCrop = true;
        q.continuous = true;
        q.dpi = 72;
        q.presets = QStringLiteral("Presets/B,Presets/A");
        q.printerName = QStringLiteral("Office, 2nd floor");
        q.copies = 3;
        q.colorMode = 0;
        q.paperSource = 12;
        q.orientation = 1;
        q.pageSize = 117;
        q.paperWidth = 8.5;
        q.paperHeight = 11;
        q.setMargins(0.25, 0.5, 0.25, 0.5);
        q.printToFile = true;
        q.printFileName = home.path() + "/out/page.pdf";
        static_cast<NxMPrintFormat*>(q.formats[2])->cols = 3;
        // A staging file left by an interrupted save contributes nothing.
        QDir().mkpath(QFileInfo(q.storedFilename()).absolutePath());
        {
            QFile stale(q.storedFilename() + ".new");
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("[queue]\nleftover=1\n[printer]\ncolormode=2\n");
        }
        ASSERT_TRUE(q.saveQueue());
        const QByteArray text = bytes(q.storedFilename());
        EXPECT_TRUE(text.contains("papersize=8.5, 11\n")) << text.constData();
        EXPECT_TRUE(text.contains("colormode=0\n")) << text.constData();
        EXPECT_FALSE(text.contains("leftover")) << text.constData();
        EXPECT_FALSE(QFile::exists(q.storedFilename() + ".new"));
        EXPECT_TRUE(text.contains("margins=0.25, 0.5, 0.25, 0.5\n"));

        CurrentLanguage::set(Language(1), true);
        std::unique_ptr<PrintQueue> r(PrintQueue::loadQueue(q.storedFilename()));
        CurrentLanguage::set(Language(0), true);
        EXPECT_EQ(r->name(), QStringLiteral("Alle")) << "the current language's name";
        EXPECT_EQ(r->names(), QStringList({"All", "Alle", "All"}));
        EXPECT_EQ(r->hotkey, q.hotkey);
        EXPECT_EQ(r->formatIndex, format);
        EXPECT_EQ(r->settingsMode, format);
        EXPECT_EQ(r->settingsFile, q.settingsFile);
        EXPECT_EQ(r->profileFile, q.profileFile);
        EXPECT_TRUE(r->ignoreCrop);
        EXPECT_EQ(r->preserveRotation, q.preserveRotation);
        EXPECT_TRUE(r->preserveCrop);
        EXPECT_TRUE(r->continuous);
        EXPECT_FALSE(r->singleRun);
        EXPECT_EQ(r->dpi, 72);
        EXPECT_EQ(r->presets, q.presets);
        EXPECT_EQ(r->printerName, q.printerName);
        EXPECT_EQ(r->copies, 3);
        EXPECT_EQ(r->colorMode, 0);
        EXPECT_EQ(r->paperSource, 12);
        EXPECT_EQ(r->orientation, 1);
        EXPECT_EQ(r->pageSize, 117);
        EXPECT_EQ(r->paperWidth, 8.5);
        EXPECT_EQ(r->paperHeight, 11);
        double l, t, rt, b;
        r->getMargins(l, t, rt, b);
        EXPECT_EQ(std::vector<double>({l, t, rt, b}), std::vector<double>({0.25, 0.5, 0.25, 0.5}));
        EXPECT_TRUE(r->printToFile);
        EXPECT_EQ(r->printFileName, q.printFileName);
        EXPECT_EQ(static_cast<NxMPrintFormat*>(r->formats[2])->cols, 3);
        // Never saved: a loaded queue starts paused, without items or printer.
        EXPECT_TRUE(r->paused);
        EXPECT_EQ(r->totalCount(), 0);
        EXPECT_EQ(r->printer, nullptr);
    }
}

TEST_F(PrintQueueFile, OddAndAbsentValuesReadAsTheTablesSay)
{
    struct Case {
        QByteArray text;
        std::function<void(PrintQueue&)> check;
    };
    const QString srgbPath = srgb();
    ASSERT_TRUE(write(home.path() + "/p.icc", "x"));
    const QString existing = home.path() + "/p.icc";
    const Case cases[] = {
        {"[queue]\nname-en=A\n", [](PrintQueue& q) { EXPECT_EQ(q.formatIndex, 1) << "missing: fixed"; }},
        {"[queue]\nformattype=Fixed\n", [](PrintQueue& q) { EXPECT_EQ(q.formatIndex, 0) << "case matters"; }},
        {"[queue]\nformattype=nxm\nsettings=controls\n",
         [](PrintQueue& q) { EXPECT_EQ(q.formatIndex, 2); EXPECT_EQ(q.settingsMode, 2); }},
        {"[queue]\nformattype=contact\nsettings=File\n",
         [](PrintQueue& q) { EXPECT_EQ(q.formatIndex, 3); EXPECT_EQ(q.settingsMode, 0); }},
        {"[queue]\ndpi=50\n", [](PrintQueue& q) { EXPECT_EQ(q.dpi, 300); }},
        {"[queue]\ndpi=72\n", [](PrintQueue& q) { EXPECT_EQ(q.dpi, 72); }},
        {"[queue]\nname-en=A\n", [](PrintQueue& q) { EXPECT_EQ(q.dpi, 300) << "missing dpi reads 0"; }},
        {"[printer]\ncopies=0\npapersource=13\npagesize=118\ncolormode=-1\norientation=2\n",
         [](PrintQueue& q) {
             EXPECT_EQ(q.copies, 1);
             EXPECT_EQ(q.paperSource, 6);
             EXPECT_EQ(q.pageSize, 30);
             EXPECT_EQ(q.colorMode, 1);
             EXPECT_EQ(q.orientation, 0);
         }},
        {"[printer]\nname=x\n", [](PrintQueue& q) {
             EXPECT_EQ(q.copies, 1);
             EXPECT_EQ(q.colorMode, 0) << "missing reads 0";
             EXPECT_EQ(q.paperSource, 0);
             EXPECT_EQ(q.pageSize, 0);
             EXPECT_EQ(q.orientation, 0) << "missing: portrait";
         }},
        {"[printer]\npapersize=8.5\nmargins=1, 2, 3\n", [](PrintQueue& q) {
             EXPECT_EQ(q.paperWidth, -1);
             EXPECT_EQ(q.paperHeight, -1);
             EXPECT_EQ(q.leftMargin, 0);
         }},
        {"[printer]\npapersize=1, 2, 3\n", [](PrintQueue& q) { EXPECT_EQ(q.paperWidth, -1); }},
        {"[printer]\npapersize= 8.5 ,x\nmargins=0.25,0.5, 0.25 ,0.5\n", [](PrintQueue& q) {
             EXPECT_EQ(q.paperWidth, 8.5);
             EXPECT_EQ(q.paperHeight, 0) << "no number gives 0";
             EXPECT_EQ(q.topMargin, 0.5);
             EXPECT_EQ(q.bottomMargin, 0.5);
         }},
        {"[queue]\nname-de=Nur Deutsch\n", [](PrintQueue& q) { EXPECT_TRUE(q.name().isEmpty()); }},
        {"[queue]\nprofilefile=sRGB\n", [&](PrintQueue& q) { EXPECT_EQ(q.profileFile, srgbPath); }},
        {"[queue]\nprofilefile=   \n", [&](PrintQueue& q) { EXPECT_EQ(q.profileFile, srgbPath); }},
        {"[queue]\nprofilefile=/nowhere/x.icc\n", [&](PrintQueue& q) { EXPECT_EQ(q.profileFile, srgbPath); }},
        {QByteArray("[queue]\nprofilefile= " + existing.toUtf8() + " \n"),
         [&](PrintQueue& q) { EXPECT_EQ(q.profileFile, existing); }},
        {"[queue]\ncontinuousprinting=TRUE\nhotkey=Ctrl+K\n", [](PrintQueue& q) {
             EXPECT_TRUE(q.continuous);
             EXPECT_FALSE(q.singleRun);
             EXPECT_EQ(q.hotkey, QKeySequence(QStringLiteral("Ctrl+K")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.constData());
        std::unique_ptr<PrintQueue> q = fromText(c.text);
        c.check(*q);
    }
    LogCapture log;
    fromText("[queue]\nname-en=Lost\nprofilefile=/nowhere/x.icc\n");
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Output profile file not found :  \"/nowhere/x.icc\"")))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Setting output to srgb for print queue  \"Lost\"")));
}

TEST_F(PrintQueueFile, AMissingFileKeepsTheQueueAsItWas)
{
    PrintQueue q(BString("Kept"));
    q.dpi = 123;
    EXPECT_TRUE(q.loadQueue(layouts() + "/none.queue", &q));
    EXPECT_EQ(q.dpi, 123);
    EXPECT_EQ(q.name(), QStringLiteral("Kept"));
    std::unique_ptr<PrintQueue> d(PrintQueue::loadQueue(layouts() + "/none.queue"));
    EXPECT_EQ(d->name(), QStringLiteral("default"));
    EXPECT_EQ(d->dpi, 300);
}

TEST_F(PrintQueueFile, PrintingToFileWithoutAUsableFileTakesTheDefaultPrintFile)
{
    const QString pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
    ASSERT_FALSE(pictures.isEmpty());
    const QString fallback = QFileInfo(pictures + "/PrintOutput.pdf").absoluteFilePath();
    QFile::remove(fallback);
    EXPECT_EQ(fromText("[printer]\nfileoutput=true\nfilename=\n")->printFileName, fallback);
    EXPECT_EQ(fromText("[printer]\nfileoutput=true\nfilename=/no/such/folder/x.pdf\n")->printFileName, fallback);
    EXPECT_EQ(fromText("[printer]\nfileoutput=false\nfilename=/no/such/folder/x.pdf\n")->printFileName,
              QStringLiteral("/no/such/folder/x.pdf"));
    ASSERT_TRUE(write(fallback, "%PDF"));
    EXPECT_TRUE(fromText("[printer]\nfileoutput=true\nfilename=\n")->printFileName.isEmpty())
        << "an existing default print file is not taken";
    QFile::remove(fallback);
}

TEST_F(PrintQueueFile, ASaveWritesAFreshFile)
{
    ASSERT_TRUE(write(layouts() + "/Old.queue", "[queue]\nname-en=Old\nstale=1\n[leftover]\nx=1\n"));
    std::unique_ptr<PrintQueue> q(PrintQueue::loadQueue(layouts() + "/Old.queue"));
    ASSERT_TRUE(q->saveQueue());
    const QByteArray text = bytes(layouts() + "/Old.queue");
    EXPECT_FALSE(text.contains("stale")) << text.constData();
    EXPECT_FALSE(text.contains("leftover"));
    for (const char* group : {"[queue]", "[printer]", "[custom]", "[fixed]", "[nxm]", "[contact]"})
        EXPECT_TRUE(text.contains(group)) << group;
    EXPECT_EQ(QDir(layouts()).entryList(QDir::Files | QDir::Hidden), QStringList{"Old.queue"});
}

TEST_F(PrintQueueFile, ASaveFailingMidWriteLeavesTheOldFileAsItWas)
{
    PrintQueue q(BString("Full disk"));
    q.setName(BString("Full disk"));
    q.presets = QString(4000, QLatin1Char('p'));
    ASSERT_TRUE(q.saveQueue());
    const QByteArray before = bytes(q.storedFilename());
    ASSERT_GT(before.size(), 4000);
    q.presets = QString(8000, QLatin1Char('q'));
    EXPECT_EQ(testsupport::saveUnderFileSizeLimit(2048, [&] { return q.saveQueue(); }), testsupport::LimitedSave::Failed);
    EXPECT_EQ(bytes(q.storedFilename()), before);
    EXPECT_EQ(QDir(layouts()).entryList(QDir::Files | QDir::Hidden), QStringList{"Full disk.queue"});
}

TEST_F(PrintQueueFile, NamesNeverLeaveTheLayoutsFolder)
{
    const QString folder = layouts() + QLatin1Char('/');
    EXPECT_EQ(PrintQueue::buildFilename("a/../b"), folder + "a_.._b.queue");
    EXPECT_EQ(PrintQueue::buildFilename(".."), folder + "_..queue");
    EXPECT_EQ(PrintQueue::buildFilename("c\\d"), folder + "c_d.queue");
    EXPECT_EQ(PrintQueue::buildFilename(QStringLiteral("e\nf\tg")), folder + "e_f_g.queue");
    EXPECT_EQ(PrintQueue::buildFilename(QStringLiteral("Büro 1")), folder + QStringLiteral("Büro 1.queue"));
    PrintQueue q(BString("a/../b"));
    q.setName(BString("a/../b"));
    ASSERT_TRUE(q.saveQueue());
    EXPECT_EQ(QDir(layouts()).entryList(QDir::Files), QStringList{"a_.._b.queue"});
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList());
    std::unique_ptr<PrintQueue> r(PrintQueue::loadQueue(folder + "a_.._b.queue"));
    EXPECT_EQ(r->name(), QStringLiteral("a/../b"));
    EXPECT_EQ(r->storedFilename(), folder + "a_.._b.queue");
    r->deleteQueue();
    EXPECT_FALSE(QFileInfo::exists(folder + "a_.._b.queue"));
}

TEST_F(PrintQueueFile, AllQueuesLoadInNameOrder)
{
    for (const char* n : {"b", "A", "c"}) {
        PrintQueue q{BString(n)};
        q.setName(BString(n));
        ASSERT_TRUE(q.saveQueue());
    }
    ASSERT_TRUE(QDir().mkpath(layouts() + "/folder.queue"));
    ASSERT_TRUE(write(layouts() + "/x.layout", "[layout]\nname=X\n"));
    PrintQueue::loadAllQueues();
    QStringList names;
    for (PrintQueue* q : *globals->printQueues)
        names << q->name();
    EXPECT_EQ(names, QStringList({"A", "b", "c", "Print"})) << "the built-in queue after the user's";
}

// ---- items and counts ----

TEST_F(PrintQueueFile, ItemsMoveFromWaitingToPrintingAndCountAsTheyGo)
{
    PrintQueue q(BString("Items"));
    q.completed = 5;
    PrintItem* a = item("a");
    q.queueItem(a);
    EXPECT_EQ(q.completedCount(), 0) << "an empty queue starts counting again";
    PrintItem* b = item("b");
    PrintItem* c = item("c");
    q.queueItem(b);
    q.queueItem(c);
    EXPECT_EQ(q.getItemPriority(c), 12);
    PrintItem stranger;
    EXPECT_EQ(q.getItemPriority(&stranger), 2147483647);
    q.makeActiveItem(a);
    EXPECT_EQ(q.getItemPriority(a), 0);
    EXPECT_EQ(q.getItemPriority(b), 10);
    EXPECT_EQ(q.waitCount(), 2);
    EXPECT_EQ(q.activeCount(), 1);
    EXPECT_EQ(q.totalCount(), 3);
    q.setClearedToPrint(true);
    a->clearedToPrint = true;
    EXPECT_EQ(q.clearedToPrintCount(), 3);
    q.setClearedToPrint(false);
    EXPECT_EQ(q.clearedToPrintCount(), 1) << "only the waiting items change";
    q.removeItem(a, false);
    EXPECT_EQ(q.activeCount(), 1) << "a printing item stays unless asked";
    q.removeItem(a, true);
    EXPECT_EQ(q.activeCount(), 0);
    q.removeItem(b, false);
    EXPECT_EQ(q.waitCount(), 1);
}

TEST_F(PrintQueueFile, RowsFollowTheItemsAndGoWithTheQueue)
{
    auto q = std::make_unique<PrintQueue>(BString("Rows"));
    PrintItem* early = item("early");
    q->queueItem(early);
    PrintProgressDialog* d = q->dialog();
    ASSERT_EQ(q->dialog(), d) << "made once";
    QTableWidget* table = d->imageTable();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("early"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Batched"));
    PrintItem* late = item("late");
    late->clearedToPrint = true;
    q->queueItem(late);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(late->row, table->item(1, 0));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Ready to print"));
    q->makeActiveItem(late);
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("printing"));
    q->removeItem(early, false);
    EXPECT_EQ(table->item(0, 0), nullptr) << "removing an item deletes its row's cells";
    EXPECT_EQ(table->item(0, 1), nullptr);
    // The queue goes with its remaining items, and its dialog with their rows.
    QPointer<PrintProgressDialog> dialog(d);
    q.reset();
    EXPECT_TRUE(dialog.isNull());
}

LMV_XDG_SANDBOX_MAIN

// Every number a print queue file holds, as a hand or a damaged disk may leave it, is read inside
// the range the print panel offers (a word or NaN gives the key's default), and the page is laid
// out with it: a 6000 x 6000 grid with a gap of -10 made 36 million cells, a caption share of
// 500 % an image of negative height, a resolution of 2e9 a printer 1.6 billion pixels wide.
TEST_F(PrintQueueFile, EveryNumberOfTheFileIsReadInsideItsRangeAndThePageLaidOutWithIt)
{
    struct Number {
        const char* group;
        const char* key;
        double low, high, def; // what -1, a huge number and no number give
        std::function<double(PrintQueue&)> read;
    };
    auto nxm = [](PrintQueue& q) { return static_cast<NxMPrintFormat*>(q.formats[PrintQueue::NxM]); };
    auto contact = [](PrintQueue& q) { return static_cast<ContactPrintFormat*>(q.formats[PrintQueue::Contact]); };
    auto fixed = [](PrintQueue& q) { return static_cast<FixedSizePrintFormat*>(q.formats[PrintQueue::FixedSize]); };
    const Number numbers[] = {
        {"queue", "dpi", 300, 4000, 300, [](PrintQueue& q) { return double(q.dpi); }},
        {"printer", "copies", 1, 999, 1, [](PrintQueue& q) { return double(q.copies); }},
        {"printer", "papersize", 0, 200, 0, [](PrintQueue& q) { return q.paperWidth; }},
        {"printer", "margins", 0, 200, 0, [](PrintQueue& q) { return q.leftMargin; }},
        {"nxm", "rows", 1, 16, 0, [&](PrintQueue& q) { return double(nxm(q)->rows); }},
        {"nxm", "cols", 1, 16, 0, [&](PrintQueue& q) { return double(nxm(q)->cols); }},
        {"nxm", "insets", 0, 99, 0, [&](PrintQueue& q) { return double(nxm(q)->insets); }},
        {"contact", "rows", 1, 16, 0, [&](PrintQueue& q) { return double(contact(q)->rows); }},
        {"contact", "cols", 1, 16, 0, [&](PrintQueue& q) { return double(contact(q)->cols); }},
        {"contact", "insets", 0, 99, 0, [&](PrintQueue& q) { return double(contact(q)->insets); }},
        {"contact", "position", 0, 3, 0, [&](PrintQueue& q) { return double(contact(q)->position); }},
        {"contact", "percentcaption", 0, 100, 0, [&](PrintQueue& q) { return double(contact(q)->percentCaption); }},
        {"contact", "fontsize", 0, 48, 0, [&](PrintQueue& q) { return double(contact(q)->fontSize); }},
        {"fixed", "width", 0.5, 999.99, 5, [&](PrintQueue& q) { return fixed(q)->width; }},
        {"fixed", "height", 0.5, 999.99, 7, [&](PrintQueue& q) { return fixed(q)->height; }},
        {"fixed", "customwidth", 0.5, 999.99, 5, [&](PrintQueue& q) { return fixed(q)->customWidth; }},
        {"fixed", "customheight", 0.5, 999.99, 7, [&](PrintQueue& q) { return fixed(q)->customHeight; }},
        {"fixed", "picsperpage", 0, 100, 0, [&](PrintQueue& q) { return double(fixed(q)->picsPerPage); }},
    };
    const struct {
        const char* text;
        int end; // -1: the low end, 1: the high end, 0: the default
    } stored[] = {{"-1", -1}, {"-10", -1}, {"2000000000", 1}, {"1e30", 1}, {"20000", 1}, {"inf", 1},
                  {"nan", 0},  {"text", 0}, {"", 0}};
    // The other numbers of a group: a grid that is laid out.
    const QMap<QByteArray, QByteArray> rest = {{"nxm", "rows=3\ncols=3\ninsets=5\n"},
                                               {"contact", "rows=3\ncols=3\ninsets=5\npercentcaption=20\n"}};
    auto a4 = pdfPrinter(QSizeF(210, 297), 5);
    const int W = a4->widthMM(), H = a4->heightMM();
    for (const Number& n : numbers) {
        for (const auto& s : stored) {
            SCOPED_TRACE(std::string(n.group) + "/" + n.key + "=" + s.text);
            QByteArray value = s.text;
            if (QByteArray(n.key) == "papersize")
                value = value + ", 11";
            else if (QByteArray(n.key) == "margins")
                value = value + ", 0.5, 0.5, 0.5";
            const QByteArray text = "[" + QByteArray(n.group) + "]\n" + rest.value(n.group) + n.key + "=" + value + "\n";
            std::unique_ptr<PrintQueue> q = fromText(text);
            const double expected = s.end < 0 ? n.low : s.end > 0 ? n.high : n.def;
            EXPECT_DOUBLE_EQ(n.read(*q), expected);
            // The page laid out with what was read: no more cells than a 16 x 16 grid (each with
            // its caption), none with a negative side or outside the page.
            for (int f : {int(PrintQueue::NxM), int(PrintQueue::Contact), int(PrintQueue::FixedSize)}) {
                q->formats[f]->regenLayout(a4.get());
                PrintLayout* layout = q->formats[f]->layout();
                ASSERT_TRUE(layout);
                EXPECT_LE(layout->cells.size(), 2 * 16 * 16);
                for (const PrintCell* c : layout->cells) {
                    EXPECT_GE(c->rect.width(), 0);
                    EXPECT_GE(c->rect.height(), 0);
                    EXPECT_GE(c->rect.left(), 0);
                    EXPECT_GE(c->rect.top(), 0);
                    EXPECT_LE(c->rect.left() + c->rect.width(), W);
                    EXPECT_LE(c->rect.top() + c->rect.height(), H);
                }
            }
        }
    }
}
