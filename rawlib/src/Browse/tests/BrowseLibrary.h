/*
 * Gives tests a filled catalogue together with the values that went into it. photoPlan() derives
 * each file's values from its index, exif() and writePhoto() turn them into bytes, and
 * Library::SetUp() imports the files and looks up the ids they received. The order of the steps
 * matters: the bulk commands and the stack need those ids, and stacking changes some of the hids,
 * so makeStack() updates photos again. Tests should take ids from photos after SetUp() and not
 * keep earlier ones.
 */
#pragma once
// A catalogue on disk filled the way a user fills it: generated JPEG (with EXIF make, date, ISO,
// focal length and lens) and TIFF files imported from two folders, one with "'" in its name;
// ratings, labels, flags and keywords set through the bulk settings command; a stack of three.
// Each file's generated values are kept, so that tests compute what to expect from them.
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Commands/StackCommand.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QDir>
#include <QSet>

#include <functional>

namespace browselib {
using namespace importfixture;

inline void putShort(QByteArray& b, int v) { put16(b, v); }

// Little-endian TIFF block: IFD0 (make, model, date, EXIF pointer) and an EXIF IFD (date taken,
// ISO, focal length, lens).
inline QByteArray exif(const QString& make, const QString& date, int iso, int focal, const QString& lens)
{
    // One directory entry. The count is in units of the TIFF type, not in bytes: a rational has
    // count 1 and 8 bytes of data.
    struct Entry {
        int tag, type, count;
        QByteArray data; // out-of-line data, or the inline value bytes
    };
    auto ascii = [](int tag, const QString& text) {
        QByteArray d = text.toLatin1();
        // TIFF text includes its closing zero in the count, so "Acme" has count 5 and no longer
        // fits the four inline bytes.
        d.append('\0');
        return Entry{tag, 2, d.size(), d};
    };
    auto shortValue = [](int tag, int v) {
        QByteArray d;
        put16(d, v);
        // A short fills only the first half of the four-byte value field; the second half is zero.
        put16(d, 0);
        return Entry{tag, 3, 1, d};
    };
    auto longValue = [](int tag, quint32 v) {
        QByteArray d;
        put32(d, v);
        return Entry{tag, 4, 1, d};
    };
    auto rational = [](int tag, quint32 n, quint32 d) {
        QByteArray b;
        put32(b, n);
        put32(b, d);
        return Entry{tag, 5, 1, b};
    };
    // Writes one IFD at `offset` (its data after it); returns the bytes.
    auto ifd = [](const QList<Entry>& entries, int offset) {
        QByteArray out, data;
        // The data follows the 2-byte entry count, 12 bytes per entry and the 4-byte link to the
        // next directory. Five entries at offset 8 put it at 8 + 2 + 60 + 4 = 74.
        const int dataStart = offset + 2 + entries.size() * 12 + 4;
        put16(out, entries.size());
        for (const Entry& e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, quint32(e.count));
            // The field holds the value itself when it fits in four bytes, and otherwise the
            // offset of the value from the start of the TIFF block.
            if (e.data.size() <= 4) {
                out.append(e.data.leftJustified(4, '\0'));
            } else {
                put32(out, quint32(dataStart + data.size()));
                data.append(e.data);
                // TIFF wants values at even offsets. The five bytes of "Acme" with its zero are
                // padded to six, so data starting at 74 continues at 80.
                if (data.size() % 2)
                    data.append('\0');
            }
        }
        // A zero link marks the last directory.
        put32(out, 0);
        return out + data;
    };
    QList<Entry> sub{ascii(0x9003, date), shortValue(0x8827, iso), rational(0x920A, quint32(focal), 1)};
    if (!lens.isEmpty())
        sub.append(ascii(0xA434, lens));
    QList<Entry> main{ascii(0x010F, make), ascii(0x0110, QStringLiteral("Model ") + make),
                      shortValue(0x0112, 1), ascii(0x0132, date), longValue(0x8769, 0)};
    // Built twice: the first build only measures, with 0 as the EXIF pointer. The pointer is
    // always four inline bytes, so filling it in does not change the size. For "Acme" the
    // directory takes 66 bytes and its data 6 + 12 + 20, together 104, so the EXIF directory
    // starts at 112.
    QByteArray first = ifd(main, 8);
    const int subOffset = 8 + first.size();
    main.last() = longValue(0x8769, quint32(subOffset));
    first = ifd(main, 8);
    // The length is given because the text contains a zero byte, where a plain string would end.
    // With the offset written next the header is 8 bytes, which is why the first directory starts
    // at 8.
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    return tiff + first + ifd(sub, subOffset);
}

inline bool writePhoto(const QString& path, const QByteArray& tiff, int seed)
{
    QImage image(32, 24, QImage::Format_RGB32);
    // The product is reduced before 30 is added, so seeds 0 to 39 give forty different reds from
    // 30 to 225.
    image.fill(qRgb(30 + seed * 5 % 200, 80, 150));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 85))
        return false;
    QByteArray app1;
    app1.append(char(0xFF));
    app1.append(char(0xE1));
    // The segment length counts its own two bytes and the six of the Exif mark, but not the FF E1
    // marker. It is written high byte first, unlike the little-endian block inside, and must fit
    // in 16 bits.
    const int length = 2 + 6 + tiff.size();
    app1.append(char((length >> 8) & 0xff));
    app1.append(char(length & 0xff));
    app1.append("Exif\0\0", 6);
    app1.append(tiff);
    // Goes in behind the two-byte start marker, which must stay first in a JPEG.
    jpeg.insert(2, app1);
    // QFile::open() creates no folders, so the path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size();
}

// One generated file and what it was given.
struct Photo {
    QString file;   // file name
    QString folder; // "alpha" or "o'brien"
    bool jpeg = true;
    QString make, lens;
    int iso = 0, focal = 0;
    int rating = 0, label = 0, tag = 0;
    QStringList keywords;
    // Both ids are empty in the plan and filled in by SetUp(). The version stays the same, while
    // makeStack() replaces the hid of a stacked photo.
    DbID version;
    HID hid;
};

// The generated set: 40 files, 20 per folder, every fourth a TIFF.
inline QList<Photo> photoPlan()
{
    static const int focals[] = {18, 24, 35, 50, 85, 105, 200};
    static const int isos[] = {100, 200, 400, 800, 1600, 3200};
    static const char* lenses[] = {"Zeta 18-55", "Omega 50", "Zeta 70-200"};
    static const char* words[] = {"Dogs", "Cats", "Birds"};
    QList<Photo> plan;
    for (int i = 0; i < 40; ++i) {
        Photo p;
        p.folder = i < 20 ? QStringLiteral("alpha") : QStringLiteral("o'brien");
        p.jpeg = i % 4 != 3;
        // 17 and 40 have no common factor, so the forty numbers all differ and do not follow the
        // index. File 1 is shot_17.jpg and file 3 is Shot_11.tif.
        p.file = QStringLiteral("%1_%2.%3")
                     .arg(i % 3 == 0 ? QStringLiteral("Shot") : QStringLiteral("shot"))
                     .arg((i * 17) % 40, 2, 10, QLatin1Char('0'))
                     .arg(p.jpeg ? QStringLiteral("jpg") : QStringLiteral("tif"));
        // TIFF files keep the empty make and lens and the zero ISO and focal length, so a test has
        // rows without these values. File 1 is a JPEG with ISO 3200 and focal length 50.
        if (p.jpeg) {
            p.make = i % 2 ? QStringLiteral("Acme") : QStringLiteral("Borel");
            p.iso = isos[(i * 5) % 6];
            p.focal = focals[(i * 3) % 7];
            p.lens = QLatin1String(lenses[i % 3]);
        }
        // These products come down to rating i % 6 and a label running the other way: file 1 has
        // rating 1 and label 5, file 2 rating 2 and label 4.
        p.rating = (i * 7) % 6;
        p.label = (i * 5) % 6;
        p.tag = i % 3;
        p.keywords << QLatin1String(words[i % 3]);
        // Every fifth file gets the next word too: file 5 has Birds and Dogs.
        if (i % 5 == 0)
            p.keywords << QLatin1String(words[(i + 1) % 3]);
        plan.append(p);
    }
    return plan;
}

// The generated dates: file i was taken on day 1 + (i * 11) % 28 of 2021, at hour 8 + i % 9.
inline QString dateOf(int i)
{
    // Even indexes fall in March and odd ones in April, so file 1 gives 2021:04:12 09:15:00. Files
    // 28 apart share the day but not the hour, so no two dates are equal.
    return QStringLiteral("2021:%1:%2 %3:15:00")
        .arg(3 + i % 2, 2, 10, QLatin1Char('0'))
        .arg(1 + (i * 11) % 28, 2, 10, QLatin1Char('0'))
        .arg(8 + i % 9, 2, 10, QLatin1Char('0'));
}

// Test fixture whose SetUp() does the whole preparation again for each test, so a test may change
// the catalogue freely.
class Library : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        DbManager::instance()->mount(db);
        photos = photoPlan();
        for (int i = 0; i < photos.size(); ++i) {
            const Photo& p = photos[i];
            const QString path = source + QLatin1Char('/') + p.folder + QLatin1Char('/') + p.file;
            if (p.jpeg)
                ASSERT_TRUE(writePhoto(path, exif(p.make, dateOf(i), p.iso, p.focal, p.lens), i));
            else
                ASSERT_TRUE(writeTiff(path, i));
        }
        {
            // The widget application would put an import question on screen, where nobody answers.
            PresetAnswer abort(ImportProblemMessage::Abort);
            // The preset answer lives only in this block, around the import.
            ASSERT_EQ(runJob(newJob(settings(1, containerFor(library, db)))), 0);
        }
        // The order is relied on below: index 0 is alpha and index 1 is o'brien.
        for (const QString& f : {QStringLiteral("alpha"), QStringLiteral("o'brien")})
            folders << DbID(db, containerFor(library + QStringLiteral("/in/") + f, db));
        ASSERT_TRUE(folders[0].isValid() && folders[1].isValid());
        for (Photo& p : photos) {
            BSqlQuery q(db, false);
            // Finds the live row of the file in its own folder. The name is bound, and the import
            // must have finished, since a missing row fails the setup.
            q.prepare(QStringLiteral("select V.id, C.hid from Version V, MasterFile F, Container C where V.masterID = F.id "
                                     "and F.filename = ? and C.childID = V.id and C.remove = 0 and C.id = ?"));
            q.addBindValue(p.file);
            q.addBindValue(folders[p.folder == QLatin1String("alpha") ? 0 : 1].id);
            ASSERT_TRUE(q.exec() && q.next()) << p.file.toStdString();
            p.version = DbID(db, q.value(0).toULongLong());
            p.hid = HID(db, q.value(1).toULongLong());
        }
        Commander::instance()->clear();
        applyValues();
        makeStack();
        // Cleared again so that a test does not start with the setup's own commands in the
        // Commander.
        Commander::instance()->clear();
    }

    void TearDown() override
    {
        QCoreApplication::processEvents();
        Commander::instance()->clear();
        // The rating changes write sidecars in the background: those must end before the folder goes.
        waitForBackgroundWork();
        // The monitor is taken off only after the background work has ended, and before the base
        // class tears down.
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }

    // One bulk command per distinct value of each kind, as the panels send them.
    void applyValues()
    {
        // An ASSERT in a lambda leaves only the lambda, so after a failed push the test is marked
        // failed but the later values are still sent. A value that no photo has sends no command.
        auto push = [](QList<DbID> versions, std::function<void(OptionList&)> fill) {
            if (versions.isEmpty())
                return;
            Settings change(true);
            fill(*change.layerByID(0)->options);
            ASSERT_TRUE(Commander::instance()->push(
                new BulkSettingsChangedCmd(versions, &change, QStringLiteral("Set"), QString())));
        };
        for (int v = 0; v <= 5; ++v) {
            push(versionsWhere([v](const Photo& p) { return p.rating == v; }),
                 [v](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, v); });
            push(versionsWhere([v](const Photo& p) { return p.label == v; }),
                 [v](OptionList& o) { o.setInt(QStringLiteral("label"), 0, v); });
        }
        for (int v = 0; v <= 2; ++v)
            push(versionsWhere([v](const Photo& p) { return p.tag == v; }),
                 [v](OptionList& o) { o.setInt(QStringLiteral("tag"), 0, v); });
        // Photos with the same words in the same order share one command. The plan has six such
        // lists: three single words and three pairs.
        QMap<QString, QList<DbID>> byKeywords;
        for (const Photo& p : qAsConst(photos))
            byKeywords[p.keywords.join(QLatin1Char(','))] << p.version;
        for (auto it = byKeywords.constBegin(); it != byKeywords.constEnd(); ++it) {
            const QString words = it.key();
            push(it.value(), [words](OptionList& o) { o.setString(QStringLiteral("keywordlist"), 0, words); });
        }
    }

    // Photos 4, 8 and 12 of the first folder in one stack.
    void makeStack()
    {
        QList<SelectionRecord> records;
        // Indexes below 20 and divisible by 4 are JPEG files in alpha. These three have the
        // ratings 4, 2 and 0, so a rating filter can let part of the stack through.
        for (int i : {4, 8, 12}) {
            SelectionRecord r(photos[i].hid, folders[0], photos[i].version);
            r.flags = SelectionRecord::Visible | SelectionRecord::Active;
            records << r;
            stacked << photos[i].version;
        }
        SelectionList list;
        list.beginChange();
        list.setList(records);
        list.endChange();
        auto* command = new StackCommand(list);
        command->finalize();
        ASSERT_TRUE(Commander::instance()->push(command));
        BSqlQuery q(db, false);
        // Finds the members through the stack: a row with isStack = 1 has the stack as its child,
        // and the rows whose container id is that child are the members.
        ASSERT_TRUE(q.exec(QStringLiteral("select C.id, C.hid, C.childID from Container C where C.isStack = 0 and "
                                          "C.remove = 0 and C.id in (select childID from Container where isStack = 1 "
                                          "and remove = 0)")));
        QList<quint64> rows;
        while (q.next()) {
            stack = DbID(db, q.value(0).toULongLong());
            rows << q.value(1).toULongLong();
            // A member is now listed through its row inside the stack, so the hid read before
            // stacking is replaced.
            for (Photo& p : photos)
                if (p.version.id == q.value(2).toULongLong())
                    p.hid = HID(db, q.value(1).toULongLong());
        }
        ASSERT_TRUE(stack.isValid());
        // A manual order inside the stack that runs against the rows' order.
        std::sort(rows.begin(), rows.end());
        BSqlQuery w(db, true);
        // The rows are in ascending hid order and get 3, 2, 1, so the row with the highest hid
        // leads the stack.
        for (int i = 0; i < rows.size(); ++i)
            ASSERT_TRUE(w.exec(QStringLiteral("update Container set userOrder = %1 where hid = %2").arg(rows.size() - i).arg(rows[i])));
    }

    QList<DbID> versionsWhere(std::function<bool(const Photo&)> keep) const
    {
        QList<DbID> out;
        for (const Photo& p : photos)
            if (keep(p))
                out << p.version;
        return out;
    }

    // Returns null for a version outside the plan. The pointer leads into photos and holds only
    // while that list is not changed.
    const Photo* photoOf(const DbID& version) const
    {
        for (const Photo& p : photos)
            if (p.version == version)
                return &p;
        return nullptr;
    }

    QList<Photo> photos;
    QList<DbID> folders;
    QList<DbID> stacked;
    DbID stack;
};

} // namespace browselib
