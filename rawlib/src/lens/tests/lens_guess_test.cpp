// Queries, lens guessing, correction values and lens options from EXIF.
#include "LensTestSupport.h"

#include "Options/OptionIds.h"
#include "Utilities/BString.h"
#include "Utilities/Image/BTiledImageAsset.h"
#include "lens/LensDbUtils.h"

namespace {

class LensQueries : public LensSandbox
{
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest calls this once for each suite, and LensExif inherits it, so the flag keeps
        // the factory defaults from being built twice in one process.
        static bool built = false;
        if (!built) {
            OptionList::buildFactoryDefaults();
            ExifList::buildFactoryDefaults();
            built = true;
        }
    }
    // A failed assertion here ends this helper, not the calling test, which goes on without the
    // camera.
    void camera(const std::string& maker, const std::string& model, std::vector<std::string> mounts, double crop = 1.0)
    {
        CameraNode c;
        c.exifMaker = maker;
        c.model = model;
        c.mounts = std::move(mounts);
        c.cropMultiplier = crop;
        ASSERT_TRUE(db.insertOrUpdateCamera(c));
    }
    // Works on m_lens in two steps: this resets and fills it, the test may then add correction
    // tables, and store() hands it to the database. The reset keeps tables of the previous lens
    // from leaking into the next.
    LensNode& lens(const std::string& name, std::vector<std::string> mounts, double min, double max,
                   double aperture = 0, double crop = 1.0)
    {
        m_lens = LensNode();
        m_lens.name = name;
        m_lens.mounts = std::move(mounts);
        m_lens.focalMin = min;
        m_lens.focalMax = max;
        m_lens.aperture = aperture;
        m_lens.cropMultiplier = crop;
        return m_lens;
    }
    void store() { ASSERT_TRUE(db.insertOrUpdateLens(m_lens)); }
    // A table line is an id, a bar and a lens name, as in "61|EF 24mm F2.8".
    void tables(const QByteArray& canon)
    {
        ASSERT_TRUE(writeText(root() + "/tables/profile_canonlenstable.txt", canon));
        db.LoadLensIDMap(root() + "/tables/");
    }
    std::unique_ptr<CameraNode> cam(const std::string& maker, const std::string& model)
    {
        return db.getCamera(maker, model);
    }
    // Both apertures are APEX values, 2·log2 of the f-number, so f/4 is 4 and f/8 is 6, whereas a
    // lens stores its aperture as an f-number. lensText goes in as the lens id that filters the
    // candidates, or empty for no filter, and comes out as the chosen name.
    bool guess(const char* maker, const char* model, double focal, double min, double max, double aperture,
               double maxAperture, BString& lensText)
    {
        return db.guessBestLens(BString(maker), BString(model), focal, min, max, aperture, maxAperture, lensText);
    }

    InspectableLensDB db;
    LensNode m_lens;
};

// Names that differ only in spaces all answer a query; of those with the same crop the
// first by name is taken, not the last.
TEST_F(LensQueries, OfEquallyFittingLensesTheFirstByNameIsTaken)
{
    camera("Make", "Body", {"m1"}, 1.0);
    lens("Zoom", {"m1"}, 10, 20, 0, 1.0);
    m_lens.distortion = {{10, 1, 0, 0}};
    store();
    // The trailing space keeps this a second lens beside the first. The values 1 and 2 of a show
    // which of them answered.
    lens("Zoom ", {"m1"}, 10, 20, 0, 1.0);
    m_lens.distortion = {{10, 2, 0, 0}};
    store();
    const auto found = db.getLens(cam("Make", "Body").get(), "Zoom");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "Zoom");
    ASSERT_EQ(found->distortion.size(), 1u);
    EXPECT_EQ(found->distortion[0].a, 1.0);
}

TEST_F(LensQueries, CamerasAndLensesOfACamera)
{
    camera("Canon", "EOS 5D", {"canon ef", "canon efs"}, 1.5);
    EXPECT_NE(cam("Canon", "EOS 5D"), nullptr);
    // Cameras are looked up by exact text; one trailing space in the maker is enough to miss.
    EXPECT_EQ(cam("Canon ", "EOS 5D"), nullptr);
    lens("Zoom", {"canon ef"}, 10, 20, 0, 1.0);
    m_lens.distortion = {{10, 1, 0, 0}};
    store();
    // Same name on another mount and with another crop factor, so both entries exist side by side
    // and the camera's own crop has to decide between them.
    lens("Zoom", {"canon efs"}, 10, 20, 0, 1.5);
    m_lens.distortion = {{10, 2, 0, 0}};
    store();
    lens("Wide", {"canon ef", "genericslr"}, 10, 20);
    store();
    lens("Other", {"nikon f"}, 10, 20);
    store();

    QStringList list;
    db.getLensesForCamera(list, "Canon", "EOS 5D", true);
    // "Zoom" appears once although both mounts hold it, and "Other" is absent because the camera
    // lacks its mount.
    EXPECT_EQ(list, QStringList({"Zoom", "Wide"}));  // generic names after the camera's own
    // A camera is named by its maker and its model, both given: no half of either stands in.
    for (const auto& [maker, model] : {std::pair<const char*, const char*>{"CanonEOS 5D", ""}, {"", "CanonEOS 5D"},
                                       {"Canon", ""}, {"", "EOS 5D"}, {"", ""}}) {
        // Starts filled to show that a failed query empties the list. The first pairs matter
        // because the index key is maker and model run together, so "CanonEOS 5D" alone equals a
        // real key.
        QStringList none{"stale"};
        db.getLensesForCamera(none, maker, model, true);
        EXPECT_TRUE(none.isEmpty()) << '"' << maker << "\" \"" << model << '"';
    }
    // Surrounding spaces are ignored, but case counts, as the "zoom" query below shows. The crop
    // 1.5 entry wins because the camera's crop is 1.5.
    auto found = db.getLens(cam("Canon", "EOS 5D").get(), "  Zoom ");
    ASSERT_NE(found, nullptr);
    EXPECT_DOUBLE_EQ(found->cropMultiplier, 1.5);
    EXPECT_EQ(db.getLens(cam("Canon", "EOS 5D").get(), "zoom"), nullptr);
    EXPECT_EQ(db.getLens(nullptr, "Zoom"), nullptr);

    // Both mounts again but crop 1.0, so the same query now yields the other entry.
    camera("Canon", "EOS 1", {"canon ef", "canon efs"}, 1.0);
    found = db.getLens(cam("Canon", "EOS 1").get(), "Zoom");
    ASSERT_NE(found, nullptr);
    EXPECT_DOUBLE_EQ(found->cropMultiplier, 1.0);

    std::multimap<std::string, LensNode> all;
    db.getLensesForCamera(all, *cam("Canon", "EOS 5D"), false);
    EXPECT_EQ(all.count("genericslr"), 1u);  // filed under each of its own mounts
    EXPECT_EQ(all.count("nikon f"), 0u);

    std::unique_ptr<CameraNode> c;
    std::unique_ptr<LensNode> l;
    EXPECT_TRUE(db.getCameraAndLensNodes("Canon", "EOS 5D", "Wide", c, l));
    EXPECT_FALSE(db.getCameraAndLensNodes("Manufacturer", "EOS 5D", "Wide", c, l));
    // The camera is found and stays filled, while the lens pointer is null although the first call
    // had set it.
    EXPECT_FALSE(db.getCameraAndLensNodes("Canon", "EOS 5D", "Lens", c, l));
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(l, nullptr);
}

TEST_F(LensQueries, MenuMakersModelsAndLookups)
{
    camera("NIKON CORPORATION", "D700", {"nikon f"});
    // Both spellings of the maker fold into the one menu name "Nikon", whose models are then
    // gathered from both.
    camera("NIKON", "D90", {"nikon f"});
    camera("Panasonic", "G1", {"four thirds"});
    camera("OLYMPUS IMAGING CORP.", "E-5", {"four thirds"});
    camera("OLYMPUS IMAGING CORP.", "E-M1", {"micro43"});
    QStringList makers;
    db.getMenuMakers(makers);
    // The second call shows that makers are appended to the list, not put in its place.
    db.getMenuMakers(makers);
    EXPECT_EQ(makers, QStringList({"Nikon", "Olympus", "Panasonic", "Nikon", "Olympus", "Panasonic"}));
    QStringList models;
    db.getModelsForMenuMaker(models, BString("Nikon"));
    EXPECT_EQ(models, QStringList({"D700", "D90"}));

    // Both tables use id 5, so the name that comes back tells which table was asked.
    ASSERT_TRUE(writeText(root() + "/t/profile_panasoniclenstable.txt", "5|Pana 5\n"));
    ASSERT_TRUE(writeText(root() + "/t/profile_olympuslenstable.txt", "5|Oly 5\n"));
    db.LoadLensIDMap(root() + "/t/");
    QStringList names;
    EXPECT_TRUE(db.LensLookUp(" 5 ", cam("Panasonic", "G1").get(), names));
    EXPECT_EQ(names, QStringList({"Pana 5"}));
    EXPECT_TRUE(db.LensLookUp("5", cam("OLYMPUS IMAGING CORP.", "E-M1").get(), names));
    // The earlier "Pana 5" is gone: a successful lookup replaces the list, unlike getMenuMakers.
    EXPECT_EQ(names, QStringList({"Oly 5"}));
    // Without "micro43" the Olympus table is not asked directly; no table maker matches "four thirds".
    EXPECT_FALSE(db.LensLookUp("5", cam("OLYMPUS IMAGING CORP.", "E-5").get(), names));
    EXPECT_FALSE(db.LensLookUp("5", nullptr, names));
}

TEST_F(LensQueries, ExifMakerCorrection)
{
    camera("NIKON CORPORATION", "D700", {"nikon f"});
    BString menu("unchanged");
    LogLines log;
    // The camera is filed under "NIKON CORPORATION", yet the query with "NIKON" succeeds through
    // the menu name and model. The mismatch is logged, not repaired; the repair is the separate
    // call below.
    EXPECT_TRUE(db.getMenuMake(BString("NIKON"), BString("D700"), menu));
    EXPECT_EQ(menu.toQString(), "Nikon");
    EXPECT_TRUE(log.has("LensDB: Incorrect exif maker for camera: \"D700\" expected: \"NIKON\" actual: \"NIKON CORPORATION\""))
        << log.lines().join("\n").toStdString();
    EXPECT_EQ(db.getExifMaker("Nikon", "D700"), "NIKON CORPORATION");
    EXPECT_TRUE(db.getExifMaker("Nikon", "D1").isNull());
    db.fixExifMakerIfIncorrect("NIKON", "D700", "Nikon");
    // The key contains the maker, so correcting it means filing the record under a new key and
    // removing the old one.
    EXPECT_EQ(db.p().cameraIndex.count("NIKOND700"), 1u);
    EXPECT_EQ(db.p().cameraIndex.count("NIKON CORPORATIOND700"), 0u);
    // Constructing this collector also clears the warning caught by the first, so the check below
    // sees new lines only.
    LogLines again;
    EXPECT_TRUE(db.getMenuMake(BString("NIKON"), BString("D700"), menu));
    EXPECT_FALSE(again.has("Incorrect exif maker"));
    // A repeated correction has nothing left to do and must neither drop nor double the record.
    db.fixExifMakerIfIncorrect("NIKON", "D700", "Nikon");
    EXPECT_EQ(db.p().cameraIndex.size(), 1u);
    // The output must keep its value on failure, so it is preset to something recognisable.
    menu = "kept";
    EXPECT_FALSE(db.getMenuMake(BString("Canon"), BString("D700"), menu));
    EXPECT_EQ(menu.toQString(), "kept");
    EXPECT_TRUE(db.invariantViolations().isEmpty());
}

// The camera is known both as "NIKON CORPORATION" (which holds the menu entry) and as "NIKON".
// Refiling merges the two records; the menu must then point at the merged one, or the lens panel
// finds no camera for "Nikon" "D700" and lists no lenses.
TEST_F(LensQueries, ExifMakerCorrectionIntoAnExistingRecordKeepsTheMenuEntry)
{
    camera("NIKON CORPORATION", "D700", {"nikon f"});
    camera("NIKON", "D700", {"nikon f"});
    lens("Nikkor 50", {"nikon f"}, 50, 50);
    store();
    // Establishes the starting point: the menu entry belongs to the record that the correction is
    // about to remove.
    ASSERT_EQ(db.getExifMaker("Nikon", "D700"), "NIKON CORPORATION");

    db.fixExifMakerIfIncorrect("NIKON", "D700", "Nikon");
    EXPECT_EQ(db.p().cameraIndex.count("NIKON CORPORATIOND700"), 0u);
    EXPECT_EQ(db.getExifMaker("Nikon", "D700"), "NIKON");
    QStringList lenses;
    // Takes the route from menu name to EXIF maker to lens list, which breaks if the menu still
    // names the removed record.
    db.getLensesForCamera(lenses, db.getExifMaker("Nikon", "D700").toStdString(), "D700", true);
    EXPECT_EQ(lenses, QStringList({"Nikkor 50"}));
    EXPECT_EQ(db.getModelsForMenuMaker("Nikon"), std::vector<std::string>({"D700"}));
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
}

// A copy that the database refuses (no EXIF maker) leaves the camera where it was.
TEST_F(LensQueries, ARefusedExifMakerCorrectionKeepsTheCamera)
{
    camera("NIKON CORPORATION", "D700", {"nikon f"});
    // An empty maker is refused on insertion, so the old record may go only once the corrected
    // copy has been accepted. Removing it first would lose the camera.
    db.fixExifMakerIfIncorrect("", "D700", "Nikon");
    EXPECT_EQ(db.p().cameraIndex.count("NIKON CORPORATIOND700"), 1u);
    EXPECT_EQ(db.getExifMaker("Nikon", "D700"), "NIKON CORPORATION");
    EXPECT_TRUE(db.getCamera("NIKON CORPORATION", "D700") != nullptr);
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
}

TEST_F(LensQueries, StoredOptionValuesAreUpgraded)
{
    OptionList options(true);
    struct Case {
        // Decides which upgrade applies: in these cases 108 rewrites the maker, 109 the model and
        // 110 neither. With 109 the maker "Canon SLR" therefore stays, and placeholders are left
        // alone under both.
        int id;
        const char* make;
        const char* model;
        bool fixed;
        const char* makeAfter;
        const char* modelAfter;
    } cases[] = {
        {110, "Nikon SLR", "D700", false, "Nikon SLR", "D700"},
        {108, "Nikon SLR", "D700", true, "Nikon", "D700"},
        {108, " Nikon ", "D700", false, " Nikon ", "D700"},
        {108, "Manufacturer", "D700", false, "Manufacturer", "D700"},
        {109, "Canon SLR", "EOS 300D", true, "Canon SLR", "Canon EOS 300D DIGITAL"},
        {109, "Manufacturer", "EOS 300D", false, "Manufacturer", "EOS 300D"},
        {109, "Canon", "Canon EOS 300D DIGITAL", false, "Canon", "Canon EOS 300D DIGITAL"},
    };
    for (const Case& c : cases) {
        // The option list is shared by the cases, so both values are written anew before each one.
        options.setString(OptionId::kProfilemake, 0, c.make, false);
        options.setString(OptionId::kProfilemodel, 0, c.model, false);
        EXPECT_EQ(db.isOptionFixed(c.id, options), c.fixed) << c.id << " " << c.make;
        bool found = false;
        EXPECT_EQ(options.getString(OptionId::kProfilemake, 0, found).toQString(), c.makeAfter);
        EXPECT_EQ(options.getString(OptionId::kProfilemodel, 0, found).toQString(), c.modelAfter);
    }
}

// ---- guessing ----

TEST_F(LensQueries, UnknownCameraMountedFromTheAnsweringTable)
{
    // The "F2.8" spelling is rewritten to "f/2.8" on the way in, which is why the expected names
    // differ from the table.
    tables("61|EF 24mm F2.8\n");
    LensGuessInfo info;
    info.maker = "Canon";
    info.model = "EOS New";
    info.focalLength = 24;
    QString lens;
    // The camera is unknown, so its mount has to come from elsewhere: id 61 is answered by the
    // Canon table, and the new camera gets the mount "canon", on which the lens is then filed.
    db.guessAndEnsureCameraAndLensPresentInDb(info, 0, "Canon SLR", "61", "", lens);
    EXPECT_EQ(lens, "EF 24mm f/2.8");
    const auto created = cam("Canon", "EOS New");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->mounts, std::vector<std::string>{"canon"});
    EXPECT_EQ(db.namesUnder("canon"), std::vector<std::string>{"EF 24mm f/2.8"});
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();

    // Guessed again: the lens is on the camera already and nothing changes.
    const size_t lenses = db.p().lensIndex.size();
    // Without a check for the existing entry each opened image would add a lens or a mount.
    db.guessAndEnsureCameraAndLensPresentInDb(info, 0, "Canon SLR", "61", "", lens);
    EXPECT_EQ(db.p().lensIndex.size(), lenses);
    EXPECT_EQ(cam("Canon", "EOS New")->mounts, std::vector<std::string>{"canon"});
}

TEST_F(LensQueries, PlaceholderCameraGetsNoCamera)
{
    LensGuessInfo info;
    info.maker = "Manufacturer";
    info.model = "Anything";
    QString lens;
    // The maker is a placeholder, so there is nothing to file a camera under; the lens comes back
    // as the placeholder and both indexes stay empty.
    db.guessAndEnsureCameraAndLensPresentInDb(info, 0, "Manufacturer", "", "", lens);
    EXPECT_EQ(lens, "Lens");
    EXPECT_TRUE(db.p().cameraIndex.empty());
    EXPECT_TRUE(db.p().lensIndex.empty());
}

TEST_F(LensQueries, OneCandidateIsChosenWhateverItsRange)
{
    camera("Canon", "C", {"canon ef"});
    // Misfit on purpose: 400 mm and f/5.6 against an image at 24 mm and f/4. With a single
    // candidate no ranking takes place.
    lens("Far Tele", {"canon ef"}, 400, 400, 5.6);
    store();
    BString chosen;
    EXPECT_TRUE(guess("Canon", "C", 24, 0, 0, 4, 4, chosen));
    EXPECT_EQ(chosen.toQString(), "Far Tele");
    chosen = "";
    EXPECT_FALSE(guess("Manufacturer", "C", 24, 0, 0, 4, 4, chosen));
    EXPECT_FALSE(guess("Canon", "Unknown", 24, 0, 0, 4, 4, chosen));
}

TEST_F(LensQueries, RankOneTiesWithAndWithoutTheFilter)
{
    // Id 70 also brings in the entries 70.1 and 70.2, so the filter holds three names. The
    // combined one matches no stored lens and is only logged.
    tables("70|A zoom or B zoom\n70.1|A zoom\n70.2|B zoom\n");
    camera("Canon", "C", {"canon ef"});
    lens("B zoom", {"canon ef"}, 24, 70, 2.0);
    store();
    lens("A zoom", {"canon ef"}, 24, 70, 2.8);
    store();
    // Aperture used f/8 (APEX 6), reported widest f/4 (APEX 4): both rank 1.
    BString chosen;
    LogLines log;
    // No lens text means no filter, and the tie at rank 1 goes to "A zoom". With the filter, the
    // same values give "B zoom" further down.
    EXPECT_TRUE(guess("Canon", "C", 50, 24, 70, 6, 4, chosen));
    EXPECT_EQ(chosen.toQString(), "A zoom");
    EXPECT_EQ(log.count("Gess Lens Goodness # 1"), 1);
    // Set again before every call, because the previous one has overwritten the id with the chosen
    // name.
    chosen = "70";
    EXPECT_TRUE(guess("Canon", "C", 50, 24, 70, 6, 4, chosen));
    EXPECT_EQ(chosen.toQString(), "B zoom");
    EXPECT_TRUE(log.has("LensDB:: Could not find lens node in database: \"A zoom or B zoom\""));
    // Filter on, and the lens fitting exactly at the reported aperture decides at once.
    chosen = "70";
    // APEX 2 is f/2, exactly the aperture of "B zoom".
    EXPECT_TRUE(guess("Canon", "C", 50, 24, 70, 6, 2, chosen));
    EXPECT_EQ(chosen.toQString(), "B zoom");
    chosen = "70";
    // APEX 2.97 is 2^1.485, about f/2.799, which lies close enough to the f/2.8 of "A zoom".
    EXPECT_TRUE(guess("Canon", "C", 50, 24, 70, 6, 2.97, chosen));  // f/2.8 within 0.1
    EXPECT_EQ(chosen.toQString(), "A zoom");
    // Nothing fits the focal length: the filter's first match is taken.
    chosen = "70";
    // 200 mm is outside 24 to 70 and no range is reported, so no lens qualifies; a filter that
    // matched still gives an answer.
    EXPECT_TRUE(guess("Canon", "C", 200, 0, 0, 6, 4, chosen));
    EXPECT_EQ(chosen.toQString(), "A zoom");
}

// With the filter on, a reported focal range is compared only when both its ends are above
// 1e-9; an end at 1e-9 or below counts as not reported.
TEST_F(LensQueries, FilteredGuessIgnoresAReportedRangeWithAnEndAtZero)
{
    tables("70|A zoom or B zoom\n70.1|A zoom\n70.2|B zoom\n");
    camera("Canon", "C", {"canon ef"});
    lens("B zoom", {"canon ef"}, 24, 70, 2.0);
    store();
    lens("A zoom", {"canon ef"}, 24, 70, 2.8);
    store();
    struct Case {
        double min, max;
        const char* chosen;
    } cases[] = {
        {24, 70, "B zoom"},   // the range matches: the aperture decides
        {20, 70, "A zoom"},   // another range: no candidate, the filter's first match
        {1e-9, 70, "B zoom"}, // no range reported
        {0, 70, "B zoom"},
        {24, 1e-9, "B zoom"},
    };
    for (const Case& c : cases) {
        BString chosen("70");
        // The reported widest aperture is f/2, which "B zoom" meets exactly. "A zoom" can
        // therefore come only from the fallback to the filter's first match.
        EXPECT_TRUE(guess("Canon", "C", 50, c.min, c.max, 6, 2, chosen)) << c.min << ".." << c.max;
        EXPECT_EQ(chosen.toQString(), QString::fromLatin1(c.chosen)) << c.min << ".." << c.max;
    }
}

TEST_F(LensQueries, StandardFirstAndRankSevenRefused)
{
    camera("Canon", "C", {"canon ef"});
    lens("zoom perfect", {"canon ef"}, 24, 70, 4);
    store();
    // Its range and missing aperture make it a poor fit beside "zoom perfect", which matches range
    // and aperture exactly; the name alone must win.
    lens("standard", {"canon ef"}, 10, 1000);
    store();
    BString chosen;
    LogLines log;
    EXPECT_TRUE(guess("Canon", "C", 50, 24, 70, 6, 4, chosen));
    EXPECT_EQ(chosen.toQString(), "standard");
    EXPECT_TRUE(log.has("LensDB: guessBestLens choosing the standard lens"));
    EXPECT_FALSE(log.has("Gess Lens Goodness"));

    // A mount of its own keeps "standard" out of this camera's candidates.
    camera("Canon", "D", {"canon efs"});
    lens("Slow zoom", {"canon efs"}, 24, 70, 5.6);  // range and focal fit, aperture wider than used
    store();
    // A second lens is needed because a lone candidate would be taken without being ranked.
    lens("Prime 200", {"canon efs"}, 200, 200, 2.8);  // no rank at 50 mm
    store();
    chosen = "";
    // APEX 2 is f/2, which an f/5.6 lens cannot reach. That puts it at rank 7, too low to be
    // chosen, and the text stays empty.
    EXPECT_FALSE(guess("Canon", "D", 50, 24, 70, 2, 2, chosen));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(log.has("Gess Lens Goodness # 7"));
    // Used at f/8 it opens: rank 1 and chosen.
    EXPECT_TRUE(guess("Canon", "D", 50, 24, 70, 6, 2, chosen));
    EXPECT_EQ(chosen.toQString(), "Slow zoom");
}

TEST_F(LensQueries, GuessRanksTable)
{
    // One candidate against a rank-less decoy, so every rank is computed; ranks 0 and 1 are taken.
    struct Case {
        double min, max, aperture;   // the candidate
        double focal, exifMin, exifMax, used, widest;  // the image, apertures as f-numbers
        // Ranks 0 to 3 need the reported range to match, 2 and 3 with the focal length outside it.
        // Ranks 4 and 5 are a prime at the focal length and 6 a zoom covering it, with no range
        // reported. Within the pairs 0/1, 2/3 and 4/5 the even rank is an exact match of the
        // widest aperture. Ranks 7 and 8 are lenses that cannot open as far as the image was
        // taken, with and without a matching range.
        int rank;                    // -1: none
    } cases[] = {
        {24, 70, 4, 50, 24, 70, 8, 4, 0},
        {24, 70, 2.8, 50, 24, 70, 8, 4, 1},
        {24, 70, 4, 100, 24, 70, 8, 4, 2},
        {24, 70, 2.8, 100, 24, 70, 8, 4, 3},
        {50, 50, 4, 50, 0, 0, 8, 4, 4},
        {50, 50, 2.8, 50, 0, 0, 8, 4, 5},
        {24, 70, 4, 50, 0, 0, 8, 4, 6},
        {24, 70, 5.6, 50, 24, 70, 4, 4.5, 7},
        {24, 70, 5.6, 50, 0, 0, 4, 4.5, 8},
        {24, 70, 4, 100, 0, 0, 8, 4, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string model = "Cam" + std::to_string(n);
        // A new camera and mount for each case keep the candidates of earlier cases out of the
        // ranking.
        const std::string mount = "mount" + std::to_string(n++);
        camera("Canon", model, {mount});
        lens("Candidate", {mount}, c.min, c.max, c.aperture);
        store();
        // At 1000 mm it matches no focal length or range in the table, so it gets no rank itself
        // and merely prevents the single-candidate shortcut.
        lens("Decoy", {mount}, 1000, 1000, 1);
        store();
        BString chosen;
        LogLines log;
        // Turns f-numbers into the APEX values that the guess expects: f/8 becomes 6 and f/4
        // becomes 4.
        const bool taken = guess("Canon", model.c_str(), c.focal, c.exifMin, c.exifMax, 2 * std::log2(c.used),
                                 2 * std::log2(c.widest), chosen);
        EXPECT_EQ(taken, c.rank == 0 || c.rank == 1) << "rank " << c.rank;
        // Rank 0 is taken without a log line, so it shares the negative check with the case that
        // has no rank.
        if (c.rank >= 1)
            EXPECT_TRUE(log.has(QStringLiteral("Gess Lens Goodness # %1").arg(c.rank))) << "rank " << c.rank;
        else
            EXPECT_FALSE(log.has("Gess Lens Goodness")) << "rank " << c.rank;
    }
}

TEST_F(LensQueries, SimpleLensesFromTheImage)
{
    camera("Canon", "C", {"canon"}, 1.6);
    // Points at the record inside the index rather than a copy; the calls below receive it as the
    // camera to equip.
    CameraNode* stored = db.p().getExifCamera("Canon", "C");
    LensGuessInfo info;
    info.focalLength = 50;
    info.minFocalLength = 24;
    info.maxFocalLength = 105;
    QString lens = "Lens";
    // There are no names from a table, so the text from the image, "Kit Zoom", names the new lens.
    db.ensureLensPresentInDb(info, "canon", {}, stored, "99", "Kit Zoom", lens);
    EXPECT_EQ(lens, "Kit Zoom");
    const LensNode* kit = db.stored("canon", "Kit Zoom");
    ASSERT_NE(kit, nullptr);
    EXPECT_DOUBLE_EQ(kit->focalMin, 24);
    EXPECT_DOUBLE_EQ(kit->focalMax, 105);
    // One entry each for the lower end, the focal length used and the upper end: 24, 50 and 105.
    // The crop factor comes from the camera.
    ASSERT_EQ(kit->distortion.size(), 3u);
    EXPECT_DOUBLE_EQ(kit->distortion[0].focal, 24);
    EXPECT_DOUBLE_EQ(kit->distortion[1].focal, 50);
    EXPECT_DOUBLE_EQ(kit->distortion[2].focal, 105);
    EXPECT_DOUBLE_EQ(kit->cropMultiplier, 1.6);
    EXPECT_EQ(kit->exifIds.at(0).exifId, "99");

    // Without a reported range the lens becomes a prime at the focal length used, and the three
    // entries shrink to one at 50 mm.
    info.minFocalLength = 0;
    info.maxFocalLength = 0;
    // Put back to the placeholder, since the previous call left the name it found here.
    lens = "Lens";
    db.ensureLensPresentInDb(info, "canon", {"Prime From Table"}, stored, "98", "", lens);
    EXPECT_EQ(lens, "Prime From Table");
    const LensNode* prime = db.stored("canon", "Prime From Table");
    ASSERT_NE(prime, nullptr);
    EXPECT_DOUBLE_EQ(prime->focalMin, 50);
    EXPECT_DOUBLE_EQ(prime->focalMax, 50);
    EXPECT_EQ(prime->distortion.size(), 1u);

    // A name the index knows is copied with its aperture cleared and mounted on the camera.
    this->lens("Known", {"elsewhere"}, 10, 20, 2.8);
    store();
    lens = "Lens";
    // A name the index knows is preferred to one listed before it but unknown.
    db.ensureLensPresentInDb(info, "canon", {"Unknown", "Known"}, stored, "", "", lens);
    EXPECT_EQ(lens, "Known");
    EXPECT_DOUBLE_EQ(db.stored("canon", "Known")->aperture, 0);
    // The lens is filed on the camera's mount; the camera does not take on "elsewhere", which
    // would bring in every other lens there.
    EXPECT_EQ(db.p().getExifCamera("Canon", "C")->mounts, std::vector<std::string>{"canon"});

    // Nothing to go on: the placeholder stays.
    lens = "Lens";
    // "Lens" as text from the image is the placeholder itself and counts as no name.
    db.ensureLensPresentInDb(info, "canon", {}, stored, "", "Lens", lens);
    EXPECT_EQ(lens, "Lens");
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
}

// A lens the camera's mounts already hold is left as stored; one held only on another mount
// gets a simple entry on the camera's mount.
TEST_F(LensQueries, AStoredLensOnTheCamerasMountIsKept)
{
    camera("Canon", "C", {"canon"}, 1.6);
    CameraNode* stored = db.p().getExifCamera("Canon", "C");
    this->lens("Calibrated", {"canon"}, 50, 50, 0, 1.6);
    // The values 0.5 here and 0.25 below identify the two calibrations, so an entry overwritten by
    // a simple one would show.
    m_lens.distortion = {{50, 0.5, 0, 0}};
    store();
    this->lens("Adapted", {"elsewhere"}, 50, 50, 0, 1.6);
    m_lens.distortion = {{50, 0.25, 0, 0}};
    store();
    LensGuessInfo info;
    info.focalLength = 50;
    for (const char* name : {"Calibrated", "Adapted"}) {
        QString lens = QString::fromLatin1(name);
        // The name arrives through the last argument alone: the table gave nothing and the image
        // has no lens text.
        db.ensureLensPresentInDb(info, "canon", {}, stored, "", "", lens);
        EXPECT_EQ(lens, QString::fromLatin1(name));
    }
    const LensNode* kept = db.stored("canon", "Calibrated");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->distortion.size(), 1u);
    EXPECT_EQ(kept->distortion[0].a, 0.5) << "its calibration stays";
    const LensNode* added = db.stored("canon", "Adapted");
    ASSERT_NE(added, nullptr) << "a simple entry on the camera's mount";
    // Adding the simple entry must not move or alter the calibrated one on the other mount.
    EXPECT_EQ(db.stored("elsewhere", "Adapted")->distortion.at(0).a, 0.25);
}

// ---- correction values ----

TEST(LensCoefficients, PickInterpolateAndClamp)
{
    LensNode lens;
    lens.focalMin = 24;
    lens.focalMax = 70;
    lens.distortion = {{24, 0.01, 0.02, 0.03}, {70, 0.05, 0.06, 0.07}};
    struct Case {
        double focal;
        bool found;
        // An interpolated result has focal 0, while one taken from an entry carries that entry's
        // focal length. At 50 mm a is 0.01 + 26/46 · 0.04, about 0.0326. Slightly outside the
        // range the end entry is used: 22 and 75 are accepted, 21 and 78 are not, so the margin is
        // no fixed distance.
        double a, recordFocal;
    } cases[] = {
        {50, true, 0.01 + 26.0 / 46.0 * 0.04, 0},
        {22, true, 0.01, 24},
        {75, true, 0.05, 70},
        {78, false, 0, 0},
        {21, false, 0, 0},
        {24, true, 0.01, 24},
    };
    for (const Case& c : cases) {
        // Made new for each case, so a refused focal length shows as zeros rather than as values
        // left from the case before.
        Coefficients k;
        EXPECT_EQ(LensDB::getCoefficients(lens, 1.0, c.focal, k), c.found) << c.focal;
        EXPECT_NEAR(k.a, c.a, 1e-12) << c.focal;
        EXPECT_DOUBLE_EQ(k.focal, c.recordFocal) << c.focal;
    }
    Coefficients k;
    ASSERT_TRUE(LensDB::getCoefficients(lens, 1.0, 50, k));
    EXPECT_NEAR(k.b, 0.02 + 26.0 / 46.0 * 0.04, 1e-12);
    EXPECT_NEAR(k.c, 0.03 + 26.0 / 46.0 * 0.04, 1e-12);

    // The lens still reaches to 70 mm but is profiled only up to 50, so 60 is refused instead of
    // being extended from the last entry. Close below the first entry, 23 still takes the values
    // at 24.
    lens.distortion = {{24, 0.01, 0, 0}, {50, 0.02, 0, 0}};
    EXPECT_FALSE(LensDB::getCoefficients(lens, 1.0, 60, k));
    EXPECT_FALSE(LensDB::getCoefficients(lens, 1.0, 20, k));
    ASSERT_TRUE(LensDB::getCoefficients(lens, 1.0, 23, k));
    EXPECT_DOUBLE_EQ(k.a, 0.01);

    // The focal range was never set, and without it even an exact entry at 50 mm is not used.
    LensNode fresh;
    fresh.distortion = {{50, 1, 1, 1}};
    EXPECT_FALSE(LensDB::getCoefficients(fresh, 1.0, 50, k));

    // Profiled at crop 1.0, used on 1.5: s = 2/3.
    lens.distortion = {{24, 1, 1, 1}};
    // With all values at 1 the results are the scale factors themselves: s³ = 8/27 for a, s² = 4/9
    // for b and s = 2/3 for c.
    ASSERT_TRUE(LensDB::getCoefficients(lens, 1.5, 24, k));
    EXPECT_NEAR(k.a, 8.0 / 27.0, 1e-12);
    EXPECT_NEAR(k.b, 4.0 / 9.0, 1e-12);
    EXPECT_NEAR(k.c, 2.0 / 3.0, 1e-12);
}

TEST(LensCoefficients, Calibrated)
{
    LensNode lens;
    EXPECT_FALSE(LensDB::isCalibrated(lens));
    // Neither entry counts: the first has a focal length but zeros, the second has values but no
    // focal length.
    lens.distortion = {{24, 0, 0, 0}, {0, 1, 1, 1}};
    lens.vignetting = {{0, 50, 0.5}};
    // A magnitude of 1e-10 still passes as zero.
    lens.chromaticAberration = {{24, 0, 1e-10}};
    EXPECT_FALSE(LensDB::isCalibrated(lens));
    // Values without a focal length calibrate nothing.
    lens.chromaticAberration = {{0, 0.5, 0.5}};
    EXPECT_FALSE(LensDB::isCalibrated(lens));
    // NaN is not close to zero, so it counts as a value.
    lens.chromaticAberration = {{24, 0, std::nan("")}};
    EXPECT_TRUE(LensDB::isCalibrated(lens));
    lens.chromaticAberration.clear();
    // A radius is enough here, even with an amount of zero.
    lens.vignetting = {{24, 1, 0}};
    EXPECT_TRUE(LensDB::isCalibrated(lens));
}

TEST(LensCoefficients, ResizeRadius)
{
    struct Case {
        // The expected term is 1 minus the largest value of a·r³ + b·r² + c·r for r from 1, half
        // the short side, to the corner, √(1 + 1.5²) = 1.803. In the second case that is the
        // corner: 0.02 · 3.25 − 0.05 · 1.803 = −0.02514, giving 1.02514. In the third the maximum
        // lies inside, near r = 1.56.
        double a, b, c, terms;
    } cases[] = {
        {0, 0, -0.05, 1.05},
        {0, 0.02, -0.05, 1.025139},
        {-0.02, 0.05, -0.01, 0.969848},
        // a = 0 with the stationary point 1.25 a maximum, above both f(1) and the corner
        {0, -0.02, 0.05, 0.96875},
        {0, 0, 0, 1.0},
    };
    for (const Case& c : cases)
        for (auto size : {std::make_pair(3000, 2000), std::make_pair(2000, 3000)}) {
            warpCoeff k;
            k.coeffA = c.a;
            k.coeffB = c.b;
            k.coeffC = c.c;
            LensDB::calcResizeRadius(k, size.first, size.second);
            for (double term : k.coeffD)
                EXPECT_NEAR(term, c.terms, 5e-7) << c.a << " " << c.b << " " << c.c;
        }
}

TEST_F(LensQueries, ValuesOfASelection)
{
    camera("Canon", "C", {"canon ef"});
    lens("Zoom", {"canon ef"}, 24, 70);
    m_lens.distortion = {{24, 0.01, 0, 0}, {70, 0.05, 0, 0}};
    m_lens.vignetting = {{50, 40, 0.3}};
    m_lens.chromaticAberration = {{50, 0.1, 0.2}};
    store();
    LensCorrectionInfo info;
    info.maker = "Canon";
    info.model = "C";
    info.lens = "Zoom";
    // Preset values show what a call leaves alone when it finds nothing to fill in.
    info.vignetting = {7, 11, 0.9};
    // Distortion is interpolated between 24 and 70, but vignetting has an entry at 50 alone and is
    // not stretched to 49.9. Focal 0 reports that nothing was found, while the other fields keep
    // the caller's values.
    ASSERT_TRUE(db.getCoefficients(49.9, info));
    EXPECT_DOUBLE_EQ(info.vignetting.focal, 0);
    EXPECT_EQ(info.vignetting.radius, 11);  // not picked up
    EXPECT_NEAR(info.coefficients.a, 0.01 + (49.9 - 24) / 46 * 0.04, 1e-12);
    EXPECT_TRUE(info.calibrated);
    ASSERT_TRUE(db.getCoefficients(50, info));
    EXPECT_EQ(info.vignetting.radius, 40);
    EXPECT_DOUBLE_EQ(info.chromaticAberration.by, 0.2);

    Coefficients k;
    bool calibrated = true;
    // The result has three values: -1 when the selection is a placeholder, 1 when coefficients
    // were found, and 0 when the lens is known but has none for the focal length.
    EXPECT_EQ(db.getCoefficients("Manufacturer", "C", "Zoom", 50, k, calibrated), -1);
    EXPECT_FALSE(calibrated);
    EXPECT_EQ(db.getCoefficients("Canon", "C", "Zoom", 50, k, calibrated), 1);
    EXPECT_TRUE(calibrated);
    EXPECT_EQ(db.getCoefficients("Canon", "C", "Zoom", 500, k, calibrated), 0);
    info.maker = "Manufacturer";
    // Unlike the overload above, which clears its flag for a placeholder, this one leaves the
    // caller's structure untouched.
    info.calibrated = true;
    EXPECT_FALSE(db.getCoefficients(50, info));
    EXPECT_TRUE(info.calibrated);
}

// ---- lens options from EXIF ----

class LensExif : public LensQueries
{
protected:
    void SetUp() override
    {
        // The base comes first because it puts the temporary folders and the globals in place.
        LensQueries::SetUp();
        exif.reset(new ExifList);
        options.reset(new OptionList(true));
    }
    void exifText(const char* name, const QString& value) { exif->setString(name, 0, value); }
    void exifValue(const char* name, double value) { exif->setDouble(name, 0, value); }
    QString option(const char* name)
    {
        bool found = false;
        return options->getString(name, 0, found).toQString();
    }
    double number(const char* name)
    {
        bool found = false;
        return options->getDouble(name, 0, found);
    }
    bool run(bool overwrite = true) { return db.getSettingsFromEXIF(exif.get(), options.get(), overwrite); }

    std::unique_ptr<ExifList> exif;
    std::unique_ptr<OptionList> options;
};

TEST_F(LensExif, NoMakerGivesThePlaceholders)
{
    exifValue("TIFFTAG_FOCALLENGTH", 35);
    // Preset to show that an image without a maker does not wipe correction values already in the
    // options.
    options->setDouble("warpa", 0, 0.7);
    run();
    EXPECT_EQ(option("profilemake"), "Manufacturer");
    EXPECT_EQ(option("profilemodel"), "Model");
    EXPECT_EQ(option("profilelens"), "Lens");
    EXPECT_EQ(option("lens"), "Lens");
    bool found = false;
    EXPECT_EQ(exif->getString("TIFFTAG_LENS", 0, found).toQString(), "Lens");
    // The focal length is taken over even though there is neither camera nor lens to go with it.
    EXPECT_DOUBLE_EQ(number("warpfocal"), 35);
    EXPECT_DOUBLE_EQ(number("warpa"), 0.7);  // kept
    EXPECT_TRUE(db.p().cameraIndex.empty());
}

TEST_F(LensExif, TrimmedMakerOfAnUnknownCamera)
{
    // The spaces at the end of the maker and at the start of the model must go before the lookup,
    // or the camera would be filed under a key that a clean query misses.
    exifText("TIFFTAG_MAKE", "NIKON CORPORATION ");
    exifText("TIFFTAG_MODEL", " NIKON Z9");
    run();
    // The option receives the menu name, while the database keeps the trimmed EXIF maker, checked
    // two lines below.
    EXPECT_EQ(option("profilemake"), "Nikon");
    EXPECT_EQ(option("profilemodel"), "NIKON Z9");
    EXPECT_NE(cam("NIKON CORPORATION", "NIKON Z9"), nullptr);
}

TEST_F(LensExif, KeepsPresentOptionsWithoutOverwrite)
{
    exifText("TIFFTAG_MAKE", "Canon");
    exifText("TIFFTAG_MODEL", "C");
    exifValue("TIFFTAG_FOCALLENGTH", 50);
    options->setString("profilemake", 0, "Mine");
    options->setString("profilelens", 0, "My Lens");
    options->setDouble("warpfocal", 0, 10);
    // Without overwrite the gaps are filled and nothing else changes: the model was missing and is
    // set, whereas maker, lens and focal length keep the user's values.
    run(false);
    EXPECT_EQ(option("profilemake"), "Mine");
    EXPECT_EQ(option("profilemodel"), "C");
    EXPECT_DOUBLE_EQ(number("warpfocal"), 10);
    EXPECT_EQ(option("profilelens"), "My Lens");
}

TEST_F(LensExif, MaximumApertureZeroHandsTheApertureToTheGuess)
{
    camera("Canon", "C", {"canon ef"});
    lens("A wide", {"canon ef"}, 24, 70, 2.0);
    store();
    lens("B slow", {"canon ef"}, 24, 70, 4.0);
    store();
    exifText("TIFFTAG_MAKE", "Canon");
    exifText("TIFFTAG_MODEL", "C");
    exifValue("TIFFTAG_FOCALLENGTH", 50);
    exifValue("TIFFTAG_FOCALMIN", 24);
    exifValue("TIFFTAG_FOCALMAX", 70);
    // No maximum aperture is given yet, so this value stands in for it and "B slow", which opens
    // to exactly f/4, fits best.
    exifValue("TIFFTAG_APERTURE", 4);  // f/4
    run();
    EXPECT_EQ(option("profilelens"), "B slow");
    // A real maximum takes precedence over the aperture used, and f/2 now points at "A wide".
    exifValue("TIFFTAG_MAXAPERTURE", 2);  // f/2
    run();
    EXPECT_EQ(option("profilelens"), "A wide");
}

TEST_F(LensExif, CalibratedLensSetsItsValuesAndAZeroProfileResetsThem)
{
    camera("Canon", "C", {"canon ef"});
    lens("Calibrated", {"canon ef"}, 50, 50);
    m_lens.distortion = {{50, 0.1, 0.2, 0.3}};
    m_lens.vignetting = {{50, 44, 0.25}};
    m_lens.chromaticAberration = {{50, 0.01, 0.02}};
    store();
    exifText("TIFFTAG_MAKE", "Canon");
    exifText("TIFFTAG_MODEL", "C");
    exifValue("TIFFTAG_FOCALLENGTH", 50);
    // Switched on beforehand: a lens with values must leave it on, and the zero profile below must
    // turn it off.
    options->setBool("warpon", 0, true);
    run();
    EXPECT_EQ(option("profilelens"), "Calibrated");
    EXPECT_DOUBLE_EQ(number("warpa"), 0.1);
    EXPECT_DOUBLE_EQ(number("warpb"), 0.2);
    EXPECT_DOUBLE_EQ(number("warpc"), 0.3);
    EXPECT_DOUBLE_EQ(number("warpcarc"), 0.01);
    EXPECT_DOUBLE_EQ(number("warpcaby"), 0.02);
    bool found = false;
    EXPECT_EQ(options->getInt("vignetterad", 0, found), 44);
    EXPECT_DOUBLE_EQ(number("vignetteamt"), 0.25);
    EXPECT_TRUE(options->getBool("warpon", 0, found));

    // Filling m_lens anew also drops the vignetting and chromatic tables, so storing under the
    // same name leaves a profile with nothing but zeros.
    lens("Calibrated", {"canon ef"}, 50, 50);
    m_lens.distortion = {{50, 0, 0, 0}};
    store();
    // Set against its default, so that the reset to true is visible at the end.
    options->setBool("warpresize", 0, false);
    run();
    EXPECT_DOUBLE_EQ(number("warpa"), 0);
    EXPECT_DOUBLE_EQ(number("warpc"), 0);
    // A radius of 50 and an amount of 0.5 are the reset values, not readings from the profile,
    // which has no vignetting left.
    EXPECT_EQ(options->getInt("vignetterad", 0, found), 50);
    EXPECT_DOUBLE_EQ(number("vignetteamt"), 0.5);
    EXPECT_FALSE(options->getBool("warpon", 0, found));
    EXPECT_TRUE(options->getBool("warpresize", 0, found));
}

TEST_F(LensExif, MetadataLensNameIsKeptUnlessOverwritten)
{
    camera("Canon", "C", {"canon ef"});
    lens("Only", {"canon ef"}, 50, 50);
    store();
    exifText("TIFFTAG_MAKE", "Canon");
    exifText("TIFFTAG_MODEL", "C");
    // This text matches no stored lens; it serves to show whether the image's own metadata is
    // rewritten.
    exifText("TIFFTAG_LENS", "Written by camera");
    exifValue("TIFFTAG_FOCALLENGTH", 50);
    options->setString("lens", 0, "Named by user");
    options->setString("profilelens", 0, "Old");
    // The user's two options and the metadata must all survive a run without overwrite.
    run(false);
    EXPECT_EQ(option("lens"), "Named by user");
    EXPECT_EQ(option("profilelens"), "Old");
    bool found = false;
    EXPECT_EQ(exif->getString("TIFFTAG_LENS", 0, found).toQString(), "Written by camera");
    // With overwrite the single candidate is chosen, and its name goes to both options and back
    // into the EXIF list, so the three agree.
    run(true);
    EXPECT_EQ(option("lens"), "Only");
    EXPECT_EQ(option("profilelens"), "Only");
    EXPECT_EQ(exif->getString("TIFFTAG_LENS", 0, found).toQString(), "Only");
}

}  // namespace

LMV_XDG_SANDBOX_MAIN
