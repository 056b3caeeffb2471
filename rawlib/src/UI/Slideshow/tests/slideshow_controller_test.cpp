// The slideshow controller over real photographs imported into a catalogue on disk: the two
// slides through a wrap-around show, turned pictures, the advance timer, and the settings file.
#include "../../../Asset/tests/ImportJobFixture.h"

#include "Asset/AssetHub.h"
#include "UI/Viewer/CBasicImageView.h"
#include "UI/Slideshow/CSlideshowController.h"
#include "UI/Slideshow/CSlideshowRenderer.h"
#include "UI/Slideshow/CSlideshowSettingsView.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/PreviewRequestor.h"
#include "Asset/SettingsRequestor.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbView.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QMetaProperty>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace importfixture;

// Gives each test a home folder of its own inside the fixture's temporary directory, so the
// settings file a controller reads or writes there starts out absent. The tests take their
// versions from import(), which sends a photograph through the real import job.
class SlideshowController : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        // Saved before the ASSERT below can leave SetUp, because googletest runs TearDown even
        // after a fatal failure here and would otherwise restore an empty home.
        savedHome = globals->userHome;
        home = dir.path() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home));
        globals->userHome = BString(home);
    }

    void TearDown() override
    {
        SettingsRequestor* sr = SettingsRequestor::instance();
        PreviewRequestor* pr = PreviewRequestor::instance();
        // Previews and settings are requested in the background, so a test can end with work still
        // queued or running. The wait comes before the home folder is put back and the base
        // fixture is taken down, both of which that work may still depend on.
        spinUntil([&] {
            return sr->queuedCount() == 0 && sr->inFlightCount() == 0 && pr->pendingCount() == 0 &&
                   pr->inFlightCount() == 0;
        });
        globals->userHome = savedHome;
        ImportJob::TearDown();
    }

    // A photograph of the test data as a JPEG with an EXIF orientation tag, imported; its version.
    AssetPtr<VersionAsset> import(const QString& photo, int orientation)
    {
        QImage pixels(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + photo);
        EXPECT_FALSE(pixels.isNull());
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(pixels.save(&buffer, "JPG", 90));
        // The orientation travels in an EXIF block built by hand, since the JPEG saved from the
        // QImage is given none. The pixels themselves stay unturned; only the tag says how to turn
        // them.
        const QByteArray tiff = exifBlock(QStringLiteral("Acme Co."), QStringLiteral("X-100 II"), orientation,
                                          QStringLiteral("2021:06:05 10:20:30"));
        QByteArray app1("\xFF\xE1", 2);
        // The APP1 length is big-endian and counts its own two bytes, the six of the Exif header
        // and the TIFF block, but not the FF E1 marker. A TIFF block of 200 bytes gives 208,
        // stored as 00 D0.
        const int length = 2 + 6 + tiff.size();
        app1.append(char((length >> 8) & 0xff));
        app1.append(char(length & 0xff));
        // The length is passed because the literal contains zero bytes, at which a plain append
        // would stop.
        app1.append("Exif\0\0", 6);
        app1.append(tiff);
        // Offset 2 is just behind the two-byte start-of-image marker, so the EXIF segment becomes
        // the first one of the JPEG.
        jpeg.insert(2, app1);
        // chelsea.png is imported as chelsea.jpg. The query below finds the row by this name, so a
        // test that imports several photographs needs a different base name for each.
        const QString name = QFileInfo(photo).completeBaseName() + QStringLiteral(".jpg");
        QFile f(source + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size());
        f.close();
        const unsigned long long container = containerFor(library, db);
        PresetAnswer abortQuestions(ImportProblemMessage::Abort);
        EXPECT_EQ(runJob(newJob(settings(1, container))), 0);
        BSqlQuery q(db, false);
        // A null remove flag counts as 0, so a version is skipped only where the flag is set to
        // something else.
        q.prepare(QStringLiteral("select v.id, v.masterID from Version v join MasterFile m on v.masterID = m.id "
                                 "where m.filename = ? and coalesce(v.remove, 0) = 0"));
        q.addBindValue(name);
        // From here on a failure returns a null pointer, which the callers catch with
        // ASSERT_FALSE(isNull()) before they use the version.
        if (!q.exec() || !q.next())
            return AssetPtr<VersionAsset>();
        const DbID versionId(db, q.value(0).toULongLong());
        const DbID masterId(db, q.value(1).toULongLong());
        {
            // The import records no size for a rendered file: the row gets the photograph's.
            AssetPtr<ImageMasterAsset> master(assets->getAsset(masterId, "", false));
            if (master.isNull() || master->runInline() != 0)
                return AssetPtr<VersionAsset>();
            if (!master->write(BaseAssetPtr()))
                return AssetPtr<VersionAsset>();
            // row is a copy, so the new sizes reach the catalogue only through updateItem. The
            // asset has already run with the old row and is therefore run once more afterwards.
            // The sizes are those of the unturned pixels; the tests expect the controller to swap
            // them for a quarter turn.
            MasterTableItem row = master->row();
            row.fileWidth = quint32(pixels.width());
            row.fileHeight = quint32(pixels.height());
            assets->masterTable.updateItem(row);
            EXPECT_EQ(master->runInline(), 0);
        }
        // The master pointer has gone out of scope by now; the version is fetched only after the
        // corrected row is in the table.
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(versionId)));
        AutoUser user;
        if (v.isNull() || v->waitBlock(user) != 0)
            return AssetPtr<VersionAsset>();
        return v;
    }

    QString home;
    BString savedHome;
};

// Slide A is the picture on show and slide B the one prepared to follow it. The list has three
// entries, so that previous and next lead to different pictures and a wrap-around in the wrong
// direction is noticed.
TEST_F(SlideshowController, ThreePhotographsWrapAroundWithTurnedPictures)
{
    AssetPtr<VersionAsset> rocket = import(QStringLiteral("rocket.jpg"), 1);
    AssetPtr<VersionAsset> chelsea = import(QStringLiteral("chelsea.png"), 6); // autorotate 3
    AssetPtr<VersionAsset> coffee = import(QStringLiteral("coffee.png"), 8);   // autorotate 1
    ASSERT_FALSE(rocket.isNull() || chelsea.isNull() || coffee.isNull());
    const QSize rocketSize = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg")).size();
    const QSize chelseaSize = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")).size();
    const QSize coffeeSize = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).size();

    CSlideshowController c;
    // Without a parent widget nothing else deletes the view, so the test does it at its end, while
    // the controller still exists.
    CBasicImageView* view = c.createImageView(nullptr);
    view->resize(1000, 800);
    QList<AssetPtr<VersionAsset>> list{rocket, chelsea, coffee};
    c.setVersionList(list);
    EXPECT_EQ(c.index(), 0);
    EXPECT_EQ(c.slideA().version.get(), rocket.get());
    EXPECT_EQ(c.slideB().version.get(), chelsea.get());
    EXPECT_EQ(c.slideA().orientation, 0);
    // The corners are inclusive, so this equals a rectangle at the origin with the picture's full
    // size.
    EXPECT_EQ(c.slideA().roi, QRect(QPoint(0, 0), QPoint(rocketSize.width() - 1, rocketSize.height() - 1)));
    EXPECT_EQ(c.slideB().orientation, 3);
    // Orientations 6 and 8 are quarter turns: the slide's region has the file's height as its
    // width and the other way round.
    EXPECT_EQ(c.slideB().roi, QRect(0, 0, chelseaSize.height(), chelseaSize.width()));
    EXPECT_EQ(c.imageSize(), rocketSize);
    EXPECT_EQ(c.imageSize(rocket), rocketSize);
    EXPECT_EQ(c.imageSize(AssetPtr<VersionAsset>()), QSize(-1, -1));

    // Back from the first goes to the last, the old first becomes the prepared slide.
    c.prevImage();
    // One step back from index 0 in a list of three gives 2, and the slide prepared after it is
    // entry 0 again.
    EXPECT_EQ(c.index(), 2);
    EXPECT_EQ(c.slideA().version.get(), coffee.get());
    EXPECT_EQ(c.slideA().orientation, 1);
    EXPECT_EQ(c.slideA().roi, QRect(0, 0, coffeeSize.height(), coffeeSize.width()));
    EXPECT_EQ(c.slideB().version.get(), rocket.get());
    EXPECT_EQ(c.imageSize(), c.slideA().roi.size());
    // Forward from the last goes to the first.
    c.nextImage();
    EXPECT_EQ(c.index(), 0);
    EXPECT_EQ(c.slideA().version.get(), rocket.get());
    EXPECT_EQ(c.slideB().version.get(), chelsea.get());
    c.nextImage();
    EXPECT_EQ(c.index(), 1);
    EXPECT_EQ(c.slideA().version.get(), chelsea.get());
    EXPECT_EQ(c.slideB().version.get(), coffee.get());
    EXPECT_EQ(c.viewImage(), c.slideA().viewImage);
    EXPECT_EQ(c.versionAsset().get(), chelsea.get());

    // The layout follows the current slide: the frame holds the turned picture's aspect.
    const QRect v = c.imageViewRect();
    // The rectangle is rounded to whole pixels, so its ratio can only come close to the picture's;
    // 0.01 leaves room for that. The expected ratio is height over width because chelsea is
    // turned.
    EXPECT_NEAR(double(v.width()) / v.height(), double(chelseaSize.height()) / chelseaSize.width(), 0.01);
    EXPECT_DOUBLE_EQ(c.zoom(), c.zoom(c.slideA()));
    EXPECT_LE(c.scaledImageRect().width(), v.width());
    EXPECT_LE(c.scaledImageRect().height(), v.height());

    // An empty list keeps the show.
    QList<AssetPtr<VersionAsset>> none;
    // The show stands at index 1 here, so a reset to the start would be seen as well as a cleared
    // slide.
    c.setVersionList(none);
    EXPECT_EQ(c.index(), 1);
    EXPECT_EQ(c.slideA().version.get(), chelsea.get());
    delete view;
}

// With a single entry there is nothing to prepare, so slide B stays empty and both steps leave the
// index at 0 instead of wrapping onto the same picture.
TEST_F(SlideshowController, OneVersionNeverMoves)
{
    AssetPtr<VersionAsset> rocket = import(QStringLiteral("rocket.jpg"), 1);
    ASSERT_FALSE(rocket.isNull());
    CSlideshowController c;
    QList<AssetPtr<VersionAsset>> list{rocket};
    c.setVersionList(list);
    c.nextImage();
    c.prevImage();
    EXPECT_EQ(c.index(), 0);
    EXPECT_EQ(c.slideA().version.get(), rocket.get());
    EXPECT_TRUE(c.slideB().version.isNull());
    // Without a display view the zoom is 1.
    EXPECT_EQ(c.zoom(), 1.0);
}

TEST_F(SlideshowController, PlayingRunsTheTimerForTheSlideTime)
{
    CSlideshowController c;
    QSignalSpy started(&c, &CSlideshowController::slideShowStarted);
    QSignalSpy stopped(&c, &CSlideshowController::slideShowStopped);
    // Slide times are in seconds and the timer counts milliseconds, so 2.5 must come out as 2500.
    c.settings()->setSlideTime(2.5);
    c.startShow();
    EXPECT_TRUE(c.isPlaying());
    EXPECT_TRUE(c.timer().isActive());
    EXPECT_EQ(c.timer().interval(), 2500);
    // The timer has to repeat: one start of the show must carry it past the first change of slide.
    EXPECT_FALSE(c.timer().isSingleShot());
    // Starting a running show, like stopping a stopped one below, must not emit its signal a
    // second time.
    c.startShow();
    EXPECT_EQ(started.count(), 1);
    c.stopShow();
    c.stopShow();
    EXPECT_FALSE(c.isPlaying());
    EXPECT_FALSE(c.timer().isActive());
    EXPECT_EQ(stopped.count(), 1);

    // A time below the panel's smallest step still waits that step: a 0 ms timer runs flat out.
    for (double seconds : {0.0009, 0.0, -1.0, double(NAN)}) {
        // 0.0009 s is 0.9 ms, less than one whole millisecond. NaN is in the list because it fails
        // every ordered comparison, so a plain "less than the minimum" test would let it through.
        c.settings()->setSlideTime(seconds);
        c.startShow();
        EXPECT_EQ(c.timer().interval(), CSlideshowController::kLeastSlideMs) << seconds;
        c.stopShow();
    }
    // 1e300 seconds does not fit an int of milliseconds, so the limit must apply before the
    // conversion. The longest wait is 30 s.
    c.settings()->setSlideTime(1e300);
    c.startShow();
    EXPECT_EQ(c.timer().interval(), 30000);
    c.stopShow();

    // Without auto advance the show plays but no timer runs.
    c.settings()->setDoAutoAdvance(false);
    c.startShow();
    EXPECT_TRUE(c.isPlaying());
    EXPECT_FALSE(c.timer().isActive());
    // Seven starts: the first, four in the loop, one for 1e300 and this one. The repeated
    // startShow near the top adds none.
    EXPECT_EQ(started.count(), 7);
    c.stopShow();
}

// Follows one settings file from absent to reloaded: a change made before there is a view must not
// create it, a change made after must.
TEST_F(SlideshowController, SettingsChangesSaveOnlyWithAView)
{
    const QString path = CSlideshowController::settingsPath();
    EXPECT_EQ(path, home + QStringLiteral("/slideshow.xmp"));
    CSlideshowController c;
    c.settings()->setTopPad(12);
    EXPECT_FALSE(QFile::exists(path)) << "a change before the view saves";
    CBasicImageView* view = c.createImageView(nullptr);
    EXPECT_EQ(c.display(), view);
    // The value differs from the 12 set earlier, so that the setter really changes something and
    // the file can be told apart from the unsaved state.
    c.settings()->setTopPad(13);
    EXPECT_TRUE(QFile::exists(path));
    // Playing: a change restarts the timer with the new time.
    c.startShow();
    c.settings()->setSlideTime(3.0);
    EXPECT_EQ(c.timer().interval(), 3000);
    c.stopShow();
    delete view;

    // No loadSettings call is made: a new controller picks up the file from the home folder by
    // itself. Both the pad and the slide time were saved by the change alone.
    CSlideshowController again;
    EXPECT_EQ(again.settings()->topPad(), 13);
    EXPECT_EQ(again.settings()->slideTime(), 3.0);
}

// The title mixes accented Latin, CJK and symbols, so a save or load through a local 8-bit
// encoding would damage it. The other values are a position, a colour, a list and a flag, each
// stored in a different form.
TEST_F(SlideshowController, ANonAsciiTitleRoundTripsThroughTheFile)
{
    const QString path = dir.path() + QStringLiteral("/show.xmp");
    const QString title = QStringLiteral("Été à Zürich – 東京 ✓");
    {
        CSlideshowController c;
        c.settings()->setTitle(title);
        c.settings()->setTitlePosition(CSlideshowSettings::kMidRight);
        c.settings()->setBackgroundColor(QColor(1, 2, 3));
        c.settings()->setExifProperties(QStringList{"TIFFTAG_ISO", "TIFFTAG_FNUMBER"});
        c.settings()->setFrameVisible(false);
        // Saving to a given path works without a view; it is the automatic save on a change that
        // waits for one.
        ASSERT_TRUE(c.saveSettings(path));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    ASSERT_FALSE(bytes.isEmpty());
    // The saved packet ends in exactly one zero byte, with none inside the text.
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(bytes.count('\0'), 1);
    // The title must stand in the file as raw UTF-8, not as character references, and the position
    // by its enumerator's name, not its number.
    EXPECT_TRUE(bytes.contains(title.toUtf8()));
    EXPECT_TRUE(bytes.contains("kMidRight"));
    EXPECT_FALSE(bytes.startsWith("<?xpacket"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QStringList{"show.xmp*"}, QDir::Files).size(), 1);

    CSlideshowController c;
    // The spy watches before the load, so the signals that loading sends are counted.
    QSignalSpy changed(c.settings(), &CSlideshowSettings::settingsChanged);
    ASSERT_TRUE(c.loadSettings(path));
    EXPECT_EQ(c.settings()->title(), title);
    EXPECT_EQ(c.settings()->titlePosition(), CSlideshowSettings::kMidRight);
    EXPECT_EQ(c.settings()->backgroundColor(), QColor(1, 2, 3));
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(c.settings()->exifProperties(), (QStringList{"TIFFTAG_ISO", "TIFFTAG_FNUMBER"}));
    EXPECT_FALSE(c.settings()->isFrameVisible());
    EXPECT_GT(changed.count(), 0);
}

// Every number and colour the file holds, over what a hand edit may leave there: each property of
// the settings object (listed from its meta-object) comes back inside the panel's range.
TEST_F(SlideshowController, AFileOfAnyNumbersGivesSettingsInTheirRanges)
{
    const QString path = dir.path() + QStringLiteral("/show.xmp");
    {
        // A save of untouched settings serves as the template; the text is then changed value by
        // value, so the test needs no copy of the file format.
        CSlideshowController c;
        ASSERT_TRUE(c.saveSettings(path));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    f.close();
    QStringList poisoned;  // the properties whose stored text is replaced
    const QMetaObject* meta = &CSlideshowSettings::staticMetaObject;
    // Starting at propertyOffset leaves out what QObject declares, such as objectName. Strings,
    // flags and lists are passed over, as they have no range to check.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        const int type = p.userType();
        if (p.isEnumType() || type == QMetaType::Int || type == QMetaType::Double || type == QMetaType::QColor)
            poisoned << QLatin1String(p.name());
    }
    // Guards against a filter that matches too little and so lets the test pass on nothing. The
    // checks below read 15 values: two times, four pads, two frame sizes, two positions, one
    // effect and four colours.
    ASSERT_GE(poisoned.size(), 15);
    for (const char* poison : {"-1", "0", "99999999999", "1e300", "nan", "text"}) {
        SCOPED_TRACE(poison);
        // Each round begins again from the saved text, so one poison never builds on another.
        QString text = saved;
        int replaced = 0;
        for (const QString& name : poisoned) {
            // Written as an attribute or as an element of the packet.
            const QRegularExpression attribute(QStringLiteral("(:%1=\")[^\"]*(\")").arg(name));
            const QRegularExpression element(QStringLiteral("(:%1>)[^<]*(</)").arg(name));
            for (const QRegularExpression& form : {attribute, element}) {
                if (text.contains(form)) {
                    // For the poison 0 the replacement reads \10\2. The pattern has only two
                    // groups, so Qt takes this as group 1 followed by a literal 0, and numbers are
                    // safe to put there.
                    text.replace(form, QStringLiteral("\\1%1\\2").arg(QLatin1String(poison)));
                    ++replaced;
                }
            }
        }
        // A property found in neither form, or in both, upsets this count, so a change in how the
        // file is written cannot quietly switch off part of the test.
        EXPECT_EQ(replaced, poisoned.size()) << text.toStdString();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8() + '\0');
        f.close();
        CSlideshowController c;
        // The result is not checked: whether the load accepts the file or refuses it, the settings
        // must end up in range.
        c.loadSettings(path);
        CSlideshowSettings* s = c.settings();
        for (double t : {s->slideTime(), s->transitionTime()}) {
            // NaN fails both comparisons, so a NaN that slipped through the load is reported here
            // too.
            EXPECT_GE(t, 0.0);
            EXPECT_LE(t, CSlideshowSettings::kMostSeconds);
        }
        for (int pad : {s->topPad(), s->bottomPad(), s->leftPad(), s->rightPad()}) {
            EXPECT_GE(pad, 0);
            EXPECT_LE(pad, CSlideshowSettings::kMostPad);
        }
        for (int border : {s->frameWidth(), s->frameHeight()}) {
            EXPECT_GE(border, 0);
            EXPECT_LE(border, CSlideshowSettings::kMostFrame);
        }
        for (int place : {int(s->titlePosition()), int(s->exifPosition())})
            EXPECT_TRUE(QList<int>({9, 17, 33, 10, 18, 34, 12, 20, 36}).contains(place)) << place;
        EXPECT_TRUE(s->transitionEffect() == CSlideshowSettings::kNone ||
                    s->transitionEffect() == CSlideshowSettings::kFade);
        for (const QColor& colour : {s->backgroundColor(), s->frameColor(), s->titleColor(), s->exifColor()})
            EXPECT_TRUE(colour.isValid());
        // The timer is tried as well, because a time of 0 lies in the range of the settings but
        // must still not give a 0 ms interval.
        c.startShow();
        EXPECT_GE(c.timer().interval(), CSlideshowController::kLeastSlideMs);
        EXPECT_LE(c.timer().interval(), 30000);
        c.stopShow();
    }
}

TEST_F(SlideshowController, MissingOrBadFilesKeepTheSettings)
{
    CSlideshowController c;
    EXPECT_FALSE(c.loadSettings(dir.path() + QStringLiteral("/none.xmp")));
    // The defaults must survive a load that finds no file.
    EXPECT_EQ(c.settings()->title(), QStringLiteral("Slideshow"));
    // Connected again: a change with a view saves.
    CBasicImageView* view = c.createImageView(nullptr);
    c.settings()->setLeftPad(3);
    EXPECT_TRUE(QFile::exists(CSlideshowController::settingsPath()));

    const QString empty = dir.path() + QStringLiteral("/empty.xmp");
    QFile e(empty);
    // Opening for writing and closing at once creates the file with no bytes in it.
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    EXPECT_FALSE(c.loadSettings(empty));
    const QString bad = dir.path() + QStringLiteral("/bad.xmp");
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly) && b.write("<x:xmpmeta><broken") > 0);
    b.close();
    EXPECT_FALSE(c.loadSettings(bad));
    // The pad set before the two failed loads is still there, so neither of them fell back to the
    // defaults or applied half a file.
    EXPECT_EQ(c.settings()->leftPad(), 3);

    // A failed save reports false and leaves the old file whole.
    const QString kept = dir.path() + QStringLiteral("/kept.xmp");
    ASSERT_TRUE(c.saveSettings(kept));
    QFile k(kept);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    const QByteArray before = k.readAll();
    k.close();
    // Two ways for a save to fail: the parent folder does not exist, and the target name is
    // already taken by a folder.
    EXPECT_FALSE(c.saveSettings(dir.path() + QStringLiteral("/no/such/folder/x.xmp")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/isdir.xmp")));
    EXPECT_FALSE(c.saveSettings(dir.path() + QStringLiteral("/isdir.xmp")));
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), before);
    delete view;
}

// The entries are listed in the reverse of the import order, so the expected slides can only come
// from the thumbnail list and not from the order in the catalogue.
TEST_F(SlideshowController, WithoutASelectionTheShowIsTheThumbnailList)
{
    AssetPtr<VersionAsset> rocket = import(QStringLiteral("rocket.jpg"), 1);
    AssetPtr<VersionAsset> coffee = import(QStringLiteral("coffee.png"), 1);
    ASSERT_FALSE(rocket.isNull() || coffee.isNull());
    ThumbFilter filter;
    QVector<FilterEntry> entries(2);
    entries[0].id = coffee->dbId();
    entries[1].id = rocket->dbId();
    entries[0].kind = entries[1].kind = 1;
    filter.entries = &entries;
    ThumbView thumbs;
    thumbs.m_thumbFilter = &filter;
    SelectionList none;
    CSlideshowController c;
    c.setSelectionList(&none);
    c.setThumbView(&thumbs);
    // The view is a child of host, which is declared after the controller and so destroyed before
    // it; no delete is needed here.
    QWidget host;
    CBasicImageView* view = c.createImageView(&host);
    host.show(); // showing the view collects the show
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(c.slideA().version.get(), coffee.get());
    EXPECT_EQ(c.slideB().version.get(), rocket.get());
    // An empty list later keeps the show.
    host.hide();
    // Hiding and showing again makes the view collect once more, this time from a list without
    // entries.
    entries.clear();
    host.show();
    EXPECT_EQ(c.slideA().version.get(), coffee.get());
    // entries is destroyed before filter, which was declared first, so the pointer is cleared
    // while both still exist.
    filter.entries = nullptr;
}

// A thumbnail filter keeps its output list as long as the container; the rows it hides are the
// empty entries at its end (kind 0). The show takes only the rows the list shows.
TEST_F(SlideshowController, AFilteredThumbnailListShowsOnlyTheRowsItShows)
{
    AssetPtr<VersionAsset> rocket = import(QStringLiteral("rocket.jpg"), 1);
    AssetPtr<VersionAsset> coffee = import(QStringLiteral("coffee.png"), 1);
    ASSERT_FALSE(rocket.isNull() || coffee.isNull());
    ThumbFilter filter;
    // The last two entries keep kind 0 and have no version. If they were counted, slide B would be
    // blank after the first step, when the show stands at index 1 and prepares index 2.
    QVector<FilterEntry> entries(4); // two shown rows of four
    entries[0].id = rocket->dbId();
    entries[1].id = coffee->dbId();
    entries[0].kind = entries[1].kind = 1;
    filter.entries = &entries;
    ThumbView thumbs;
    thumbs.m_thumbFilter = &filter;
    SelectionList none;
    CSlideshowController c;
    c.setSelectionList(&none);
    c.setThumbView(&thumbs);
    QWidget host;
    c.createImageView(&host);
    host.show();
    EXPECT_EQ(c.slideA().version.get(), rocket.get());
    EXPECT_EQ(c.slideB().version.get(), coffee.get());
    // Four steps go round a show of two twice, so both wrap-arounds are covered.
    for (int step = 0; step < 4; ++step) {
        c.nextImage();
        SCOPED_TRACE(step);
        ASSERT_FALSE(c.slideA().version.isNull()) << "a blank slide";
        ASSERT_FALSE(c.slideB().version.isNull()) << "a blank slide prepared";
        EXPECT_NE(c.slideA().version.get(), c.slideB().version.get()) << "a show of two alternates";
    }
    host.hide();
    filter.entries = nullptr;
}

namespace {
// Does nothing unless LMV_SCREENSHOT_DIR is set, so ordinary runs leave no pictures behind. A
// failed save is not reported.
void saveShot(const QImage& shot, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}
} // namespace

// Paints into images instead of a window, so pixels can be read back at known places. The view
// gets the images' size of 1000 by 800, because the controller lays out by the view while the
// renderer paints into the image.
TEST_F(SlideshowController, RendererDrawsBackgroundFramePictureAndCaptions)
{
    AssetPtr<VersionAsset> rocket = import(QStringLiteral("rocket.jpg"), 1);
    ASSERT_FALSE(rocket.isNull());
    CSlideshowController c;
    CBasicImageView* view = c.createImageView(nullptr);
    view->resize(1000, 800);
    auto* r = dynamic_cast<CSlideshowRenderer*>(c.imageRenderer());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->controller(), &c);

    // No version: the background and the guides, no frame.
    QImage empty(1000, 800, QImage::Format_RGB32);
    empty.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&empty);
        r->paint(p, empty.rect());
    }
    EXPECT_EQ(empty.pixel(500, 400), QColor(95, 95, 95).rgb());
    // The guides run at x = 50 and x = 950, in the background colour made half as bright again;
    // halfway between them only the background shows.
    EXPECT_EQ(empty.pixel(50, 400), QColor(95, 95, 95).lighter(150).rgb());
    EXPECT_EQ(empty.pixel(950, 400), QColor(95, 95, 95).lighter(150).rgb());

    QList<AssetPtr<VersionAsset>> list{rocket};
    c.setVersionList(list);
    c.settings()->setTitle(QStringLiteral("Rocket at dawn"));
    QImage shot(1000, 800, QImage::Format_RGB32);
    {
        QPainter p(&shot);
        r->paint(p, shot.rect());
    }
    saveShot(shot, "slideshow_slide");
    const QRect f = c.frameRect();
    const QRect v = c.imageViewRect();
    // Two pixels in from the left edge at mid-height lies within the border, clear of the picture.
    EXPECT_EQ(shot.pixel(f.left() + 2, f.center().y()), QColor(240, 240, 240).rgb()) << "the frame";
    EXPECT_EQ(shot.pixel(5, 400), QColor(95, 95, 95).rgb());
    // The picture inside: its pixels are neither frame nor background.
    int picture = 0;
    // Samples every 17th pixel, staying 10 away from the edges. Single pixels of a photograph may
    // happen to match the frame or the background, so the test asks for more than 100 hits and not
    // for all.
    for (int y = v.top() + 10; y < v.bottom() - 10; y += 17)
        for (int x = v.left() + 10; x < v.right() - 10; x += 17) {
            const QRgb px = shot.pixel(x, y);
            picture += px != QColor(240, 240, 240).rgb() && px != QColor(95, 95, 95).rgb();
        }
    EXPECT_GT(picture, 100);

    // Default captions: title at the view's top left, EXIF lines at the picture's bottom right.
    QList<CTextLayout> lines = r->layoutCaptions(&shot);
    // One title and four EXIF lines; the title is always at index 0 in this test.
    ASSERT_EQ(lines.size(), 5);
    // The font is bound to the image so that its metrics use the image's resolution, as the
    // renderer's layout does when given the same device.
    const QFont tf(c.settings()->titleFont(), &shot);
    const QRect tb = QFontMetrics(tf).boundingRect(c.settings()->title());
    // A caption's rectangle starts at the text origin. Adding the offset of the bounding box gives
    // the corner of the visible text, which is 5 pixels from both edges.
    EXPECT_EQ(lines[0].rect().topLeft() + tb.topLeft(), QPoint(5, 5));
    const QFont ef(c.settings()->exifFont(), &shot);
    const QFontMetrics em(ef);
    const int ls = em.lineSpacing();
    const QRect last = lines[4].rect();
    // The label runs up to and including the colon and its two blanks, hence the 3.
    const QString lastLabel = lines[4].string().left(lines[4].string().indexOf(QStringLiteral(":  ")) + 3);
    const QRect lb = em.boundingRect(lastLabel);
    EXPECT_EQ(last.top() + lb.bottom(), v.bottom() - 5);
    // The labels end MV + 5 left of the picture's right edge, and every whole line (label, the
    // blanks after it, value) ends inside the picture.
    EXPECT_LE(last.left() + lb.right(), v.right() - 5);
    for (int j = 1; j < lines.size(); ++j)
        EXPECT_LE(lines[j].rect().left() + em.horizontalAdvance(lines[j].string()), v.right() - 4) << j;
    for (int j = 1; j < 4; ++j)
        EXPECT_EQ(lines[j + 1].rect().top() - lines[j].rect().top(), ls);

    // Shared top-left anchor: the first EXIF line one title spacing below the title's anchor.
    c.settings()->setExifPosition(CSlideshowSettings::kTopLeft);
    c.settings()->setExifInset(false);
    lines = r->layoutCaptions(&shot);
    const int t = QFontMetrics(tf).lineSpacing();
    // The anchor is worked out from the bare name before the colon, and the last argument, false,
    // places it in the whole view and not in the picture.
    const QRect firstName = c.textRect(lines[1].string().section(QStringLiteral(":  "), 0, 0), ef,
                                       CSlideshowSettings::kTopLeft, false);
    EXPECT_EQ(lines[1].rect().top(), firstName.top() + t);
    EXPECT_EQ(lines[2].rect().top(), firstName.top() + t + ls);

    // Shared bottom-centre anchor: the last line keeps the anchor, the title goes up n spacings.
    c.settings()->setExifPosition(CSlideshowSettings::kBottomCenter);
    c.settings()->setTitlePosition(CSlideshowSettings::kBottomCenter);
    lines = r->layoutCaptions(&shot);
    const QRect titleAnchor = c.textRect(c.settings()->title(), tf, CSlideshowSettings::kBottomCenter, false);
    // At the bottom the EXIF block grows upwards, so the title moves up by four EXIF line spacings
    // to stay above it.
    EXPECT_EQ(lines[0].rect().top(), titleAnchor.top() - 4 * ls);
    EXPECT_LT(lines[0].rect().top(), lines[1].rect().top());

    // Middle anchors: the block of n lines (n line heights and n - 1 leadings) is centred on the
    // anchor; with the title at the same anchor, title and block are centred together.
    {
        const int n = lines.size() - 1;
        ASSERT_EQ(n, 4);
        // Leading falls only between lines. With a height of 14 and a leading of 1 the block is 4
        // * 14 + 3 = 59, one less than four spacings of 15.
        const int block = n * em.height() + (n - 1) * em.leading();
        const auto mid = CSlideshowSettings::kMidLeft;
        auto anchorOf = [&](const CTextLayout& line) {
            return c.textRect(line.string().section(QStringLiteral(":  "), 0, 0), ef, mid, false);
        };
        c.settings()->setExifPosition(mid);
        c.settings()->setTitlePosition(CSlideshowSettings::kTopLeft);
        lines = r->layoutCaptions(&shot);
        ASSERT_EQ(lines.size(), 5);
        // With a spacing of 15 and a block of 59, the first line is moved by 7 - 29 = -22 and the
        // fourth by -22 + 45 = 23. Each half is cut to an integer on its own, so the terms must
        // not be merged.
        for (int j = 1; j < lines.size(); ++j)
            EXPECT_EQ(lines[j].rect().top(), anchorOf(lines[j]).top() + ls / 2 - block / 2 + (j - 1) * ls) << j;
        c.settings()->setTitlePosition(mid);
        lines = r->layoutCaptions(&shot);
        ASSERT_EQ(lines.size(), 5);
        const QRect titleMid = c.textRect(c.settings()->title(), tf, mid, false);
        // With a title spacing of 20 and a block of 59, the title is moved by 10 - 39 = -29 and
        // the first EXIF line by 20 - 29 = -9, one title spacing further down.
        EXPECT_EQ(lines[0].rect().top(), titleMid.top() + t / 2 - (t + block) / 2);
        for (int j = 1; j < lines.size(); ++j)
            EXPECT_EQ(lines[j].rect().top(), anchorOf(lines[j]).top() + t + (t / 2 - (t + block) / 2) + (j - 1) * ls)
                << j;
        // Back to the bottom centre, because titleAnchor, used again below, was computed for that
        // position.
        c.settings()->setExifPosition(CSlideshowSettings::kBottomCenter);
        c.settings()->setTitlePosition(CSlideshowSettings::kBottomCenter);
    }

    // An empty key list: no EXIF line, the title stays where textRect puts it.
    c.settings()->setExifProperties(QStringList());
    lines = r->layoutCaptions(&shot);
    ASSERT_EQ(lines.size(), 1);
    // With no EXIF lines there is nothing to make room for, so the title is not raised.
    EXPECT_EQ(lines[0].rect(), titleAnchor);

    delete view;
}

// The slideshow window as the organize window builds it (that window comes with its own issue):
// the image view beside the settings panel, over a real photograph with its frame, title and EXIF
// caption. Saved when a screenshot folder is given.
TEST_F(SlideshowController, TheSlideshowWindowShowsThePhotographBesideItsPanel)
{
    AssetPtr<VersionAsset> rocket = import(QStringLiteral("rocket.jpg"), 1);
    ASSERT_FALSE(rocket.isNull());
    CSlideshowController c;
    c.settings()->setTitle(QStringLiteral("Rocket at dawn"));
    c.settings()->setExifProperties({QStringLiteral("TIFFTAG_MAKE"), QStringLiteral("TIFFTAG_MODEL")});
    QDialog window(nullptr, Qt::Window);
    CBasicImageView* view = c.createImageView(&window);
    view->resize(700, 600);
    view->setMinimumSize(600, 600);
    QWidget* panel = c.createSettingsView(&window);
    ASSERT_TRUE(panel);
    auto* layout = new QHBoxLayout(&window);
    // The stretch factors 15 and 0 give spare width to the view, while the panel keeps to the
    // width it asks for.
    layout->addWidget(view, 15);
    layout->addWidget(panel, 0);
    layout->setContentsMargins(0, 0, 0, 0);
    window.setMinimumSize(1000, 650);
    window.setWindowTitle(QStringLiteral("Slideshow Settings"));
    QList<AssetPtr<VersionAsset>> list{rocket};
    c.setVersionList(list);
    window.resize(1100, 700);
    window.show();
    // Wait until the picture is drawn: a pixel at the image view's centre is neither frame nor
    // background.
    QImage shot;
    const bool drawn = spinUntil(
        [&] {
            QCoreApplication::processEvents();
            shot = window.grab().toImage();
            // The rectangle is in the view's coordinates but the shot is of the whole window, so
            // it is moved by the view's position first.
            const QRect v = c.imageViewRect().translated(view->pos());
            const QRgb px = shot.pixel(v.center());
            return v.isValid() && px != QColor(240, 240, 240).rgb() && px != QColor(95, 95, 95).rgb();
        });
    EXPECT_TRUE(drawn) << "the photograph never showed";
    saveShot(shot, "slideshow_window");
    // Deleting a child takes it out of its parent, so the window does not delete it again.
    delete view;
}

int main(int argc, char** argv)
{
    // Without a display or an explicit choice of platform the tests run offscreen. The variable
    // must be set before QApplication is constructed, as that is when Qt picks its platform
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication removes the arguments it knows from argv before googletest reads the rest, and
    // it must outlive the tests, which create widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
