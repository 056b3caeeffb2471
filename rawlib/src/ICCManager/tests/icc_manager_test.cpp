#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "ICCManager/DorrinIccTransform.h"
#include "Utilities/Image/ImageServices.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/LabbyConversion.h"

namespace {
const QString kHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");

class IccManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ICCManager::setSystemHomeFolder(BString(kHome));
        ICCManager::instance()->cleanUp();
    }
    static QString profilePath(const char* name) { return kHome + "/Profiles/" + name; }

    // A matrix-shaper RGB profile whose three channels have different curves.
    static QString writeThreeCurveProfile(QTemporaryDir& dir)
    {
        cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
        cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
        cmsToneCurve* c[3] = {cmsBuildGamma(nullptr, 2.2), cmsBuildGamma(nullptr, 2.0), cmsBuildGamma(nullptr, 1.8)};
        cmsHPROFILE p = cmsCreateRGBProfile(&d65, &prim, c);
        const QString path = dir.filePath("three-curves.icc");
        cmsSaveProfileToFile(p, path.toLocal8Bit().constData());
        cmsCloseProfile(p);
        for (auto* k : c)
            cmsFreeToneCurve(k);
        return path;
    }
};

uint16_t& at(BImage& img, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(img.rowTable[0] + ptrdiff_t(y) * img.rowBytes)[x * img.nextPixel16 + c * img.planeWords()];
}
} // namespace

TEST_F(IccManager, WorkingSpaceNames)
{
    EXPECT_EQ(ICCManager::workingSpace(0).toQString(), "Adobe.icm");
    EXPECT_EQ(ICCManager::workingSpace(12).toQString(), "Ekta Space PS 5, Ardelin.icc");
    EXPECT_EQ(ICCManager::workingSpace(13).toQString(), "rimm.icm");
    for (int id : {-1, 14, 99})
        EXPECT_EQ(ICCManager::workingSpace(id).toQString(), "Kestravon Linear RGB.icc");
}

TEST_F(IccManager, EveryNamedProfileIsInstalledAndLoads)
{
    QStringList names;
    for (int id = -1; id <= 13; ++id)
        names << ICCManager::workingSpace(id).toQString();
    names << "nklab.icm" << "DefaultMonitor.icm";
    for (const QString& n : names) {
        BString name(n);
        EXPECT_TRUE(ICCManager::instance()->getProfile(name, nullptr, CM_CURRENT)) << n.toStdString();
    }
}

TEST_F(IccManager, ProfileNamesResolveToTheHomeFolder)
{
    BString path("unchanged");
    BString empty("");
    ICCManager::getProfileFullPathName(empty, path);
    EXPECT_EQ(path.toQString(), "unchanged");
    BString bare("no-such.icc");
    ICCManager::getProfileFullPathName(bare, path);
    EXPECT_EQ(path.toQString(), kHome + "/Profiles/no-such.icc");
    for (const char* p : {"/abs/x.icc", "dir\\x.icc", "rel/x.icc"}) {
        BString n(p);
        ICCManager::getProfileFullPathName(n, path);
        EXPECT_EQ(path.toQString(), QString(p));
    }
}

TEST_F(IccManager, ProfileCacheKeepsTenMostRecent)
{
    ICCManager* m = ICCManager::instance();
    BString first("srgb.icm");
    auto p0 = m->getProfile(first, nullptr, CM_CURRENT);
    ASSERT_TRUE(p0);
    EXPECT_EQ(m->getProfile(first, nullptr, CM_CURRENT), p0);
    for (int id = 0; id <= 13 && m->cachedProfileCount() < 10; ++id) {
        if (id == 1)
            continue;
        BString n = ICCManager::workingSpace(id);
        ASSERT_TRUE(m->getProfile(n, nullptr, CM_CURRENT));
    }
    EXPECT_EQ(m->cachedProfileCount(), 10);
    BString eleventh("nklab.icm");
    ASSERT_TRUE(m->getProfile(eleventh, nullptr, CM_CURRENT));
    EXPECT_EQ(m->cachedProfileCount(), 10);
    auto again = m->getProfile(first, nullptr, CM_CURRENT);
    ASSERT_TRUE(again);
    EXPECT_NE(again.data(), p0.data()); // dropped and loaded anew
}

TEST_F(IccManager, EmbeddedBytesAreKeptApartFromTheCachedName)
{
    // Profiles that come with bytes are cached by name and the bytes' digest: bytes under an
    // installed profile's name neither get nor replace the installed profile.
    ICCManager* m = ICCManager::instance();
    BString name("srgb.icm");
    auto fromFile = m->getProfile(name, nullptr, CM_CURRENT);
    QFile f(profilePath("Adobe.icm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray other = f.readAll();
    auto fromBytes = m->getProfile(name, &other, CM_CURRENT);
    ASSERT_TRUE(fromBytes);
    EXPECT_NE(fromBytes, fromFile);
    EXPECT_EQ(m->getProfile(name, &other, CM_CURRENT), fromBytes);
    EXPECT_EQ(m->getProfile(name, nullptr, CM_CURRENT), fromFile);
    BString embedded("camera-embedded");
    auto p = m->getProfile(embedded, &other, CM_CURRENT);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isRgb());
    EXPECT_TRUE(p->rgbToXyzParam()); // parameters from the bytes, the name being no file
    EXPECT_EQ(p->data().size() > 0, true);
}

// A profile kind with no colour engine of its own: its colour parameters come from the
// installed file of its name, made once; a profile read from bytes has none from there.
class NamedOnlyProfile : public ICCProfile
{
public:
    QByteArray data() const override { return {}; }
    bool load(BString&, bool) override { return false; }
    bool createDeviceLink(ICCProfile**, int) override { return false; }
    bool loadMem(BString&, char*, int) override { return false; }
    bool save(char*) override { return false; }
    int getType() const override { return 0; }
};

TEST_F(IccManager, ParametersOfAProfileComeFromItsInstalledFile)
{
    BString name("Adobe.icm");
    auto installed = ICCManager::instance()->getProfile(name, nullptr, CM_CURRENT);
    ASSERT_TRUE(installed);
    SLabbyParam* expected = installed->rgbToXyzParam();
    ASSERT_TRUE(expected);

    NamedOnlyProfile p;
    p.m_name = name;
    SLabbyParam* param = p.rgbToXyzParam();
    ASSERT_TRUE(param);
    EXPECT_EQ(p.rgbToXyzParam(), param); // made once
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(param->rgbToXyz.m[r][c], expected->rgbToXyz.m[r][c]) << r << c;
    EXPECT_NEAR(param->gamma, 563.0f / 256.0f, 0.01f);

    NamedOnlyProfile fromBytes;
    fromBytes.m_name = name;
    fromBytes.m_digest = QByteArray(16, 'x');
    EXPECT_EQ(fromBytes.rgbToXyzParam(), nullptr);
    NamedOnlyProfile missing;
    missing.m_name = BString("missing-profile.icc");
    EXPECT_EQ(missing.rgbToXyzParam(), nullptr);
}

TEST_F(IccManager, BadProfilesAndNamesGiveNull)
{
    ICCManager* m = ICCManager::instance();
    BString empty("");
    EXPECT_FALSE(m->getProfile(empty, nullptr, CM_CURRENT));
    BString missing("missing-profile.icc");
    EXPECT_FALSE(m->getProfile(missing, nullptr, CM_CURRENT));
    QByteArray junk("definitely not a profile");
    BString junkName("junk");
    EXPECT_FALSE(m->getProfile(junkName, &junk, CM_CURRENT));
    QFile f(profilePath("srgb.icm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray truncated = f.readAll().left(300);
    BString cut("truncated");
    // The header opens; the missing tags make every transform through it fail.
    if (m->getProfile(cut, &truncated, CM_CURRENT)) {
        BString withCut[2] = {cut, BString("Adobe.icm")};
        EXPECT_FALSE(m->getTransform(2, withCut, false, 0x21, nullptr));
        EXPECT_FALSE(m->getTransform(2, withCut, false, 0xA1, nullptr));
    }
    BString names[2] = {BString("srgb.icm"), BString("missing-profile.icc")};
    EXPECT_FALSE(m->getTransform(2, names, false, 0xA1, nullptr));
    EXPECT_FALSE(m->getTransform(0, names, false, 0xA1, nullptr));
    EXPECT_THROW(m->getProfile(names[0], nullptr, CM_DORRIN), BError);
}

// sRGB to Adobe RGB: the library's own matrix engine against lcms2's transform.
TEST_F(IccManager, SrgbToAdobeMatchesLcmsWithinOneLevel)
{
    BString names[2] = {BString("srgb.icm"), BString("Adobe.icm")};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0xA1, nullptr);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->getType(), CM_DORRIN);
    EXPECT_EQ(static_cast<DorrinIccTransform*>(t.data())->m_mode, 2);

    BImage img(1, 16, 16, 3, 2, true, 2);
    std::vector<uint16_t> input;
    for (int y = -2; y < 18; ++y)
        for (int x = -2; x < 18; ++x)
            for (int c = 0; c < 3; ++c)
                at(img, x, y, c) = uint16_t(((x + 2) * 4099 + (y + 2) * 3301 * (c + 1) + c * 9000) % 65536);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                input.push_back(at(img, x, y, c));
    volatile bool cancel = false;
    ASSERT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
    t->releaseTransform();

    cmsHPROFILE s = cmsOpenProfileFromFile(profilePath("srgb.icm").toLocal8Bit().constData(), "r");
    cmsHPROFILE d = cmsOpenProfileFromFile(profilePath("Adobe.icm").toLocal8Bit().constData(), "r");
    // lcms2 evaluated exactly (its optimised 16-bit form is itself several levels off in the
    // deep shadows, where the encoding curve is steep).
    cmsHTRANSFORM ref = cmsCreateTransform(s, TYPE_RGB_16, d, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    std::vector<uint16_t> expected(input.size());
    cmsDoTransform(ref, input.data(), expected.data(), cmsUInt32Number(input.size() / 3));
    cmsDeleteTransform(ref);
    cmsCloseProfile(s);
    cmsCloseProfile(d);
    int worst = 0;
    size_t i = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c, ++i)
                worst = std::max(worst, std::abs(int(at(img, x, y, c) >> 8) - int(expected[i] >> 8)));
    EXPECT_LE(worst, 1);
}

TEST_F(IccManager, AbsoluteIntentAndOddChainsGoToLcms)
{
    ICCManager* m = ICCManager::instance();
    BString names[3] = {BString("srgb.icm"), BString("Adobe.icm"), BString("ProPhotoRGB.icm")};
    BString chain[3] = {BString("srgb.icm"), BString("nklab.icm"), BString("Adobe.icm")};
    auto t = m->getTransform(2, names, false, 0xA2, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getType(), CM_LCMS);
    t->releaseTransform();
    auto three = m->getTransform(3, chain, false, 0xA1, nullptr);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->getType(), CM_LCMS);
    three->releaseTransform();
    auto interleaved = m->getTransform(2, names, false, 0x21, nullptr);
    ASSERT_TRUE(interleaved);
    EXPECT_EQ(interleaved->getType(), CM_LCMS);
    interleaved->releaseTransform();
    EXPECT_FALSE(m->getTransform(2, names, false, 0x01, nullptr)); // no sample size
}

TEST_F(IccManager, DorrinModesFollowTheCurves)
{
    QTemporaryDir dir;
    const QString three = writeThreeCurveProfile(dir);
    struct Case {
        QString from, to;
        int mode;
    };
    const Case cases[] = {{"Kestravon Linear RGB.icc", "srgb.icm", 0},
                          {"Kestravon Linear RGB.icc", three, 1},
                          {"srgb.icm", "Adobe.icm", 2},
                          {three, "srgb.icm", 3},
                          {"srgb.icm", three, 4},
                          {three, three, 5}};
    for (const Case& k : cases) {
        BString names[2] = {BString(k.from), BString(k.to)};
        auto t = ICCManager::instance()->getTransform(2, names, false, 0xA1, nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), CM_DORRIN) << k.mode;
        EXPECT_EQ(static_cast<DorrinIccTransform*>(t.data())->m_mode, k.mode);
        t->releaseTransform();
    }
    BString lab[2] = {BString("nklab.icm"), BString("srgb.icm")};
    auto t = ICCManager::instance()->getTransform(2, lab, false, 0xA1, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getType(), CM_LCMS);
    t->releaseTransform();
}

TEST_F(IccManager, EightBitQImageTransformMatchesLcms)
{
    BString names[2] = {BString("srgb.icm"), BString("ProPhotoRGB.icm")};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0x111, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getType(), CM_DORRIN);
    QImage img(32, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            img.setPixel(x, y, qRgba(x * 8, y * 32, 255 - x * 8, 77));
    QImage ref = img.copy();
    volatile bool cancel = false;
    ASSERT_TRUE(t->ApplyToQImage(&img, cancel, 0, 0, false, 0));
    cmsHPROFILE s = cmsOpenProfileFromFile(profilePath("srgb.icm").toLocal8Bit().constData(), "r");
    cmsHPROFILE d = cmsOpenProfileFromFile(profilePath("ProPhotoRGB.icm").toLocal8Bit().constData(), "r");
    cmsHTRANSFORM x = cmsCreateTransform(s, TYPE_BGRA_8, d, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    for (int y = 0; y < 8; ++y)
        cmsDoTransform(x, ref.scanLine(y), ref.scanLine(y), 32);
    cmsDeleteTransform(x);
    cmsCloseProfile(s);
    cmsCloseProfile(d);
    int worst = 0;
    for (int y = 0; y < 8; ++y)
        for (int xx = 0; xx < 32; ++xx) {
            const QRgb a = img.pixel(xx, y), b = ref.pixel(xx, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            ASSERT_EQ(qAlpha(a), 77);
        }
    EXPECT_LE(worst, 2);
}

// A kept transform is handed out again only for the same profiles in every place of the chain,
// up to the longest chain of seven: one profile changed (for a twin read from the same file's
// bytes), first, in the middle or last, gets a transform of its own.
TEST_F(IccManager, AKeptTransformIsReusedOnlyForTheSameProfilesInEveryPlace)
{
    ICCManager* m = ICCManager::instance();
    // RGB in, the abstract Lab profile between, RGB out: a chain of any length lcms2 builds.
    auto profile = [&](const char* file, bool twin) {
        BString name(twin ? QStringLiteral("twin of %1").arg(QLatin1String(file)) : QString::fromLatin1(file));
        QFile f(profilePath(file));
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return m->getProfile(name, twin ? &bytes : nullptr, CM_LCMS);
    };
    for (int n : {2, 3, 7}) {
        SCOPED_TRACE(testing::Message() << n << " profiles");
        QSharedPointer<ICCProfile> chain[8];
        auto fileAt = [n](int i) { return i == 0 ? "srgb.icm" : i == n - 1 ? "Adobe.icm" : "nklab.icm"; };
        for (int i = 0; i < n; ++i)
            chain[i] = profile(fileAt(i), false);
        ASSERT_TRUE(chain[0] && chain[n - 1] && chain[n / 2]);
        auto first = m->getTransform(n, chain, false, 0x21, nullptr);
        ASSERT_TRUE(first);
        first->releaseTransform();
        auto again = m->getTransform(n, chain, false, 0x21, nullptr);
        EXPECT_EQ(again.data(), first.data()) << "the same chain";
        again->releaseTransform();
        for (int place : {0, n / 2, n - 1}) {
            QSharedPointer<ICCProfile> other[8];
            std::copy(chain, chain + n, other);
            other[place] = profile(fileAt(place), true);
            ASSERT_TRUE(other[place]);
            ASSERT_NE(other[place], chain[place]);
            auto t = m->getTransform(n, other, false, 0x21, nullptr);
            ASSERT_TRUE(t) << place;
            EXPECT_NE(t.data(), first.data()) << "a different profile at " << place;
            t->releaseTransform();
        }
        // The chain's first places alone are another chain: not the kept transform of them all.
        for (int k = 2; k < n; ++k) {
            QSharedPointer<ICCProfile> prefix[8];
            std::copy(chain, chain + k, prefix);
            auto t = m->getTransform(k, prefix, false, 0x21, nullptr);
            ASSERT_TRUE(t) << k;
            EXPECT_EQ(t->m_profileCount, k) << "the transform of a longer chain";
            t->releaseTransform();
        }
    }
}

// A request for no profiles, or fewer than none, gets no transform, even with one kept for the
// profiles its array holds; so does one for more profiles than the array holds.
TEST_F(IccManager, ACountOutsideTheProfilesGivenGetsNoTransform)
{
    ICCManager* m = ICCManager::instance();
    BString srgbName("srgb.icm"), adobeName("Adobe.icm");
    QSharedPointer<ICCProfile> pair[8] = {m->getProfile(srgbName, nullptr, CM_LCMS),
                                          m->getProfile(adobeName, nullptr, CM_LCMS)};
    ASSERT_TRUE(pair[0] && pair[1]);
    auto kept = m->getTransform(2, pair, false, 0x21, nullptr);
    ASSERT_TRUE(kept);
    kept->releaseTransform();
    for (int count : {0, -1, 3})
        EXPECT_FALSE(m->getTransform(count, pair, false, 0x21, nullptr)) << count;
    EXPECT_FALSE(m->getTransform(2, static_cast<QSharedPointer<ICCProfile>*>(nullptr), false, 0x21, nullptr));
}

TEST_F(IccManager, ExclusiveTransformsAreNotShared)
{
    ICCManager* m = ICCManager::instance();
    BString names[2] = {BString("srgb.icm"), BString("Adobe.icm")};
    auto a = m->getTransform(2, names, false, 0x21, nullptr);
    auto b = m->getTransform(2, names, false, 0x21, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.data(), b.data());
    a->releaseTransform();
    b->releaseTransform();
    auto c = m->getTransform(2, names, false, 0x21, nullptr);
    EXPECT_EQ(c.data(), b.data()); // the most recently inserted one
    c->releaseTransform();

    // Threads that each hold a transform while converting never share one.
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    std::atomic<ICCTransform*> inUse[4] = {};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k) {
                auto t = m->getTransform(2, names, false, 0x21, nullptr);
                if (!t)
                    continue;
                inUse[i] = t.data();
                for (int j = 0; j < 4; ++j)
                    if (j != i && inUse[j] == t.data())
                        ++clashes;
                QImage img(4, 4, QImage::Format_RGB32);
                inUse[i] = nullptr;
                t->releaseTransform();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(clashes.load(), 0);
}

TEST_F(IccManager, ProfileChecks)
{
    EXPECT_TRUE(ICCManager::isRgbProfile(profilePath("srgb.icm")));
    EXPECT_FALSE(ICCManager::isRgbProfile(profilePath("nklab.icm")));
    EXPECT_FALSE(ICCManager::isRgbProfile("/no/such/file.icc"));
    EXPECT_TRUE(ICCManager::validOutputProfile(profilePath("Adobe.icm")));
    EXPECT_TRUE(ICCManager::validInputProfile(profilePath("srgb.icm")));
    EXPECT_FALSE(ICCManager::validMonitorProfile(profilePath("nklab.icm")));
}

namespace {
// An RGB profile with a lookup table beside its matrix: the fast engine refuses it, so a check of
// it builds an exclusive transform.
QString writeTableRgbProfile(QTemporaryDir& dir)
{
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(p, 2.1); // the table is then written as a plain 16-bit one
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 3, 3, 3, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            for (int k = 0; k < 3; ++k)
                out[k] = cmsUInt16Number(in[k] / 2);
            return 1;
        },
        nullptr, 0);
    cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(pipe, cmsAT_END, clut);
    EXPECT_TRUE(cmsWriteTag(p, cmsSigAToB0Tag, pipe));
    const QString path = dir.filePath("table-rgb.icc");
    EXPECT_TRUE(cmsSaveProfileToFile(p, path.toLocal8Bit().constData()));
    cmsPipelineFree(pipe);
    cmsCloseProfile(p);
    return path;
}
} // namespace

// A check takes the cached transform of its pair and must give it back: one left held is never
// handed out again (each later conversion builds another) and is destroyed still locked.
TEST_F(IccManager, ProfileChecksGiveTheirTransformBack)
{
    QTemporaryDir dir;
    const QString path = writeTableRgbProfile(dir);
    ICCManager* m = ICCManager::instance();
    struct Case {
        const char* what;
        bool (*check)(QString);
        bool pathFirst;
    };
    const Case cases[] = {{"input", &ICCManager::validInputProfile, true},
                          {"output", &ICCManager::validOutputProfile, false},
                          {"monitor", &ICCManager::validMonitorProfile, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m->cleanUp();
        const BString linear("Kestravon Linear RGB.icc");
        BString names[2] = {c.pathFirst ? BString(path) : linear, c.pathFirst ? linear : BString(path)};
        auto held = m->getTransform(2, names, true, 0x111, nullptr);
        ASSERT_TRUE(held);
        ASSERT_EQ(held->getType(), CM_LCMS);
        ICCTransform* const first = held.data();
        held->releaseTransform();
        held.reset();
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(c.check(path));
        auto again = m->getTransform(2, names, true, 0x111, nullptr);
        ASSERT_TRUE(again);
        EXPECT_EQ(again.data(), first);
        again->releaseTransform();
    }
}

TEST_F(IccManager, MonitorProfileFallsBack)
{
    ICCManager::setMonitorProfileName(BString("no-such-monitor.icc"));
    BString name;
    auto p = ICCManager::instance()->getMonitorProfile(name, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(name.toQString(), "DefaultMonitor.icm");
    ICCManager::setMonitorProfileName(BString("Adobe.icm"));
    p = ICCManager::instance()->getMonitorProfile(name, 0);
    EXPECT_EQ(name.toQString(), "Adobe.icm");
    EXPECT_EQ(ICCManager::getDefaultMonitorProfileName().toQString(), "DefaultMonitor.icm");
}

TEST_F(IccManager, LabFastPathMatchesLcms)
{
    BString names[2] = {BString("nklab.icm"), BString("srgb.icm")};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0xA1, nullptr);
    ASSERT_TRUE(t);
    BImage fast(1, 8, 1, 3, 2, true, 1), slow(1, 8, 1, 3, 2, true, 1);
    const float labs[8][3] = {{100, 0, 0}, {50, 0, 0}, {50, 40, -20}, {70, -30, 30}, {20, 10, 10}, {90, 5, 60}, {60, 60, 0}, {0, 0, 0}};
    for (BImage* img : {&fast, &slow}) {
        img->clear(0, 32768, 32768);
        for (int x = 0; x < 8; ++x) {
            at(*img, x, 0, 0) = uint16_t(labs[x][0] * 652.8f);
            at(*img, x, 0, 1) = uint16_t((labs[x][1] + 128) * 256);
            at(*img, x, 0, 2) = uint16_t((labs[x][2] + 128) * 256);
        }
    }
    volatile bool cancel = false;
    ASSERT_TRUE(t->ApplyFast(&fast, cancel, 0, 0, true, 0));
    ASSERT_TRUE(t->Apply(&slow, cancel, 0, 0, false, 0));
    t->releaseTransform();
    for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(fast, x, 0, c) >> 8, at(slow, x, 0, c) >> 8, 2) << x << "," << c;
    EXPECT_GE(at(fast, 0, 0, 0), 65000);
}

// The Lab fast path refuses what it has no stripe to convert (no image, a stripe outside the
// image's) and leaves the pixels as they were.
TEST_F(IccManager, LabFastPathRefusesAMissingImageOrStripe)
{
    BString names[2] = {BString("nklab.icm"), BString("srgb.icm")};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0xA1, nullptr);
    ASSERT_TRUE(t);
    volatile bool cancel = false;
    BImage probe(1, 4, 1, 3, 2, true, 1);
    probe.clear(0, 32768, 32768);
    ASSERT_TRUE(t->ApplyFast(&probe, cancel, 0, 0, true, 0));  // the fast path is set up
    EXPECT_FALSE(t->ApplyFast(nullptr, cancel, 0, 0, true, 0));
    BImage img(2, 4, 2, 3, 2, true, 1);
    img.clear(0, 32768, 32768);
    for (int stripe : {-1, 2, 7}) {
        EXPECT_FALSE(t->ApplyFast(&img, cancel, 0, 0, true, stripe)) << stripe;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(at(img, 0, 0, c), c == 0 ? 0 : 32768) << stripe;
    }
    t->releaseTransform();
}

// A chain that starts or ends in Lab is evaluated exactly, never through lcms's optimised
// resampling: bit for bit what the same chain asked to be exact gives, in both directions.
TEST_F(IccManager, ChainsIntoOrOutOfLabAreEvaluatedExactly)
{
    const char* const chains[][2] = {{"nklab.icm", "srgb.icm"}, {"srgb.icm", "nklab.icm"}, {"nklab.icm", "Adobe.icm"}};
    const int w = 64, h = 48;
    auto convert = [&](const char* from, const char* to, int flags) {
        BString names[2] = {BString(from), BString(to)};
        auto t = ICCManager::instance()->getTransform(2, names, false, flags, nullptr);
        std::vector<uint16_t> out;
        if (!t || t->getType() != CM_LCMS)
            return out;
        BImage img(1, w, h, 3, 2, true, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    at(img, x, y, k) = uint16_t((x * 1031 + y * 1399 * (k + 1) + k * 7001) % 65536);
        volatile bool cancel = false;
        const bool applied = t->Apply(&img, cancel, 0, 0, false, 0);
        t->releaseTransform();
        if (!applied)
            return out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    out.push_back(at(img, x, y, k));
        return out;
    };
    for (const auto& c : chains) {
        SCOPED_TRACE(testing::Message() << c[0] << " to " << c[1]);
        const std::vector<uint16_t> asked = convert(c[0], c[1], 0xA1);
        const std::vector<uint16_t> exact = convert(c[0], c[1], 0xA1 | ICCManager::kExactTransform);
        ASSERT_EQ(asked.size(), size_t(w) * h * 3);
        ASSERT_EQ(exact.size(), asked.size());
        int wrong = 0;
        for (size_t i = 0; i < asked.size(); ++i)
            if (asked[i] != exact[i] && ++wrong <= 3)
                ADD_FAILURE() << "sample " << i << ": " << asked[i] << " != " << exact[i];
        EXPECT_EQ(wrong, 0);
    }
}

namespace {
// Every 16-bit sample of a striped image, border included: the stripes' rows one after the other,
// each stripe with its own planes (planar) or its own interleaved rows.
struct EverySample
{
    explicit EverySample(BImage& image)
        : img(image), one(*image.stripes[0]), planar(image.planar), stripeRows(one.paddedHeight()),
          rows(stripeRows * image.stripeCount), perRow(planar ? one.rowWords() : one.rowWords() / 3),
          plane(size_t(one.planeWords()))
    {
    }
    uint16_t& operator()(int y, int x, int c)
    {
        uint16_t* p = img.stripes[y / stripeRows]->data16;
        const size_t r = size_t(y % stripeRows);
        return planar ? p[c * plane + r * one.rowWords() + size_t(x)] : p[r * one.rowWords() + size_t(x) * 3 + size_t(c)];
    }
    template <class F> void fill(F value)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < perRow; ++x)
                for (int c = 0; c < 3; ++c)
                    (*this)(y, x, c) = value(y, x, c);
    }
    // Each pixel as `convert` gives it alone, in the order wrong() reads them.
    template <class F> std::vector<uint16_t> eachAlone(F convert)
    {
        std::vector<uint16_t> out;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < perRow; ++x) {
                uint16_t in[3] = {(*this)(y, x, 0), (*this)(y, x, 1), (*this)(y, x, 2)}, o[3];
                convert(in, o);
                out.insert(out.end(), o, o + 3);
            }
        return out;
    }
    int wrong(const std::vector<uint16_t>& expected)
    {
        int n = 0;
        for (int y = 0, i = 0; y < rows; ++y)
            for (int x = 0; x < perRow; ++x)
                for (int c = 0; c < 3; ++c, ++i)
                    if ((*this)(y, x, c) != expected[size_t(i)] && ++n <= 3)
                        ADD_FAILURE() << "row " << y << ", pixel " << x << ", channel " << c;
        return n;
    }

    BImage& img;
    const BImage& one;
    const bool planar;
    const int stripeRows, rows, perRow;
    const size_t plane;
};
} // namespace

namespace {
// A profile carrying the private ERIMM tag: a 16-bit lookup table giving each channel the one
// `from` names (out[c] = in[from[c]]); by default red and blue swapped.
QString writeErimmProfile(QTemporaryDir& dir, std::array<int, 3> from = {2, 1, 0},
                          const QString& name = QStringLiteral("erimm.icc"))
{
    ICCManager::instance(); // registers the tag type
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 2, 3, 3, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const auto& f = *static_cast<const std::array<int, 3>*>(cargo);
            for (int c = 0; c < 3; ++c)
                out[c] = in[f[size_t(c)]];
            return 1;
        },
        &from, 0);
    cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(pipe, cmsAT_END, clut);
    EXPECT_TRUE(cmsWriteTag(p, ICCManager::kErimmTag, pipe));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(cmsSaveProfileToFile(p, path.toLocal8Bit().constData()));
    cmsPipelineFree(pipe);
    cmsCloseProfile(p);
    return path;
}

// Converts images of every stripe count and layout through the tag's table of `from` into a copy
// of the Lab profile `labProfile`, filled by `value`: every sample, border included, must end as
// its pixel converted alone, each channel near the one the table gives it.
template <class F>
void expectErimmConvertsEveryPixel(const QString& labProfile, std::array<int, 3> from, int width, F value)
{
    QTemporaryDir dir;
    const QString erimm = writeErimmProfile(dir, from);
    const QString lab = dir.filePath("lab-copy.icc");
    ASSERT_TRUE(QFile::copy(labProfile, lab));
    for (int stripes : {1, 2})
    for (bool planar : {true, false}) {
        SCOPED_TRACE(testing::Message() << stripes << " stripes, " << (planar ? "planar" : "interleaved"));
        BString names[2] = {BString(erimm), BString(lab)};
        auto t = ICCManager::instance()->getTransform(2, names, false, planar ? 0xA1 : 0x21, nullptr);
        ASSERT_TRUE(t);
        auto* lt = static_cast<LCMSICCTransform*>(t.data());
        ASSERT_TRUE(lt->m_erimmPipeline);
        BImage img(stripes, width, 3, 3, 2, planar, 2);
        EverySample sample(img);
        sample.fill(value);
        const std::vector<uint16_t> expected = sample.eachAlone([&](const uint16_t* in, uint16_t* o) {
            cmsUInt16Number i3[3] = {in[0], in[1], in[2]};
            cmsPipelineEval16(i3, o, lt->m_erimmPipeline);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(o[c], in[from[size_t(c)]], 300) << "channel " << c;
        });
        volatile bool cancel = false;
        ASSERT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
        t->releaseTransform();
        EXPECT_EQ(sample.wrong(expected), 0);
    }
}
} // namespace

TEST_F(IccManager, ErimmChainRunsThroughTheTagPipeline)
{
    QTemporaryDir dir;
    const QString erimm = writeErimmProfile(dir);
    const QString lab = dir.filePath("lab-copy.icc");
    ASSERT_TRUE(QFile::copy(profilePath("nklab.icm"), lab));
    BString erimmName(erimm);
    auto p = ICCManager::instance()->getProfile(erimmName, nullptr, CM_CURRENT);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isErimm());

    BString names[2] = {BString(erimm), BString(lab)};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0xA1, nullptr);
    ASSERT_TRUE(t);
    auto* lt = static_cast<LCMSICCTransform*>(t.data());
    EXPECT_TRUE(lt->m_erimmPipeline);
    EXPECT_FALSE(lt->m_transform);
    BImage img(1, 2, 1, 3, 2, true, 0);
    at(img, 0, 0, 0) = 10000;
    at(img, 0, 0, 1) = 30000;
    at(img, 0, 0, 2) = 50000;
    volatile bool cancel = false;
    ASSERT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
    t->releaseTransform();
    EXPECT_NEAR(at(img, 0, 0, 0), 50000, 300);
    EXPECT_NEAR(at(img, 0, 0, 2), 10000, 300);

    BString toLab[2] = {BString(erimm), BString("nklab.icm")};
    auto ordinary = ICCManager::instance()->getTransform(2, toLab, false, 0xA1, nullptr);
    ASSERT_TRUE(ordinary);
    EXPECT_FALSE(static_cast<LCMSICCTransform*>(ordinary.data())->m_erimmPipeline);
    ordinary->releaseTransform();

    // Without an A2B0 table in the second profile there is no pipeline (interleaved flags:
    // the own matrix engine, tried first, takes only planar requests).
    BString noA2B[2] = {BString(erimm), BString("srgb.icm")};
    EXPECT_FALSE(ICCManager::instance()->getTransform(2, noA2B, false, 0x21, nullptr));
}

// The tag's table converts every pixel of the image, border included, in every stripe and in
// either layout: an interleaved image or a second stripe left as it was is a wrong picture that
// says it was converted.
TEST_F(IccManager, ErimmChainConvertsEveryPixelOfEitherLayoutAndEveryStripe)
{
    // Red and blue kept apart, so that the table's swap shows in every pixel.
    expectErimmConvertsEveryPixel(profilePath("nklab.icm"), {2, 1, 0}, 5, [](int y, int x, int c) {
        return uint16_t(c == 1 ? 30000 : c == 0 ? 8000 + (y * 131 + x * 17) % 4000 : 48000 + (y * 71 + x * 29) % 4000);
    });
}

TEST_F(IccManager, ProfiledScreenImageMatchesLcms)
{
    for (bool planar : {true, false}) {
        BImage img(1, 6, 4, 3, 2, planar, 2);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < 3; ++c)
                    at(img, x, y, c) = uint16_t((x * 9000 + y * 7000 + c * 13000) % 65536);
        QImage out;
        img.convertToImageProfiled(out, BString("ProPhotoRGB.icm"), BString("srgb.icm"), nullptr);
        ASSERT_EQ(out.size(), QSize(6, 4));
        cmsHPROFILE s = cmsOpenProfileFromFile(profilePath("ProPhotoRGB.icm").toLocal8Bit().constData(), "r");
        cmsHPROFILE d = cmsOpenProfileFromFile(profilePath("srgb.icm").toLocal8Bit().constData(), "r");
        // The same lcms2 settings as the library's: this checks layout and channel order.
        cmsHTRANSFORM x = cmsCreateTransform(s, TYPE_RGB_16, d, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
        for (int y = 0; y < 4; ++y)
            for (int xx = 0; xx < 6; ++xx) {
                uint16_t in[3] = {at(img, xx, y, 0), at(img, xx, y, 1), at(img, xx, y, 2)}, ref[3];
                cmsDoTransform(x, in, ref, 1);
                const QRgb p = out.pixel(xx, y);
                EXPECT_EQ(qRed(p), ref[0] >> 8);
                EXPECT_EQ(qGreen(p), ref[1] >> 8);
                EXPECT_EQ(qBlue(p), ref[2] >> 8);
            }
        cmsDeleteTransform(x);
        cmsCloseProfile(s);
        cmsCloseProfile(d);
    }
}

// The lcms2 engine's in-place transform of a screen image takes 32-bit images only: any other
// depth, another stripe or a cancelled run is refused and the image is left as it was.
TEST_F(IccManager, InPlaceScreenImageTakesThirtyTwoBitImagesOnly)
{
    BString names[2] = {BString("srgb.icm"), BString("Adobe.icm")};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0x111 | ICCManager::kExactTransform, nullptr);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->getType(), CM_LCMS);
    volatile bool cancel = false;
    auto filled = [](QImage::Format format) {
        QImage img(6, 3, format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                img.setPixel(x, y, qRgb(40 * x, 90 * y, 130));
        return img;
    };
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB16, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(int(format));
        QImage img = filled(format);
        const QImage before = img.copy();
        EXPECT_FALSE(t->ApplyToQImage(&img, cancel, 0, 0, false, 0));
        EXPECT_EQ(img, before);
    }
    QImage img = filled(QImage::Format_RGB32);
    const QImage before = img.copy();
    EXPECT_FALSE(t->ApplyToQImage(&img, cancel, 0, 0, false, 1));
    cancel = true;
    EXPECT_FALSE(t->ApplyToQImage(&img, cancel, 0, 0, false, 0));
    EXPECT_EQ(img, before);
    cancel = false;
    EXPECT_TRUE(t->ApplyToQImage(&img, cancel, 0, 0, false, 0));
    EXPECT_NE(img, before);
    t->releaseTransform();
}

// Neither engine writes 8-bit interleaved buffers: asked to, each says it did nothing and
// leaves the buffer as it was, rather than report a conversion that never ran.
TEST_F(IccManager, NoEngineClaimsAnEightBitBufferConversion)
{
    BString names[2] = {BString("srgb.icm"), BString("Adobe.icm")};
    const struct Engine {
        int flags, type;
    } engines[] = {{0xA1, CM_DORRIN}, {0x111 | ICCManager::kExactTransform, CM_LCMS}};
    for (const Engine& e : engines) {
        SCOPED_TRACE(e.type);
        auto t = ICCManager::instance()->getTransform(2, names, false, e.flags, nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), e.type);
        BImage img(1, 4, 4, 3, 2, false, 1);
        img.clear(1000, 2000, 3000);
        std::vector<uint8_t> buffer(4 * 4 * 3, 77);
        volatile bool cancel = false;
        EXPECT_FALSE(t->Apply8(&img, buffer.data(), 4 * 3, cancel, 0, 0, false, 0));
        EXPECT_EQ(buffer, std::vector<uint8_t>(4 * 4 * 3, 77));
        t->releaseTransform();
    }
}

TEST_F(IccManager, ScreenImageRefusesOtherStripesAndCancellation)
{
    BString names[2] = {BString("Adobe.icm"), BString("srgb.icm")};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0x109, nullptr);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->getType(), CM_LCMS);
    BImage img(1, 4, 4, 3, 2, false, 1);
    img.clear(1000, 2000, 3000);
    QImage out(4, 4, QImage::Format_RGB32);
    out.fill(0xFF123456);
    volatile bool cancel = false;
    EXPECT_FALSE(t->ApplyToQImage(&img, &out, cancel, 0, 0, false, 1));
    cancel = true;
    EXPECT_FALSE(t->ApplyToQImage(&img, &out, cancel, 0, 0, false, 0));
    EXPECT_EQ(out.pixel(0, 0), 0xFF123456u);
    cancel = false;
    EXPECT_TRUE(t->ApplyToQImage(&img, &out, cancel, 0, 0, false, 0));
    EXPECT_NE(out.pixel(0, 0), 0xFF123456u);
    t->releaseTransform();
}

// What the screen image cannot take is refused and left as it was: no source or image, an image
// of other than 32 bits a pixel, or one too small for the source's rows and columns.
TEST_F(IccManager, ScreenImageRefusesAnImageItCannotFill)
{
    BString names[2] = {BString("Adobe.icm"), BString("srgb.icm")};
    auto t = ICCManager::instance()->getTransform(2, names, false, 0x109, nullptr);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->getType(), CM_LCMS);
    BImage img(1, 4, 4, 3, 2, false, 1);
    img.clear(1000, 2000, 3000);
    volatile bool cancel = false;
    EXPECT_FALSE(t->ApplyToQImage(&img, nullptr, cancel, 0, 0, false, 0)) << "no image";
    QImage fits(4, 4, QImage::Format_RGB32);
    EXPECT_FALSE(t->ApplyToQImage(nullptr, &fits, cancel, 0, 0, false, 0)) << "no source";
    struct Case { const char* name; QSize size; QImage::Format format; bool taken; };
    const Case cases[] = {
        {"exactly its size", {4, 4}, QImage::Format_RGB32, true},
        {"larger", {5, 6}, QImage::Format_ARGB32, true},
        {"a row short", {4, 3}, QImage::Format_RGB32, false},
        {"a column short", {3, 4}, QImage::Format_RGB32, false},
        {"24 bits a pixel", {4, 4}, QImage::Format_RGB888, false},
        {"16 bits a pixel", {4, 4}, QImage::Format_RGB16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage out(c.size, c.format);
        out.fill(Qt::black);
        const QImage before = out.copy();
        EXPECT_EQ(t->ApplyToQImage(&img, &out, cancel, 0, 0, false, 0), c.taken);
        if (c.taken)
            EXPECT_NE(out.pixel(0, 0), before.pixel(0, 0));
        else
            EXPECT_TRUE(out == before);
    }
    t->releaseTransform();
}

// Every mode of the library's matrix engine, 16-bit planar and 8-bit, gives what lcms2 gives
// for the same two profiles (within its tables' rounding: about 2 % at 16 bits, 8 steps at 8).
TEST_F(IccManager, DorrinEveryModeMatchesLcms)
{
    QTemporaryDir dir;
    const QString three = writeThreeCurveProfile(dir);
    // A second three-curve profile on wider primaries, so that mode 5 is no identity.
    QString wide;
    {
        cmsCIExyY d50 = {0.3457, 0.3585, 1.0};
        cmsCIExyYTRIPLE prim = {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
        cmsToneCurve* c[3] = {cmsBuildGamma(nullptr, 1.8), cmsBuildGamma(nullptr, 2.4), cmsBuildGamma(nullptr, 2.0)};
        cmsHPROFILE p = cmsCreateRGBProfile(&d50, &prim, c);
        wide = dir.filePath("three-curves-wide.icc");
        ASSERT_TRUE(cmsSaveProfileToFile(p, wide.toLocal8Bit().constData()));
        cmsCloseProfile(p);
        for (auto* k : c)
            cmsFreeToneCurve(k);
    }
    auto pathOf = [&](const QString& n) { return n.startsWith('/') ? n : profilePath(n.toLatin1().constData()); };
    struct Case {
        QString from, to;
        int mode;
    };
    const Case cases[] = {{"Kestravon Linear RGB.icc", "srgb.icm", 0},
                          {"Kestravon Linear RGB.icc", three, 1},
                          {"srgb.icm", "Adobe.icm", 2},
                          {three, "srgb.icm", 3},
                          {"srgb.icm", three, 4},
                          {three, wide, 5}};
    const int w = 16, h = 4, n = w * h;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        BString names[2] = {BString(k.from), BString(k.to)};
        cmsHPROFILE s = cmsOpenProfileFromFile(pathOf(k.from).toLocal8Bit().constData(), "r");
        cmsHPROFILE d = cmsOpenProfileFromFile(pathOf(k.to).toLocal8Bit().constData(), "r");
        ASSERT_TRUE(s && d);

        // 16-bit planar.
        auto t = ICCManager::instance()->getTransform(2, names, false, 0xA1, nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), CM_DORRIN);
        BImage img(1, w, h, 3, 2, true, 0);
        std::vector<uint16_t> ref(size_t(3 * n));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = uint16_t((x * 4000 + y * 9000 + c * 17000 + 3000) % 65536);
                    at(img, x, y, c) = v;
                    ref[size_t(c * n + y * w + x)] = v;
                }
        volatile bool cancel = false;
        ASSERT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
        t->releaseTransform();
        cmsHTRANSFORM x16 = cmsCreateTransform(s, TYPE_RGB_16_PLANAR, d, TYPE_RGB_16_PLANAR, INTENT_PERCEPTUAL, 0);
        ASSERT_TRUE(x16);
        cmsDoTransform(x16, ref.data(), ref.data(), cmsUInt32Number(n));
        cmsDeleteTransform(x16);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(at(img, x, y, c)) - int(ref[size_t(c * n + y * w + x)])));
        EXPECT_LE(worst, 1200) << "16-bit";

        // 8-bit, in place in a QImage.
        auto t8 = ICCManager::instance()->getTransform(2, names, false, 0x111, nullptr);
        ASSERT_TRUE(t8);
        ASSERT_EQ(t8->getType(), CM_DORRIN);
        QImage q(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                q.setPixel(x, y, qRgba((x * 16 + 7) % 256, (y * 60 + 20) % 256, (255 - x * 13) % 256, 200));
        q.setPixel(0, 0, qRgba(255, 255, 255, 200)); // white stays at the top of the scale
        QImage q8 = q.copy();
        ASSERT_TRUE(t8->ApplyToQImage(&q, cancel, 0, 0, false, 0));
        t8->releaseTransform();
        cmsHTRANSFORM x8 = cmsCreateTransform(s, TYPE_BGRA_8, d, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
        ASSERT_TRUE(x8);
        for (int y = 0; y < h; ++y)
            cmsDoTransform(x8, q8.scanLine(y), q8.scanLine(y), cmsUInt32Number(w));
        cmsDeleteTransform(x8);
        int worst8 = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb a = q.pixel(x, y), b = q8.pixel(x, y);
                worst8 = std::max({worst8, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst8, 8) << "8-bit";
        cmsCloseProfile(s);
        cmsCloseProfile(d);
    }
}

// With no folder set, a program linking the library in takes the support files beside it when
// they are there, else those of its installation (<prefix>/lib/lumivant beside <prefix>/bin) when
// they are there, else the folder beside it. The program is this test's own, reached through a
// link in each layout, asked in a process of its own (where nothing has set the folder).
TEST(IccSupportHome, BesideTheProgramFirstThenItsInstallation)
{
    if (qEnvironmentVariableIsSet("LMV_ICC_HOME_CHILD")) {
        std::printf("home=%s\n", ICCManager::systemHomeFolder().toQString().toUtf8().constData());
        return;
    }
    const struct
    {
        const char* name;
        bool beside, installed;
        const char* expected; // below the layout's top
    } layouts[] = {
        {"both", true, true, "bin/supportfiles"},
        {"beside only", true, false, "bin/supportfiles"},
        {"installed only", false, true, "lib/lumivant/supportfiles"},
        {"neither", false, false, "bin/supportfiles"},
    };
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    ASSERT_FALSE(self.isEmpty());
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        QDir d(top.path());
        ASSERT_TRUE(d.mkpath(QStringLiteral("bin")));
        if (l.beside) {
            ASSERT_TRUE(d.mkpath(QStringLiteral("bin/supportfiles")));
        }
        if (l.installed) {
            ASSERT_TRUE(d.mkpath(QStringLiteral("lib/lumivant/supportfiles")));
        }
        const QString program = d.filePath(QStringLiteral("bin/icc_home"));
        ASSERT_TRUE(QFile::link(self, program));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LMV_ICC_HOME_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(program, {QStringLiteral("--gtest_filter=IccSupportHome.BesideTheProgramFirstThenItsInstallation")});
        ASSERT_TRUE(child.waitForFinished(-1));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString want = QStringLiteral("home=") + QDir::cleanPath(d.filePath(QLatin1String(l.expected))) + '\n';
        EXPECT_TRUE(out.contains(want)) << out.toStdString();
    }
}

// The profiled conversion of an image for the screen says whether a transform could be had,
// fills the picture only then, and gives the transform back: conversions one after another
// reuse one transform instead of making one each.
TEST_F(IccManager, ProfiledConversionSaysWhetherItRanAndGivesItsTransformBack)
{
    ICCManager* m = ICCManager::instance();
    for (bool planar : {true, false}) {
        SCOPED_TRACE(planar ? "planar" : "interleaved");
        m->cleanUp();
        BImage img(1, 5, 3, 3, 2, planar, 1);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    at(img, x, y, c) = uint16_t((x * 11000 + y * 9000 + c * 17000) % 65536);
        volatile bool cancel = false;
        BString missing[2] = {BString("no such profile.icm"), BString("srgb.icm")};
        QImage out(5, 3, QImage::Format_RGB32);
        out.fill(qRgb(1, 2, 3));
        EXPECT_FALSE(ImageServices::convertProfiled(&img, out, missing, cancel));
        EXPECT_EQ(out.pixel(4, 2), qRgb(1, 2, 3));
        EXPECT_EQ(m->cachedTransformCount(), 0);

        BString names[2] = {BString("ProPhotoRGB.icm"), BString("srgb.icm")};
        ASSERT_TRUE(ImageServices::convertProfiled(&img, out, names, cancel));
        const QImage first = out.copy();
        EXPECT_NE(first.pixel(4, 2), qRgb(1, 2, 3));
        const int kept = m->cachedTransformCount();
        EXPECT_EQ(kept, 1);
        for (int i = 0; i < 3; ++i) {
            out.fill(qRgb(1, 2, 3));
            ASSERT_TRUE(ImageServices::convertProfiled(&img, out, names, cancel));
            EXPECT_EQ(out, first);
        }
        EXPECT_EQ(m->cachedTransformCount(), kept);
    }
}

namespace {
// An RGB input profile whose perceptual and colorimetric tables differ, with a D65 media
// white (so that the absolute intent differs from the relative one too).
QString writeIntentProfile(QTemporaryDir& dir)
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.1);
    cmsSetDeviceClass(p, cmsSigInputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigLabData);
    auto table = [](bool perceptual) {
        cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 3, 3, nullptr);
        cmsStageSampleCLut16bit(
            clut,
            perceptual ? [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
                out[0] = in[1];
                out[1] = cmsUInt16Number(0x8080 + (int(in[0]) - int(in[2])) / 8);
                out[2] = cmsUInt16Number(0x8080 + (int(in[1]) - int(in[2])) / 8);
                return 1;
            }
                       : [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
                out[0] = cmsUInt16Number((int(in[0]) + int(in[1]) + int(in[2])) / 3);
                out[1] = cmsUInt16Number(0x8080 + (int(in[2]) - int(in[0])) / 6);
                out[2] = cmsUInt16Number(0x8080 + (int(in[0]) - int(in[1])) / 6);
                return 1;
            },
            nullptr, 0);
        cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 3);
        cmsPipelineInsertStage(pipe, cmsAT_END, clut);
        return pipe;
    };
    cmsPipeline* a2b0 = table(true);
    cmsPipeline* a2b1 = table(false);
    cmsCIEXYZ d65;
    cmsCIExyY d65xyY = {0.3127, 0.3290, 1.0};
    cmsxyY2XYZ(&d65, &d65xyY);
    EXPECT_TRUE(cmsWriteTag(p, cmsSigAToB0Tag, a2b0));
    EXPECT_TRUE(cmsWriteTag(p, cmsSigAToB1Tag, a2b1));
    EXPECT_TRUE(cmsWriteTag(p, cmsSigMediaWhitePointTag, &d65));
    const QString path = dir.filePath("intents.icc");
    EXPECT_TRUE(cmsSaveProfileToFile(p, path.toLocal8Bit().constData()));
    cmsPipelineFree(a2b0);
    cmsPipelineFree(a2b1);
    cmsCloseProfile(p);
    return path;
}
} // namespace

// The low three bits of a request choose the rendering intent: 4 relative colorimetric, 2
// absolute colorimetric, anything else perceptual; the transform gives what lcms2 gives for
// that intent and not what it gives for the others.
TEST_F(IccManager, TheRequestsLowBitsChooseTheIntent)
{
    QTemporaryDir dir;
    const QString from = writeIntentProfile(dir);
    const QString to = profilePath("srgb.icm");
    cmsHPROFILE s = cmsOpenProfileFromFile(from.toLocal8Bit().constData(), "r");
    cmsHPROFILE d = cmsOpenProfileFromFile(to.toLocal8Bit().constData(), "r");
    ASSERT_TRUE(s && d);
    const int w = 16, h = 4;
    auto sample = [](int x, int y, int c) { return uint16_t((x * 4099 + y * 15013 + c * 21011) % 65536); };
    auto byLcms = [&](cmsUInt32Number intent) {
        cmsHTRANSFORM t = cmsCreateTransform(s, TYPE_RGB_16, d, TYPE_RGB_16, intent, cmsFLAGS_HIGHRESPRECALC);
        std::vector<uint16_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint16_t in[3] = {sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)}, o[3];
                cmsDoTransform(t, in, o, 1);
                out.insert(out.end(), o, o + 3);
            }
        cmsDeleteTransform(t);
        return out;
    };
    const std::vector<uint16_t> perceptual = byLcms(INTENT_PERCEPTUAL), relative = byLcms(INTENT_RELATIVE_COLORIMETRIC),
                                absolute = byLcms(INTENT_ABSOLUTE_COLORIMETRIC);
    // The fixture is what it claims: three intents, three results.
    ASSERT_NE(perceptual, relative);
    ASSERT_NE(relative, absolute);
    ASSERT_NE(perceptual, absolute);
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        const std::vector<uint16_t>& expected = code == 4 ? relative : code == 2 ? absolute : perceptual;
        BString names[2] = {BString(from), BString(to)};
        auto t = ICCManager::instance()->getTransform(2, names, false, 0xA0 | code, nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), CM_LCMS);
        BImage img(1, w, h, 3, 2, true, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    at(img, x, y, c) = sample(x, y, c);
        volatile bool cancel = false;
        ASSERT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
        t->releaseTransform();
        std::vector<uint16_t> got;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    got.push_back(at(img, x, y, c));
        EXPECT_TRUE(got == expected);
    }
    cmsCloseProfile(d);
    cmsCloseProfile(s);
}

// The lcms2 engine converts a 16-bit image in place, every pixel of it with its border, in
// either layout: each sample comes out as lcms2 converts its pixel alone.
TEST_F(IccManager, LcmsConvertsEveryPixelOfEitherLayoutBorderIncluded)
{
    cmsHPROFILE s = cmsOpenProfileFromFile(profilePath("ProPhotoRGB.icm").toLocal8Bit().constData(), "r");
    cmsHPROFILE d = cmsOpenProfileFromFile(profilePath("srgb.icm").toLocal8Bit().constData(), "r");
    ASSERT_TRUE(s && d);
    cmsHTRANSFORM ref = cmsCreateTransform(s, TYPE_RGB_16, d, TYPE_RGB_16, INTENT_PERCEPTUAL,
                                           cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOOPTIMIZE);
    for (int stripes : {1, 2})
    for (bool planar : {true, false}) {
        SCOPED_TRACE(testing::Message() << stripes << " stripes, " << (planar ? "planar" : "interleaved"));
        BString names[2] = {BString("ProPhotoRGB.icm"), BString("srgb.icm")};
        auto t = ICCManager::instance()->getTransform(2, names, false, (planar ? 0xA1 : 0x21) | ICCManager::kExactTransform,
                                                      nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), CM_LCMS);
        BImage img(stripes, 5, 3, 3, 2, planar, 2);
        EverySample sample(img);
        sample.fill([](int y, int x, int c) { return uint16_t((y * 7919 + x * 3331 + c * 20011 + 1234) % 65536); });
        const std::vector<uint16_t> expected =
            sample.eachAlone([&](const uint16_t* in, uint16_t* o) { cmsDoTransform(ref, in, o, 1); });
        volatile bool cancel = false;
        ASSERT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
        t->releaseTransform();
        EXPECT_EQ(sample.wrong(expected), 0);
    }
    cmsDeleteTransform(ref);
    cmsCloseProfile(d);
    cmsCloseProfile(s);
}

namespace {
// The three-curve profile (its red curve of gamma `red`) with its blue curve's type made
// unknown: the tag is listed (the profile still says it is a matrix-shaper) but cannot be read.
QString writeUnreadableCurveProfile(QTemporaryDir& dir, double red = 2.2, const QString& name = "unreadable-blue.icc")
{
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE prim = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* c[3] = {cmsBuildGamma(nullptr, red), cmsBuildGamma(nullptr, 2.0), cmsBuildGamma(nullptr, 1.8)};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, &prim, c);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    for (auto* k : c)
        cmsFreeToneCurve(k);
    auto be32 = [&](int at) {
        return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 | quint32(uchar(bytes[at + 2])) << 8 |
               quint32(uchar(bytes[at + 3]));
    };
    const quint32 count = be32(128);
    for (quint32 i = 0; i < count; ++i) {
        const int entry = 132 + int(i) * 12;
        if (bytes.mid(entry, 4) == "bTRC") {
            const int offset = int(be32(entry + 4));
            bytes.replace(offset, 4, "zzzz");
        }
    }
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    return path;
}
} // namespace

// A profile whose tone curve cannot be read is never taken by the own engine, as source or as
// destination, for 16-bit planes or 8-bit screen pixels: it would leave the image as it was
// and say it had converted it.
TEST_F(IccManager, AProfileWithAnUnreadableCurveIsNotTakenByTheOwnEngine)
{
    QTemporaryDir dir;
    const QString broken = writeUnreadableCurveProfile(dir);
    // Read as linear from its red curve, which asks no tables of a linear source.
    const QString linearBroken = writeUnreadableCurveProfile(dir, 1.0, "linear-unreadable-blue.icc");
    const QString three = writeThreeCurveProfile(dir);
    const QString linear = "Kestravon Linear RGB.icc";
    {
        cmsHPROFILE p = cmsOpenProfileFromFile(broken.toLocal8Bit().constData(), "r");
        ASSERT_TRUE(p);
        EXPECT_TRUE(cmsIsMatrixShaper(p));
        EXPECT_TRUE(cmsReadTag(p, cmsSigRedTRCTag));
        EXPECT_FALSE(cmsReadTag(p, cmsSigBlueTRCTag));
        cmsCloseProfile(p);
    }
    const struct {
        QString from, to;
    } chains[] = {{three, broken},
                  {"srgb.icm", broken},
                  {broken, three},
                  {broken, "srgb.icm"},
                  {linear, broken},
                  {linear, linearBroken},
                  {linearBroken, three},
                  {linearBroken, linear}};
    for (const auto& c : chains) {
        for (int flags : {0xA1, 0x111}) {
            SCOPED_TRACE(testing::Message() << c.from.toStdString() << " to " << c.to.toStdString() << ", flags " << flags);
            BString names[2] = {BString(c.from), BString(c.to)};
            auto t = ICCManager::instance()->getTransform(2, names, false, flags, nullptr);
            if (t) {
                EXPECT_NE(t->getType(), CM_DORRIN);
                t->releaseTransform();
            }
        }
    }
    // Nor are its tables said to be made when asked for directly.
    for (const QString& name : {broken, linearBroken}) {
        SCOPED_TRACE(name.toStdString());
        BString n(name);
        auto p = ICCManager::instance()->getProfile(n, nullptr, CM_CURRENT);
        ASSERT_TRUE(p);
        SLabbyParam* param = p->rgbToXyzParam();
        ASSERT_TRUE(param);
        EXPECT_FALSE(p->init8bitGamma());
        EXPECT_FALSE(p->initGammaToLinear());
        EXPECT_EQ(param->gammaLut8, nullptr);
        EXPECT_EQ(param->inverseGammaLut8, nullptr);
        EXPECT_EQ(param->inverseGammaLut, nullptr);
    }
}

// Through the tag's table each pixel's three samples go in together and come back to their own
// places, green as much as red and blue: in either layout every pixel ends as converted alone,
// its neighbours untouched by it.
TEST_F(IccManager, ErimmChainConvertsEachPixelsOwnThreeSamples)
{
    // Red from green, green from blue, blue from red, each channel in a range of its own: a
    // channel read from or written to the wrong sample shows.
    expectErimmConvertsEveryPixel(profilePath("nklab.icm"), {1, 2, 0}, 6, [](int y, int x, int c) {
        return uint16_t(6000 + 20000 * c + (y * 97 + x * 31 + c * 7) % 3000);
    });
}

// Four-byte pixels (0x100) are a layout of 8-bit samples only: a 16-bit request that also
// carries the flag still converts 16-bit RGB, in either layout, as without it; 8-bit samples
// are three-byte RGB unless the flag asks for four.
TEST_F(IccManager, FourBytePixelsAreALayoutOfEightBitSamplesOnly)
{
    cmsHPROFILE s = cmsOpenProfileFromFile(profilePath("ProPhotoRGB.icm").toLocal8Bit().constData(), "r");
    cmsHPROFILE d = cmsOpenProfileFromFile(profilePath("srgb.icm").toLocal8Bit().constData(), "r");
    ASSERT_TRUE(s && d);
    cmsHTRANSFORM ref = cmsCreateTransform(s, TYPE_RGB_16, d, TYPE_RGB_16, INTENT_PERCEPTUAL,
                                           cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOOPTIMIZE);
    BString names[2] = {BString("ProPhotoRGB.icm"), BString("srgb.icm")};
    for (bool planar : {true, false}) {
        SCOPED_TRACE(planar ? "planar" : "interleaved");
        auto t = ICCManager::instance()->getTransform(2, names, false, (planar ? 0x1A1 : 0x121) | ICCManager::kExactTransform,
                                                      nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), CM_LCMS);
        BImage img(1, 5, 3, 3, 2, planar, 2);
        EverySample sample(img);
        sample.fill([](int y, int x, int c) { return uint16_t((y * 7919 + x * 3331 + c * 20011 + 1234) % 65536); });
        const std::vector<uint16_t> expected =
            sample.eachAlone([&](const uint16_t* in, uint16_t* o) { cmsDoTransform(ref, in, o, 1); });
        volatile bool cancel = false;
        ASSERT_TRUE(t->Apply(&img, cancel, 0, 0, false, 0));
        t->releaseTransform();
        EXPECT_EQ(sample.wrong(expected), 0);
    }
    const struct {
        int flags;
        cmsUInt32Number format;
    } eightBit[] = {{0x11, TYPE_RGB_8}, {0x111, TYPE_BGRA_8}};
    for (const auto& e : eightBit) {
        SCOPED_TRACE(testing::Message() << "flags " << e.flags);
        auto t = ICCManager::instance()->getTransform(2, names, false, e.flags | ICCManager::kExactTransform, nullptr);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->getType(), CM_LCMS);
        cmsHTRANSFORM h = static_cast<LCMSICCTransform*>(t.data())->m_transform;
        EXPECT_EQ(cmsGetTransformInputFormat(h), e.format);
        EXPECT_EQ(cmsGetTransformOutputFormat(h), e.format);
        t->releaseTransform();
    }
    cmsDeleteTransform(ref);
    cmsCloseProfile(d);
    cmsCloseProfile(s);
}

// The manager keeps the forty transforms used most recently: a forty-first drops the one used
// longest ago (not one asked for again since, nor the one just made), and the others are still
// handed out again. A transform its caller holds cannot be shared, so while each is held the
// next request builds a transform of its own.
TEST_F(IccManager, TransformCacheKeepsFortyMostRecentlyUsed)
{
    ICCManager* m = ICCManager::instance();
    BString names[2] = {BString("srgb.icm"), BString("Adobe.icm")};
    auto ask = [&] { return m->getTransform(2, names, false, 0x21, nullptr); };
    std::vector<QSharedPointer<ICCTransform>> made;
    for (int i = 0; i < 40; ++i) {
        made.push_back(ask());
        ASSERT_TRUE(made.back()) << i;
    }
    EXPECT_EQ(m->cachedTransformCount(), 40);

    // The first one made, given back and asked for again, is the most recently used.
    made[0]->releaseTransform();
    auto first = ask();
    ASSERT_EQ(first.data(), made[0].data());

    auto newest = ask();
    ASSERT_TRUE(newest);
    for (auto& t : made)
        EXPECT_NE(newest.data(), t.data()) << "a transform someone holds";
    EXPECT_EQ(m->cachedTransformCount(), 40);
    made.push_back(newest);
    for (auto& t : made)
        t->releaseTransform();

    // Forty requests held at once are all served from the forty kept: every one made but the
    // second, which was used longest ago when the newest came.
    std::set<ICCTransform*> handed;
    std::vector<QSharedPointer<ICCTransform>> again;
    for (int i = 0; i < 40; ++i) {
        again.push_back(ask());
        ASSERT_TRUE(again.back());
        handed.insert(again.back().data());
    }
    std::set<ICCTransform*> expected;
    for (size_t i = 0; i < made.size(); ++i)
        if (i != 1)
            expected.insert(made[i].data());
    EXPECT_EQ(handed, expected);
    EXPECT_FALSE(handed.count(made[1].data())) << "the transform used longest ago is kept";
    for (auto& t : again)
        t->releaseTransform();
}

// A chain asked for by name takes up to six profiles, the last of them included.
TEST_F(IccManager, AChainByNameTakesSixProfiles)
{
    BString names[6] = {BString("srgb.icm"),  BString("nklab.icm"), BString("nklab.icm"),
                        BString("nklab.icm"), BString("nklab.icm"), BString("Adobe.icm")};
    auto t = ICCManager::instance()->getTransform(6, names, false, 0x21, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_profileCount, 6);
    EXPECT_EQ(t->m_profiles[5]->m_name.toQString(), "Adobe.icm");
    t->releaseTransform();
}

// Each of the checks takes an RGB profile it can convert with, and only that: not a Lab or grey
// profile, a file that is no profile, nor one that is not there; a pair of names is valid only
// when both load.
TEST_F(IccManager, ProfileChecksTakeOnlyRgbProfilesTheyCanConvertWith)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.icc");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a profile at all, but long enough to be read as a header of one..................."
                "................................................................................");
    }
    const QString grey = dir.filePath("grey.icc");
    {
        cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        cmsHPROFILE p = cmsCreateGrayProfile(&d65, curve);
        ASSERT_TRUE(cmsSaveProfileToFile(p, grey.toLocal8Bit().constData()));
        cmsCloseProfile(p);
        cmsFreeToneCurve(curve);
    }
    const struct {
        QString path;
        bool valid;
    } cases[] = {{profilePath("srgb.icm"), true},      {profilePath("ProPhotoRGB.icm"), true},
                 {profilePath("nklab.icm"), false},    {grey, false},
                 {junk, false},                        {dir.filePath("missing.icc"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ICCManager::isRgbProfile(c.path), c.valid);
        EXPECT_EQ(ICCManager::validInputProfile(c.path), c.valid);
        EXPECT_EQ(ICCManager::validOutputProfile(c.path), c.valid);
        EXPECT_EQ(ICCManager::validMonitorProfile(c.path), c.valid);
    }
    BString pair[2] = {BString("srgb.icm"), BString("Adobe.icm")};
    EXPECT_TRUE(ICCManager::validProfiles(pair));
    for (int missing : {0, 1}) {
        BString names[2] = {BString("srgb.icm"), BString("Adobe.icm")};
        names[missing] = BString(dir.filePath("missing.icc"));
        EXPECT_FALSE(ICCManager::validProfiles(names)) << missing;
    }
}
