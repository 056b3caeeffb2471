// The built-in look tables the build writes into stage/lib/lumivant/lut: they load through the
// platform's table reader, the loaders list them in the order the panels expect, every
// identifier the parameter records use finds its table, and each table does what its name says
// on real photographs. Writes a contact sheet of every table (LMV_CONTACT_SHEET names the file).
#include "Environment.h"
#include "Look.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "Lut3D.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Checks colour tables by drawing real photographs through the platform object and measuring how
// far the pixels move. A Renderer holds one loaded photograph; its render call fills a new
// parameter block, lets the caller switch one table on, and returns the corrected picture.
// meanDeltaE and means turn pictures into numbers that the tests compare with the plain rendering.
// The tables come either from everyIdentifier, which pairs a label with a parameter setter, or
// from load, which reads a directory through LookDirectoryLoader. Records from load are kept in
// file-level lists until the fixture frees them, and the fixture also points Environment at the
// staged library while a test runs.
const QString kLib = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant");
// Built from kLib during static initialisation, so it has to stay below it: objects in one source
// file are initialised in the order they are defined.
const QString kLut = kLib + "/lut";

QString photo(const char* name) { return QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name; }

// ---- colour measures ----------------------------------------------------------------------------

struct Lab {
    double l, a, b;
};

// Converts an 8-bit sRGB colour to CIE Lab in three steps: undo the sRGB curve, mix to XYZ divided
// by the D65 white, then apply the Lab curve. White gives y = 1 and so l = 100 with a and b close
// to 0; black gives 0 for all three.
Lab toLab(QRgb c)
{
    // The sRGB curve is a straight line near black and a power above it. Level 10 is 0.0392 and
    // takes the line, 10 / 255 / 12.92 = 0.0030; level 11 is 0.0431 and takes the power.
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double r = lin(qRed(c)), g = lin(qGreen(c)), b = lin(qBlue(c));
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The cube root is replaced by a line for very small values. For t = 0 it returns 16 / 116,
    // which the subtraction of 16 in l cancels exactly, so black lands on 0.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Mean CIE76 difference over a rectangle.
double meanDeltaE(const QImage& a, const QImage& b, const QRect& r)
{
    // The rectangle must lie inside both pictures. An empty one, such as the rect of a null image,
    // skips the loops and divides 0 by 0; the NaN that results fails both EXPECT_GT and EXPECT_LT,
    // so a failed rendering cannot pass as a small difference.
    double sum = 0;
    // QRect's bottom and right are the last row and column inside the rectangle, hence the <= in
    // both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const Lab p = toLab(a.pixel(x, y)), q = toLab(b.pixel(x, y));
            sum += std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
        }
    return sum / (r.width() * r.height());
}

// Averages over a whole picture, in 8-bit levels. The zero defaults matter because means adds into
// the fields before dividing.
struct Means {
    double r = 0, g = 0, b = 0, chroma = 0, luma = 0;
};

// Sums each pixel's channels, spread and brightness, then divides by the pixel count. A null
// picture gives NaN in each field, which makes the comparisons built on it fail.
Means means(const QImage& img)
{
    Means m;
    const int n = img.width() * img.height();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            m.r += qRed(c);
            m.g += qGreen(c);
            m.b += qBlue(c);
            // Chroma here is the largest channel minus the smallest, not the Lab chroma: (200,
            // 150, 100) counts 100 and a grey counts 0.
            m.chroma += std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            // Rec. 601 weights on the encoded levels: (200, 150, 100) gives 59.8 + 88.05 + 11.4 =
            // 159.25.
            m.luma += 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
        }
    m.r /= n, m.g /= n, m.b /= n, m.chroma /= n, m.luma /= n;
    return m;
}

// ---- rendering through the platform ---------------------------------------------------------------

class Renderer {
public:
    explicit Renderer(const QString& file) : m_platform(QStringLiteral("Lumivant Omnis v3"), kLib, QDir::tempPath(), QString())
    {
        // The && keeps the load from running when the platform object could not be created. A
        // return of 0 means success, and tests must check loaded() before rendering, since the
        // constructor itself reports nothing.
        m_loaded = m_platform.platform() &&
                   m_platform.loadImageFromFile(file, nullptr, 400, nullptr, nullptr, nullptr) == 0;
    }
    bool loaded() const { return m_loaded; }

    // An empty correction with the colour, looks, preprocess and finishing groups on, changed by `set`.
    template <typename Set>
    QImage render(Set set)
    {
        // Each call begins with a new block, so the switches one caller sets do not carry over
        // into the parameters of the next rendering.
        LMVParams p;
        QLMVPlatform::initializeEmptyParams(&p);
        // The group switches go on before the caller's setter runs, so the setter has the last
        // word and may turn a group off again.
        p.bGroupColor = p.bGroupLooks = p.bGroupPreprocess = p.bGroupFinishing = true;
        set(p);
        // The local block, the stack and the detector stay alive until the function returns, which
        // covers both platform calls below.
        QLMVParams stack(&p);
        std::unique_ptr<LMVDetector> detector(QLMVPlatform::defaultDetector());
        QImage out;
        // The correction has to come before getImage, which then fetches its result. The || stops
        // at the first non-zero code, and the caller receives a null image that it can detect by
        // isNull or by its size.
        if (m_platform.applyCorrection(&stack, detector.get(), false) != 0 || m_platform.getImage(out, false, false) != 0)
            return QImage();
        return out.convertToFormat(QImage::Format_RGB32);  // a deep copy
    }
    // The baseline for comparisons: the same path and the same group switches as a table's
    // rendering, with no table switched on, so a difference comes from the table and not from the
    // rest of the pipeline.
    QImage plain()
    {
        return render([](LMVParams&) {});
    }

private:
    QLMVPlatform m_platform;
    bool m_loaded = false;
};

// Every way a parameter block names a built-in table, by the identifier the records use.
struct Use {
    const char* what;
    const char* guid;
    std::function<void(LMVParams&)> set;
};

std::vector<Use> everyIdentifier()
{
    // These helpers return lambdas that outlive this function. They copy the pointer g, which
    // stays valid because it is passed string literals, and those live as long as the program.
    auto sky = [](const char* g) {
        return [g](LMVParams& p) {
            p.bBuiltinInLutSky = true;
            p.guidBuiltinInlutSky = guidFromString(g);
            p.iBuiltinInLutSky = 100;
        };
    };
    // Green and brown foliage share one switch but have separate identifiers and strengths.
    // Setting one side leaves the other as the empty block had it, so the two can be measured
    // apart.
    auto green = [](const char* g) {
        return [g](LMVParams& p) {
            p.bBuiltinInLutFoliage = true;
            p.guidBuiltinInlutFoliageGreen = guidFromString(g);
            p.iBuiltinInLutFoliageGreen = 100;
        };
    };
    auto brown = [](const char* g) {
        return [g](LMVParams& p) {
            p.bBuiltinInLutFoliage = true;
            p.guidBuiltinInlutFoliageBrown = guidFromString(g);
            p.iBuiltinInLutFoliageBrown = 100;
        };
    };
    // Takes pointers to members, so one helper serves a range of switch and value pairs. It writes
    // no identifier: the platform has to find the table from the switch and the value, and for the
    // paired controls the sign separates minus (-100) from plus (100).
    auto finishing = [](bool LMVParams::*sw, int32_t LMVParams::*v, int value) {
        return [sw, v, value](LMVParams& p) {
            p.*sw = true;
            p.*v = value;
        };
    };
    // Seventeen entries: two sky, five foliage and ten finishing. The finishing tables are not
    // listed by the loader cases in this file, so this list is where their renderings come from.
    return {
        {"sky Royal", "9b898c586addc5d7f27a03b2790523f4", sky("9b898c586addc5d7f27a03b2790523f4")},
        {"sky Sunset", "1e4b9d7a94e52ea08ee4114e99cd5b2f", sky("1e4b9d7a94e52ea08ee4114e99cd5b2f")},
        {"green MaxGreen", "acbcb87325e4eeab427daab1ddb6bda3", green("acbcb87325e4eeab427daab1ddb6bda3")},
        {"green Goldenrod", "a150dd7b4dd12da3fa540df95dde938f", green("a150dd7b4dd12da3fa540df95dde938f")},
        {"green Evergreen", "7215dd55be396c262099798f7d37f084", green("7215dd55be396c262099798f7d37f084")},
        {"brown BurntSienna", "c38430dc8256b608db843e07b649dd98", brown("c38430dc8256b608db843e07b649dd98")},
        {"brown Autumn", "a5dc5b180d3e730407cdf780dd7e3a8c", brown("a5dc5b180d3e730407cdf780dd7e3a8c")},
        {"colour vibrancy", "a6a3452137ae3e0e5bb2bbf6baacce92",
         finishing(&LMVParams::bBuiltinOutLutVibrancy, &LMVParams::iBuiltinOutLutVibrancy, 100)},
        {"neutral density", "9797fcf45953921075dfb2d373c1e8fd",
         finishing(&LMVParams::bNeutralDensity, &LMVParams::iNeutralDensity, 100)},
        {"saturation minus", "ce27d4546def1065c939f91a3f50f939",
         finishing(&LMVParams::bFinishSaturation, &LMVParams::iFinishSaturation, -100)},
        {"saturation plus", "c9349a16c36319d67d3e379f87b1bd75",
         finishing(&LMVParams::bFinishSaturation, &LMVParams::iFinishSaturation, 100)},
        {"temperature minus", "8e3a0b3100c52d0fd831ecc197cc1d31",
         finishing(&LMVParams::bFinishTemp, &LMVParams::iFinishTemp, -100)},
        {"temperature plus", "a41b6ff52b78417c80598886fb483013",
         finishing(&LMVParams::bFinishTemp, &LMVParams::iFinishTemp, 100)},
        {"tint minus", "dfc07639510386f5efe7d0820184f2ab",
         finishing(&LMVParams::bFinishTint, &LMVParams::iFinishTint, -100)},
        {"tint plus", "aad5d9869cf2ad59c079e375cc4f8231",
         finishing(&LMVParams::bFinishTint, &LMVParams::iFinishTint, 100)},
        {"vibrance minus", "ef0f6b5a6499e293fd67902dff4ccbd0",
         finishing(&LMVParams::bFinishVibrancy, &LMVParams::iFinishVibrancy, -100)},
        {"vibrance plus", "184b5ad4e50a0ef7fcbe7b0de53a1905",
         finishing(&LMVParams::bFinishVibrancy, &LMVParams::iFinishVibrancy, 100)},
    };
}

// The loader hands its records to the caller; the fixture frees what a test loaded.
std::vector<std::unique_ptr<LookFile>> g_loadedFiles;
QList<LookGroup*> g_loadedGroups;

// Loads one directory and registers its records for freeing before returning the groups. The
// returned pointers stay valid until freeLoaded runs in TearDown, so callers must not delete them
// or keep them beyond the test.
QList<LookGroup*> load(const QString& root, const QString& prefix)
{
    LookDirectoryLoader loader(root);
    loader.load(prefix);
    for (LookFile* file : loader.files())
        g_loadedFiles.emplace_back(file);
    // The loader object is gone when this function returns, so the groups have to be recorded here
    // to be freed later.
    g_loadedGroups += loader.groups();
    return loader.groups();
}

// The looks go first because their list is read from the group, then the groups, then the files.
// Clearing the group list is needed as well: qDeleteAll leaves the dangling pointers in it, and
// the next TearDown would delete them again.
void freeLoaded()
{
    for (LookGroup* group : g_loadedGroups)
        qDeleteAll(group->looks());
    qDeleteAll(g_loadedGroups);
    g_loadedGroups.clear();
    g_loadedFiles.clear();
}

// Gives each test the staged library as the binary directory and restores the previous one
// afterwards. The setting is shared by the process, so leaving it changed would reach tests that
// run later.
class BuiltInLooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bin = Environment::binDirectory();
        Environment::setBinDirectory(kLib);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after an ASSERT has left the test body early, so the
        // records are freed and the directory is restored in that case too.
        freeLoaded();
        Environment::setBinDirectory(m_bin);
    }
    QString m_bin;
};

}  // namespace

TEST_F(BuiltInLooks, TablesLoadThroughThePlatformReader)
{
    int count = 0;
    QDirIterator it(kLut, {"*.cube"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = it.next().toUtf8();
        SCOPED_TRACE(path.constData());
        AVFilterContext* ctx = createLutContext();
        ASSERT_NE(ctx, nullptr);
        // The length plus one copies the terminating zero that QByteArray keeps behind its data;
        // without it the reader would run on into whatever follows in the buffer.
        std::memcpy(ctx->priv->path, path.constData(), size_t(path.size()) + 1);
        EXPECT_EQ(lut3d_init(ctx, "cube"), 0);
        EXPECT_EQ(ctx->priv->lutsize, 16);
        // Greys stay grey in the look tables (finishing tables move greys on purpose).
        if (!path.contains("/finishing/"))
            for (int i = 0; i < 16; ++i) {
                // Equal indices walk the grey diagonal of the cube. Sixteen grid points span 0 to
                // 1 in steps of 1/15, so point 3 must hold 0.2 in all three channels and point 15
                // must hold 1.
                const rgbvec v = ctx->priv->lut[i][i][i];
                EXPECT_NEAR(v.r, i / 15.0f, 1e-5);
                EXPECT_NEAR(v.g, i / 15.0f, 1e-5);
                EXPECT_NEAR(v.b, i / 15.0f, 1e-5);
            }
        deleteLutContext(ctx);
        ++count;
    }
    // Six sky, ten foliage and ten finishing tables. The count also keeps an empty or missing
    // directory from passing, since the loop above would then check nothing.
    EXPECT_EQ(count, 26);
}

TEST_F(BuiltInLooks, LoadersListThemInOrder)
{
    // Names are compared as whole lists, so a missing, extra or swapped look fails. The three
    // cases use separate directories, each of which must give exactly one group.
    struct Case {
        const char* root;
        const char* prefix;
        QStringList names;
    } cases[] = {
        {"/sky", "", {"Royal", "Cerulean", "Aquamarine", "NightEnhance", "NightSky", "Sunset"}},
        {"/foliage/green", "foliage/", {"MaxGreen", "Goldenrod", "Evergreen", "TropicalJungle", "ForestGreen"}},
        {"/foliage/brown", "foliage/", {"Mahogany", "BurntSienna", "Sepia", "Clay", "Autumn"}},
    };
    // Collects name to identifier across all three directories for the checks after the loop. A
    // name that was not loaded gives an empty string there, which does not match.
    QMap<QString, QString> guids;
    for (const Case& c : cases) {
        const QList<LookGroup*> groups = load(kLut + c.root, c.prefix);
        ASSERT_EQ(groups.size(), 1) << c.root;
        QStringList names;
        for (Look* l : groups[0]->looks()) {
            names << l->name();
            guids.insert(l->name(), l->guid());
            EXPECT_TRUE(l->isUsable());
        }
        EXPECT_EQ(names, c.names);
    }
    // These looks must keep the identifiers that parameter blocks refer to; the same seven appear
    // in everyIdentifier. A different value here would leave such a block without its table.
    const QMap<QString, QString> fixed = {{"Royal", "9b898c586addc5d7f27a03b2790523f4"},
                                          {"Sunset", "1e4b9d7a94e52ea08ee4114e99cd5b2f"},
                                          {"MaxGreen", "acbcb87325e4eeab427daab1ddb6bda3"},
                                          {"Goldenrod", "a150dd7b4dd12da3fa540df95dde938f"},
                                          {"Evergreen", "7215dd55be396c262099798f7d37f084"},
                                          {"BurntSienna", "c38430dc8256b608db843e07b649dd98"},
                                          {"Autumn", "a5dc5b180d3e730407cdf780dd7e3a8c"}};
    for (auto it = fixed.constBegin(); it != fixed.constEnd(); ++it)
        EXPECT_EQ(guids.value(it.key()), it.value()) << it.key().toStdString();
    // For looks outside the fixed list the identifier is calculated from a relative path: the
    // prefix, the last folder of the root and the file name. With the prefix "foliage/" and the
    // root "/foliage/brown", Clay becomes "foliage/brown/Clay.cube", so moving or renaming the
    // file changes the text it is calculated from.
    EXPECT_EQ(guids.value("Cerulean"), calculateGuid("sky/Cerulean.cube"));
    EXPECT_EQ(guids.value("Clay"), calculateGuid("foliage/brown/Clay.cube"));
}

// Each identifier of the records reaches a table: switching it on changes the picture.
TEST_F(BuiltInLooks, EveryIdentifierResolvesInThePlatformCatalogue)
{
    Renderer coffee(photo("coffee.png"));
    ASSERT_TRUE(coffee.loaded());
    Renderer rocket(photo("rocket.jpg"));
    ASSERT_TRUE(rocket.loaded());
    const QImage plainCoffee = coffee.plain(), plainRocket = rocket.plain();
    ASSERT_FALSE(plainCoffee.isNull());
    for (const Use& u : everyIdentifier()) {
        SCOPED_TRACE(u.what);
        // Sky entries are tried on the rocket photograph, which has a dusk sky to act on; the
        // others use the coffee photograph.
        const bool sky = QByteArray(u.what).startsWith("sky");
        const QImage out = sky ? rocket.render(u.set) : coffee.render(u.set);
        const QImage& base = sky ? plainRocket : plainCoffee;
        // Stops a failed rendering, which comes back as a null image of size 0 by 0, before the
        // pixel comparison reads it.
        ASSERT_EQ(out.size(), base.size());
        EXPECT_GT(meanDeltaE(out, base, out.rect()), 0.1);  // an unknown identifier changes exactly nothing
    }
    // An identifier nobody lists changes nothing.
    const QImage none = coffee.render([](LMVParams& p) {
        p.bBuiltinInLutSky = true;
        p.guidBuiltinInlutSky = guidFromString("00000000000000000000000000000001");
        p.iBuiltinInLutSky = 100;
    });
    // A limit of 1e-9 in effect demands identical pixels, so it also requires that two renderings
    // of the same photograph agree.
    EXPECT_LT(meanDeltaE(none, plainCoffee, none.rect()), 1e-9);
}

TEST_F(BuiltInLooks, SkyLooksChangeTheSkyAndKeepSkin)
{
    Renderer rocket(photo("rocket.jpg"));
    Renderer astronaut(photo("astronaut.png"));
    ASSERT_TRUE(rocket.loaded() && astronaut.loaded());
    const QImage plainRocket = rocket.plain(), plainAstronaut = astronaut.plain();
    // The dusk sky above the rocket, and the astronaut's face (the preview is 400 pixels wide).
    const double sx = plainRocket.width() / 640.0, ax = plainAstronaut.width() / 512.0;
    const QRect skyArea(int(20 * sx), int(5 * sx), int(200 * sx), int(60 * sx));
    const QRect face(int(195 * ax), int(100 * ax), int(55 * ax), int(50 * ax));
    // The list that load returns is a temporary, but the group it points to is held in
    // g_loadedGroups until TearDown, so the looks stay valid throughout the loop.
    for (Look* l : load(kLut + "/sky", "")[0]->looks()) {
        SCOPED_TRACE(l->name().toStdString());
        const QString guid = l->guid();
        auto set = [guid](LMVParams& p) {
            p.bBuiltinInLutSky = true;
            p.guidBuiltinInlutSky = guidFromString(guid.toStdString());
            p.iBuiltinInLutSky = 100;
        };
        // A CIE76 difference of about 2.3 is commonly taken as just noticeable. The sky must move
        // by more than that on average, while the face has to stay well below it.
        EXPECT_GT(meanDeltaE(rocket.render(set), plainRocket, skyArea), 3.0);
        EXPECT_LT(meanDeltaE(astronaut.render(set), plainAstronaut, face), 1.0);
    }
    // Foliage looks keep the face too; the brown ones leave light skin alone.
    for (const char* root : {"/foliage/green", "/foliage/brown"})
        for (Look* l : load(kLut + root, "foliage/")[0]->looks()) {
            SCOPED_TRACE(l->name().toStdString());
            const QString guid = l->guid();
            const bool green = QByteArray(root).contains("green");
            // Both identifiers have the same type, so the conditional yields the field itself and
            // can be assigned to. The flag picks identifier and strength together; mixing them
            // would set a table with no strength.
            auto set = [guid, green](LMVParams& p) {
                p.bBuiltinInLutFoliage = true;
                (green ? p.guidBuiltinInlutFoliageGreen : p.guidBuiltinInlutFoliageBrown) =
                    guidFromString(guid.toStdString());
                (green ? p.iBuiltinInLutFoliageGreen : p.iBuiltinInLutFoliageBrown) = 100;
            };
            EXPECT_LT(meanDeltaE(astronaut.render(set), plainAstronaut, face), 2.0);
        }
}

TEST_F(BuiltInLooks, FinishingTablesMoveAsNamed)
{
    Renderer coffee(photo("coffee.png"));
    ASSERT_TRUE(coffee.loaded());
    const Means base = means(coffee.plain());
    // Finds an entry by the text of its label and returns the averages of its rendering. An
    // unknown label is recorded as a failure without leaving the test, because the lambda has to
    // return a value; the zeros it gives then go into the later comparisons.
    auto with = [&](const char* what) {
        for (const Use& u : everyIdentifier())
            if (QByteArray(u.what) == what)
                return means(coffee.render(u.set));
        ADD_FAILURE() << what;
        return Means();
    };
    // Warmth is measured as red minus blue. If the plain picture has a difference of 40, the warm
    // one must exceed 45 and the cool one must stay under 35.
    const Means warm = with("temperature plus"), cool = with("temperature minus");
    EXPECT_GT(warm.r - warm.b, base.r - base.b + 5);
    EXPECT_LT(cool.r - cool.b, base.r - base.b - 5);
    // Tint is green against the mean of red and blue. For averages of (120, 100, 140) that is 100
    // - 130 = -30, so magenta must fall below -33 and the greenish result must rise above -27.
    const Means magenta = with("tint plus"), greenish = with("tint minus");
    EXPECT_LT(magenta.g - (magenta.r + magenta.b) / 2, base.g - (base.r + base.b) / 2 - 3);
    EXPECT_GT(greenish.g - (greenish.r + greenish.b) / 2, base.g - (base.r + base.b) / 2 + 3);
    for (const char* pair : {"saturation", "vibrance"}) {
        SCOPED_TRACE(pair);
        // The joined string is a temporary that lives until the full statement ends, so the
        // pointer from c_str stays valid during the call.
        const Means plus = with((std::string(pair) + " plus").c_str());
        const Means minus = with((std::string(pair) + " minus").c_str());
        EXPECT_GT(plus.chroma, base.chroma * 1.05);
        EXPECT_LT(minus.chroma, base.chroma * 0.95);
    }
    EXPECT_GT(with("colour vibrancy").chroma, base.chroma * 1.05);
    const Means nd = with("neutral density");
    EXPECT_LT(nd.luma, base.luma * 0.8);
    // Hue kept: the channels keep their proportions.
    EXPECT_NEAR(nd.r / nd.b, base.r / base.b, 0.05 * base.r / base.b);
    EXPECT_NEAR(nd.g / nd.b, base.g / base.b, 0.05 * base.g / base.b);
}

// One row per table on a photograph: the plain rendering first, then every table at full strength.
TEST_F(BuiltInLooks, ContactSheet)
{
    Renderer rocket(photo("rocket.jpg"));
    Renderer coffee(photo("coffee.png"));
    ASSERT_TRUE(rocket.loaded() && coffee.loaded());
    struct Cell {
        QString label;
        QImage image;
    };
    // The two plain renderings come first, so the cells after them can be compared by eye with the
    // photograph they were made from.
    QList<Cell> cells{{"rocket", rocket.plain()}, {"coffee", coffee.plain()}};
    for (Look* l : load(kLut + "/sky", "")[0]->looks()) {
        const QString g = l->guid();
        cells.append({l->name(), rocket.render([g](LMVParams& p) {
                          p.bBuiltinInLutSky = true;
                          p.guidBuiltinInlutSky = guidFromString(g.toStdString());
                          p.iBuiltinInLutSky = 100;
                      })});
    }
    for (const char* root : {"/foliage/green", "/foliage/brown"})
        for (Look* l : load(kLut + root, "foliage/")[0]->looks()) {
            const QString g = l->guid();
            const bool green = QByteArray(root).contains("green");
            cells.append({l->name(), coffee.render([g, green](LMVParams& p) {
                              p.bBuiltinInLutFoliage = true;
                              (green ? p.guidBuiltinInlutFoliageGreen : p.guidBuiltinInlutFoliageBrown) =
                                  guidFromString(g.toStdString());
                              (green ? p.iBuiltinInLutFoliageGreen : p.iBuiltinInLutFoliageBrown) = 100;
                          })});
        }
    // Sky and foliage entries are skipped because the loops above have added those looks already.
    // What remains are the ten finishing entries, for 2 + 6 + 10 + 10 = 28 cells.
    for (const Use& u : everyIdentifier())
        if (!QByteArray(u.what).startsWith("sky") && !QByteArray(u.what).startsWith("green") &&
            !QByteArray(u.what).startsWith("brown"))
            cells.append({u.what, coffee.render(u.set)});
    const int w = 200, h = 150, columns = 6;
    // The row count is rounded up: 28 cells in 6 columns give (28 + 5) / 6 = 5 rows. Each row adds
    // 18 pixels for the label, so the sheet is 1200 by 840.
    QImage sheet(columns * w, ((cells.size() + columns - 1) / columns) * (h + 18), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < cells.size(); ++i) {
        // Cells fill from left to right and then down: number 7 is column 1, row 1, at x 200 and y
        // 168.
        const QRect box((i % columns) * w, (i / columns) * (h + 18), w, h);
        ASSERT_FALSE(cells[i].image.isNull()) << cells[i].label.toStdString();
        const QImage scaled = cells[i].image.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(box.topLeft(), scaled);
        painter.setPen(Qt::black);
        painter.drawText(QRect(box.left(), box.bottom(), w, 18), Qt::AlignCenter, cells[i].label);
    }
    // Painting has to be finished before the sheet is saved, since the painter is still active on
    // it until here.
    painter.end();
    const QString out = qEnvironmentVariableIsSet("LMV_CONTACT_SHEET")
                            ? qEnvironmentVariable("LMV_CONTACT_SHEET")
                            : QDir::tempPath() + "/lmv-builtin-looks.png";
    EXPECT_TRUE(sheet.save(out));
}
