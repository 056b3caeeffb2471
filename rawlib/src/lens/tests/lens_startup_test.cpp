// The lens database at library start-up with the shipped files, and under many threads.
#include "LensTestSupport.h"

#include "Utilities/BString.h"
#include "Globals/GlobalsServices.h"

#include <atomic>
#include <thread>

namespace {

// Loads the lens database from the shipped support files and checks it at start-up and in use. One
// case turns an EXIF list into lens options, two go through GlobalsServices and lateInit, and the
// last lets twelve threads import and query at once. The path returned here has to be set as
// systemHome before a load, since that is where the database looks for its files. The suite builds
// the OptionList and ExifList defaults before its first test.
QString shippedSupportFiles()
{
    return QStringLiteral(LMV_STAGE_DIR) + "/lib/lumivant/supportfiles";
}

class LensStartUp : public LensSandbox
{
protected:
    // gtest calls this again for the suite when tests are repeated in one process; the static flag
    // keeps the defaults from being built twice.
    static void SetUpTestSuite()
    {
        static bool built = false;
        if (!built) {
            OptionList::buildFactoryDefaults();
            ExifList::buildFactoryDefaults();
            built = true;
        }
    }
};

TEST_F(LensStartUp, ShippedFilesGiveAnImageItsLensOptions)
{
    // Set before the load; the sandbox's own system folder holds no lens files here.
    m_globals->systemHome = shippedSupportFiles();
    InspectableLensDB db;
    ASSERT_TRUE(db.initLensProfileDb());
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
    QStringList makers;
    db.getMenuMakers(makers);
    for (const char* maker : {"Canon", "Nikon", "Sony", "Olympus", "Panasonic", "Pentax", "Fujifilm", "Samsung"})
        EXPECT_TRUE(makers.contains(maker)) << maker;
    // Every camera has a standard lens on each of its mounts.
    for (const auto& entry : db.p().cameraIndex)
        for (const std::string& mount : entry.second.mounts)
            EXPECT_NE(db.stored(mount, "Standard"), nullptr) << mount;

    ExifList exif;
    exif.setString("TIFFTAG_MAKE", 0, "Canon");
    exif.setString("TIFFTAG_MODEL", 0, "Canon EOS 550D");
    // Lens id 4 and the focal length 35 together select the values below: the id leads to the lens
    // name, the focal length to the set within that lens.
    exif.setString("EL_TIFFTAG_LENSID", 0, "4");
    exif.setDouble("TIFFTAG_FOCALLENGTH", 0, 35);
    OptionList options(true);
    ASSERT_TRUE(db.getSettingsFromEXIF(&exif, &options, true));
    bool found = false;
    EXPECT_EQ(options.getString("profilemake", 0, found).toQString(), "Canon");
    EXPECT_EQ(options.getString("profilemodel", 0, found).toQString(), "Canon EOS 550D");
    EXPECT_EQ(options.getString("profilelens", 0, found).toQString(), "EF-S 18-55mm f/3.5-5.6 IS");
    // The authored 35 mm entry of that lens.
    EXPECT_DOUBLE_EQ(options.getDouble("warpa", 0, found), 0.004);
    EXPECT_DOUBLE_EQ(options.getDouble("warpb", 0, found), -0.009);
    EXPECT_DOUBLE_EQ(options.getDouble("warpc", 0, found), 0.002);
    EXPECT_DOUBLE_EQ(options.getDouble("warpfocal", 0, found), 35);

    // The Part's example id and a numbered alternative of the shipped Canon table.
    std::string provider;
    EXPECT_EQ(db.lookupLens("26", "canon", provider), std::vector<std::string>{"Canon EF 100mm f/2.8 Macro USM"});
    // An id can stand for several lenses, in which case the lookup returns all their names; id 26
    // above has just one.
    EXPECT_EQ(db.lookupLens("6", "canon", provider).size(), 3u);
}

TEST_F(LensStartUp, GlobalsKeepNoDatabaseWhenTheRequiredFilesFail)
{
    // Only the camera file is written. The lens file is missing, so the load must fail.
    ASSERT_TRUE(writeText(systemLens() + "/lens-cameras-db.xml", lenseDb(cameraXml("C", "M", {"m"}))));
    ASSERT_NE(globals->lensDb, nullptr);  // created empty with the globals
    EXPECT_FALSE(GlobalsServices::initLensProfileDb(globals->lensDb));
    // A null database is reported as a failure too.
    EXPECT_FALSE(GlobalsServices::initLensProfileDb(nullptr));
    // The user folder and the catalogue are moved into the sandbox before setupPaths, so start-up
    // works with folders of this test.
    globals->settings.setValue(globals->userFolderKey, root() + "/user");
    globals->setDBHome(root() + "/catalogue");
    globals->setupPaths(false);
    LogLines log;
    globals->lateInit();
    // After a failed load the database is gone, not left empty, so code that uses lensDb has to be
    // ready for null.
    EXPECT_EQ(globals->lensDb, nullptr);
}

TEST_F(LensStartUp, GlobalsHoldTheLoadedDatabaseAfterStartUp)
{
    globals->systemHome = shippedSupportFiles();
    globals->settings.setValue(globals->userFolderKey, root() + "/user");
    globals->setDBHome(root() + "/catalogue");
    globals->setupPaths(false);
    globals->lateInit();
    ASSERT_NE(globals->lensDb, nullptr);
    EXPECT_NE(globals->lensDb->getCamera("Canon", "Canon EOS 5D"), nullptr);
}

// Eight threads fill lens options from EXIF lists of cameras and lenses the database does not
// hold while four others query it; the indexes stay sound throughout.
TEST_F(LensStartUp, ConcurrentExifImportsAndQueries)
{
    m_globals->systemHome = shippedSupportFiles();
    InspectableLensDB db;
    ASSERT_TRUE(db.initLensProfileDb());
    // Read by the querying threads while this thread sets it, hence atomic.
    std::atomic<bool> done{false};
    std::atomic<int> answers{0};
    std::vector<std::thread> threads;
    // The index t is captured by value, because the loop variable changes while the threads are
    // running.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&db, t] {
            const char* makers[] = {"Canon", "NIKON CORPORATION", "SONY", "PENTAX", "New Maker"};
            for (int i = 0; i < 40; ++i) {
                // Each pass has its own EXIF and option lists, so the database is the one object
                // the threads share.
                ExifList exif;
                exif.setString("TIFFTAG_MAKE", 0, makers[(t + i) % 5]);
                // The small ranges make threads meet: 5 makers, 12 models and 9 ids recur, so
                // several threads often insert the same record.
                exif.setString("TIFFTAG_MODEL", 0, QStringLiteral("Model %1").arg((t * 7 + i) % 12));
                exif.setString("EL_TIFFTAG_LENSID", 0, QString::number(1000 + (t + i) % 9));
                exif.setString("TIFFTAG_LENS", 0, QStringLiteral("Zoom %1mm F4").arg((t + 2 * i) % 6));
                exif.setDouble("TIFFTAG_FOCALLENGTH", 0, 20 + i);
                // Odd passes give a zoom range of 18 to 105, even passes give zeros.
                exif.setDouble("TIFFTAG_FOCALMIN", 0, i % 2 ? 18 : 0);
                exif.setDouble("TIFFTAG_FOCALMAX", 0, i % 2 ? 105 : 0);
                exif.setDouble("TIFFTAG_MAXAPERTURE", 0, 4);
                OptionList options(true);
                db.getSettingsFromEXIF(&exif, &options, true);
            }
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Queries go on until the importing threads are finished, walking from makers to
            // models to lenses to coefficients.
            while (!done) {
                QStringList list;
                db.getMenuMakers(list);
                for (const QString& maker : list) {
                    QStringList models;
                    db.getModelsForMenuMaker(models, BString(maker));
                    for (const QString& model : models) {
                        const QString exifMaker = db.getExifMaker(maker, model);
                        QStringList lenses;
                        db.getLensesForCamera(lenses, exifMaker.toStdString(), model.toStdString(), true);
                        for (const QString& lens : lenses) {
                            Coefficients k;
                            bool calibrated = false;
                            if (db.getCoefficients(exifMaker, model, lens, 30, k, calibrated) >= 0)
                                ++answers;
                        }
                    }
                }
            }
        });
    // The eight importing threads are joined first. Joining the querying ones before done is set
    // would wait forever.
    for (int t = 0; t < 8; ++t)
        threads[t].join();
    done = true;
    for (size_t t = 8; t < threads.size(); ++t)
        threads[t].join();
    // Shows that the queries really reached coefficients and did not just run over empty lists.
    EXPECT_GT(answers.load(), 0);
    EXPECT_TRUE(db.invariantViolations().isEmpty()) << db.invariantViolations().join("; ").toStdString();
    // Thread 1 inserts this camera in pass 8: (1 + 8) % 5 = 4 picks New Maker and (1 * 7 + 8) % 12
    // = 3 gives Model 3.
    EXPECT_NE(db.getCamera("New Maker", "Model 3"), nullptr);
}

}  // namespace

LMV_XDG_SANDBOX_MAIN
