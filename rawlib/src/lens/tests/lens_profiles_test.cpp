// Loading the lens database from profile files, the insertion rules, the profile reader's
// failures and the writer of user profiles.
#include "LensTestSupport.h"

#include "../../../testsupport/FileSizeLimit.h"
#include "lens/LensXml.h"

#include <cmath>

namespace {

// Feeds profile XML from a sandbox folder and hand-made nodes into a lens database, then checks
// the indexes, log lines, error texts and files that come out. LensLoading cases begin with an
// empty db and fill it through insertOrUpdateLens, insertOrUpdateCamera or one of the loaders.
// LensUserProfiles first loads one camera and one lens from base.xml and keeps a matching info
// record, so its cases can go straight to saving, resetting and matching profiles. Insertions pile
// up in db, so a case that needs a clean start builds another InspectableLensDB.
class LensLoading : public LensSandbox
{
protected:
    // ASSERT_TRUE returns from this helper alone: a failed write marks the test as failed, but the
    // caller carries on.
    void systemFiles(const QByteArray& cameras, const QByteArray& lenses)
    {
        ASSERT_TRUE(writeText(systemLens() + "/lens-cameras-db.xml", lenseDb(cameras)));
        ASSERT_TRUE(writeText(systemLens() + "/lens-db.xml", lenseDb(lenses)));
    }
    // Uses EXPECT_TRUE because ASSERT_TRUE can't be used in a function that returns a value. The
    // path comes back even when the write failed.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = root() + "/in/" + name;
        EXPECT_TRUE(writeText(path, content));
        return path;
    }
    // gtest makes a new fixture object for each test, so nothing inserted here reaches the next
    // one.
    InspectableLensDB db;
};

TEST_F(LensLoading, StartUpOrderUserProfilesReplaceBuiltInLenses)
{
    systemFiles(cameraXml("Canon", "Canon EOS 5D", {"canon ef"}),
                lensXml("EF 35mm", {"canon ef"}, 35, 35, {"35:0:0:0.01"}) +
                    lensXml("EF 50mm F1.8", {"canon ef"}, 50, 50, {"50:0:0:0.02"}) +
                    lensXml("EF 85mm", {"canon ef"}, 85, 85, {"85:0:0:0.03"}));
    // The built-in order under the mount is newest first: 85, 50, 35.
    ASSERT_TRUE(writeText(modules() + "/mod/lens-profile.xml", lenseDb(lensXml("EF 85mm", {"canon ef"}, 85, 85, {"85:0:0:0.04"}))));
    // Both elements stay open, so parsing fails. Module and user files are optional, and the load
    // as a whole still has to return true.
    ASSERT_TRUE(writeText(modules() + "/bad/lens-profile.xml", "<LenseDb><Lens>"));
    // The built-in file spells the name with F1.8 and this one with f/1.8. Both end up under the
    // f/1.8 spelling, which is why this record replaces the built-in one instead of standing
    // beside it.
    ASSERT_TRUE(writeText(userLens() + "/mine.xml", lenseDb(lensXml("EF 50mm f/1.8", {"canon ef"}, 50, 50, {"50:0:0:0.07"}))));
    ASSERT_TRUE(writeText(userLens() + "/broken.xml", "not xml"));
    LogLines log;
    ASSERT_TRUE(db.initLensProfileDb());
    // A replaced lens keeps its place: the user's 50 mm record arrives last but stays in the
    // middle, and the list still has three names.
    EXPECT_EQ(db.namesUnder("canon ef"), (std::vector<std::string>{"EF 85mm", "EF 50mm f/1.8", "EF 35mm"}));
    // The fields of a distortion string are focal:a:b:c, so 50:0:0:0.07 gives c = 0.07 where the
    // built-in record had 0.02.
    EXPECT_DOUBLE_EQ(db.stored("canon ef", "EF 50mm f/1.8")->distortion.at(0).c, 0.07);
    EXPECT_DOUBLE_EQ(db.stored("canon ef", "EF 85mm")->distortion.at(0).c, 0.04);
    EXPECT_TRUE(log.has("Parsing lens profile failed:"));  // the bad module, then the next files still load
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
    // Loading stored the user's lens under its own name.
    EXPECT_TRUE(QFileInfo::exists(userLens() + "/Lens_EF_50mm_f_1_8_Crop_1.xml"));
}

TEST_F(LensLoading, RequiredFilesFailTheLoad)
{
    // Only the lens file exists at this point; the missing camera file alone must make the load
    // fail.
    ASSERT_TRUE(writeText(systemLens() + "/lens-db.xml", lenseDb(lensXml("A", {"m"}, 1, 2))));
    LogLines log;
    EXPECT_FALSE(db.initLensProfileDb());
    EXPECT_TRUE(log.has("LensDB -"));
    // A separate object, so that nothing left by the failed first load can influence the second
    // result.
    InspectableLensDB second;
    ASSERT_TRUE(writeText(systemLens() + "/lens-cameras-db.xml", lenseDb(cameraXml("C", "M", {"m"}))));
    // The reverse case: the camera file is now there and the lens file is gone.
    QFile::remove(systemLens() + "/lens-db.xml");
    EXPECT_FALSE(second.initLensProfileDb());
    // Well-formed XML with an empty root. The file can be read, yet a required file without
    // records counts as a failure.
    ASSERT_TRUE(writeText(systemLens() + "/lens-db.xml", lenseDb("")));
    InspectableLensDB third;
    EXPECT_FALSE(third.initLensProfileDb());  // holds nothing
}

TEST_F(LensLoading, TwoMountsStoredTwiceWithOneNamePointer)
{
    LensNode lens;
    lens.name = "EF 50mm F1.8";
    lens.mounts = {"canon ef", "canon efs"};
    ASSERT_TRUE(db.insertOrUpdateLens(lens));
    EXPECT_EQ(db.namesUnder("canon ef"), std::vector<std::string>{"EF 50mm f/1.8"});
    EXPECT_EQ(db.namesUnder("canon efs"), std::vector<std::string>{"EF 50mm f/1.8"});
    // The lens is stored once per mount, but the name index holds a single pointer for the name.
    // It points at the copy under canon efs, the last mount in the list.
    const auto& pointers = db.p().lensNameIndex.at("EF 50mm f/1.8");
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0], db.stored("canon efs", "EF 50mm f/1.8"));
    // Replacing it under one mount only keeps every pointer valid.
    lens.mounts = {"canon efs"};
    // This replaces the very copy the name pointer refers to; the next insertion replaces the
    // other one. A pointer left on an old record would show up in the check at the end.
    ASSERT_TRUE(db.insertOrUpdateLens(lens));
    lens.mounts = {"canon ef"};
    ASSERT_TRUE(db.insertOrUpdateLens(lens));
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
}

TEST_F(LensLoading, ConverterScalesDistortionOnce)
{
    LensNode lens;
    lens.name = "Tele";
    lens.mounts = {"m"};
    // The focal lengths of the distortion sets are multiplied by this: 70 * 1.4 = 98 and 200 * 1.4
    // = 280.
    lens.converterFactor = 1.4;
    lens.focalMin = 100;
    lens.focalMax = 150;
    // Given in descending order on purpose; the stored list has to come out ascending, 98 before
    // 280.
    lens.distortion = {{200, 0, 0, 2}, {70, 0, 0, 1}};
    lens.vignetting = {{70, 40, 0.3}};
    ASSERT_TRUE(db.insertOrUpdateLens(lens));
    // Copied by value, because this node is inserted again below and that replaces the stored
    // record.
    const LensNode stored = *db.stored("m", "Tele");
    ASSERT_EQ(stored.distortion.size(), 2u);
    EXPECT_DOUBLE_EQ(stored.distortion[0].focal, 98);
    EXPECT_DOUBLE_EQ(stored.distortion[1].focal, 280);
    // The range follows the scaled distortion sets: the 100 to 150 set above becomes 98 to 280.
    EXPECT_DOUBLE_EQ(stored.focalMin, 98);
    EXPECT_DOUBLE_EQ(stored.focalMax, 280);
    // Vignetting is not scaled; 70 stays 70.
    EXPECT_DOUBLE_EQ(stored.vignetting[0].focal, 70);
    // This flag marks a lens as already scaled. Without it, the second insertion below would scale
    // again and turn 280 into 392.
    EXPECT_TRUE(stored.converterDetected);
    ASSERT_TRUE(db.insertOrUpdateLens(stored));
    EXPECT_DOUBLE_EQ(db.stored("m", "Tele")->distortion[1].focal, 280);
    // A factor that is not a number scales nothing.
    lens.name = "Odd";
    lens.converterFactor = std::nan("");
    ASSERT_TRUE(db.insertOrUpdateLens(lens));
    // Sorting still happens, so index 1 is the larger focal length, left at 200.
    EXPECT_DOUBLE_EQ(db.stored("m", "Odd")->distortion[1].focal, 200);
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
}

TEST_F(LensLoading, CameraMergeAndRefusals)
{
    CameraNode camera;
    camera.exifMaker = "NIKON CORPORATION";
    camera.model = "NIKON D7000";
    camera.mounts = {"nikon f", "genericslr"};
    camera.cropMultiplier = 1.0;
    ASSERT_TRUE(db.insertOrUpdateCamera(camera));
    // The index key is the EXIF maker and the model joined without a separator. The menu maker is
    // a shorter name derived from the EXIF maker.
    EXPECT_EQ(db.p().cameraIndex.at("NIKON CORPORATIONNIKON D7000").menuMaker, "Nikon");
    // The menu index works the same way with the menu maker in the key, and its value is the key
    // into cameraIndex.
    EXPECT_EQ(db.p().menuIndex.at("NikonNIKON D7000"), "NIKON CORPORATIONNIKON D7000");
    // One new mount and one already known: the merge must add zeta and not list nikon f twice. The
    // merged list comes out sorted.
    camera.mounts = {"zeta", "nikon f"};
    camera.cropMultiplier = 1.5;
    ASSERT_TRUE(db.insertOrUpdateCamera(camera));
    // The stored factor went from 1.0 to 1.5 with the insertion before; this lower value must not
    // replace 1.5.
    camera.cropMultiplier = 1.2;
    ASSERT_TRUE(db.insertOrUpdateCamera(camera));
    const CameraNode& stored = db.p().cameraIndex.at("NIKON CORPORATIONNIKON D7000");
    EXPECT_EQ(stored.mounts, (std::vector<std::string>{"genericslr", "nikon f", "zeta"}));
    EXPECT_DOUBLE_EQ(stored.cropMultiplier, 1.5);

    CameraNode skipped = camera;
    skipped.model = "Other";
    skipped.skip = true;
    EXPECT_FALSE(db.insertOrUpdateCamera(skipped));
    // Without a mount there is no place to look for lenses, so camera and lens nodes with an empty
    // mount list are both refused.
    CameraNode noMount = camera;
    noMount.model = "Other";
    noMount.mounts.clear();
    EXPECT_FALSE(db.insertOrUpdateCamera(noMount));
    LensNode lens;
    lens.name = "Bare";
    EXPECT_FALSE(db.insertOrUpdateLens(lens));
    lens.mounts = {"m"};
    lens.skip = true;
    EXPECT_FALSE(db.insertOrUpdateLens(lens));
    // The three accepted insertions share one key and merged into one camera, and the refused
    // nodes left no trace in either index.
    EXPECT_EQ(db.p().cameraIndex.size(), 1u);
    EXPECT_TRUE(db.p().lensIndex.empty());

    CameraNode placeholder = camera;
    placeholder.exifMaker = "Manufacturer";
    ASSERT_TRUE(db.insertOrUpdateCamera(placeholder));
    // The insertion was accepted, yet a lookup with the maker Manufacturer finds nothing, even
    // though the model matches.
    EXPECT_EQ(db.p().getExifCamera("Manufacturer", "NIKON D7000"), nullptr);
    EXPECT_NE(db.p().getExifCamera("NIKON CORPORATION", "NIKON D7000"), nullptr);
    EXPECT_EQ(db.p().getExifCamera("NIKON CORPORATION", "Model"), nullptr);
}

TEST_F(LensLoading, ExifIdsOfAProfileExtendTheTables)
{
    LensNode lens;
    lens.name = "XF 23mm F2";
    lens.mounts = {"fujifilm x"};
    // One maker the tables know and one they don't, to show that an unknown maker does not make
    // the insertion fail.
    lens.exifIds = {{"77", "Fujifilm"}, {"78", "NoSuchMaker"}};
    LogLines log;
    ASSERT_TRUE(db.insertOrUpdateLens(lens));
    std::string provider;
    // The answer is the stored spelling f/2, not the F2 passed in, and the maker is given in lower
    // case here.
    EXPECT_EQ(db.lookupLens("77", "fujifilm", provider), std::vector<std::string>{"XF 23mm f/2"});
    // Two ids went in but a single line is logged, so just one of them was a new table entry.
    EXPECT_EQ(log.count("New lens exif id/value info:"), 1);
}

// ---- the profile reader ----

TEST_F(LensLoading, ReaderFailures)
{
    // Placed in front of the faulty records, so a case that returns true shows that one bad record
    // does not stop the file's other records from loading.
    const QByteArray good = lensXml("Good", {"m"}, 10, 20);
    // The result and the error text are independent: a file with a bad record returns true and
    // still reports that record.
    struct Case {
        const char* name;
        QByteArray content;
        bool result;
        QString error;  // what the error text starts with
    } cases[] = {
        {"case.xml", "<lensedb><Lens/></lensedb>", false, "Invalid lens profile structure in "},
        {"empty.xml", lenseDb(""), false, "Nothing to add from "},
        {"unknown.xml", lenseDb(good + "<Foo/>"), true, "Lens profile contains unknown element: Foo"},
        {"word.xml", lenseDb(good + "<Lens><Model>W</Model><Mount>m</Mount><CropMultiplier>abc</CropMultiplier></Lens>"),
         true, "'Lens/CropMultiplier' element text conversion from string 'abc' to double failed"},
        {"converter.xml", lenseDb(good + "<Lens><Model>W</Model><Converter detected=\"yes\"/></Lens>"), true,
         "'Converter/detected' attribute conversion from string 'yes' to bool failed"},
        {"emptycrop.xml", lenseDb("<Camera><Maker>C</Maker><Model>M</Model><Mount>m</Mount><CropMultiplier/></Camera>"),
         false, "Nothing to add from "},
        {"notxml.xml", "<LenseDb><Lens>", false, "Parsing lens profile failed: "},
    };
    // All cases load into the same db, so Good is inserted again by several files and must still
    // be listed once at the end.
    for (const Case& c : cases) {
        const QString path = file(c.name, c.content);
        // Declared inside the loop, so text from an earlier case can't satisfy the comparison.
        QString error;
        EXPECT_EQ(db.loadDatabaseXml(path, "test", error, false), c.result) << c.name;
        EXPECT_TRUE(error.startsWith(c.error)) << c.name << ": " << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(db.loadDatabaseXml(root() + "/in/missing.xml", "test", error, false));
    EXPECT_TRUE(error.startsWith("Openning lens profile: " + root() + "/in/missing.xml failed: ")) << error.toStdString();
    // The lens W in word.xml also names mount m and would be listed here if its unreadable crop
    // multiplier had not dropped it.
    EXPECT_EQ(db.namesUnder("m"), std::vector<std::string>{"Good"});  // the bad records were dropped alone
}

TEST_F(LensLoading, ReaderCountsAndFieldRules)
{
    // One camera without a mount and one lens whose fields are partly missing, padded with spaces
    // or repeated.
    const QString path = file("fields.xml",
                              lenseDb("<Camera><Maker>C</Maker><Model>NoMount</Model></Camera>"
                                      "<Lens skip=\"true\"><Model>L</Model><Mount> EF </Mount><Mount>ef</Mount>"
                                      "<Mount>EF</Mount><Mount>  </Mount><FocalLength min=\"12\"/>"
                                      "<CorrectionCoefficients><Vignetting focal=\"12\" strength=\"0.4\"/>"
                                      "<ChromaticAberration focal=\"12\" r_c=\"0.1\" b_y=\"0.2\"/></CorrectionCoefficients>"
                                      "<Exif id=\"9\" provider=\"Canon\"/></Lens>"));
    LogLines log;
    QString error;
    ASSERT_TRUE(db.loadDatabaseXml(path, "test", error, false));
    // Found counts the elements read, updated counts those the database accepted. The camera has
    // no mount and is refused; the lens is accepted even though its element says skip="true".
    EXPECT_TRUE(log.has("| Cameras found: 1 and updated: 0 | Lens found: 1 and updated: 1")) << log.lines().join("\n").toStdString();
    EXPECT_TRUE(log.has("was not added to database!"));
    const LensNode* lens = db.stored("ef", "L");
    ASSERT_NE(lens, nullptr);
    // Mounts are trimmed, put in lower case and listed once, and blank ones are dropped, so the
    // four elements leave a single ef.
    EXPECT_EQ(lens->mounts, std::vector<std::string>{"ef"});
    EXPECT_DOUBLE_EQ(lens->focalMin, 12);
    // The element has no max attribute, and a value left out reads as 0. The same goes for the
    // vignetting radius below.
    EXPECT_DOUBLE_EQ(lens->focalMax, 0);
    ASSERT_EQ(lens->vignetting.size(), 1u);
    EXPECT_EQ(lens->vignetting[0].radius, 0);
    EXPECT_DOUBLE_EQ(lens->vignetting[0].strength, 0.4);
    EXPECT_DOUBLE_EQ(lens->chromaticAberration.at(0).rc, 0.1);
    EXPECT_DOUBLE_EQ(lens->chromaticAberration.at(0).by, 0.2);
    EXPECT_EQ(lens->exifIds.at(0).exifId, "9");
    EXPECT_EQ(lens->exifIds.at(0).exifMaker, "Canon");

    // A camera file read twice: every camera is updated again, its mounts unchanged.
    const QString cameras = file("cameras.xml", lenseDb(cameraXml("C", "M", {"b", "a"})));
    // The first read creates the camera; the log line checked below has to show it as updated as
    // well.
    ASSERT_TRUE(db.loadDatabaseXml(cameras, "test", error, false));
    ASSERT_TRUE(db.loadDatabaseXml(cameras, "test", error, false));
    EXPECT_TRUE(log.has("| Cameras found: 1 and updated: 1 | Lens found: 0 and updated: 0"));
    // The second read brings no new mount, so the file's order b, a survives. Sorting was seen
    // only where a merge added a mount.
    EXPECT_EQ(db.p().cameraIndex.at("CM").mounts, (std::vector<std::string>{"b", "a"}));
}

TEST_F(LensLoading, StoringToTheUserFolder)
{
    const QString path = file("user.xml", lenseDb(cameraXml("Canon", "Canon EOS 5D", {"canon ef"}) +
                                                  lensXml("Standard", {"ef", "rf"}, 10, 100, {}, 1.6)));
    QString error;
    ASSERT_TRUE(db.loadUserXmlProfile(path, error));
    // The name is made of the lens name and the crop multiplier, with 1.6 written as 1_6. For the
    // lens called Standard the mount is included too, here the first of ef and rf.
    const QString lensFile = userLens() + "/Lens_Standard_ef_Crop_1_6.xml";
    const QString cameraFile = userLens() + "/Camera_Canon_Canon_EOS_5D.xml";
    ASSERT_TRUE(QFileInfo::exists(lensFile));
    ASSERT_TRUE(QFileInfo::exists(cameraFile));
    // Loading a user file that holds both records splits them, one file for each.
    EXPECT_FALSE(readBytes(lensFile).contains("<Camera"));
    // The space after Lens matters: without it the search would also match the root element
    // LenseDb.
    EXPECT_FALSE(readBytes(cameraFile).contains("<Lens "));
}

// ---- the writer ----

TEST_F(LensLoading, WriterRoundTrip)
{
    CameraNode camera;
    camera.exifMaker = "Canon";
    camera.model = "Canon EOS 550D";
    camera.mounts = {"canon ef", "canon efs"};
    camera.cropMultiplier = 1.6;
    LensNode lens;
    lens.name = "EF-S 18-55mm f/3.5-5.6 IS";
    lens.mounts = {"canon efs"};
    lens.focalMin = 18;
    lens.focalMax = 55;
    lens.aperture = 3.5;
    lens.cropMultiplier = 1.6;
    lens.converterDetected = true;
    lens.converterFactor = 1.25;
    lens.distortion = {{18, 0.0123456789, -0.05, 0.03}, {55, 0, 0.007, -0.009}};
    lens.vignetting = {{18, 38, 0.6}};
    lens.chromaticAberration = {{18, 0.00015, -0.0001}};
    ASSERT_TRUE(db.insertOrUpdateLens(lens));  // so the lens id tables know the name
    db.registerMaker("Canon");
    // The id goes into the database only. The lens passed to the writer below carries none, so the
    // Exif element in the file must come from the database's id tables.
    LensNode withId = lens;
    withId.exifIds = {{"4", "Canon"}};
    ASSERT_TRUE(db.insertOrUpdateLens(withId));

    QString error;
    // No ending here: the writer adds .xml, which is why the file is read back from path + ".xml".
    const QString path = root() + "/out/profile";
    ASSERT_TRUE(db.saveUserXmlProfile(path, &camera, &lens, error));
    const QByteArray written = readBytes(path + ".xml");
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LenseDb>\n <Camera skip=\"false\">"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("raw=\"true\""));
    EXPECT_TRUE(written.contains("<Exif "));
    // Within one file the camera comes before the lens.
    EXPECT_LT(written.indexOf("<Camera"), written.indexOf("<Lens "));

    // Reading into an empty database makes sure each value below comes from the file and not from
    // the insertions into db.
    InspectableLensDB fresh;
    ASSERT_TRUE(fresh.loadDatabaseXml(path + ".xml", "round trip", error, false)) << error.toStdString();
    const LensNode* back = fresh.stored("canon efs", lens.name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mounts, lens.mounts);
    EXPECT_DOUBLE_EQ(back->focalMin, 18);
    EXPECT_DOUBLE_EQ(back->focalMax, 55);
    EXPECT_DOUBLE_EQ(back->aperture, 3.5);
    EXPECT_DOUBLE_EQ(back->cropMultiplier, 1.6);
    // Since the flag survives the file, insertion does not apply the factor 1.25 again; otherwise
    // the range 18 to 55 would have become 22.5 to 68.75.
    EXPECT_TRUE(back->converterDetected);
    EXPECT_DOUBLE_EQ(back->converterFactor, 1.25);
    ASSERT_EQ(back->distortion.size(), 2u);
    EXPECT_DOUBLE_EQ(back->distortion[0].a, 0.0123457);  // six significant digits
    EXPECT_DOUBLE_EQ(back->distortion[1].c, -0.009);
    EXPECT_EQ(back->vignetting.at(0).radius, 38);
    EXPECT_DOUBLE_EQ(back->chromaticAberration.at(0).rc, 0.00015);
    EXPECT_DOUBLE_EQ(back->chromaticAberration.at(0).by, -0.0001);
    // This is the id taken from the database while writing; the lens given to the writer had no
    // ids.
    ASSERT_EQ(back->exifIds.size(), 1u);
    EXPECT_EQ(back->exifIds[0].exifId, "4");
    const CameraNode& cameraBack = fresh.p().cameraIndex.at("CanonCanon EOS 550D");
    EXPECT_EQ(cameraBack.mounts, camera.mounts);
    EXPECT_DOUBLE_EQ(cameraBack.cropMultiplier, 1.6);

    // The ending is compared case-sensitively; nothing to write writes nothing.
    ASSERT_TRUE(db.saveUserXmlProfile(root() + "/out/upper.XML", &camera, nullptr, error));
    EXPECT_TRUE(QFileInfo::exists(root() + "/out/upper.XML.xml"));
    // A marker text: the call returns false when both nodes are null, but must leave the error
    // string alone.
    error = "kept";
    EXPECT_FALSE(db.saveUserXmlProfile(root() + "/out/none.xml", nullptr, nullptr, error));
    EXPECT_EQ(error, "kept");
    EXPECT_FALSE(QFileInfo::exists(root() + "/out/none.xml"));
    // An empty lens still gets its coefficients element.
    LensNode empty;
    empty.name = "Empty";
    empty.mounts = {"m"};
    ASSERT_TRUE(db.saveUserXmlProfile(root() + "/out/empty.xml", nullptr, &empty, error));
    EXPECT_TRUE(readBytes(root() + "/out/empty.xml").contains("<CorrectionCoefficients/>"));
}

// Starts each test with one known camera and lens, loaded from a file outside the user folder so
// that the first stored profile is the test's own.
class LensUserProfiles : public LensLoading
{
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests may rely on the loaded
    // records.
    void SetUp() override
    {
        LensLoading::SetUp();
        ASSERT_TRUE(writeText(root() + "/base.xml",
                              lenseDb(cameraXml("Canon", "Canon EOS 5D", {"canon ef"}) +
                                      lensXml("EF 50mm F1.8", {"canon ef"}, 50, 50, {"50:0.1:0.2:0.3"}))));
        QString error;
        ASSERT_TRUE(db.loadDatabaseXml(root() + "/base.xml", "base", error, false));
        info.maker = "Canon";
        info.model = "Canon EOS 5D";
        // The stored spelling, not the F1.8 written in base.xml.
        info.lens = "EF 50mm f/1.8";
    }
    // Spaces, the slash and the dots of the lens name turn into underscores, and the crop
    // multiplier 1 ends the name.
    QString profile() const { return userLens() + "/Lens_EF_50mm_f_1_8_Crop_1.xml"; }
    // Tests change its fields before a call, so a value set for one step stays in force for the
    // next.
    LensCorrectionInfo info;
};

TEST_F(LensUserProfiles, SavingReplacesOrAddsByFocalLength)
{
    // base.xml holds one set at 50. A count of 1 therefore means the new set replaced it, and 2
    // means it was added: 1e-10 away counts as the same focal length, 1e-8 away does not.
    struct Case {
        double focal;
        size_t entries;
    } cases[] = {{50 + 1e-10, 1}, {50 - 1e-10, 1}, {50 + 1e-8, 2}, {50 - 1e-8, 2}};
    for (const Case& c : cases) {
        // Loaded anew from base.xml for each case, because a set saved by the previous case would
        // change the count.
        InspectableLensDB fresh;
        QString error;
        ASSERT_TRUE(fresh.loadDatabaseXml(root() + "/base.xml", "base", error, false));
        // The value a = 0.5 identifies the new set; the loaded one has a = 0.1.
        info.coefficients = {c.focal, 0.5, 0.6, 0.7};
        QString path;
        ASSERT_TRUE(fresh.saveAndGetUserXmlProfilePath(info, path, error)) << error.toStdString();
        EXPECT_EQ(path, profile());
        const LensNode* stored = fresh.stored("canon ef", "EF 50mm f/1.8");
        ASSERT_EQ(stored->distortion.size(), c.entries) << c.focal;
        // Matters for 50 - 1e-8, where the added set must go in front of the existing one.
        EXPECT_LE(stored->distortion.front().focal, stored->distortion.back().focal);
        EXPECT_EQ(std::count_if(stored->distortion.begin(), stored->distortion.end(),
                                [](const Coefficients& k) { return k.a == 0.5; }),
                  1);
    }
}

// The focal tolerance at its edge: a set exactly 1e-9 from an entry replaces it, anything farther
// (or not a number) is added. Near 0 the difference is exact, so the edge itself is reachable.
TEST_F(LensUserProfiles, AFocalLengthWithinTheToleranceIncludesItsEdge)
{
    // Starts with two sets, at 0 and 50, so 2 entries afterwards mean replaced and 3 mean added.
    ASSERT_TRUE(writeText(root() + "/edge.xml",
                          lenseDb(cameraXml("Canon", "Canon EOS 5D", {"canon ef"}) +
                                  lensXml("EF 50mm F1.8", {"canon ef"}, 50, 50, {"0:0:0:0", "50:0.1:0.2:0.3"}))));
    struct Case {
        double focal;
        size_t entries;
    } cases[] = {{1e-9, 2}, {-1e-9, 2}, {2e-9, 3}, {std::nan(""), 3}};
    for (const Case& c : cases) {
        // Adds the focal length to each failure message, which otherwise would not tell the loop
        // passes apart.
        SCOPED_TRACE(c.focal);
        InspectableLensDB fresh;
        QString error;
        ASSERT_TRUE(fresh.loadDatabaseXml(root() + "/edge.xml", "edge", error, false));
        info.coefficients = {c.focal, 0.5, 0.6, 0.7};
        QString path;
        ASSERT_TRUE(fresh.saveAndGetUserXmlProfilePath(info, path, error)) << error.toStdString();
        const LensNode* stored = fresh.stored("canon ef", "EF 50mm f/1.8");
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->distortion.size(), c.entries);
        // Counts by coefficient and not by position, since a focal length that is not a number has
        // no defined place in a sorted list.
        EXPECT_EQ(std::count_if(stored->distortion.begin(), stored->distortion.end(),
                                [](const Coefficients& k) { return k.a == 0.5; }),
                  1);
        EXPECT_EQ(std::count_if(stored->distortion.begin(), stored->distortion.end(),
                                [](const Coefficients& k) { return k.a == 0.1; }),
                  1)
            << "the entry at 50 stays";
    }
}

TEST_F(LensUserProfiles, MissingCameraOrLens)
{
    QString path;
    QString error;
    info.maker = "Manufacturer";
    EXPECT_FALSE(db.saveAndGetUserXmlProfilePath(info, path, error));
    EXPECT_EQ(error, "Saving lens profile for camera Manufacturer Canon EOS 5D lens EF 50mm f/1.8 failed: no such camera in the database!");
    // With the camera valid again, the lookup gets as far as the lens. Resetting reports this in
    // the same words as saving.
    info.maker = "Canon";
    info.lens = "Other";
    EXPECT_FALSE(db.resetUserXmlProfileToDefault(info, error));
    EXPECT_EQ(error, "Saving lens profile for camera Canon Canon EOS 5D lens Other failed: no such lens in the database!");
}

TEST_F(LensUserProfiles, FailedSaveKeepsThePreviousProfile)
{
    QString path;
    QString error;
    info.coefficients = {50, 0.5, 0.6, 0.7};
    ASSERT_TRUE(db.saveAndGetUserXmlProfilePath(info, path, error));
    const QByteArray before = readBytes(path);
    ASSERT_FALSE(before.isEmpty());
    // A set at 60 would be added beside the one at 50, so a save that went through would change
    // the file's content.
    info.coefficients = {60, 0.9, 0.9, 0.9};
    // The lambda uses its own path and error strings, so path still names the file from the
    // successful save.
    const auto result = testsupport::saveUnderFileSizeLimit(64, [&] {
        QString e;
        QString p;
        return db.saveAndGetUserXmlProfilePath(info, p, e);
    });
    EXPECT_EQ(result, testsupport::LimitedSave::Failed);
    // The earlier profile must survive byte for byte; a writer that emptied the target before
    // writing would fail here.
    EXPECT_EQ(readBytes(path), before);
    // The old profile is the only file in the folder, so the failed attempt left no partial or
    // temporary file behind.
    EXPECT_EQ(QDir(userLens()).entryList(QDir::Files), QStringList({QFileInfo(path).fileName()}));

    // The message of a failed save.
    ASSERT_TRUE(writeText(root() + "/blocker", "x"));
    LensNode lens;
    lens.name = "N";
    lens.mounts = {"m"};
    // The parent blocker is a regular file, so no folder can be created beneath it, whatever the
    // permissions are.
    EXPECT_FALSE(db.saveUserXmlProfile(root() + "/blocker/sub/p.xml", nullptr, &lens, error));
    EXPECT_EQ(error, "Failed to store file p.xml in " + root() +
                         "/blocker/sub. Probably insufficient filesystem permissions or not enough disk space.");
}

TEST_F(LensUserProfiles, ResetPrefersACameraModuleRecord)
{
    // Each record carries its own value of a: 1 for the built-in file, 9 and 2 for the two module
    // records. The stored value then shows which one was chosen.
    ASSERT_TRUE(writeText(systemLens() + "/lens-db.xml",
                          lenseDb(lensXml("EF 50mm F1.8", {"canon ef"}, 50, 50, {"50:1:1:1"}))));
    ASSERT_TRUE(writeText(modules() + "/m/lens-profile.xml",
                          lenseDb(lensXml("EF 50mm F1.8", {"canon ef"}, 50, 50, {"50:9:9:9"}, 1.5) +
                                  lensXml("EF 50mm F1.8", {"canon ef"}, 50, 50, {"50:2:2:2"}, 0.98))));
    LogLines log;
    QString error;
    ASSERT_TRUE(db.resetUserXmlProfileToDefault(info, error)) << error.toStdString();
    // The module record with crop multiplier 1.5 is passed over with this message, and the search
    // goes on to the 0.98 record in the same file.
    EXPECT_TRUE(log.has("Skip default lens profile for"));
    EXPECT_DOUBLE_EQ(db.stored("canon ef", "EF 50mm f/1.8")->distortion.at(0).a, 2);
    // The record is stored under its own crop multiplier.
    const QString stored = userLens() + "/Lens_EF_50mm_f_1_8_Crop_0_98.xml";
    EXPECT_TRUE(readBytes(stored).contains("a=\"2\""));
    // A profile written by a reset contains the camera next to the lens, unlike the split files of
    // StoringToTheUserFolder.
    EXPECT_TRUE(readBytes(stored).contains("<Camera"));

    // Without the module file the reset falls through to the built-in record, so a changes from 2
    // to 1.
    QFile::remove(modules() + "/m/lens-profile.xml");
    ASSERT_TRUE(db.resetUserXmlProfileToDefault(info, error));
    EXPECT_DOUBLE_EQ(db.stored("canon ef", "EF 50mm f/1.8")->distortion.at(0).a, 1);
}

TEST_F(LensUserProfiles, ResetFallsBackToNeutralValues)
{
    // A copy, because the changed node is inserted back and replaces the record it came from.
    LensNode lens = *db.stored("canon ef", "EF 50mm f/1.8");
    lens.vignetting = {{50, 30, 0.9}};
    lens.chromaticAberration = {{50, 0.1, 0.2}};
    ASSERT_TRUE(db.insertOrUpdateLens(lens));
    QString error;
    ASSERT_TRUE(db.resetUserXmlProfileToDefault(info, error));
    // The reset succeeds and the error string still holds the message of the file it could not
    // open, so callers must judge by the return value.
    EXPECT_TRUE(error.startsWith("Openning lens profile:"));  // the built-in file is missing
    const LensNode* reset = db.stored("canon ef", "EF 50mm f/1.8");
    EXPECT_DOUBLE_EQ(reset->distortion.at(0).focal, 50);
    EXPECT_EQ(reset->distortion.at(0).a + reset->distortion.at(0).b + reset->distortion.at(0).c, 0);
    // The vignetting set has to change from radius 30 and strength 0.9 to the neutral 50 and 0.5.
    EXPECT_EQ(reset->vignetting.at(0).radius, 50);
    EXPECT_DOUBLE_EQ(reset->vignetting.at(0).strength, 0.5);
    EXPECT_EQ(reset->chromaticAberration.at(0).rc, 0);
    EXPECT_EQ(reset->chromaticAberration.at(0).by, 0);
    EXPECT_TRUE(QFileInfo::exists(profile()));
}

TEST_F(LensUserProfiles, FactoryRecordMatching)
{
    // Two lenses share the name Standard and differ by mount. The record without a model must not
    // disturb the search.
    const QString factory = file("factory.xml",
                                 lenseDb(lensXml("Standard", {"rf"}, 10, 100, {"10:5:5:5"}) +
                                         lensXml("Standard", {"ef"}, 10, 100, {"10:6:6:6"}) +
                                         "<Lens><Mount>x</Mount></Lens>"));
    LensNode standard;
    standard.name = "Standard";
    standard.mounts = {"ef"};
    QString error;
    auto found = db.getPreInstalledLensNode(factory, standard, error);
    ASSERT_NE(found, nullptr);
    // For Standard the mount decides: the rf record with 5 comes first in the file but is passed
    // over for the ef record with 6.
    EXPECT_DOUBLE_EQ(found->distortion.at(0).a, 6);
    // No mount is set here, so this lens can be found by its name alone, across the F1.8 and f/1.8
    // spellings.
    LensNode old;
    old.name = "EF 50mm f/1.8";
    const QString oldStyle = file("old.xml", lenseDb(lensXml("EF 50mm F1.8", {"ef"}, 50, 50, {"50:7:7:7"})));
    found = db.getPreInstalledLensNode(oldStyle, old, error);
    ASSERT_NE(found, nullptr);
    EXPECT_DOUBLE_EQ(found->distortion.at(0).a, 7);
    // The name matches, so the null result comes from the aperture that is not a number.
    const QString bad = file("bad.xml", lenseDb("<Lens><Model>EF 50mm f/1.8</Model><Aperture>wide</Aperture></Lens>"));
    EXPECT_EQ(db.getPreInstalledLensNode(bad, old, error), nullptr);
    EXPECT_TRUE(error.startsWith("'Lens/Aperture' element text")) << error.toStdString();
}

}  // namespace

LMV_XDG_SANDBOX_MAIN
