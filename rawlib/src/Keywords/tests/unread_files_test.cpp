// The keywords, keyword sets and metadata sets files: one that is there but does not load is not
// written over by the little that was read of it. The first save keeps it beside the new file and
// says so once; while it cannot be kept, saves are refused.
#include "Keywords/CIptcDataController.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "Keywords/CKeywordSet.h"
#include "Keywords/CKeywordSetsController.h"
#include "Keywords/CKeywordsController.h"
#include "KeywordTestSupport.h"
#include "../../../testsupport/Unprivileged.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QApplication>
#include <QMessageBox>

#include <functional>

using namespace kwtest;

namespace {

struct Kind {
    const char* file;
    // Writes a file of two entries through the controller itself.
    std::function<bool()> writeTwo;
    // Opens the controller (which loads the file) and saves `saves` times; true when all saved.
    std::function<bool(int saves)> openAndSave;
};

class UnreadFiles : public UserFolder
{
protected:
    QString path(const QString& name) const { return localeFile("en", name); }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList filesBeside(const QString& name) const
    {
        return QDir(QFileInfo(path(name)).absolutePath()).entryList(QDir::Files, QDir::Name);
    }

    std::vector<Kind> kinds()
    {
        return {
            {"keywords.xml",
             [] {
                 CKeywordsController keywords;
                 grow(keywords.getRoot(), {"Places;Europe", "Animals"});
                 return keywords.saveKeywords();
             },
             [](int saves) {
                 CKeywordsController keywords;
                 bool ok = true;
                 for (int i = 0; i < saves; ++i)
                     ok = keywords.saveKeywords() && ok;
                 return ok;
             }},
            {"keywordSets.xml",
             [] {
                 CKeywordsController keywords;
                 CKeywordSetsController sets(&keywords);
                 sets.doAddSet(new CKeywordSet("One"), -1);
                 sets.doAddSet(new CKeywordSet("Two"), -1);
                 return sets.saveSets();
             },
             [](int saves) {
                 CKeywordsController keywords;
                 CKeywordSetsController sets(&keywords);
                 bool ok = true;
                 for (int i = 0; i < saves; ++i)
                     ok = sets.saveSets() && ok;
                 return ok;
             }},
            {"metaDataSets.xml",
             [this] {
                 CIptcDataSetController sets(&data);
                 sets.doAddSet(new CIptcDataSet("One"), -1);
                 sets.doAddSet(new CIptcDataSet("Two"), -1);
                 return sets.saveSets();
             },
             [this](int saves) {
                 CIptcDataSetController sets(&data);
                 bool ok = true;
                 for (int i = 0; i < saves; ++i)
                     ok = sets.saveSets() && ok;
                 return ok;
             }},
        };
    }

    CIptcDataController data;
};

namespace {
// The notices shown now, closed once read.
QStringList shownNotices()
{
    QStringList said;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->objectName() == QLatin1String("notStoredNotice")) {
            said << box->text();
            box->close();
        }
    return said;
}
} // namespace

TEST_F(UnreadFiles, AFileThatDoesNotLoadIsKeptBesideTheFirstSave)
{
    for (const Kind& kind : kinds()) {
        const QString name = QString::fromLatin1(kind.file);
        const QString kept = QFileInfo(name).completeBaseName() + QStringLiteral(".unread.xml");
        QDir(QFileInfo(path(name)).absolutePath()).removeRecursively();
        ASSERT_TRUE(kind.writeTwo()) << kind.file;
        const QByteArray whole = read(name);
        QByteArray newer = whole;
        newer.replace("version=\"1\"", "version=\"2\"");
        ASSERT_NE(newer, whole) << kind.file;
        const struct {
            const char* what;
            QByteArray bytes;
        } cases[] = {{"cut short", whole.left(whole.size() / 2)}, {"a newer version", newer}};
        for (const auto& c : cases) {
            QDir(QFileInfo(path(name)).absolutePath()).removeRecursively();
            writeFile(path(name), c.bytes);
            (void)shownNotices();  // what earlier steps said
            LogCapture log;
            EXPECT_TRUE(kind.openAndSave(2)) << kind.file << ", " << c.what;
            EXPECT_EQ(read(kept), c.bytes) << kind.file << ", " << c.what;
            EXPECT_EQ(filesBeside(name), (QStringList{kept, name})) << kind.file << ", " << c.what << ": kept once";
            EXPECT_NE(read(name), c.bytes) << kind.file << ", " << c.what;
            EXPECT_EQ(log.lines().filter(QStringLiteral("could not be read")).size(), 1) << kind.file << ", " << c.what;
            // Said where the window's user looks, not only on standard error.
            const QStringList said = shownNotices();
            EXPECT_EQ(said.filter(QStringLiteral("kept as")).size(), 1)
                << kind.file << ", " << c.what << ": " << said.join(QLatin1Char('\n')).toStdString();
            // What the save wrote loads, and the next save writes it over without keeping it.
            EXPECT_TRUE(kind.openAndSave(1)) << kind.file << ", " << c.what;
            EXPECT_EQ(filesBeside(name), (QStringList{kept, name})) << kind.file << ", " << c.what;
        }
        // A second unread file does not replace the first one kept.
        writeFile(path(name), "<<<");
        EXPECT_TRUE(kind.openAndSave(1)) << kind.file;
        EXPECT_EQ(read(QFileInfo(name).completeBaseName() + QStringLiteral(".unread_1.xml")), "<<<") << kind.file;
        EXPECT_EQ(read(kept), newer) << kind.file;
    }
}

TEST_F(UnreadFiles, NoFileIsNothingToKeep)
{
    for (const Kind& kind : kinds()) {
        const QString name = QString::fromLatin1(kind.file);
        EXPECT_TRUE(kind.openAndSave(1)) << kind.file;
        EXPECT_EQ(filesBeside(name).filter(QStringLiteral("unread")), QStringList()) << kind.file;
    }
}

// A file that cannot even be read cannot be kept beside: it is not written over, and the save
// answers false.
TEST_F(UnreadFiles, AFileThatCannotBeKeptIsNotWrittenOver)
{
    for (const Kind& kind : kinds()) {
        const QString name = QString::fromLatin1(kind.file);
        writeFile(path(name), "unreadable, and not ours to replace");
        ASSERT_TRUE(QFile::setPermissions(path(name), QFile::WriteOwner));
        const int seen = testsupport::runUnprivileged([&] { return kind.openAndSave(2) ? 1 : 0; }, {home.path()});
        ASSERT_TRUE(QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner));
        if (seen == testsupport::kNoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user to save as";
        EXPECT_EQ(seen, 0) << kind.file << ": 1 is a save reported as done";
        EXPECT_EQ(read(name), "unreadable, and not ours to replace") << kind.file;
    }
}

} // namespace
