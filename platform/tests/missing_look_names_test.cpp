// A built-in look a correction asks for and the install lacks is told once, named as the user
// would look for it: the table its alias line files it under, or the alias file itself when no
// line of two words names it.
#include "PlatformObjectFixture.h"

#include "LMVPlatformObject.h"
#include "MD5.h"

#include "StderrOf.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace fixture;

TEST(MissingLookNames, AMissingBuiltInLookIsNamedByItsAliasLine)
{
    LibraryFolder libs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeText(libs.file("lut/sky/Here.cube"),
              cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; }));
    writeText(libs.file("lut/aliases"), "# identifier path\n"
                                        "0000000000000000000000000000000a sky/GoneA.cube\n"
                                        "0000000000000000000000000000000B sky/GoneB.cube\n"
                                        "0000000000000000000000000000000c sky/GoneC.cube extra\n");
    Owned p{create(libs.path())};
    float scaling = 0;
    ASSERT_EQ(p->LoadImageFromPath(writePicture(dir, "picture.png", 120, 80).c_str(), nullptr, 100, &scaling,
                                   nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    LMVPlatformObject* mac = p->getMac();
    const std::string lut = libs.file("lut");
    struct Case {
        const char* id;
        std::string named;  // the file the line names; empty: nothing new is told
        const char* notNamed;
    } cases[] = {
        {"0000000000000000000000000000000a", lut + "/sky/GoneA.cube", nullptr},
        // The identifier is matched whatever the case the alias file writes it in.
        {"0000000000000000000000000000000b", lut + "/sky/GoneB.cube", nullptr},
        // Not a pair: the alias file is named, not the line's second word.
        {"0000000000000000000000000000000c", lut + "/aliases", "GoneC"},
        // No line names it: the alias file again, told once already.
        {"0000000000000000000000000000000d", std::string(), "aliases"},
    };
    for (const Case& c : cases) {
        const std::string said = stderrOf([&] { EXPECT_EQ(mac->getLut(c.id, true), nullptr) << c.id; });
        if (!c.named.empty())
            EXPECT_NE(said.find("'" + c.named + "'"), std::string::npos) << c.id << ": " << said;
        else
            EXPECT_TRUE(said.empty()) << c.id << ": " << said;
        if (c.notNamed) {
            EXPECT_EQ(said.find(c.notNamed), std::string::npos) << c.id << ": " << said;
        }
    }
}

// The other two ways a built-in look goes missing: a catalogued table the engine cannot read is
// named by its own path; an install without the look folder names the folder, once, whichever
// look is asked for.
TEST(MissingLookNames, AnUnreadableTableAndAMissingFolderAreNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string photo = writePicture(dir, "picture.png", 120, 80);
    float scaling = 0;
    {
        LibraryFolder libs;
        writeText(libs.file("lut/sky/Broken.cube"), "LUT_3D_SIZE 2\nnot a table\n");
        Owned p{create(libs.path())};
        ASSERT_EQ(p->LoadImageFromPath(photo.c_str(), nullptr, 100, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_OK);
        const std::string said = stderrOf([&] { EXPECT_EQ(p->getMac()->getLut(md5("sky/Broken.cube"), true), nullptr); });
        EXPECT_NE(said.find("'" + libs.file("lut/sky/Broken.cube") + "' is missing: "), std::string::npos) << said;
    }
    {
        LibraryFolder libs;
        Owned p{create(libs.path())};
        ASSERT_EQ(p->LoadImageFromPath(photo.c_str(), nullptr, 100, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_OK);
        const std::string first = stderrOf([&] { p->getMac()->getLut("0000000000000000000000000000000e", true); });
        EXPECT_NE(first.find("'" + libs.file("lut") + "' is missing: the built-in look tables are not there"),
                  std::string::npos)
            << first;
        const std::string second = stderrOf([&] { p->getMac()->getLut(md5("sky/Other.cube"), true); });
        EXPECT_TRUE(second.empty()) << second;
    }
}

// Only the install's own tables are data files it lacks: a look of the user's folder that is not
// there, or a built-in look that is, says nothing.
TEST(MissingLookNames, TheUsersLooksAndTablesThatAreThereAreNotNamed)
{
    LibraryFolder libs;
    QTemporaryDir dir, userLooks;
    ASSERT_TRUE(dir.isValid() && userLooks.isValid());
    writeText(libs.file("lut/sky/Here.cube"),
              cubeTable([](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; }));
    Owned p{create(libs.path(), false, false, userLooks.path().toStdString())};
    float scaling = 0;
    ASSERT_EQ(p->LoadImageFromPath(writePicture(dir, "picture.png", 120, 80).c_str(), nullptr, 100, &scaling,
                                   nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    LMVPlatformObject* mac = p->getMac();
    for (const std::string& id : {md5("sky/Gone.cube"), std::string("0000000000000000000000000000000f")}) {
        const std::string said = stderrOf([&] { EXPECT_EQ(mac->getLut(id, false), nullptr) << id; });
        EXPECT_TRUE(said.empty()) << id << ": " << said;
    }
    const std::string said = stderrOf([&] { EXPECT_NE(mac->getLut(md5("sky/Here.cube"), true), nullptr); });
    EXPECT_TRUE(said.empty()) << said;
}
