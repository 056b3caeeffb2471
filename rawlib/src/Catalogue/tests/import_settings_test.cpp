/*
 * Checks the text form of import settings, an XMP packet, by reading packets built here and by
 * writing settings and reading them back. The built packets start from a full list of keys with
 * one value changed or one key taken out, and are read into settings that already hold marker
 * values. The markers that survive show where reading stopped, and the result of importXMP tells
 * whether the text was accepted. The list fields are also tested for separators and wildcards,
 * down to matching real files in a temporary folder.
 */
#include "Catalogue/ImportSettings.h"
#include "Options/XMPPropertyScribe.h"
#include "Options/XmpNamespaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A list of pairs and not a map, so that the properties are written in the order given.
typedef QList<QPair<QString, QString>> Props;

// A packet holding exactly the given properties of the private namespace.
QString packet(const Props& props)
{
    XMPHelper xmp;
    // The XMP toolkit accepts properties only in a registered namespace, so this comes before the
    // first write.
    registerXMP(xmp);
    xmp.schemaNS = kXmpNsDorrinPrivate;
    for (const auto& p : props)
        xmp.write(p.first, p.second);
    XQString text;
    xmp.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
    return text.value();
}

// Every key with a plain value, in writing order.
Props allKeys()
{
    // The values differ from those of sentinel(), so a field that was read can be told from one
    // that kept its marker: QueueType is 1 here and 2 there.
    return {{"MoveCopy", "0"},        {"LibraryLoc", "loc"},     {"LibraryID", "77"},
            {"LibraryUuid", "uuid"},  {"Organize", "2"},         {"FolderTemplate", "ft"},
            {"Recurse", "true"},      {"RenameOn", "true"},      {"FileTemplate", "file"},
            {"ImportPath", "/in"},    {"KeywordList", "k"},      {"FolderFilter", "*.jpg"},
            {"QueueName", "q"},       {"QueueType", "1"},        {"QueueOnlyNewFiles", "true"},
            {"JobName", "job"},       {"PresetList", "p1,p2"}};
}

// Works on its own copy of the list. A key that is not in the list is not added, so a misspelt one
// would leave the packet unchanged.
Props with(Props props, const QString& key, const QString& value)
{
    for (auto& p : props)
        if (p.first == key)
            p.second = value;
    return props;
}

// Settings with marker values to read into; the value 9 for moveCopy appears in none of the
// packets here.
ImportSettings sentinel()
{
    ImportSettings s;
    s.moveCopy = 9;
    s.libraryLoc = "old";
    s.queueType = 2;
    s.jobName = "oldjob";
    s.presetList = QStringList{"old"};
    s.recurse = false;
    return s;
}

TEST(ImportSettingsText, ReadingRulesAndStops)
{
    ImportSettings s = sentinel();
    s.fromString(QString());
    EXPECT_EQ(s.moveCopy, 9) << "empty text: nothing changes";

    s = sentinel();
    // Fields read before the first missing key keep their new values: MoveCopy and LibraryLoc are
    // taken, LibraryID is missing, and so the job name is not reached.
    s.fromString(packet({{"MoveCopy", "1"}, {"LibraryLoc", "here"}}));
    EXPECT_EQ(s.moveCopy, 1);
    EXPECT_EQ(s.libraryLoc, "here");
    EXPECT_EQ(s.jobName, "oldjob");

    struct Case
    {
        const char* value;
        bool expected;
    } flags[] = {{"TRUE", true}, {"untrue", true}, {"yes", false}, {"1", false}, {"false", false}};
    for (const Case& c : flags) {
        ImportSettings r = sentinel();
        // Starts from the opposite of the expected value, so a flag that was not read at all fails
        // the check.
        r.recurse = !c.expected;
        r.fromString(packet(with(allKeys(), "Recurse", c.value)));
        EXPECT_EQ(r.recurse, c.expected) << c.value;
    }

    s = sentinel();
    // Text that is not a number reads as 0 and does not stop the reading, unlike a queue type out
    // of range below.
    s.fromString(packet(with(allKeys(), "MoveCopy", "abc")));
    EXPECT_EQ(s.moveCopy, 0);
    EXPECT_EQ(s.libraryLoc, "loc") << "reading goes on";
    EXPECT_EQ(s.presetList, (QStringList{"p1", "p2"}));

    for (const char* bad : {"7", "4", "-1"}) {  // 4 is the first number past the range
        ImportSettings r = sentinel();
        XMPHelper xmp;
        registerXMP(xmp);
        xmp.schemaNS = kXmpNsDorrinPrivate;
        // Held in a variable because the parser is given a bare pointer into it; the size is in
        // UTF-8 bytes, not characters.
        const QByteArray bytes = packet(with(allKeys(), "QueueType", bad)).toUtf8();
        xmp.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        EXPECT_FALSE(r.importXMP(xmp)) << bad;
        EXPECT_EQ(r.queueType, 2) << bad;
        EXPECT_EQ(r.jobName, "oldjob") << bad;
        EXPECT_EQ(r.presetList, QStringList{"old"}) << bad;
        EXPECT_EQ(r.queueName, "q") << "read before the stop";
    }
    for (const int good : {0, 3}) {  // the ends of the range are queue types
        ImportSettings r = sentinel();
        XMPHelper xmp;
        registerXMP(xmp);
        xmp.schemaNS = kXmpNsDorrinPrivate;
        const QByteArray bytes = packet(with(allKeys(), "QueueType", QString::number(good))).toUtf8();
        xmp.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        EXPECT_TRUE(r.importXMP(xmp)) << good;
        EXPECT_EQ(r.queueType, good);
    }

    s = sentinel();
    // The two leading commas and the last one give empty items, which are dropped; an empty item
    // must not become a filter.
    s.fromString(packet(with(allKeys(), "FolderFilter", ",,name,")));
    EXPECT_EQ(s.folderFilter, QStringList{"name"});

    s = sentinel();
    s.fromString(QStringLiteral("<not xmp"));
    EXPECT_EQ(s.moveCopy, 9);
}

// A settings text that lacks any one key is refused, whichever key it is: reading stops there, so
// the last field read (the preset list) keeps the value it had. With every key, it is read whole.
TEST(ImportSettingsText, AnyMissingKeyRefusesTheText)
{
    // Returns whether the text was accepted. Even when it is refused, the fields before the stop
    // have already been changed in the settings passed in.
    auto importOf = [](const Props& props, ImportSettings& into) {
        XMPHelper xmp;
        registerXMP(xmp);
        xmp.schemaNS = kXmpNsDorrinPrivate;
        const QByteArray bytes = packet(props).toUtf8();
        xmp.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        return into.importXMP(xmp);
    };
    for (const auto& missing : allKeys()) {
        SCOPED_TRACE(missing.first.toStdString());
        Props props = allKeys();
        // Compares key and value together; as no key occurs twice in the list, exactly one
        // property goes.
        props.removeAll(missing);
        ImportSettings r = sentinel();
        EXPECT_FALSE(importOf(props, r));
        EXPECT_EQ(r.presetList, QStringList{"old"});
    }
    ImportSettings whole = sentinel();
    EXPECT_TRUE(importOf(allKeys(), whole));
    EXPECT_EQ(whole.presetList, (QStringList{"p1", "p2"}));
    EXPECT_EQ(whole.jobName, "job");
    EXPECT_EQ(whole.queueType, 1);
}

TEST(ImportSettingsText, RoundTripAndKeywordNormalForm)
{
    ImportSettings s;
    s.moveCopy = 2;
    s.libraryID = 1;
    s.libraryUuid = "{abc}";
    s.importPath = "/photos/trip";
    // Blanks around the separators go, runs of blanks inside a keyword shrink to one, and each
    // separator stays what it was, semicolon or comma: the result is a;b,c d,e.
    s.keywordList = "  a ;  b  , c   d ,  e ";
    s.presetList = QStringList{"one", "two", "three"};
    s.queueType = 3;
    s.queueOnlyNewFiles = true;
    ImportSettings back;
    back.fromString(s.toString());
    EXPECT_EQ(back.moveCopy, 2);
    EXPECT_EQ(back.libraryID, 1u);
    EXPECT_EQ(back.libraryUuid, "{abc}");
    EXPECT_EQ(back.importPath, "/photos/trip");
    EXPECT_EQ(back.keywordList, "a;b,c d,e");
    EXPECT_EQ(back.presetList, (QStringList{"one", "two", "three"}));
    EXPECT_EQ(back.queueType, 3);
    EXPECT_TRUE(back.queueOnlyNewFiles);

    ImportSettings tidy = s;
    EXPECT_EQ(tidy.keywordList, s.keywordList) << "a copy keeps the text";
    tidy.keywordList = "a;b,c d,e";
    // The keywords of s are still untidy here, so equal texts show that writing normalises them
    // too.
    EXPECT_EQ(tidy.toString(), s.toString());
    // Declared first and assigned after: an initialisation from s would call the copy constructor,
    // which keeps the text as it is.
    ImportSettings assigned;
    assigned = s;
    EXPECT_EQ(assigned.keywordList, "a;b,c d,e") << "assignment normalises";

    EXPECT_TRUE(s.toString().contains("DorrinPrivate/5.0/"));
}

// File names with the list separator, wildcard characters and other text survive the text
// form, and as literal filter items admit only themselves.
TEST(ImportSettingsText, LiteralFileNameFilters)
{
    // The last name holds a single backslash. The file system must allow such names, which Windows
    // does not.
    const QStringList names{"Trip, day 1.jpg", "a[1].jpg", "*.jpg", "it's.jpg", "Größe ü.jpg", "q?.jpg", "back\\slash.jpg"};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Names that a mishandled filter would let in: a[1].jpg as a pattern matches a1.jpg, q?.jpg
    // matches qa.jpg, *.jpg matches them all, and a split at the comma leaves day 1.jpg.
    const QStringList decoys{"a1.jpg", "Trip.jpg", "day 1.jpg", "x.jpg", "qa.jpg"};
    for (const QString& n : names + decoys) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.toStdString();
    }
    for (const QString& name : names) {
        ImportSettings s;
        s.folderFilter = QStringList{ImportSettings::literalFilterItem(name)};
        ImportSettings back;
        back.fromString(s.toString());
        ASSERT_EQ(back.folderFilter, s.folderFilter) << name.toStdString();
        // entryList treats its filters as wildcard patterns, so only a properly escaped item finds
        // its one file.
        const QStringList found = QDir(dir.path()).entryList(back.folderFilter, QDir::Files);
        EXPECT_EQ(found, QStringList{name}) << name.toStdString();
    }
}

TEST(ImportSettingsText, ListsWithoutBackslashReadAsBefore)
{
    EXPECT_EQ(ImportSettings::splitList("a,b,,c"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ImportSettings::splitList("a\\,b,c\\\\"), (QStringList{"a,b", "c\\"}));
    EXPECT_EQ(ImportSettings::joinList({"a,b", "c\\"}), "a\\,b,c\\\\");
}

} // namespace
