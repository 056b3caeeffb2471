// Batch files: every record kind and queue key written and read back, the reading rules for
// odd or absent keys, fresh files that keep nothing of the old one, and a failed write that
// leaves the old file as it was.
#include "BatchFixture.h"

#include "Utilities/Product.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Loads the queue from its stored file name, as a new object that the caller deletes. Comparing
// with this object tests what the file holds; the queue in memory would pass even if a key were
// never written.
BatchQueue* reread(BatchQueue& q)
{
    return BatchQueue::loadQueue(q.storedFilename());
}

// A batch file "t.batch" with the given text; its queue read back.
class BatchFile : public BatchTest
{
protected:
    // The path is fixed, so a second call in a test overwrites the first text. The caller owns the
    // returned queue.
    BatchQueue* fromText(const QByteArray& text)
    {
        const QString path = batches() + QStringLiteral("/t.batch");
        EXPECT_TRUE(write(path, text));
        return BatchQueue::loadQueue(path);
    }
};

} // namespace

TEST_F(BatchFile, EveryRecordKindAndQueueKeyRoundTrips)
{
    BatchQueue q(BString("Web"));
    // setName fills the entries of the three languages; the line below changes the middle one
    // alone, so {Web, Netz, Web} on reading shows that each language has a key of its own.
    q.setName(BString("Web"));
    q.names()[1] = QStringLiteral("Netz");
    q.hotkey = QKeySequence(QStringLiteral("Ctrl+Shift+W"));
    q.srcdir = BString("/src dir");
    // Many values here differ from what an absent key reads as, so that a key lost on the way
    // shows: srcdirmode is 1 where an absent key gives 2, quality 70 where it gives 100, dpi 300
    // where it gives 150.
    q.srcdirmode = 1;
    // Backslashes and a line break would spoil a file of key=value lines if written as they are,
    // so this value passes only when they are escaped and unescaped.
    q.dstdir = BString("C:\\out\nline");
    q.dstdirmode = 3;
    q.srcdirrecursive = true;
    q.dstdirflatten = true;
    q.filterstring = QStringLiteral("*.jpg");
    q.settingsfile = BString("/s.xmp");
    q.settingsmode = 3;
    q.ignorecrop = true;
    q.preservecrop = false;
    q.preserverotation = false;
    q.promptonce = true;
    q.forcemip = 1;

    auto* file = new FileOutputFormat;
    file->enabled = false;
    file->rename = BString("[name]_web");
    file->subdir = BString("web");
    file->width1 = 800;
    file->height1 = 600;
    file->scalemode = 0;
    file->fileformat = 4;
    file->quality = 70;
    file->dpi = 300;
    file->saveprofile = false;
    file->dontenlarge = true;
    file->allowoverwrite = true;
    file->newscalemode = 2;
    file->mipQuality = 1;
    file->askForJob = true;
    file->openexternal = true;
    file->externalviewer = BString("/usr/bin/viewer");
    file->externalviewerArgs = BString("-a %1");
    file->presets = QStringList({"one", "two"});
    file->outputProfileName = BString("Pro Photo RGB");
    // A bare file name is kept without a look at the disk. A full path to a file that does not
    // exist would come back as srgb.icm and fail the comparison.
    file->outputProfilePath = BString("ProPhotoRGB.icm");
    file->outputSharpThresh = 4;
    file->outputSharpenAmt = 150;
    file->outputSharpRad = 1.5f;
    // Sharpening on and the embedding flags off are the opposite of what absent keys give, so each
    // of these six is seen to be stored.
    file->m_outputSharpOn = true;
    file->m_embedExif = false;
    file->m_embedIPTC = false;
    file->m_embedProfile = false;
    file->m_embedXMP = false;
    file->m_embedCopyright = false;

    auto* gallery = new GalleryOutputFormat;
    gallery->gallerystyle = 2;
    gallery->thumbWidth = 100;
    gallery->thumbHeight = 90;
    gallery->previewWidth = 640;
    gallery->previewHeight = 480;
    gallery->galleryOutputMetaData = false;
    gallery->galleryMetaDataSet = BString("Set");
    gallery->galleryTitle = BString("Title");
    gallery->galleryHeading = BString("Heading");

    auto* copy = new CopyOutputFormat;
    copy->removeoriginal = true;
    copy->importaftercopy = true;
    copy->importSettings.importPath = QStringLiteral("/import");
    copy->importSettings.libraryUuid = QStringLiteral("{1}");
    copy->importSettings.libraryID = 7;
    copy->presets = QStringList({"c"});

    auto* exif = new ExifOutputFormat;
    exif->headers = true;
    exif->exifformat = 2;
    exif->askForJob = true;
    q.outputs << file << gallery << copy << exif;
    ASSERT_TRUE(q.saveQueue());

    std::unique_ptr<BatchQueue> r(reread(q));
    EXPECT_EQ(r->name(), QStringLiteral("Web"));
    EXPECT_EQ(r->names(), QStringList({"Web", "Netz", "Web"}));
    EXPECT_EQ(r->hotkey, q.hotkey);
    EXPECT_EQ(r->srcdir.toQString(), QStringLiteral("/src dir"));
    EXPECT_EQ(r->srcdirmode, 1);
    EXPECT_EQ(r->dstdir.toQString(), QStringLiteral("C:\\out\nline"));
    EXPECT_EQ(r->dstdirmode, 3);
    EXPECT_TRUE(r->srcdirrecursive && r->dstdirflatten && r->ignorecrop && r->promptonce);
    EXPECT_FALSE(r->preservecrop || r->preserverotation);
    EXPECT_EQ(r->filterstring, QStringLiteral("*.jpg"));
    EXPECT_EQ(r->settingsfile.toQString(), QStringLiteral("/s.xmp"));
    EXPECT_EQ(r->settingsmode, 3);
    EXPECT_EQ(r->forcemip, 1);
    EXPECT_TRUE(r->askForJob);
    ASSERT_EQ(r->outputs.size(), 4);

    auto* f = static_cast<FileOutputFormat*>(r->outputs.at(0));
    // The type is asserted right after the cast, because static_cast checks nothing: with records
    // out of order the test must stop before it reads fields of another class.
    ASSERT_EQ(f->getType(), OutputFormat::file);
    EXPECT_FALSE(f->enabled);
    EXPECT_EQ(f->rename.toQString(), QStringLiteral("[name]_web"));
    EXPECT_EQ(f->subdir.toQString(), QStringLiteral("web"));
    EXPECT_EQ(f->width1, 800);
    EXPECT_EQ(f->height1, 600);
    EXPECT_EQ(f->scalemode, 0);
    EXPECT_EQ(f->fileformat, 4);
    EXPECT_EQ(f->quality, 70);
    EXPECT_EQ(f->dpi, 300);
    EXPECT_FALSE(f->saveprofile);
    EXPECT_TRUE(f->dontenlarge && f->allowoverwrite && f->askForJob && f->openexternal && f->m_outputSharpOn);
    EXPECT_EQ(f->newscalemode, 2);
    EXPECT_EQ(f->mipQuality, 1);
    EXPECT_EQ(f->externalviewer.toQString(), QStringLiteral("/usr/bin/viewer"));
    EXPECT_EQ(f->externalviewerArgs.toQString(), QStringLiteral("-a %1"));
    EXPECT_EQ(f->presets, QStringList({"one", "two"}));
    EXPECT_EQ(f->outputProfileName.toQString(), QStringLiteral("Pro Photo RGB"));
    EXPECT_EQ(f->outputProfilePath.toQString(), QStringLiteral("ProPhotoRGB.icm"));
    EXPECT_EQ(f->outputSharpThresh, 4);
    EXPECT_EQ(f->outputSharpenAmt, 150);
    EXPECT_FLOAT_EQ(f->outputSharpRad, 1.5f);
    EXPECT_FALSE(f->m_embedExif || f->m_embedIPTC || f->m_embedProfile || f->m_embedXMP || f->m_embedCopyright);

    auto* g = static_cast<GalleryOutputFormat*>(r->outputs.at(1));
    ASSERT_EQ(g->getType(), OutputFormat::gallery);
    EXPECT_EQ(g->gallerystyle, 2);
    EXPECT_EQ(g->thumbWidth, 100);
    EXPECT_EQ(g->thumbHeight, 90);
    EXPECT_EQ(g->previewWidth, 640);
    EXPECT_EQ(g->previewHeight, 480);
    EXPECT_FALSE(g->galleryOutputMetaData);
    EXPECT_EQ(g->galleryMetaDataSet.toQString(), QStringLiteral("Set"));
    EXPECT_EQ(g->galleryTitle.toQString(), QStringLiteral("Title"));
    EXPECT_EQ(g->galleryHeading.toQString(), QStringLiteral("Heading"));
    EXPECT_EQ(g->outputProfilePath.toQString(), QStringLiteral("srgb.icm"));

    auto* c = static_cast<CopyOutputFormat*>(r->outputs.at(2));
    ASSERT_EQ(c->getType(), OutputFormat::copy);
    EXPECT_TRUE(c->removeoriginal && c->importaftercopy);
    EXPECT_FALSE(c->promptforlibrary);
    EXPECT_EQ(c->importSettings.importPath, QStringLiteral("/import"));
    EXPECT_EQ(c->importSettings.libraryID, 7u);
    EXPECT_EQ(c->presets, QStringList({"c"}));

    auto* e = static_cast<ExifOutputFormat*>(r->outputs.at(3));
    ASSERT_EQ(e->getType(), OutputFormat::exif);
    EXPECT_TRUE(e->headers);
    EXPECT_EQ(e->exifformat, 2);
    EXPECT_FALSE(e->askForJob) << "not read for EXIF records";
}

TEST_F(BatchFile, ARecordOfNoKindIsWrittenAsNullAndDroppedOnReading)
{
    BatchQueue q(BString("Web"));
    q.setName(BString("Web"));
    // The middle record is a plain OutputFormat, which has no kind. It still gets its section,
    // output2, so that the gallery stays output3: reading stops at the first missing number, and a
    // gap would lose the gallery too.
    q.outputs << new FileOutputFormat << new OutputFormat << new GalleryOutputFormat;
    ASSERT_TRUE(q.saveQueue());
    const QString text = QString::fromUtf8(bytes(q.storedFilename()));
    EXPECT_TRUE(text.contains(QStringLiteral("[output1]")));
    EXPECT_TRUE(text.contains(QStringLiteral("type=null")));
    EXPECT_TRUE(text.contains(QStringLiteral("[output3]")));
    LogCapture log;
    std::unique_ptr<BatchQueue> r(reread(q));
    EXPECT_EQ(log.lines().count(QStringLiteral("Invalid output format in loadQueue")), 1);
    ASSERT_EQ(r->outputs.size(), 2);
    EXPECT_EQ(r->outputs.at(0)->getType(), OutputFormat::file);
    EXPECT_EQ(r->outputs.at(1)->getType(), OutputFormat::gallery);
}

TEST_F(BatchFile, NoRecordsGivesTheBatchSectionOnly)
{
    BatchQueue q(BString("Web"));
    q.setName(BString("Web"));
    ASSERT_TRUE(q.saveQueue());
    const QString text = QString::fromUtf8(bytes(q.storedFilename()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[batch]")));
    // One bracket means one section header, so no output section was written.
    EXPECT_EQ(text.count(QLatin1Char('[')), 1);
    std::unique_ptr<BatchQueue> r(reread(q));
    EXPECT_TRUE(r->outputs.isEmpty());
    EXPECT_FALSE(r->askForJob);
}

TEST_F(BatchFile, ReadingRulesForOddAndAbsentKeys)
{
    // A gap ends the outputs; absent keys take the file's defaults, not the constructed values.
    std::unique_ptr<BatchQueue> q(fromText("[batch]\nname-en=T\nsrcdirmode=Fixed\n"
                                           "[output1]\ntype=file\npresets=\n"
                                           "[output3]\ntype=file\n"));
    EXPECT_EQ(q->srcdirmode, 2) << "enumerations are case-sensitive";
    EXPECT_EQ(q->dstdirmode, 2);
    // A newly constructed queue has preservecrop on. A file that exists but lacks the key turns it
    // off, unlike a file that does not exist, which leaves the constructed value.
    EXPECT_FALSE(q->preservecrop);
    EXPECT_FALSE(q->preserverotation);
    EXPECT_EQ(q->filterstring, QString(QLatin1String("")));
    EXPECT_EQ(q->settingsmode, 0);
    EXPECT_EQ(q->forcemip, 2);
    // output3 is in the file but never reached: the search goes up by one and ends at the first
    // number without a section.
    ASSERT_EQ(q->outputs.size(), 1) << "section 2 is missing";
    auto* f = static_cast<FileOutputFormat*>(q->outputs.at(0));
    EXPECT_EQ(f->quality, 100);
    EXPECT_EQ(f->width1, 0);
    EXPECT_EQ(f->height1, 0);
    EXPECT_EQ(f->dpi, 150);
    EXPECT_FALSE(f->enabled);
    EXPECT_EQ(f->scalemode, 1);
    EXPECT_EQ(f->externalviewerArgs.toQString(), QStringLiteral("%1"));
    EXPECT_EQ(f->presets, QStringList({""})) << "an empty text is one empty name";
    EXPECT_FLOAT_EQ(f->outputSharpRad, 0.8f);
    // Absent, every embedding is on and sharpening off.
    EXPECT_TRUE(f->m_embedExif);
    EXPECT_TRUE(f->m_embedIPTC);
    EXPECT_TRUE(f->m_embedProfile);
    EXPECT_TRUE(f->m_embedXMP);
    EXPECT_TRUE(f->m_embedCopyright);
    EXPECT_FALSE(f->m_outputSharpOn);
    EXPECT_EQ(f->outputSharpenAmt, 100);
    EXPECT_EQ(f->outputSharpThresh, 0);

    std::unique_ptr<BatchQueue> p(fromText("[batch]\nname-en=T\n[output1]\ntype=file\npresets=a,,b\n"
                                           "newscalemode=5\nfileformat=TIF8\n"
                                           "[output2]\ntype=gallery\nfileformat=tif16\ngallerystyle=Row\n"));
    // The second text sets values that are present but unusable. newscalemode=5 is not held to the
    // highest, 2, but gives the default 0, and TIF8 in capitals gives format 0.
    ASSERT_EQ(p->outputs.size(), 2);
    auto* f2 = static_cast<FileOutputFormat*>(p->outputs.at(0));
    EXPECT_EQ(f2->presets, QStringList({"a", "", "b"}));
    EXPECT_EQ(f2->newscalemode, 0);
    EXPECT_EQ(f2->fileformat, 0);
    auto* g = static_cast<GalleryOutputFormat*>(p->outputs.at(1));
    EXPECT_EQ(g->fileformat, 0) << "a gallery is always JPEG";
    EXPECT_EQ(g->gallerystyle, 0);
    EXPECT_EQ(g->thumbWidth, 64);
    EXPECT_EQ(g->previewHeight, 240);
    EXPECT_EQ(g->galleryMetaDataSet.toQString(), QStringLiteral("Default"));
    EXPECT_EQ(g->galleryTitle.toQString(), QStringLiteral("Kestravon Web Gallery"));
}

TEST_F(BatchFile, OutputProfileFallbacks)
{
    // Three bytes are enough: the reader accepts the path because the file exists and does not
    // check that it is a profile.
    const QString existing = home.path() + QStringLiteral("/mine.icc");
    ASSERT_TRUE(write(existing, "icc"));
    // expectedPath is null where the path must come back unchanged, since that path lies in the
    // temporary folder and is known only at run time. A bare name and an existing file are kept, a
    // missing file turns to srgb.icm with two log lines, an empty path does so silently.
    const struct {
        QString path;
        const char* name;
        const char* expectedPath;
        int debugLines;
    } cases[] = {
        {QStringLiteral("Adobe.icm"), "Adobe RGB (1998)", "Adobe.icm", 0},
        {existing, "Mine", nullptr, 0},
        {QStringLiteral("/nowhere/missing.icc"), "Missing", "srgb.icm", 2},
        {QString(QLatin1String("")), "Empty", "srgb.icm", 0},
    };
    for (const auto& c : cases) {
        const QByteArray text = "[batch]\nname-en=T\n[output1]\ntype=file\noutputProfileName=" + QByteArray(c.name)
                                + "\noutputProfilePath=" + c.path.toUtf8() + "\n";
        LogCapture log;
        std::unique_ptr<BatchQueue> q(fromText(text));
        ASSERT_EQ(q->outputs.size(), 1);
        auto* f = static_cast<FileOutputFormat*>(q->outputs.at(0));
        const QString expectedPath = c.expectedPath ? QLatin1String(c.expectedPath) : c.path;
        EXPECT_EQ(f->outputProfilePath.toQString(), expectedPath) << c.name;
        // Name and path change together: when the path falls back, the stored name "Missing" must
        // become sRGB too, or the queue would show a profile it does not use.
        EXPECT_EQ(f->outputProfileName.toQString(),
                  expectedPath == QLatin1String("srgb.icm") ? QStringLiteral("sRGB") : QLatin1String(c.name));
        const QStringList lines = log.lines().filter(QStringLiteral("Output profile file not found : "))
                                  + log.lines().filter(QStringLiteral("Setting output to srgb for queue T"));
        EXPECT_EQ(lines.size(), c.debugLines) << c.name;
    }
}

TEST_F(BatchFile, WrittenValueForms)
{
    BatchQueue q(BString("Web"));
    q.setName(BString("Web"));
    auto* copy = new CopyOutputFormat;
    copy->promptforlibrary = true;
    copy->importSettings.libraryLoc = QStringLiteral("/lib");
    copy->importSettings.libraryUuid = QStringLiteral("{abc}");
    copy->importSettings.libraryID = 9;
    auto* exif = new ExifOutputFormat;
    exif->askForJob = true;
    q.outputs << new FileOutputFormat << copy << exif;
    ASSERT_TRUE(q.saveQueue());
    const QString text = QString::fromUtf8(bytes(q.storedFilename()));
    // The line break in the text pins the end of the value, so 0.8 kept in a float may not be
    // written with the extra digits of its binary form, such as 0.800000012.
    EXPECT_TRUE(text.contains(QStringLiteral("outputSharpRad=0.8\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("srcdirmode=ask\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("dstdirmode=relative\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("settingsmode=current\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("name-ja=Web\n")));
    EXPECT_TRUE(q.askForJob) << "any record asking counts, EXIF too";
    // A library asked for at run time is not kept, in the file or in the queue's record.
    EXPECT_TRUE(copy->importSettings.libraryLoc.isEmpty());
    EXPECT_TRUE(copy->importSettings.libraryUuid.isEmpty());
    EXPECT_EQ(copy->importSettings.libraryID, 0u);
    std::unique_ptr<BatchQueue> r(reread(q));
    ASSERT_EQ(r->outputs.size(), 3);
    const auto* c = static_cast<CopyOutputFormat*>(r->outputs.at(1));
    EXPECT_TRUE(c->promptforlibrary);
    EXPECT_TRUE(c->importSettings.libraryLoc.isEmpty());
    EXPECT_EQ(c->importSettings.libraryID, 0u);
    EXPECT_FALSE(r->askForJob) << "the EXIF record's flag is not read back";
}

TEST_F(BatchFile, DisplayNameFollowsTheCurrentLanguage)
{
    // The language is global, so it is switched for the load alone and put back before the checks.
    // name() still gives the empty name of language 1 afterwards, so the name on display is picked
    // while loading; there is no fallback to the English one.
    const int saved = CurrentLanguage::get().index();
    CurrentLanguage::set(Language(1), true);
    std::unique_ptr<BatchQueue> q(fromText("[batch]\nname-en=Web\n"));
    CurrentLanguage::set(Language(saved), true);
    EXPECT_EQ(q->name(), QString());
    EXPECT_EQ(q->names(), QStringList({"Web", "", ""}));
}

TEST_F(BatchFile, MissingFileGivesTheConstructedDefaults)
{
    // A missing file is no failure: the caller still gets a queue, with constructed values such as
    // the filter "All files".
    std::unique_ptr<BatchQueue> q(BatchQueue::loadQueue(batches() + QStringLiteral("/none.batch")));
    EXPECT_EQ(q->name(), QStringLiteral("default"));
    EXPECT_TRUE(q->preservecrop);
    EXPECT_EQ(q->filterstring, QStringLiteral("All files"));

    // Reading into a queue that holds records appends.
    BatchQueue r(BString("x"));
    r.outputs << new CopyOutputFormat;
    const QString path = batches() + QStringLiteral("/one.batch");
    ASSERT_TRUE(write(path, "[batch]\nname-en=one\n[output1]\ntype=exif\n"));
    // The result is not put into a unique_ptr, because the records went into r, which is a local
    // object. The copy record stays first and the one from the file follows.
    EXPECT_TRUE(BatchQueue::loadQueue(path, &r));
    ASSERT_EQ(r.outputs.size(), 2);
    EXPECT_EQ(r.outputs.at(1)->getType(), OutputFormat::exif);
}

TEST_F(BatchFile, ANewFileKeepsNothingOfTheOldOne)
{
    const QString path = BatchQueue::buildFilename(QStringLiteral("Web"));
    // If the save merged into the old file, output2 would come back on the next load as a second
    // record, and stray and extra would never go away.
    ASSERT_TRUE(write(path, "[batch]\nname-en=Web\nstray=1\n[output1]\ntype=file\n[output2]\ntype=copy\n"
                            "[extra]\nkey=v\n"));
    BatchQueue q(BString("Web"));
    q.setName(BString("Web"));
    q.outputs << new ExifOutputFormat;
    ASSERT_TRUE(q.saveQueue());
    const QString text = QString::fromUtf8(bytes(path));
    EXPECT_FALSE(text.contains(QStringLiteral("[output2]")));
    EXPECT_FALSE(text.contains(QStringLiteral("[extra]")));
    EXPECT_FALSE(text.contains(QStringLiteral("stray")));
    EXPECT_TRUE(text.contains(QStringLiteral("type=exif")));
    EXPECT_EQ(QDir(batches()).entryList(QDir::Files), QStringList({"Web.batch"})) << "no leftovers";
}

TEST_F(BatchFile, AFailedWriteLeavesTheOldFileByteForByte)
{
    const QString path = BatchQueue::buildFilename(QStringLiteral("Web"));
    const QByteArray old = "[batch]\nname-en=Web\nsrcdir=/keep\n";
    ASSERT_TRUE(write(path, old));
    // The store cannot create its temporary file where a folder stands.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".new.tmp")));
    BatchQueue q(BString("Web"));
    // With this name the queue saves to the path written above, so a save that truncated the file
    // first would destroy it.
    q.setName(BString("Web"));
    q.srcdir = BString("/changed");
    EXPECT_FALSE(q.saveQueue());
    EXPECT_EQ(bytes(path), old);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".new")));
}

LMV_XDG_SANDBOX_MAIN

// Every number a queue file holds, as a file edited by hand or damaged may hold it: each is read
// inside the range its dialog offers (a word or NaN gives the key's default), so that no later
// step meets a sharpening radius of 1e30 or an output side of 2147483647.
TEST_F(BatchFile, EveryNumberOfTheFileIsReadInsideItsRange)
{
    // One row of the table below: where the key stands, the ends of its range, and the value for
    // text that is no number. def may lie outside the range, as with width1, which has 0 against
    // 16 to 10240. read gets the field as a double, so one loop serves integers and floats.
    struct Number {
        const char* section; // "batch", or the type of an output record
        const char* key;
        double low, high, def;
        std::function<double(BatchQueue&)> read;
    };
    // These casts hold because each text below has a single output section, whose type is the one
    // the row names. The table's lambdas capture the helpers by reference, so the helpers must
    // outlive the table.
    auto file = [](BatchQueue& q) { return static_cast<FileOutputFormat*>(q.outputs.at(0)); };
    auto gallery = [](BatchQueue& q) { return static_cast<GalleryOutputFormat*>(q.outputs.at(0)); };
    auto exif = [](BatchQueue& q) { return static_cast<ExifOutputFormat*>(q.outputs.at(0)); };
    // The radius bounds have to be float literals: the field is a float widened to double, and
    // EXPECT_EQ compares exactly. 99.99f widened is not the double 99.99, so a plain 99.99 would
    // fail.
    const Number numbers[] = {
        {"batch", "forcemip", 0, 2, 2, [](BatchQueue& q) { return double(q.forcemip); }},
        {"file", "width1", 16, 10240, 0, [&](BatchQueue& q) { return double(file(q)->width1); }},
        {"file", "height1", 16, 10240, 0, [&](BatchQueue& q) { return double(file(q)->height1); }},
        {"file", "mipQuality", 0, 1, 0, [&](BatchQueue& q) { return double(file(q)->mipQuality); }},
        {"file", "newscalemode", 0, 2, 0, [&](BatchQueue& q) { return double(file(q)->newscalemode); }},
        {"file", "quality", 0, 100, 100, [&](BatchQueue& q) { return double(file(q)->quality); }},
        {"file", "dpi", 1, 3000, 150, [&](BatchQueue& q) { return double(file(q)->dpi); }},
        {"file", "outputSharpenAmt", 1, 500, 100, [&](BatchQueue& q) { return double(file(q)->outputSharpenAmt); }},
        {"file", "outputSharpThresh", 0, 128, 0, [&](BatchQueue& q) { return double(file(q)->outputSharpThresh); }},
        {"file", "outputSharpRad", 0, 99.99f, 0.8f, [&](BatchQueue& q) { return double(file(q)->outputSharpRad); }},
        {"gallery", "thumbWidth", 32, 512, 64, [&](BatchQueue& q) { return double(gallery(q)->thumbWidth); }},
        {"gallery", "thumbHeight", 32, 512, 64, [&](BatchQueue& q) { return double(gallery(q)->thumbHeight); }},
        {"gallery", "previewWidth", 32, 10240, 320, [&](BatchQueue& q) { return double(gallery(q)->previewWidth); }},
        {"gallery", "previewHeight", 32, 10240, 240, [&](BatchQueue& q) { return double(gallery(q)->previewHeight); }},
        {"exif", "exifformat", 0, 99, 0, [&](BatchQueue& q) { return double(exif(q)->exifformat); }},
    };
    // One set of texts suits all rows: -1 is below every low end, and 1e6 above every high end,
    // the largest being 10240. -2147483649 is one below the smallest 32-bit integer and must still
    // give the low end, not the default of an unreadable number.
    const struct {
        const char* text;
        int end; // -1: the low end, 1: the high end, 0: the default
    } stored[] = {{"-1", -1}, {"-2147483649", -1}, {"2147483647", 1}, {"1e30", 1}, {"1e6", 1}, {"inf", 1},
                  {"nan", 0}, {"text", 0}, {"", 0}};
    for (const Number& n : numbers) {
        for (const auto& s : stored) {
            SCOPED_TRACE(std::string(n.key) + "=" + s.text);
            QByteArray text = "[batch]\nname-en=T\n";
            const QByteArray line = QByteArray(n.key) + "=" + s.text + "\n";
            // A queue key has to stand in the batch section, before the first output. An output
            // section follows even so, which keeps the count of outputs at 1 for every row.
            if (QByteArray(n.section) == "batch")
                text += line + "[output1]\ntype=file\n";
            else
                text += "[output1]\ntype=" + QByteArray(n.section) + "\n" + line;
            std::unique_ptr<BatchQueue> q(fromText(text));
            ASSERT_EQ(q->outputs.size(), 1);
            const double v = n.read(*q);
            // An enumeration's number outside it gives its default.
            const bool enumeration = QByteArray(n.key) == "newscalemode";
            // For width1, -1 gives 16, 1e30 gives 10240 and nan gives 0. For newscalemode,
            // 2147483647 gives the default 0 and not the high end 2, since a number that names no
            // mode must not turn into a different mode.
            const double expected = s.end < 0 ? n.low : s.end > 0 && !enumeration ? n.high : n.def;
            EXPECT_EQ(v, expected);
        }
        // 0 is held too, where the dialog does not offer it.
        SCOPED_TRACE(n.key);
        QByteArray text = "[batch]\nname-en=T\n";
        const QByteArray line = QByteArray(n.key) + "=0\n";
        text += QByteArray(n.section) == "batch" ? line + "[output1]\ntype=file\n"
                                                 : "[output1]\ntype=" + QByteArray(n.section) + "\n" + line;
        std::unique_ptr<BatchQueue> q(fromText(text));
        // A stored 0 is a number like any other and is moved up to the low end: width1=0 reads as
        // 16 and dpi=0 as 1, while quality=0 stays 0. An absent width1 still reads as 0.
        EXPECT_EQ(n.read(*q), std::max(0.0, n.low));
    }
}
