// Profile folders and store paths, the lens id tables and the maker and model name tables.
#include "LensTestSupport.h"

#include "lens/LensDbUtils.h"
#include "lens/LensLookupTable.h"

#include <QLocale>

namespace {

using LensPaths = LensSandbox;

// The built-in data lie under a Profiles folder that the user path does not have, so the two homes
// cannot be told apart by their last path part alone.
TEST_F(LensPaths, FoldersFollowTheTwoHomes)
{
    EXPECT_EQ(LensProfile::systemHomePath(), root() + "/system/Profiles/LensProfiles");
    EXPECT_EQ(LensProfile::systemLensDbPath(), root() + "/system/Profiles/LensProfiles/lens-db.xml");
    EXPECT_EQ(LensProfile::userHomePath(), root() + "/user/LensProfiles");
    EXPECT_EQ(LensProfile::filenameInCameraModule(), "lens-profile.xml");
}

// A store path is a prefix, the cleaned name and the crop multiplier. Outer blanks go, and a run
// of other punctuation or blanks becomes one underscore: "Lens (old)" gives "Lens_old_", and with
// crop 1 the file "Lens_Lens_old__Crop_1.xml". A closing ")" or "+" therefore leaves an underscore
// behind, while a closing blank does not.
TEST_F(LensPaths, StorePathsOfLensesAndCameras)
{
    // Whatever the user's locale, the crop multiplier is written with a point.
    QLocale::setDefault(QLocale(QLocale::German));
    // The name is held as UTF-8 because letters such as ü and ä must survive the cleaning. The
    // crop is cut to six significant digits, so a third becomes "0_333333", and a whole number has
    // no fraction part.
    struct Case {
        const char* name;
        double crop;
        const char* file;
    } cases[] = {
        {"  Sigma  18-35mm  F1.8 ", 1.5, "Lens_Sigma_18_35mm_F1_8_Crop_1_5.xml"},
        {"Lens (old)", 1.0, "Lens_Lens_old__Crop_1.xml"},
        {"EF 50mm f/1.8", 1.6, "Lens_EF_50mm_f_1_8_Crop_1_6.xml"},
        {"Zoom", 1.62, "Lens_Zoom_Crop_1_62.xml"},
        {"Zoom", 1.0 / 3.0, "Lens_Zoom_Crop_0_333333.xml"},
        {"", 1.0, "Lens__Crop_1.xml"},
        {"Standard_ef", 1.6, "Lens_Standard_ef_Crop_1_6.xml"},
        {"Objektiv für Nähe+", 2.0, "Lens_Objektiv_für_Nähe__Crop_2.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LensProfile::generateLensProfileStorePath(QString::fromUtf8(c.name), c.crop),
                  userLens() + "/" + QString::fromUtf8(c.file))
            << c.name;
    // Camera files take maker and model instead of a crop. Both parts lose their outer blanks
    // before they are joined, so " Konica  Minolta" and "DiMAGE A2 " leave no doubled underscores.
    EXPECT_EQ(LensProfile::generateCameraProfileStorePath("Canon", "EOS 5D"), userLens() + "/Camera_Canon_EOS_5D.xml");
    EXPECT_EQ(LensProfile::generateCameraProfileStorePath(" Konica  Minolta", "DiMAGE A2 "),
              userLens() + "/Camera_Konica_Minolta_DiMAGE_A2.xml");
    // The default locale belongs to the whole process, so it has to be put back before other tests
    // format or parse numbers.
    QLocale::setDefault(QLocale::c());
}

TEST_F(LensPaths, UserFolderListsXmlFilesByNameIgnoringCase)
{
    // This has to run before the loop below, whose first write creates the folder.
    EXPECT_TRUE(LensProfile::userDefinedFilePaths().isEmpty());  // no folder yet
    // The four names cover an ending in capitals, a hidden file and a foreign ending. Only the
    // first two may be listed, with "a.XML" before "B.xml" although a plain byte comparison would
    // put the capital B first.
    for (const char* file : {"B.xml", "a.XML", ".hidden.xml", "notes.txt"})
        ASSERT_TRUE(writeText(userLens() + "/" + file, "<LenseDb/>"));
    // A folder whose name ends in .xml must not be taken for a profile.
    QDir().mkpath(userLens() + "/c.xml");
    EXPECT_EQ(LensProfile::userDefinedFilePaths(), QStringList({userLens() + "/a.XML", userLens() + "/B.xml"}));
    ASSERT_TRUE(writeText(systemLens() + "/lens-db.xml", "<LenseDb/>"));
    EXPECT_EQ(LensProfile::builtInFilePaths(), QStringList({systemLens() + "/lens-db.xml"}));
}

// A module counts when its folder holds a file of the exact profile name. The result is sorted
// without regard to case, so "alpha" precedes "Zeta".
TEST_F(LensPaths, CameraModulesWithAProfileInNameOrder)
{
    EXPECT_TRUE(LensProfile::filePathsFromCameraModules().isEmpty());
    ASSERT_TRUE(writeText(modules() + "/Zeta/lens-profile.xml", "<LenseDb/>"));
    ASSERT_TRUE(writeText(modules() + "/alpha/lens-profile.xml", "<LenseDb/>"));
    // Neither of the next two may appear: one folder lacks the profile name, the other is hidden.
    ASSERT_TRUE(writeText(modules() + "/beta/other.xml", "<LenseDb/>"));
    ASSERT_TRUE(writeText(modules() + "/.hidden/lens-profile.xml", "<LenseDb/>"));
    EXPECT_EQ(LensProfile::filePathsFromCameraModules(),
              QStringList({modules() + "/alpha/lens-profile.xml", modules() + "/Zeta/lens-profile.xml"}));
}

// ---- lens id tables ----

class LensTables : public LensSandbox
{
protected:
    // The path ends in a slash because table() appends the file name to it directly.
    QString folder() const { return root() + "/tables/"; }
    // The maker goes into the file name as given, so callers pass it in lower case to match
    // lowerMaker. A failed ASSERT here leaves this helper but not the test that called it.
    void table(const char* maker, const QByteArray& content)
    {
        ASSERT_TRUE(writeText(folder() + "profile_" + maker + "lenstable.txt", content));
    }
};

// A line is split at its first bar, so "31|A|B" names the lens "A|B" and "|Generic" is stored
// under an empty id. Lines without a bar, blank ones included, add nothing, and the last line
// needs no line end. For a repeated id the first name stays and the second is logged. Names are
// brought to the f/ spelling while loading.
TEST_F(LensTables, LinesDuplicatesAndOddForms)
{
    table("canon", "26|Canon EF 100mm F2.8 Macro USM\n26|Sigma 105mm\n31|A|B\n|Generic\n32\n\n10|X\n9|X");
    LensLookupTable t;
    t.lowerMaker = "canon";
    LogLines log;
    ASSERT_TRUE(t.load(folder()));
    const std::map<std::string, std::string> expected{
        {"26", "Canon EF 100mm f/2.8 Macro USM"}, {"31", "A|B"}, {"", "Generic"}, {"10", "X"}, {"9", "X"}};
    EXPECT_EQ(t.ids, expected);
    EXPECT_EQ(log.count("duplicate canon lens table id 26"), 1);
    // The ids come back in string order, as the map keeps them: "10" sorts before "9".
    EXPECT_EQ(t.getKeysForValue("X"), (std::vector<std::string>{"10", "9"}));
    // The old text shows that a failed lookup empties the name instead of leaving it as it was.
    std::string name = "old";
    EXPECT_FALSE(t.getLensId("32", name));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(t.getLensId("31", name));
    EXPECT_EQ(name, "A|B");
}

// Lines end at the line feed alone, so a table with Windows line ends keeps the carriage return as
// the last character of the name. Comparisons with such names have to allow for it.
TEST_F(LensTables, CarriageReturnsStayInNames)
{
    table("nikon", "1|Nikkor A\r\n2|Nikkor B\r\n");
    LensLookupTable t;
    t.lowerMaker = "nikon";
    ASSERT_TRUE(t.load(folder()));
    EXPECT_EQ(t.ids.at("1"), "Nikkor A\r");
    EXPECT_EQ(t.ids.size(), 2u);
}

// A load that cannot open its file returns false and logs, but does not clear ids first, so
// entries made earlier remain.
TEST_F(LensTables, MissingFileLeavesTheTableAsItWas)
{
    LensLookupTable t;
    t.lowerMaker = "pentax";
    t.ids["5"] = "Kept";
    LogLines log;
    EXPECT_FALSE(t.load(folder()));
    EXPECT_EQ(t.ids.size(), 1u);
    EXPECT_TRUE(log.has("Couldn't open lens table file:"));
}

// The return value tells whether the table changed. An empty name may create an id, yet it never
// replaces a name already there; a different, non-empty name does. Hence "1" goes from empty to
// "A", refuses "A" and empty, and then becomes "B".
TEST_F(LensTables, InsertLensInfo)
{
    LensLookupTable t;
    EXPECT_TRUE(t.insertLensInfo("1", ""));
    EXPECT_EQ(t.ids.count("1"), 1u);
    EXPECT_TRUE(t.insertLensInfo("1", "A"));
    EXPECT_FALSE(t.insertLensInfo("1", "A"));
    EXPECT_FALSE(t.insertLensInfo("1", ""));
    EXPECT_EQ(t.ids.at("1"), "A");
    EXPECT_TRUE(t.insertLensInfo("1", "B"));
    EXPECT_EQ(t.ids.at("1"), "B");
}

// The built-in tables have a fixed order, which lookups across makers also follow. Numbered
// alternatives are on for Canon and Minolta, at indices 0 and 3.
TEST_F(LensTables, BuiltInMakersAndRegistration)
{
    LookupTables tables;
    const char* makers[] = {"Canon", "Nikon", "Pentax", "Minolta", "Olympus", "Panasonic", "Sony", "Samsung", "Fujifilm"};
    ASSERT_EQ(tables.tables.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(tables.tables[i]->maker, makers[i]);
        EXPECT_EQ(tables.tables[i]->numberedAlternatives, i == 0 || i == 3) << makers[i];
    }
    // An existing table is found by its maker name or its lower-case name, and the flag passed in
    // does not overwrite the one it has.
    EXPECT_EQ(tables.addTableFor("canon", false), tables.canon);
    EXPECT_EQ(tables.addTableFor("Canon", false), tables.canon);
    EXPECT_TRUE(tables.canon->numberedAlternatives);
    // Another spelling in capitals matches neither name, so a second table is made that shares
    // only lowerMaker. Later calls of get() tell the two apart by exact spelling.
    LensLookupTable* upper = tables.addTableFor("CANON", false);
    EXPECT_NE(upper, tables.canon);
    EXPECT_EQ(upper->lowerMaker, "canon");
    EXPECT_EQ(tables.get("CANON"), upper);
    EXPECT_EQ(tables.get("canon"), tables.canon);
    EXPECT_EQ(tables.get("Leica"), nullptr);
}

TEST_F(LensTables, LookupAcrossMakers)
{
    table("canon", "6|Canon 28 or Sigma 28\n6.1|Canon 28\n6.2|Sigma 28\n7|Canon 85\n40|EF 40mm F2.8\n");
    table("nikon", "6|Nikkor 6\n");
    table("sony", "6|Sony 6\n7|Sony 7\n");
    InspectableLensDB db;
    // Registered before the map is loaded, so that this table is filled along with the built-in
    // ones.
    db.registerMaker("CANON");  // a second table reading the Canon file again
    EXPECT_TRUE(db.LoadLensIDMap(folder()));

    std::string provider;
    // The entry for 6 contains " or ", so the entries 6.1, 6.2 and so on are added after it as the
    // single candidates.
    EXPECT_EQ(db.lookupLens("6", "canon", provider), (std::vector<std::string>{"Canon 28 or Sigma 28", "Canon 28", "Sigma 28"}));
    EXPECT_EQ(provider, "canon");
    // Without " or " the Canon table lets the next tables answer too; Nikon stops the walk.
    provider.clear();
    // The provider ends up as the last table that answered. The extra CANON table holds the same
    // name for 7, but the name is returned once.
    EXPECT_EQ(db.lookupLens("7", "", provider), (std::vector<std::string>{"Canon 85", "Sony 7"}));
    EXPECT_EQ(provider, "sony");
    EXPECT_EQ(db.lookupLens("6", "nikon", provider), (std::vector<std::string>{"Nikkor 6"}));
    EXPECT_EQ(db.lookupLens("6", "", provider).front(), "Canon 28 or Sigma 28");

    // Id 40 stands in the Canon file alone, so a non-empty answer proves that a Canon table was
    // asked. The filter may be longer or shorter than the table's lower-case name, but its case
    // counts: "Canon" finds nothing.
    struct Filter {
        const char* maker;
        bool asksCanon;
    } filters[] = {{"canon slr", true}, {"can", true}, {"Canon", false}, {"nikon", false}};
    for (const Filter& f : filters) {
        const auto names = db.lookupLens("40", f.maker, provider);
        EXPECT_EQ(!names.empty(), f.asksCanon) << f.maker;
    }
    EXPECT_EQ(db.lookupLens("40", "canon", provider).front(), "EF 40mm f/2.8");

    // The reverse search gives one pair of id and maker for each table that holds the name, the
    // built-in table before the registered one.
    const auto ids = db.collectLensExifIDs("Canon 85");
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], qMakePair(QString("7"), QString("Canon")));
    EXPECT_EQ(ids[1], qMakePair(QString("7"), QString("CANON")));
    EXPECT_TRUE(db.collectLensExifIDs("").isEmpty());
}

// ---- maker and model names ----

TEST(LensNameMapping, MakersThroughBothTables)
{
    using namespace LensProfile::DbUtils;
    // Each input runs through both mappings. Both ignore outer blanks when they search, but
    // without a match the first returns the trimmed text and the second the text untouched, as "
    // Foo " shows. Case counts, and the star in "RICOH*" is a plain character: "RICOHX" does not
    // match it.
    struct Case {
        const char* in;
        const char* exif2menu;
        const char* old2new;
    } cases[] = {
        {"  NIKON CORPORATION ", "Nikon", "  NIKON CORPORATION "},
        {"Nikon Corporation", "Nikon Corporation", "Nikon Corporation"},
        {"Olympus Micro 4/3", "Olympus", "Olympus"},
        {"  Foo ", "Foo", "  Foo "},
        {"RICOH*", "Ricoh", "RICOH*"},
        {"RICOHX", "RICOHX", "RICOHX"},
        {"Sony", "Sony", "Sony"},
        {"SONY", "Sony", "SONY"},
        {" Canon SLR", "Canon", "Canon"},
        {"Minolta Co., Ltd.", "Konica Minolta", "Minolta Co., Ltd."},
        {"LEICA CAMERA AG", "Leica", "LEICA CAMERA AG"},
        {"Mamiya 645", "Mamiya 645", "Mamiya 645"},
        {"Contax SLR", "Contax", "Contax"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertExif2MenuMaker(std::string(c.in)), c.exif2menu) << c.in;
        EXPECT_EQ(convertOld2NewMenuMaker(std::string(c.in)), c.old2new) << c.in;
    }
    EXPECT_EQ(convertExif2MenuMaker(QString("OLYMPUS IMAGING CORP.")), "Olympus");
}

// The maker is part of the key: "S1" becomes "FinePix S1" for Fujifilm and "Canon PowerShot S1 IS"
// for Canon. The model must match exactly, so "EOS 300D " with its blank comes back unchanged, as
// do unknown models. One result may hold several EXIF names parted by a comma.
TEST(LensNameMapping, OldMenuModelsToExifModels)
{
    struct Case {
        const char* maker;
        const char* model;
        const char* exif;
    } cases[] = {
        {"Canon SLR", "EOS 300D", "Canon EOS 300D DIGITAL"},
        {"Canon", "EOS 300D ", "EOS 300D "},
        {"Fujifilm", "S1", "FinePix S1"},
        {"Pentax", "Optio 430", "PENTAX Optio 430"},
        {"Pentax SLR", "Km", "PENTAX K-m"},
        {"Pentax", "Optio 750", "PENTAX Optio 750Z"},
        {"Canon", "EOS-1Ds", "Canon EOS-1DS"},
        {"Canon", "Digital Rebel XT", "Canon EOS DIGITAL REBEL XT"},
        {"Canon", "Digital Kiss N", "Canon EOS Kiss Digital N"},
        {"Canon", "IXUS 400", "Canon DIGITAL IXUS 400"},
        {"Canon", "IXUS I", "Canon DIGITAL IXUS i"},
        {"Canon", "A10", "Canon PowerShot A10"},
        {"Canon", "S1", "Canon PowerShot S1 IS"},
        {"Fujifilm SLR", "F601", "FinePix F601 ZOOM"},
        {"Fujifilm", "2800Z", "FinePix2800ZOOM"},
        {"Kodak SLR", "Kodak DCS-14n", "Kodak DCS Pro 14N"},
        {"Konica Minolta SLR", "KD-420Z", "Revio KD-420Z"},
        {"Leica", "X", "LEICA X2"},
        {"Leica", "D-LUX 2 (16:9)", "D-LUX2"},
        {"Leica", "M8", "M8 Digital Camera"},
        {"Nikon 1", "1 J1", "NIKON 1 J1"},
        {"Nikon SLR", "D700", "NIKON D700"},
        {"Nikon", "P6000", "COOLPIX P6000"},
        {"Nikon", "CP5000", "E5000"},
        {"Olympus", "C-7000Z", "C70Z,C7000Z"},
        {"Olympus", "Stylus Verve S", "u-miniD,Stylus V"},
        {"Olympus SLR", "SP-310", "SP310"},
        {"Panasonic", "DMC-LX1 (16:9)", "DMC-LX1"},
        {"Ricoh", "K-3 II", "PENTAX K-3 II"},
        {"Ricoh", "Caplio GX200", "RICOH GX200"},
        {"Samsung", "GX-10", "SAMSUNG GX10"},
        {"Sigma SLR", "SD9", "SIGMA SD9"},
        {"Sony", "DSC-F717", "CYBERSHOT"},
        {"Sony", "RX100II", "DSC-RX100M2"},
        {"Sony", "NEX-A7R", "ILCE-7R"},
        {"Sony", "a58", "SLT-A58"},
        {"Sony", "a100", "DSLR-A100"},
        {"Sony", "a101", "a101"},
        {"Leica", "Unknown", "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getNewExifModelForMakeAndOldMenuModel(c.maker, c.model), c.exif) << c.maker << " " << c.model;
}

// The aperture is rewritten at each place where a capital F follows "mm" in small letters, so two
// apertures in one name both change. "50MM F1.8" and "50mm f1.8" each miss one of these conditions
// and stay. Lowering the case has to reach letters beyond ASCII, such as É.
TEST(LensNameMapping, LensNamesAndLowerCase)
{
    using namespace LensProfile::DbUtils;
    EXPECT_EQ(updateLensName(QString("EF 50mm F1.8")), "EF 50mm f/1.8");
    EXPECT_EQ(updateLensName(QString("10-22mm F3.5 and 50mm F2")), "10-22mm f/3.5 and 50mm f/2");
    EXPECT_EQ(updateLensName(QString("50MM F1.8 50mm f1.8")), "50MM F1.8 50mm f1.8");
    EXPECT_EQ(toLower("ÉCLAIR Lens"), "éclair lens");
}

}  // namespace

LMV_XDG_SANDBOX_MAIN
