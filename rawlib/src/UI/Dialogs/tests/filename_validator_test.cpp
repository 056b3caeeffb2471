// The file name validator on a temporary folder: refusals, names held back and their repair.
#include "UI/Dialogs/CFilenameValidator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opening for writing is enough to create an empty file; the destructor closes it.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FilenameValidator, ValidateAndFixupTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("Portrait.xmp"));
    touch(dir.filePath("Street.xmp"));
    touch(dir.filePath("Street 2.xmp"));
    touch(dir.filePath(".Hidden.xmp"));
    touch(dir.filePath("plain"));
    touch(dir.filePath("a_b.xmp"));

    // Worked rows: "portrait" differs from Portrait.xmp only in case, so it clashes and gets the
    // first number, 2. "Street" clashes too, but "Street 2" is taken, so it becomes "Street 3".
    const struct {
        const char* text;
        QValidator::State state;
        const char* fixed;
    } cases[] = {
        {"", QValidator::Intermediate, ""},
        {"portrait", QValidator::Intermediate, "portrait 2"},
        {"Street", QValidator::Intermediate, "Street 3"},
        {"a:b", QValidator::Invalid, "a_b"}, // repaired name is not compared again
        {".hidden", QValidator::Invalid, ".hidden"},
        {"x<>:\"/\\|?*y", QValidator::Invalid, "x_________y"},
        {"Hidden", QValidator::Acceptable, "Hidden"}, // hidden entries are not listed
        {"My look. v2 with a long name", QValidator::Acceptable, "My look. v2 with a long name"},
    };
    CFilenameValidator validator(nullptr, QFileInfo(dir.path()), "xmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = c.text;
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos), c.state);
        // Text and cursor are passed by reference and validate() must leave both alone; repairing
        // is left to fixup().
        EXPECT_EQ(text, QString(c.text));
        EXPECT_EQ(pos, text.size());
        // Run for each row, accepted ones too, which must come back unchanged.
        validator.fixup(text);
        EXPECT_EQ(text, QString(c.fixed));
    }

    // A null suffix adds nothing, an empty one still adds the dot.
    CFilenameValidator noSuffix(nullptr, QFileInfo(dir.path()), QString());
    // Differs from the file "plain" only in case, and with no suffix it is compared as it stands.
    QString plain = "PLAIN";
    int pos = 0;
    EXPECT_EQ(noSuffix.validate(plain, pos), QValidator::Intermediate);
    noSuffix.fixup(plain);
    EXPECT_EQ(plain, QString("PLAIN 2"));
    CFilenameValidator emptySuffix(nullptr, QFileInfo(dir.path()), QString(""));
    // The name looked for is now "plain." with its dot, which the folder does not hold, so the
    // same word is accepted.
    plain = "plain";
    EXPECT_EQ(emptySuffix.validate(plain, pos), QValidator::Acceptable);
}

TEST(FilenameValidator, NoFolderOnlyDotAndCharacters)
{
    QTemporaryDir dir;
    touch(dir.filePath("file.xmp"));
    // A missing folder and a path that is a file both give no names to compare, so "file" is
    // accepted although file.xmp exists. The character check and its repair work without a folder.
    for (const QString& folder : {dir.filePath("missing"), dir.filePath("file.xmp")}) {
        CFilenameValidator validator(nullptr, QFileInfo(folder), "xmp");
        QString name = "file";
        int pos = 0;
        EXPECT_EQ(validator.validate(name, pos), QValidator::Acceptable);
        QString bad = "a|b";
        EXPECT_EQ(validator.validate(bad, pos), QValidator::Invalid);
        validator.fixup(bad);
        EXPECT_EQ(bad, QString("a_b"));
    }
}

} // namespace
