// "Edit with" end to end: three photographs imported into a catalogue on disk, selected in the
// organize window's thumbnail view, sent by the editor action to the round-trip queue, converted
// into 16-bit TIFFs beside their masters, and handed to a recording stand-in editor, every file
// (one name holding blanks and quotes) as one argument.
#include "Asset/AssetHub.h"
#include "Batch/BatchControllerAsset.h"
#include "Batch/BatchItem.h"
#include "UI/ExternalEditor/ExternalEditorActions.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "Globals/GlobalsServices.h"
#include "ICCManager/ICCManager.h"
#include "Batch/RoundtripQueue.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"

#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QAction>

using namespace importfixture;

namespace {
QWidget* g_topWindow = nullptr;
}

// The organize window comes with its own issue; here the test's stands for it.
namespace GlobalsServices {
QWidget* topWindowOf(DorrinMainWindow*) { return g_topWindow; }
}

namespace {
// The queue lists' send comes with its own issue; this is its queuing step for a queue whose
// destination is relative to each master: one item per version the catalogue knows.
void queueVersions(const QStringList&, const QList<HID>& ids, BatchQueue* queue, bool)
{
    for (const HID& hid : ids) {
        ContainerChildItem row;
        row.hid = hid;
        if (!AssetManager::instance()->containerTable.getItemByHid(row) || row.childID.isNull())
            continue;
        auto* item = new BatchItem;
        item->versionId = row.childID;
        item->hid = hid;
        item->relativeDestination = true;
        item->queueName = BString(queue->name());
        item->queue = queue;
        queue->queueItem(item);
    }
}

// A program that records its arguments, NUL-separated, in "<program>.args".
QString recordingEditor(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args.tmp\" && mv \"$0.args.tmp\" "
            "\"$0.args\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class EditRoundtrip : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        ensureResources(4);
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        globals->systemHome = BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        globals->batchQueues->clear();
        container = containerFor(library, db);
        ASSERT_NE(container, 0u);
    }
    void TearDown() override
    {
        AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
        spinUntil([&] { return controller->snapshot().staged == 0; });
        globals->batchQueues->clear();
        globals->mainWindow = nullptr;
        g_topWindow = nullptr;
        ImportJob::TearDown();
    }
    unsigned long long container = 0;
};
} // namespace

TEST_F(EditRoundtrip, SelectedVersionsReachTheEditorAsConvertedTiffs)
{
    const QStringList names = {QStringLiteral("harbour.jpg"), QStringLiteral("my \"best\" 'shot' $HOME.jpg"),
                               QStringLiteral("dunes.jpg")};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(writeJpeg(source + QLatin1Char('/') + names[i], QStringLiteral("Acme Co."), QStringLiteral("X-100"),
                              1, QStringLiteral("2022:03:04 05:06:07"), 40 * i + 7));
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);

    // The thumbnail view selects the three versions (and one more that the filter hides).
    UberWindow window{UberWindow::Bare};
    ThumbView view;
    window.m_thumbView = &view;
    QList<HID> visible;
    {
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select v.id from Version v where coalesce(v.remove, 0) = 0 order by v.id")));
        view.m_selection.beginChange();
        while (q.next()) {
            const DbID version(quint64(db), q.value(0).toULongLong());
            const QList<ContainerChildItem> rows = assets->containerTable.getCCIsByID(version);
            ASSERT_FALSE(rows.isEmpty());
            view.m_selection.addItem(SelectionRecord(rows.first().hid, rows.first().id, version));
            view.m_selection.setVisible(rows.first().hid, true);
        }
        view.m_selection.addItem(SelectionRecord(HID(quint64(db), 999999), DbID(quint64(db), 1), DbID(quint64(db), 999999)));
        view.m_selection.endChange();
        for (const SelectionRecord& r : view.m_selection.visibleRecords())
            visible << r.hid;
    }
    ASSERT_EQ(visible.size(), 3);
    QWidget main;
    globals->mainWindow = reinterpret_cast<DorrinMainWindow*>(&main);
    g_topWindow = &window;

    const QString editor = recordingEditor(dir.path() + QStringLiteral("/editor"));
    ExternalEditor::Settings& settings = ExternalEditor::Settings::instance();
    settings.set({ExternalEditor::App(editor)}, 0, ExternalEditor::ImageOptions{2, 1, 240});
    RoundtripQueue* queue = RoundtripQueue::instance();
    globals->addBatchQueue(queue);
    AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    controller->setActiveCount(2);
    controller->setInflight(4);

    ExternalEditorActions::s_sendToQueue = queueVersions;
    QAction* edit = ExternalEditorActions::action();
    EXPECT_EQ(edit->text(), QStringLiteral("Edit with editor..."));
    auto* file = static_cast<FileOutputFormat*>(queue->outputs.first());
    EXPECT_EQ(file->dpi, 240) << "the action handed the options to the queue";
    EXPECT_EQ(file->fileformat, 2);
    edit->trigger();

    ASSERT_TRUE(spinUntil([&] { return queue->totalCount() + queue->activeCount() == 0 && controller->snapshot().staged == 0; }))
        << "the round trip did not end";
    const QString record = editor + QStringLiteral(".args");
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(record); })) << "the editor never ran";
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0'))
        args << QString::fromUtf8(a);
    args.removeLast();
    args.sort();

    // The TIFFs the queue wrote beside the masters (the renamer makes the double quotes "_").
    QStringList expected;
    for (const QString& name : QDir(source).entryList({QStringLiteral("*_edit.tif")}, QDir::Files))
        expected << QDir::toNativeSeparators(source + QLatin1Char('/') + name);
    expected.sort();
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(args, expected) << "one argument per file, each whole";
    EXPECT_TRUE(expected.contains(source + QStringLiteral("/my _best_ 'shot' $HOME_edit.tif"))) << qPrintable(expected.join('|'));
    for (const QString& tiff : expected) {
        QFile t(tiff);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly)) << qPrintable(tiff);
        const QByteArray head = t.read(4);
        EXPECT_TRUE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4)) << qPrintable(tiff);
    }
}

LMV_XDG_SANDBOX_MAIN
