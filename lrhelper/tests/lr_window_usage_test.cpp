// What the export helper's window keeps of a Save besides the photographs: the usage events (each
// photograph written recorded once, with its own correction and the whole picture, never a crop)
// and the last-used preset.
#include "Environment.h"
#include "InputFileParser.h"
#include "LRMainWindow.h"
#include "LoaderTestHelpers.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "PresetLookup.h"
#include "PresetUsage.h"
#include "QLMVParams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

// The second line of the list gives the preset name, which is looked up and stored as the default
// preset for the window. A failed parse marks the test as failed but does not stop here, since
// EXPECT_TRUE does not return.
MainWindowOptions* listOptions(const QString& listFile)
{
    InputFileParser parser(listFile);
    EXPECT_TRUE(parser.parse());
    auto* o = new MainWindowOptions;
    o->hasFileControls = true;
    o->preloadImages = true;
    o->preloadSizeRatio = 3;
    o->fileList = parser.files();
    o->defaultPresetName = getPresetWithName(parser.preset())->name(QString());
    return o;
}

// True once the file manager holds exactly count images, the page has finished loading and the
// current image has its edited form. The null check on currentImage() comes before the status is
// read, so polling early is harmless.
bool loaded(LRMainWindow& w, int count)
{
    return waitFor([&] {
        return w.fileManager()->images().size() == count && !w.pageLoading() && w.currentImage() &&
               w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED;
    });
}

// The export ends the application's event loop; the application's own loop takes the request back.
void clearQuitRequest()
{
    // The zero timer is queued before exec(), so the loop has its own quit waiting and returns
    // almost at once instead of blocking the test.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
}

// A preset's XML form, as the presets are stored.
QByteArray xmlOf(const QSharedPointer<Preset>& preset)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument();
    preset->toXml(writer, false);
    writer.writeEndDocument();
    return bytes;
}

}  // namespace

TEST(ExportHelperWindowUsage, EachSavedPhotographIsRecordedWithItsCorrectionAndNoCrop)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    // QByteArray copies the characters, so the old id outlasts the change below. A null id stays a
    // null array, which the last line of the test turns back into nullptr.
    const QByteArray product = Environment::productId() ? QByteArray(Environment::productId()) : QByteArray();
    Environment::setProductId("Lumivant Omnis v3");
    // Events left by an earlier run would break the later checks for a single JSON file and for
    // exactly two saved events.
    QDir(Environment::appTrackLocation()).removeRecursively();
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"rocket.jpg", "chelsea.png"}) {
        paths << dir.filePath(name);
        ASSERT_TRUE(QFile::copy(photo(name), paths.last()));
    }
    // A third that cannot be written is not recorded as saved.
    paths << dir.filePath("scene.bmp");
    // The BMP is made by decoding a PNG copy and encoding it again; the PNG is just a step on the
    // way and is removed.
    ASSERT_TRUE(QFile::copy(photo("chelsea.png"), dir.filePath("scene.png")));
    ASSERT_TRUE(QImage(dir.filePath("scene.png")).save(paths.last(), "BMP"));
    ASSERT_TRUE(QFile::remove(dir.filePath("scene.png")));
    const QString list = dir.filePath("export.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four leading lines, then one path per line: with three photographs the list has seven
        // lines, and scene.bmp is paths[2].
        f.write(("header\nZentro '21\nx\n0.8\n" + paths.join('\n') + '\n').toUtf8());
    }
    QStringList expected;
    {
        // Declared before the window that is given its address, so it is destroyed after it. The
        // block also ends the window's life before the events are read back.
        QLMVParams params(4);
        LRMainWindow w(nullptr, &params, listOptions(list));
        ASSERT_TRUE(w.canShow());
        w.show();
        ASSERT_TRUE(loaded(w, 3));
        // Its corrected copy would replace another file: scene.jpg is there.
        QFile other(dir.filePath("scene.jpg"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not the photograph's");
        other.close();
        // The summary that names it is answered.
        auto* poll = new QTimer(&w);
        // The box is answered from a timer because the test itself is inside the Save call while
        // the summary is open; the box's event loop keeps the timer running.
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&] {
            for (QMessageBox* box : w.findChildren<QMessageBox*>())
                if (box->isVisible() && box->objectName() == "largeMessageBox") {
                    poll->stop();
                    box->accept();
                }
        });
        poll->start();
        // Called by name on the window's own thread, so the slot has returned before the next line
        // runs and its results can be checked directly.
        QMetaObject::invokeMethod(&w, "slotApplyActivated");
        clearQuitRequest();
        EXPECT_EQ(w.failedPaths(), QStringList{paths[2]});
        for (const SharedLmvImage& image : w.fileManager()->images())
            if (image->filePath() != paths[2])
                expected << QString::fromStdString(getEventStringForParams(image->preset(), false));
        // Pool tasks are cancelled and waited for while the window and params still exist, so that
        // none is left running against destroyed objects.
        w.cancelPreloading();
        QThreadPool::globalInstance()->waitForDone();
    }
    // Three images less the failed one. Without this check, two empty lists would compare equal
    // and the test would pass with nothing recorded.
    ASSERT_EQ(expected.size(), 2);
    QDir folder(Environment::appTrackLocation());
    const QStringList files = folder.entryList({"*.json"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(folder.filePath(files.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList saved;
    // Unreadable JSON or missing keys give empty values rather than errors, so they show up as a
    // shorter list in the comparison below.
    for (const QJsonValue& e : QJsonDocument::fromJson(f.readAll()).object().value("Events").toArray())
        if (e["category"].toString() == "export" && e["name"].toString() == "image_saved")
            saved << e["text"].toString();
    f.close();
    folder.removeRecursively();
    // List equality also checks order and repeats: a photograph recorded twice would fail here.
    EXPECT_EQ(saved, expected);
    Environment::setProductId(product.isNull() ? nullptr : product.constData());
}

// The Save stores the shown photograph's correction as the last-used preset, over what was there.
TEST(ExportHelperWindowUsage, TheSaveStoresTheShownPhotographsPresetAsTheLastUsed)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QString path = dir.filePath("rocket.jpg");
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), path));
    const QString list = dir.filePath("export.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("header\nZentro '21\nx\n0.8\n" + path + '\n').toUtf8());
    }
    const QString last = Environment::getLastPresetFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(last).path()));
    {
        QFile stale(last);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        // The stale content differs from any real correction, so a Save that left the file alone
        // could not pass.
        stale.write("<profile><name>an earlier one</name></profile>");
    }
    QByteArray shown;
    {
        QLMVParams params(4);
        LRMainWindow w(nullptr, &params, listOptions(list));
        ASSERT_TRUE(w.canShow());
        w.show();
        ASSERT_TRUE(loaded(w, 1));
        ASSERT_TRUE(w.fileManager()->currentImage()->preset());
        // Taken as bytes before the Save, so later changes to the preset object cannot alter what
        // is compared.
        shown = xmlOf(w.fileManager()->currentImage()->preset());
        QMetaObject::invokeMethod(&w, "slotApplyActivated");
        clearQuitRequest();
        EXPECT_TRUE(w.failedPaths().isEmpty());
        w.cancelPreloading();
        QThreadPool::globalInstance()->waitForDone();
    }
    QFile f(last);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&f);
    // Moves past the XML declaration to the root element, where fromXml is handed the reader.
    // atEnd() is also true after a parse error, so an empty or broken file ends the loop and fails
    // the name check.
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    ASSERT_EQ(reader.name(), QLatin1String("profile")) << reader.errorString().toStdString();
    const QSharedPointer<Preset> stored = Preset::fromXml(reader, false, 1.0f);
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    ASSERT_TRUE(stored);
    // The stored preset is read and written again by the same function as the shown one, so
    // differences in the file's layout do not matter, while a value lost in storing does.
    EXPECT_EQ(xmlOf(stored), shown);
    f.close();
    QFile::remove(last);
}
