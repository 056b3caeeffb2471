// The reader engine: per-ISO texts, the delegation contract, unpackers, temperatures, make and
// model, CFA phase, per-ISO levels, previews and side files.

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "cameras/CameraTableRow.h"
#include "Utilities/Image/CancellationSource.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Pipe/ICameraImage.h"
#include "Utilities/ISpline.h"
#include "Tasks/TmTask.h"
#include "TIFF/Tiffer/ITiffer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <memory>
#include <tiffio.h>
#include "BinningDoubles.h"

namespace DNG {
// Declared by hand rather than through a header, so a changed signature in the engine shows up
// here as a link error. x and y are CIE 1931 chromaticities. getTemp goes from x, y to temperature
// and tint, and get_xy_coord goes back.
void get_xy_coord(double temperature, double tint, double& x, double& y);
void getTemp(double x, double y, double& temperature, double& tint);
}
namespace CameraWhiteBalance {
// The white and the three primaries are x, y pairs, the primaries in the order red, green, blue.
// cam is the linear camera colour, and xyz receives the result.
void cameraToXYZ(const double white[2], const double primaries[3][2], const double cam[3], double xyz[3]);
}


namespace {
// One data row, then a row of nulls. FakePlugin hands the table out only while withTable is set,
// so a test chooses whether its engine has camera rows to look at.
const CameraTableRow kTable[] = {{"X", 100, 4095, "100,0", "100,4095", 0.25f, 0.25f, 0.25f, "100,172", 1, 0, "X"},
                                  {nullptr, 0, 0, nullptr, nullptr, 0.0f, 0.0f, 0.0f, nullptr, 0, 0, nullptr}};

// The EXIF option table, as the library's start-up builds it.
class ExifTables : public ::testing::Environment
{
public:
    void SetUp() override { ExifList::buildFactoryDefaults(); }
};
// googletest takes ownership of the environment, so nothing here deletes it. The registration runs
// while the file's static objects are initialised, and SetUp runs before the first test.
const ::testing::Environment* const kExifTables = ::testing::AddGlobalTestEnvironment(new ExifTables);

// A plug-in whose every step answers what the test sets.
class FakePlugin : public CameraReaderPlugin
{
public:
    // The reply shared by the steps below: 1 means the plug-in did the work, 0 that it tried and
    // failed, -1 that it leaves the step to the engine. The starting -1 makes a fresh FakePlugin
    // invisible, so a test that sets nothing sees the engine's own behaviour.
    int answer = -1;
    bool withTable = false;
    // Counted so that a test can tell whether the engine came here by way of another step, as the
    // readExif check below does.
    int parseMakerCalls = 0;
    const CameraTableRow* cameras() const override { return withTable ? kTable : nullptr; }
    int parseMaker(ICameraImageExifList*) override
    {
        ++parseMakerCalls;
        return answer;
    }
    int readExif(ICameraImageExifList*) override { return answer; }
    int setupFromExif(ICameraImageExifList*) override { return answer; }
    int extractRawData(IMemoryBufferPtr<unsigned char>&) override { return answer; }
    int runDemosaic(ICameraImageTile*, ICameraImage*) override { return answer; }
    int getToneCurve(int& v) override
    {
        // Written whatever the answer is. With 0 or -1 the engine must ignore this 7 and report
        // its own 10, which a plug-in that left v alone could not show. getFileType below works
        // the same way.
        v = 7;
        return answer;
    }
    int getFileType(QString& t) const override
    {
        t = QStringLiteral("PLUGIN");
        return answer;
    }
    int getNinjaName(QString& n) override
    {
        n = QStringLiteral("plugin_name");
        return answer;
    }
    int calcTemp(float, float, float, int* t, int*) override
    {
        if (t)
            *t = 4321;
        return answer;
    }
    int extractJpegThumb(char**, int*) override { return answer; }
    // The bias has its own reply, biasAnswer, apart from answer, so a test can vary it without
    // changing how the other steps respond.
    int getExposureBias(double& b) override
    {
        b = bias;
        return biasAnswer;
    }
    ~FakePlugin() override
    {
        // The flag is written during destruction, so the bool it points to has to outlive the
        // plug-in and the engine that owns it.
        if (deleted)
            *deleted = true;
    }
    int biasAnswer = -1;
    double bias = 0;
    bool* deleted = nullptr;
};

// Builds a reader with a FakePlugin already installed. The reader owns the plug-in; the plugin
// member is a borrowed pointer that dangles once setPlugin installs another one. A group passed in
// may be a local of the test, so it must be declared before the Engine and outlive it.
struct Engine
{
    std::unique_ptr<CameraReader> reader;
    FakePlugin* plugin;
    explicit Engine(CameraDescriptor* d = nullptr, CameraGroupDescriptor* group = nullptr,
                    const QString& path = QStringLiteral("/nonexistent/file.raw"))
    {
        // The default path does not exist, so tests that read from disk pass a path of their own.
        // Without a descriptor given, a default-constructed one is used.
        reader.reset(new CameraReader(group, d ? d : new CameraDescriptor, BString(path)));
        plugin = new FakePlugin;
        reader->setPlugin(plugin, false);
    }
};

// Makes a source buffer for the unpackers. span is the row length in bytes, and it may promise
// more than data holds, which the short-row test uses. The last seek leaves the position at the
// start for the decoder.
std::unique_ptr<IMemoryBufferPtr<unsigned char>> bytes(const QByteArray& data, int span)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
    b->allocate((unsigned long)data.size(), span);
    b->seek(0);
    b->copy(reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    b->seek(0);
    return b;
}

// Copies the buffer out from its start, whatever position the decoder left, and moves that
// position in doing so.
std::vector<uint16_t> contents(IMemoryBufferPtr<unsigned short>& b)
{
    std::vector<uint16_t> v(size_t(b.size()));
    b.seek(0);
    b.copyTo(v.data(), (unsigned long)v.size());
    return v;
}

class CountingSource : public ICancellationSource
{
public:
    // Mutable because throwIfCancelled is const in the interface. The source records the place of
    // each poll and does not throw, so a decode polled through it runs to its end.
    mutable QList<int> lines;
    mutable QStringList files;
    void throwIfCancelled(QString file, int line) const override
    {
        files << file;
        lines << line;
    }
    bool isCancelled() const override { return false; }
};

} // namespace

TEST(CameraReaderIso, PerIsoTextsAndTheTwoLookupRules)
{
    QMap<int, QString> map;
    // The double space makes no entry of its own, and "400," gives the key 400 with an empty text,
    // so a present key does not promise a usable value.
    fillMapFromCameraTypeString(map, QStringLiteral("100,512 200,520  400,"));
    ASSERT_EQ(map.size(), 3);
    EXPECT_EQ(map.value(100), QStringLiteral("512"));
    EXPECT_EQ(map.value(200), QStringLiteral("520"));
    EXPECT_TRUE(map.contains(400));
    EXPECT_EQ(map.value(400), QString());
    // A key that is not a number is filed under 0, which is why "abc,2" is found there. The new
    // text's value for 100 takes the place of the 512 from the first call.
    fillMapFromCameraTypeString(map, QStringLiteral("100,1 abc,2"));
    EXPECT_EQ(map.value(100), QStringLiteral("1"));
    EXPECT_EQ(map.value(0), QStringLiteral("2"));

    // Descriptor rule: largest key not above the ISO, else the smallest.
    CameraDescriptor d;
    // Setting the text does not build the lookup map. Until updateIsoMaps runs, the lookup fails
    // even for an ISO that the text names.
    d.setCameraProfiles(QStringLiteral("100,A 800,B"));
    QString name;
    EXPECT_FALSE(d.getCameraProfileNew(100, name));
    d.updateIsoMaps();
    const struct
    {
        int iso;
        const char* profile;
    } cases[] = {{50, "A"}, {100, "A"}, {400, "A"}, {800, "B"}, {6400, "B"}};
    // ISO 400 lies between the keys 100 and 800 and takes the lower one, A. ISO 50 has no key at
    // or below it and falls back to the smallest, also A; 6400 takes 800, B.
    for (const auto& c : cases) {
        ASSERT_TRUE(d.getCameraProfileNew(c.iso, name));
        EXPECT_EQ(name, QLatin1String(c.profile)) << c.iso;
    }
    d.setCameraProfiles(QStringLiteral("100,A 800,B"));
    EXPECT_TRUE(d.getCameraProfileNew(100, name)); // the same text keeps the map
    // A different text drops the map built from the old one, so the lookup fails again instead of
    // answering with the outdated profile A.
    d.setCameraProfiles(QStringLiteral("100,C"));
    EXPECT_FALSE(d.getCameraProfileNew(100, name));

    // ISO 150 takes key 100 and gives 0.5. ISO 200 finds its key, but "abc" is no number: the call
    // answers false and sets bias to 0, so a caller must test the result before using the value.
    d.setExposureBiasValues(QStringLiteral("100,0.5 200,abc"));
    d.updateIsoMaps();
    double bias = 9;
    EXPECT_TRUE(d.getExposureBiasForISO(150, bias));
    EXPECT_DOUBLE_EQ(bias, 0.5);
    EXPECT_FALSE(d.getExposureBiasForISO(200, bias));
    EXPECT_DOUBLE_EQ(bias, 0);

    // Engine rule (per-ISO levels): smallest key not below the ISO, else the largest.
    const struct
    {
        int iso;
        int black;
    } levels[] = {{200, 520}, {400, 520}, {50, 512}, {1600, 520}, {100, 512}};
    // ISO 200 tells the two rules apart: this one goes up to key 400 and gives 520, where the
    // descriptor rule would go down to 100. ISO 1600 has no key at or above it and takes the
    // largest, 400.
    for (const auto& c : levels) {
        auto* desc = new CameraDescriptor;
        desc->setBlack(QStringLiteral("100,512 400,520"));
        Engine e(desc);
        // The plug-in offers its table here, yet the expected 512 and 520 stand only in the
        // descriptor's text, so a match shows that the descriptor was the source.
        e.plugin->withTable = true;
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        list.setInt(ExifId::kIso, 0, c.iso, false);
        e.reader->setupFromExif(&wrapper);
        EXPECT_EQ(e.reader->blackLevel(), c.black) << c.iso;
    }
}

// The black text decides for the other texts too. With it empty, "100,4000" and "100,50" are not
// used even though the ISO matches, and the white level and threshold keep 65535 and 85. The
// table's 4095 is not taken either.
TEST(CameraReaderIso, EmptyBlackTextLeavesAllMapsEmpty)
{
    auto* desc = new CameraDescriptor;
    desc->setWhite(QStringLiteral("100,4000"));
    desc->setThreshold(QStringLiteral("100,50"));
    Engine e(desc);
    e.plugin->withTable = true;
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    list.setInt(ExifId::kIso, 0, 100, false);
    e.reader->setupFromExif(&wrapper);
    EXPECT_EQ(e.reader->whiteLevel(), 65535);
    EXPECT_EQ(e.reader->interpThresh(), 85);
}

TEST(CameraReaderDelegation, PluginAnswersOneZeroMinusOne)
{
    // Its file type GROUP is what the engine falls back to when the plug-in does not supply one.
    // The group is on the stack and outlives the engines made below.
    CameraGroupDescriptor group(QStringLiteral("Fam"), QStringLiteral("Maker"), QStringLiteral(".abc"),
                                QStringLiteral("NONE"), QString());
    group.setFileType(QStringLiteral("GROUP"));
    const struct
    {
        int answer;
        int parseMaker;
        bool demosaic;
        bool rawData;
        int tone;
        const char* fileType;
        bool calcTemp;
    } cases[] = {
        {1, 0, true, true, 7, "PLUGIN", true},
        {0, -1, false, false, 10, "GROUP", false},
        {-1, 1, false, false, 10, "GROUP", false}, // parseMaker's default succeeds with a list
    };
    // The engine's parseMaker does not pass the plug-in's code through: 1 comes back as 0, 0 as
    // -1, and -1 runs the default, which answers 1. For the tone curve and the file type, 0 and -1
    // end alike, in the engine's own value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Engine e(nullptr, &group);
        e.plugin->answer = c.answer;
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        EXPECT_EQ(e.reader->parseMaker(&wrapper), c.parseMaker);
        EXPECT_EQ(e.reader->runDemosaic(nullptr, nullptr), c.demosaic);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        EXPECT_EQ(e.reader->extractRawData(*raw), c.rawData);
        EXPECT_EQ(e.reader->toneCurve(), c.tone);
        EXPECT_EQ(e.reader->fileType(), QLatin1String(c.fileType));
        int temp = 0, tint = 0;
        // With -1 the profile-less default runs and succeeds: checked separately.
        if (c.answer != -1) {
            EXPECT_EQ(e.reader->calcTemp(1, 1, 1, &temp, &tint), c.calcTemp);
        }
    }
    // readExif: 1 succeeds without any engine maker parsing; 0 fails.
    Engine one(nullptr, &group);
    one.plugin->answer = 1;
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    EXPECT_TRUE(one.reader->readExif(wrapper));
    EXPECT_EQ(one.plugin->parseMakerCalls, 0);
    one.plugin->answer = 0;
    EXPECT_FALSE(one.reader->readExif(wrapper));
}

// The exposure bias: the camera table's value for the engine's iso when the camera has no binary
// reader, else the plug-in's when it has one, else the table's after all, else -0.3.
TEST(CameraReaderDelegation, TheExposureBiasComesFromTheTableThePlugInOrTheDefault)
{
    // The three sources give different numbers, 0.5 from the table, -1.25 from the plug-in and
    // -0.3 as the default, so the result names the source. hasBinary only swaps the order in which
    // the first two are asked.
    const struct
    {
        bool hasBinary;
        const char* table;  // the descriptor's per-iso biases
        int pluginAnswer;
        double expected;
    } cases[] = {
        {false, "100,0.5", 1, 0.5},   // the table first, over the plug-in
        {true, "100,0.5", 1, -1.25},  // a binary reader: the plug-in's
        {true, "100,0.5", 0, 0.5},    // the plug-in has none: the table after all
        {true, "100,0.5", -1, 0.5},
        {false, "100,abc", 1, -1.25}, // no readable value: the plug-in's
        {true, "100,abc", 0, -0.3},   // nothing: the default
        {false, "", -1, -0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasBinary << " " << c.table << " " << c.pluginAnswer);
        auto* d = new CameraDescriptor;
        d->setHasBinary(c.hasBinary);
        d->setExposureBiasValues(QString::fromLatin1(c.table));
        // The bias text has no effect until the maps are built. For "100,abc" the lookup then
        // answers false and leaves 0; the engine must go by the false, or it would report a bias
        // of 0 instead of moving on to the next source.
        d->updateIsoMaps();
        Engine e(d);
        e.reader->setISO(100);
        e.plugin->biasAnswer = c.pluginAnswer;
        e.plugin->bias = -1.25;
        EXPECT_DOUBLE_EQ(e.reader->exposureBias(), c.expected);
    }
}

// The engine owns its plug-in: a new one replaces and deletes the old at once, the same one set
// again stays, and the engine's end deletes the last.
TEST(CameraReaderDelegation, SetPluginDeletesThePreviousOne)
{
    // Declared outside the inner block because the engine's end deletes the second plug-in, whose
    // destructor still writes its flag.
    bool firstGone = false, secondGone = false;
    {
        Engine e;
        e.plugin->deleted = &firstGone;
        auto* second = new FakePlugin;
        second->deleted = &secondGone;
        // From here on e.plugin points to a deleted object, so the checks below go through
        // reader->plugin().
        e.reader->setPlugin(second, true);
        EXPECT_TRUE(firstGone);
        EXPECT_EQ(e.reader->plugin(), second);
        // Setting the same pointer again has to be recognised before the old plug-in is deleted,
        // or the engine would be left holding a destroyed object.
        e.reader->setPlugin(second, false);
        EXPECT_FALSE(secondGone) << "the same plug-in set again stays";
        EXPECT_EQ(e.reader->plugin(), second);
    }
    EXPECT_TRUE(secondGone);
}

TEST(CameraReaderDelegation, SetupOnceAndFixedAnswers)
{
    Engine e;
    // A call without a list leaves the setup marked as not done, so a later call that has a list
    // can still do the work.
    e.reader->setupFromExif(nullptr);
    EXPECT_FALSE(e.reader->setupDone());
    e.plugin->answer = 1;
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    e.reader->setupFromExif(&wrapper);
    EXPECT_TRUE(e.reader->setupDone());

    // The odd starting value 5 shows that getOWBGains really writes its neutral gains of 1 instead
    // of leaving the arguments alone.
    float r = 5, b = 5;
    e.reader->getOWBGains(r, b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(e.reader->getWBGains(r, b, true, 0));
    // Gains that were not read come out as 0 here, but as -1 through getWB further down. A caller
    // has to know which of the two it asked.
    e.reader->getAsShotWBGains(r, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e.reader->imageSize(), QSize(0, 0));
    EXPECT_FALSE(e.reader->isRawSizeValid());
    // A width without a height is not yet a valid raw size; both have to be set.
    e.reader->setRawWidth(10);
    EXPECT_FALSE(e.reader->isRawSizeValid());
    e.reader->setRawHeight(4);
    EXPECT_TRUE(e.reader->isRawSizeValid());

    // As shot (mode 8) answers the stored values, still -1 when nothing was read.
    float g = 0;
    e.plugin->answer = -1;
    ASSERT_TRUE(e.reader->getWB(r, g, b, kWbAsShot));
    EXPECT_EQ(r, -1);
    EXPECT_EQ(g, -1);
    EXPECT_EQ(b, -1);
}

// Hue, saturation and lightness of 16-bit colours: the hue of each primary and secondary, whichever
// channel is the largest, and every colour back to its samples through the inverse.
TEST(CameraReaderColour, HueSaturationAndLightnessOfEveryLeadingChannel)
{
    Engine e;
    const struct {
        unsigned short r, g, b;
        float h, s, l;
    } cases[] = {
        {65535, 0, 0, 0.0f, 1.0f, 0.5f},          {0, 65535, 0, 1.0f / 3, 1.0f, 0.5f},
        {0, 0, 65535, 2.0f / 3, 1.0f, 0.5f},      {65535, 65535, 0, 1.0f / 6, 1.0f, 0.5f},
        {0, 65535, 65535, 0.5f, 1.0f, 0.5f},      {65535, 0, 65535, 5.0f / 6, 1.0f, 0.5f},
        {13107, 52428, 19661, 0.3611f, 0.6f, 0.5f}, {32768, 32768, 32768, 0.0f, 0.0f, 0.5f},
    };
    // Hue is counted in turns from 0 to 1. For 13107, 52428, 19661 the channels are 0.2, 0.8 and
    // 0.3: lightness (0.8 + 0.2) / 2 = 0.5, saturation 0.6, and with green largest the hue is (2 +
    // (0.3 - 0.2) / 0.6) / 6 = 0.3611. Grey has no hue and reports 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        float h = -1, s = -1, l = -1;
        // The two directions share one name and differ in which arguments are written. Const
        // inputs settle the overload: const samples select the way to hue, saturation and
        // lightness, and the const floats below select the way back.
        const unsigned short red = c.r, green = c.g, blue = c.b;
        e.reader->rgbHSL(red, green, blue, h, s, l);
        EXPECT_NEAR(h, c.h, 1e-3);
        EXPECT_NEAR(s, c.s, 1e-3);
        EXPECT_NEAR(l, c.l, 1e-3);
        unsigned short r = 0, g = 0, b = 0;
        const float hue = h, saturation = s, lightness = l;
        e.reader->rgbHSL(r, g, b, hue, saturation, lightness);
        // Two steps of 65535 are allowed for rounding on the way through float.
        EXPECT_NEAR(r, c.r, 2);
        EXPECT_NEAR(g, c.g, 2);
        EXPECT_NEAR(b, c.b, 2);
    }
}

TEST(CameraReaderNames, NinjaNameMakeAndModelAndThmPath)
{
    Engine e;
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    list.setString(ExifId::kMake, 0, QStringLiteral("Canon"), false);
    list.setString(ExifId::kModel, 0, QStringLiteral("EOS 5D"), false);
    ASSERT_TRUE(e.reader->buildMakeAndModelString(&wrapper));
    // The name is make and model joined, in lower case, with underscores for the spaces. A plug-in
    // that answers 1 replaces it as a whole, as the next check shows.
    EXPECT_EQ(e.reader->ninjaName(), QStringLiteral("canon_eos_5d"));
    e.plugin->answer = 1;
    EXPECT_EQ(e.reader->ninjaName(), QStringLiteral("plugin_name"));

    // Unlike the ninja name, this key keeps the letter case. A maker repeated in the model stays,
    // outer spaces go, and a run of spaces becomes one underscore: "  EOS  5D Mark II " gives
    // EOS_5D_Mark_II.
    const struct
    {
        const char* make;
        const char* model;
        const char* key;
    } cases[] = {
        {"NIKON CORPORATION", "NIKON D800E", "NIKON_CORPORATION_NIKON_D800E"},
        {"Canon", "  EOS  5D Mark II ", "Canon_EOS_5D_Mark_II"},
    };
    for (const auto& c : cases) {
        Engine x;
        ExifList l;
        CameraImageExifList w(&l, false);
        l.setString(ExifId::kMake, 0, QLatin1String(c.make), false);
        l.setString(ExifId::kModel, 0, QLatin1String(c.model), false);
        ASSERT_TRUE(x.reader->buildMakeAndModelString(&w));
        EXPECT_EQ(x.reader->makeAndModel(), QLatin1String(c.key));
    }
    Engine missing;
    ExifList l;
    CameraImageExifList w(&l, false);
    l.setString(ExifId::kMake, 0, QStringLiteral("Canon"), false);
    EXPECT_FALSE(missing.reader->buildMakeAndModelString(&w));
    // A make without a model is refused whole: nothing of it is left set.
    EXPECT_EQ(missing.reader->make(), QString());
    EXPECT_EQ(missing.reader->makeAndModel(), QString());

    // The side file of IMG_0042.CRW is IMG_0042.THM beside it.
    QTemporaryDir dir;
    const QString thm = dir.filePath(QStringLiteral("IMG_0042.THM"));
    // openThm returns a libtiff handle, so the side file has to be something libtiff can open; a
    // single grey pixel is enough.
    TIFF* t = TIFFOpen(QFile::encodeName(thm).constData(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    unsigned char px = 0;
    TIFFWriteScanline(t, &px, 0, 0);
    TIFFClose(t);
    // The CRW itself is not created: the side file is found from the name alone. IMG_0043 below
    // has no THM beside it and gives null.
    Engine crw(nullptr, nullptr, dir.filePath(QStringLiteral("IMG_0042.CRW")));
    TIFF* opened = crw.reader->openThm();
    EXPECT_NE(opened, nullptr);
    // The handle belongs to the caller of openThm, who has to close it.
    if (opened)
        TIFFClose(opened);
    Engine other(nullptr, nullptr, dir.filePath(QStringLiteral("IMG_0043.CRW")));
    EXPECT_EQ(other.reader->openThm(), nullptr);
}

TEST(CameraReaderMetadata, CfaPhaseFromThePatternText)
{
    const struct
    {
        const char* values;
        int columns, rows;
        int gry, grx;
    } cases[] = {
        {"1 0 2 1", 2, 2, 0, 0}, {"0 1 1 2", 2, 2, 0, 1}, {"2 1 1 0", 2, 2, 1, 0}, {"1 2 0 1", 2, 2, 1, 1},
        // Sizes missing, not positive or beyond the values keep the current phase (1, 1).
        {"0 1 1 2", 0, 2, 1, 1}, {"0 1 1 2", 3, 3, 1, 1}, {"0 1", 2, 2, 1, 1},
    };
    // In the pattern 0 is red, 1 green and 2 blue, row by row. gry is the parity of the rows
    // holding red, and grx the parity of the green columns in those rows. "2 1 1 0" reads as blue
    // green over green red: red is in row 1, whose green is in column 0, hence gry 1 and grx 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        auto* d = new CameraDescriptor;
        d->setGrx(1);
        d->setGry(1);
        Engine e(d);
        ExifList list;
        CameraImageExifList w(&list, false);
        list.setString(ExifId::kCFAPatternValues, 0, QLatin1String(c.values), false);
        list.setInt(ExifId::kCFAPatternColumns, 0, c.columns, false);
        list.setInt(ExifId::kCFAPatternRows, 0, c.rows, false);
        e.reader->setupFromExif(&w);
        EXPECT_EQ(e.reader->gry(), c.gry);
        EXPECT_EQ(e.reader->grx(), c.grx);
    }
}

// The DNG record of the colour filter: a 6x6 layout is kept as given; any other size, or no
// layout, is recorded as red, green, green, blue (the phase lives elsewhere). The sizes are kept.
TEST(CameraReaderMetadata, TheCfaRecordKeepsOnlyASixBySixLayout)
{
    unsigned char layout[36];
    for (int k = 0; k < 36; ++k)
        layout[k] = uint8_t((k * 7 + 1) % 3); // starts 1, 2, 0: no 2x2 record
    const struct
    {
        int rows, cols;
        const unsigned char* pattern;
        bool kept;
    } cases[] = {{6, 6, layout, true},    {2, 2, layout, false},  {6, 2, layout, false}, {2, 6, layout, false},
                 {3, 6, layout, false},   {6, 3, layout, false},  {6, 6, nullptr, false}, {2, 2, nullptr, false}};
    // One engine serves the whole list of cases, so the 6x6 layout stored by the first must be
    // replaced by the four default entries in the second and not linger.
    Engine e;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << (c.pattern ? "" : " without a layout"));
        e.reader->resetDngCfaPattern(c.rows, c.cols, c.pattern);
        const tag_dngcamerainfo& info = e.reader->dngInfo();
        EXPECT_EQ(info.cfaRepeatRows, c.rows);
        EXPECT_EQ(info.cfaRepeatCols, c.cols);
        ASSERT_NE(info.cfaPattern, nullptr);
        if (c.kept) {
            EXPECT_TRUE(std::equal(layout, layout + 36, info.cfaPattern));
            // The record must not point at the caller's array, which may be gone by the time the
            // record is read.
            EXPECT_NE(info.cfaPattern, layout) << "a copy of its own";
        } else {
            const unsigned char rggb[4] = {0, 1, 1, 2};
            EXPECT_TRUE(std::equal(rggb, rggb + 4, info.cfaPattern));
        }
    }
}

TEST(CameraReaderMetadata, CoolpixSoftwareForcesBlackZero)
{
    // Make, model and the black text are the same in both runs, so the software text alone
    // decides: the version ending in 1.2 gets black 0 in spite of the 512 in the descriptor, and
    // 1.3 keeps 512.
    for (const char* sw : {"COOLPIX P7000V1.2", "COOLPIX P7000V1.3"}) {
        auto* d = new CameraDescriptor;
        d->setBlack(QStringLiteral("100,512"));
        Engine e(d);
        e.plugin->withTable = true;
        ExifList list;
        CameraImageExifList w(&list, false);
        list.setString(ExifId::kMake, 0, QStringLiteral("NIKON"), false);
        list.setString(ExifId::kModel, 0, QStringLiteral("COOLPIX P7000"), false);
        list.setString(ExifId::kSoftware, 0, QLatin1String(sw), false);
        e.reader->setupFromExif(&w);
        EXPECT_EQ(e.reader->blackLevel(), QByteArray(sw).endsWith("2") ? 0 : 512) << sw;
    }
}

TEST(CameraReaderUnpackers, PackedAndUncompressedBytes)
{
    CancellationSource never;
    {
        Engine e;
        e.reader->setRawWidth(2);
        e.reader->setRawHeight(1);
        e.reader->setWhiteLevel(4095);
        // Two 12-bit samples share three bytes. With false, the low byte comes first: 0x34 with
        // the low half of 0x12 above it is 0x234, and 0xAB above the high half is 0xAB1. With
        // true, the high bits come first: 0x341 and 0x2AB. The factor 4 lifts 12 bits to the
        // 14-bit output range.
        auto src = bytes(QByteArray("\x34\x12\xAB", 3), 3);
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        ASSERT_TRUE(e.reader->decodePacked12(*out, *src, never, false));
        EXPECT_EQ(contents(*out), (std::vector<uint16_t>{0x234 * 4, 0xAB1 * 4}));
        ASSERT_TRUE(e.reader->decodePacked12(*out, *src, never, true));
        EXPECT_EQ(contents(*out), (std::vector<uint16_t>{0x341 * 4, 0x2AB * 4}));
    }
    {
        Engine e;
        e.reader->setRawWidth(2);
        e.reader->setRawHeight(2);
        e.reader->setWhiteLevel(16383);
        // Two 14-bit samples fill 28 of a row's 32 bits, and the last four, 0011, are padding. The
        // second row must start afresh at its own byte: a stream that ran on would read its first
        // sample as 0x0FFF instead of 0x3FFF.
        auto src = bytes(QByteArray("\xFF\xFC\x00\x03\xFF\xFC\x00\x03", 8), 4);
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        ASSERT_TRUE(e.reader->decodePacked14BigEndian(*out, *src, never));
        EXPECT_EQ(contents(*out), (std::vector<uint16_t>{0x3FFF, 0, 0x3FFF, 0}));
    }
    // Table depth from the white level: a sample at the white level maps to full scale.
    const struct
    {
        int white;
        int expected;
    } depths[] = {{4095, 16380}, {4097, 8191 << 1}, {256, 255 << 6}};
    // The output has 14 bits, so the shift is 14 less the table depth. 4095 has 12 bits and is
    // multiplied by 4, 4097 needs 13 and is multiplied by 2. 256 still counts as 8 bits, so the
    // sample is held at 255 and gives 255 * 64 = 16320.
    for (const auto& c : depths) {
        Engine e;
        e.reader->setRawWidth(2);
        e.reader->setRawHeight(1);
        e.reader->setWhiteLevel(c.white);
        QByteArray b;
        // The white level itself is the first sample, low byte first to match the false passed to
        // the decoder; the second sample is 0.
        b.append(char(c.white & 0xFF)).append(char(c.white >> 8)).append(char(0)).append(char(0));
        auto src = bytes(b, 4);
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        ASSERT_TRUE(e.reader->decodeUncompressed16(*out, *src, never, false, nullptr));
        EXPECT_EQ(contents(*out)[0], c.expected) << c.white;
    }
    {
        // A curve of 1024 entries clamps 16-bit samples to 1023 first.
        Engine e;
        e.reader->setRawWidth(2);
        e.reader->setRawHeight(1);
        e.reader->setWhiteLevel(65535);
        QVector<unsigned short> curve(1024);
        for (int i = 0; i < 1024; ++i)
            curve[i] = (unsigned short)i;
        auto src = bytes(QByteArray("\x13\x88\x00\x01", 4), 4); // big-endian 5000 and 1
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        ASSERT_TRUE(e.reader->decodeUncompressed16(*out, *src, never, true, &curve));
        // 5000 lies past the end of the curve and is held at its last entry, 1023. A white level
        // of 65535 means 16-bit values, which are brought to 14 bits by dropping two: 1023 becomes
        // 255 and 1 becomes 0.
        EXPECT_EQ(contents(*out), (std::vector<uint16_t>{1023 >> 2, 0}));
    }
    {
        // Short source rows decode as 0, never past the buffer.
        Engine e;
        e.reader->setRawWidth(4);
        e.reader->setRawHeight(2);
        e.reader->setWhiteLevel(255);
        auto src = bytes(QByteArray("\x01\x02\x03", 3), 4);
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        ASSERT_TRUE(e.reader->decodeUncompressed8(*out, *src, never, nullptr));
        // With a span of 4, the three bytes leave the first row one sample short and the second
        // row without a source. The last sample of both rows has to be 0.
        const auto v = contents(*out);
        EXPECT_EQ(v[3], 0);
        EXPECT_EQ(v[7], 0);
    }
}

// Each sample is scaled by the white balance of its own CFA channel, the layout's phase
// deciding which channel a row and column hold.
TEST(CameraReaderUnpackers, EachSampleTakesTheGainOfItsCfaChannel)
{
    CancellationSource never;
    // The order matches that of the engine's whitebal() array, so these names can index gains
    // directly.
    enum { R, Gr, Gb, B };
    const float gains[4] = {1.0f, 0.5f, 0.25f, 0.75f}; // red, green of red rows, green of blue rows, blue
    const struct
    {
        int grx, gry;
        int layout[2][2];
    } cases[] = {{1, 0, {{R, Gr}, {Gb, B}}},
                 {0, 0, {{Gr, R}, {B, Gb}}},
                 {1, 1, {{Gb, B}, {R, Gr}}},
                 {0, 1, {{B, Gb}, {Gr, R}}}};
    // For grx 1 and gry 0, row 0 holds red in even and green in odd columns, and row 1 green and
    // then blue. The other three layouts are this one moved by a column, a row or both, so a
    // decoder that ignored the phase would fail on them.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "grx " << c.grx << " gry " << c.gry);
        Engine e;
        e.reader->setRawWidth(4);
        e.reader->setRawHeight(2);
        e.reader->setWhiteLevel(255);
        e.reader->set_grx(c.grx);
        e.reader->set_gry(c.gry);
        // whitebal() gives access to the engine's own four gains. They have to be in place before
        // the decode, which scales the samples as it unpacks them.
        std::copy(gains, gains + 4, e.reader->whitebal());
        auto src = bytes(QByteArray(8, char(100)), 4);
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        ASSERT_TRUE(e.reader->decodeUncompressed8(*out, *src, never, nullptr));
        const auto v = contents(*out);
        ASSERT_EQ(v.size(), 8u);
        // The gain comes before the shift from 8 to 14 bits. For the green of a blue row: 100 *
        // 0.25 = 25, then 25 * 64 = 1600. Blue gives 75 * 64 = 4800.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(v[size_t(y * 4 + x)], uint16_t(100.0f * gains[c.layout[y][x & 1]]) << 6) << x << "," << y;
    }
}

TEST(CameraReaderUnpackers, CancellationIsPolledFirstAtRow255)
{
    Engine e;
    e.reader->setRawWidth(2);
    e.reader->setRawHeight(600);
    e.reader->setWhiteLevel(255);
    auto src = bytes(QByteArray(1200, '\x07'), 2);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    CountingSource counting;
    ASSERT_TRUE(e.reader->decodeUncompressed8(*out, *src, counting, nullptr));
    // 600 rows give two polls, at rows 255 and 511; the next would be due at row 767. Both come
    // from one place in the decoder, so they carry the same line. File and line are fixed values
    // that end up in a cancellation error, so they are checked literally.
    EXPECT_EQ(counting.lines, (QList<int>{1469, 1469}));
    EXPECT_EQ(counting.files.value(0), QStringLiteral("src/CameraReader"));

    // A cancellation releases the destination.
    class Cancel : public ICancellationSource
    {
    public:
        void throwIfCancelled(QString f, int l) const override { throw BError("cancelled", IBError::Cancelled, f, l); }
        bool isCancelled() const override { return true; }
    } cancel;
    // The decode before this one left 1200 samples in out, so a size of 0 afterwards shows that
    // the cancelled decode gave the memory up and left no half-filled picture.
    EXPECT_THROW(e.reader->decodeUncompressed8(*out, *src, cancel, nullptr), IBError);
    EXPECT_EQ(out->size(), 0u);
    // A source without data is refused by the return value, not by an exception.
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> empty(createNewUint8Buffer());
    EXPECT_FALSE(e.reader->decodeUncompressed8(*out, *empty, counting, nullptr));
}

TEST(CameraReaderUnpackers, Packed12v2StreamRunsOnOverRows)
{
    CancellationSource never;
    Engine e;
    e.reader->setRawWidth(8);
    e.reader->setRawHeight(2);
    e.reader->setWhiteLevel(4095);
    // 16 samples 0..15 as one 12-bit stream in little-endian 32-bit words.
    std::vector<uint32_t> words;
    uint64_t acc = 0;
    int pending = 0;
    std::vector<uint32_t> out32;
    // Packs the samples with the high bits first. After samples 0, 1 and 2 there are 36 bits
    // pending: the upper 32, 0x00000100, leave as the first word, and the low 4 wait for the next
    // one. Bits already sent stay in acc, but the cast to 32 bits cuts them off.
    for (int s = 0; s < 16; ++s) {
        acc = (acc << 12) | uint64_t(s);
        pending += 12;
        while (pending >= 32) {
            out32.push_back(uint32_t(acc >> (pending - 32)));
            pending -= 32;
        }
    }
    QByteArray b;
    // The words go out with their lowest byte first, so 0x00000100 is stored as 00 01 00 00. The
    // decoder has to restore the word before it takes samples from the top.
    for (uint32_t w : out32)
        b.append(char(w & 0xFF)).append(char((w >> 8) & 0xFF)).append(char((w >> 16) & 0xFF)).append(char(w >> 24));
    // A span of -1 gives the source no row length, as the data is one continuous stream.
    auto src = bytes(b, -1);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    // Allocated by the caller here, whereas the other unpackers tested above are given an empty
    // buffer to fill.
    out->allocate(16, 8);
    ASSERT_TRUE(e.reader->decodePacked12v2LittleEndianWbScaled(*out, *src, never, nullptr));
    const auto v = contents(*out);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(v[size_t(s)], s * 4);
}

TEST(CameraReaderUnpackers, InvalidImageAndExtraction)
{
    Engine e;
    e.reader->setRawWidth(64);
    e.reader->setRawHeight(32);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    out->allocate(64 * 32, 64);
    e.reader->setBitDepth(12);
    e.reader->drawInvalidImage(*out);
    auto v = contents(*out);
    // The cross has the largest value of the bit depth, 4095 for 12 bits. In row 0 its arms cover
    // the columns below 16 and from 48 on, so both corners are lit and column 32 is black. With a
    // depth of 0 the largest value is 0, and the cross vanishes.
    EXPECT_EQ(v[0], 4095);
    EXPECT_EQ(v[63], 4095);
    EXPECT_EQ(v[32], 0);
    e.reader->setBitDepth(0);
    e.reader->drawInvalidImage(*out);
    v = contents(*out);
    EXPECT_EQ(*std::max_element(v.begin(), v.end()), 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.raw"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    f.close();
    Engine file(nullptr, nullptr, path);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    // An offset of 0 is refused even though the file has bytes there. The arguments after the
    // buffer are offset, length and row length.
    EXPECT_FALSE(file.reader->extractData(*raw, 0, 4, 4, false));
    // Four of the eight bytes asked for exist from offset 6 on. With false as the last argument
    // the rest is filled with zeros; with true, below, the same short read fails.
    ASSERT_TRUE(file.reader->extractData(*raw, 6, 8, 8, false));
    std::vector<unsigned char> got(8);
    raw->seek(0);
    raw->copyTo(got.data(), 8);
    EXPECT_EQ(got, (std::vector<unsigned char>{'6', '7', '8', '9', 0, 0, 0, 0}));
    EXPECT_FALSE(file.reader->extractData(*raw, 6, 8, 8, true));

    char* data = nullptr;
    int size = 0;
    // extractRawData takes the length before the offset, the reverse of extractData, and does not
    // hand out a partial read: 100 bytes from offset 2 of a ten-byte file fail as a whole.
    EXPECT_FALSE(file.reader->extractRawData(BString(path), &data, &size, 100, 2));
    EXPECT_EQ(data, nullptr);
    // Nothing to read, a place before the file, or nowhere to put it: refused, nothing handed out.
    const struct {
        long long length, offset;
        bool withData, withSize;
    } refused[] = {{0, 2, true, true}, {-1, 2, true, true}, {3, -1, true, true}, {3, 2, false, true}, {3, 2, true, false}};
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.length << " at " << c.offset << " " << c.withData << c.withSize);
        // Reset for each case, so a pointer left from the case before cannot be mistaken for a
        // result of this one.
        data = nullptr;
        size = -7;
        EXPECT_FALSE(file.reader->extractRawData(BString(path), c.withData ? &data : nullptr,
                                                 c.withSize ? &size : nullptr, c.length, c.offset));
        EXPECT_EQ(data, nullptr);
    }
    ASSERT_TRUE(file.reader->extractRawData(BString(path), &data, &size, 3, 2));
    EXPECT_EQ(QByteArray(data, size), QByteArray("234"));
    // On success the caller owns the bytes, which come from new[].
    delete[] data;
}

TEST(CameraReaderTemperature, RobertsonConversions)
{
    double t = 0, tint = 0;
    DNG::getTemp(0.3127, 0.3290, t, tint);
    EXPECT_NEAR(t, 6504, 15);
    // There and back along the locus: a tint of 0 must come back as about 0 and the temperature
    // within 1 percent, which is 20 K at 2000 and 120 K at 12000.
    for (int k = 2000; k <= 12000; k += 500) {
        double x = 0, y = 0;
        DNG::get_xy_coord(k, 0, x, y);
        DNG::getTemp(x, y, t, tint);
        EXPECT_NEAR(t, k, k * 0.01) << k;
        EXPECT_NEAR(tint, 0, 1) << k;
    }
    double x1, y1, x2, y2;
    DNG::get_xy_coord(5000, 20, x1, y1);
    DNG::get_xy_coord(5000, 0, x2, y2);
    EXPECT_NE(x1, x2);

    // Directions: D65 lies above the locus (towards green), which reads as a positive tint of
    // about 3000 times its distance of 0.0032; that tint leads back to D65; illuminant A lies on
    // the locus; a higher temperature is bluer (smaller x).
    DNG::getTemp(0.3127, 0.3290, t, tint);
    EXPECT_NEAR(tint, 9.6, 1.5);
    DNG::get_xy_coord(6504, tint, x1, y1);
    EXPECT_NEAR(x1, 0.3127, 3e-4);
    EXPECT_NEAR(y1, 0.3290, 3e-4);
    DNG::getTemp(0.44757, 0.40745, t, tint);
    EXPECT_NEAR(t, 2856, 15);
    EXPECT_NEAR(tint, 0, 1.5);
    for (double given : {-40.0, -10.0, 10.0, 40.0}) {
        DNG::get_xy_coord(5000, given, x1, y1);
        DNG::getTemp(x1, y1, t, tint);
        EXPECT_NEAR(tint, given, 0.5) << given;
        EXPECT_NEAR(t, 5000, 50) << given;
        DNG::get_xy_coord(5000, 0, x2, y2);
        // A positive tint moves the point above the locus, to a larger y than at tint 0, and a
        // negative one below it.
        EXPECT_EQ(y1 > y2, given > 0) << given;
    }
    DNG::get_xy_coord(3000, 0, x1, y1);
    DNG::get_xy_coord(6000, 0, x2, y2);
    EXPECT_GT(x1, x2);
    // Below 1e6 / 600 K the last two lines are extrapolated (a weight below 0).
    {
        // The table is spaced in reciprocal megakelvin. 1500 K is 666.7, beyond the last line at
        // 600, so f = (600 - 666.7) / 25 = -2.67 and the last line weighs 3.67. The result is u,
        // v, turned into x, y by the CIE 1960 formulas.
        const double r = 1.0e6 / 1500, f = (600 - r) / (600 - 575);
        const double u = 0.32931 * f + 0.33724 * (1 - f), v = 0.36038 * f + 0.36051 * (1 - f);
        DNG::get_xy_coord(1500, 0, x1, y1);
        EXPECT_NEAR(x1, 1.5 * u / (u - 4 * v + 2), 1e-9);
        EXPECT_NEAR(y1, v / (u - 4 * v + 2), 1e-9);
    }

    Engine e;
    // The curve changes its form between these two codes. 5170 is on the straight part through the
    // origin and gives about 0.00271; 5171 is on the logarithmic part, at about 0.00272. The
    // channels are equal and the Y weights add up to 1, so Y is that linear value.
    unsigned short lo[3] = {5170, 5170, 5170}, hi[3] = {5171, 5171, 5171};
    double a[3], b[3];
    e.reader->erimmi2XYZd(lo, a);
    e.reader->erimmi2XYZd(hi, b);
    EXPECT_NEAR(a[1], 5170 * 0.002718 / 65535 * 12.6436 * (0.28804 + 0.711874 + 0.000086), 1e-12);
    EXPECT_NEAR(b[1], std::pow(10.0, 5171 / 65535.0 * 5.5 - 3) * (0.28804 + 0.711874 + 0.000086), 1e-12);
    EXPECT_EQ(e.reader->getToneProfile(8), QStringLiteral("lin.icm"));
    EXPECT_EQ(e.reader->getToneProfile(3), QStringLiteral("lownormal.icm"));

    // Without a profile the built-in primaries answer; a zero multiplier is refused.
    for (const auto& m : {std::array<float, 3>{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, -0.5f}, {-1, 1, 1}, {1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << m[0] << " " << m[1] << " " << m[2]);
        // Both outputs start at 1, so a refused call that wrote to them would show. Negative
        // multipliers are refused like zeros.
        int temp = 1, tn = 1;
        EXPECT_FALSE(e.reader->calcTempFromCameraProfile(m[0], m[1], m[2], &temp, &tn));
        EXPECT_EQ(temp, 1);
        EXPECT_EQ(tn, 1);
    }
}

// The camera colour goes to XYZ as lcms2's matrix builder takes it there: adapted from the
// profile's white to D50. A D65 profile with the sRGB primaries gives its white as D50 and its
// red as the sRGB profile's D50 red colorant; a D50 white as a profile stores it (16-bit
// fractions) is left exactly as it was.
TEST(CameraReaderWhiteBalance, TheCameraMatrixIsAdaptedToD50)
{
    const double srgb[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    const double d65[2] = {0.3127, 0.3290};
    const double X = 63190 / 65536.0, Z = 54061 / 65536.0; // a profile's D50 white point
    // A white with Y = 1 becomes x = X / (X + Y + Z) and y = Y / (X + Y + Z), here about 0.3457
    // and 0.3585.
    const double d50[2] = {X / (X + 1.0 + Z), 1.0 / (X + 1.0 + Z)};
    const struct {
        const char* what;
        const double* white;
        double cam[3];
        double xyz[3];
        double tolerance;
    } cases[] = {
        {"D65 white", d65, {1, 1, 1}, {0.9642, 1.0, 0.8249}, 2e-4},
        {"D65 red", d65, {1, 0, 0}, {0.4361, 0.2225, 0.0139}, 5e-4},
        {"D65 blue", d65, {0, 0, 1}, {0.1431, 0.0606, 0.7141}, 5e-4},
        {"D50 white", d50, {1, 1, 1}, {X, 1.0, Z}, 1e-12},
    };
    // The D65 rows are compared with four-digit reference values and get a matching tolerance. The
    // D50 row has to stay within 1e-12, because adapting a white to itself must leave the colour
    // alone.
    for (const auto& c : cases) {
        double xyz[3];
        CameraWhiteBalance::cameraToXYZ(c.white, srgb, c.cam, xyz);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(xyz[i], c.xyz[i], c.tolerance) << c.what << " " << i;
    }
}

TEST(CameraReaderClip, DeclaredMarginsAndMipSizes)
{
    const struct
    {
        int l, t, r, b;
        bool ok;
        QRect clip;
    } cases[] = {
        {0, 0, 0, 0, true, QRect(QPoint(0, 0), QPoint(99, 49))},
        {-1, -1, -1, -1, false, QRect(0, 0, 0, 0)},
        {-8, -4, 0, 0, true, QRect(QPoint(8, 4), QPoint(99, 49))},
        {2, 3, 4, 5, true, QRect(QPoint(2, 3), QPoint(95, 44))},
    };
    // The sign of a margin is dropped: -8 and -4 cut 8 columns and 4 rows. Four times -1 is
    // refused instead and leaves a null rectangle. The corners are inclusive, so a right margin of
    // 4 in 100 columns ends at 100 - 1 - 4 = 95, and a bottom margin of 5 in 50 rows at 44.
    for (const auto& c : cases) {
        auto* d = new CameraDescriptor;
        d->setCropLeft(c.l);
        d->setCropTop(c.t);
        d->setCropRight(c.r);
        d->setCropBottom(c.b);
        Engine e(d);
        e.reader->setRawWidth(100);
        e.reader->setRawHeight(50);
        EXPECT_EQ(e.reader->applyDeclaredMargins(), c.ok);
        EXPECT_EQ(e.reader->rawClipRect(), c.clip);
    }
    Engine e;
    e.reader->rawClipRect() = QRect(0, 0, 4001, 3000);
    // An odd size is rounded up, 4001 / 2 to 2001, so the last raw column keeps a place in the
    // smaller picture.
    EXPECT_EQ(e.reader->getMipSize(1), QSize(2001, 1500));
    EXPECT_EQ(e.reader->getMipSize(0), QSize(4001, 3000));
}

TEST(CameraReaderPreviews, ThumbnailFromThePreview)
{
    QTemporaryDir dir;
    // 1024 and 1023 lie on the two sides of the limit: from 1024 columns on the preview is halved
    // to 512 by 342, with 341.5 rounded up, and below that its bytes are handed out unchanged.
    for (int width : {1024, 1023}) {
        QImage img(width, 683, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&buf, "JPEG"));
        const QString path = dir.filePath(QStringLiteral("p%1.raw").arg(width));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        f.write(jpeg);
        f.close();
        Engine e(nullptr, nullptr, path);
        // No thumbnail place is set, so extractJpegThumb has to fall back to the preview, which
        // starts after the 100 filler bytes.
        e.reader->setPreviewOffset(100);
        e.reader->setPreviewLength(jpeg.size());
        char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(e.reader->extractJpegThumb(&data, &size)) << width;
        const QByteArray thumb(data, size);
        // Released before data is used again for the preview below, since each successful call
        // hands out a new array.
        delete[] data;
        if (width == 1023) {
            EXPECT_EQ(thumb, jpeg);
        } else {
            const QImage t = QImage::fromData(thumb, "JPEG");
            EXPECT_EQ(t.width(), 512);
            EXPECT_EQ(t.height(), 342);
        }
        // The preview itself never asks the plug-in.
        e.plugin->answer = 0;
        ASSERT_TRUE(e.reader->extractJpegPreview(&data, &size));
        EXPECT_EQ(QByteArray(data, size), jpeg);
        delete[] data;
        EXPECT_FALSE(e.reader->extractJpegThumb(&data, &size));
    }

    // No preview bytes, none of them, or nowhere to put the thumbnail: nothing is made.
    Engine e;
    unsigned char byte = 0xFF;
    // out starts at a known address and length at 7, so the checks at the end show that the
    // refused calls touched neither.
    unsigned char* out = reinterpret_cast<unsigned char*>(&byte);
    unsigned length = 7;
    EXPECT_FALSE(e.reader->createThumbJpegFromJpegMem(&out, length, nullptr, 4096));
    EXPECT_FALSE(e.reader->createThumbJpegFromJpegMem(&out, length, &byte, 0));
    EXPECT_FALSE(e.reader->createThumbJpegFromJpegMem(nullptr, length, &byte, 1));
    EXPECT_EQ(out, &byte);
    EXPECT_EQ(length, 7u);
}

TEST(CameraReaderAdapters, LensTextByteOrderAndCancellation)
{
    ExifList list;
    CameraImageExifList w(&list, false);
    bool found = false;
    // getDescription is not implemented for real tags: it answers this fixed text.
    EXPECT_EQ(w.getDescription(int(ExifId::kImagelength), 0, found), QStringLiteral("FIXME"));

    FixEndiannessHelper fix;
    unsigned short s = 0x1234;
    // The expected values assume a little-endian host: big-endian data is swapped and
    // little-endian data stays. On a big-endian host the two would change places.
    fix.fixBigEndian(s);
    EXPECT_EQ(s, 0x3412);
    fix.fixLittleEndian(s);
    EXPECT_EQ(s, 0x3412);
    double d = 1.2345;
    fix.swapEndian(d);
    fix.swapEndian(d);
    EXPECT_EQ(d, 1.2345);

    CancellationSource never;
    EXPECT_NO_THROW(never.throwIfCancelled(QString(), -1));
    // A source made without a task has nothing that could be cancelled and reports so.
    RawDecompressionCancelled none(nullptr);
    EXPECT_FALSE(none.isCancelled());
}

// ---- binning ----

namespace {

// A three-plane tile image of paddedW x paddedH 16-bit samples.
using namespace binning;
using BinSetup = BinSetupOf<Engine>;

} // namespace

TEST(CameraReaderBinning, UniformMosaicGivesItsValueAndHighIsoSmooths)
{
    const int rawW = 64, rawH = 32;
    const std::vector<uint16_t> flat(size_t(rawW * rawH), 300);
    // 3200 and 3201 stand on the two sides of the switch to the smoothing kernel. Its three cells
    // weigh 0.3333 each, so 3 * 300 * 0.3333 = 299.97, which is cut to 299.
    for (int iso : {3200, 3201}) {
        BinSetup s(rawW, rawH, 8, 4, 2, 2, iso);
        RawData raw(flat, rawW, true);
        ASSERT_TRUE(s.e.reader->runBin(raw, &s.tile));
        // An inner pixel: plain kernel keeps 300, the smoothed one gives 299 (x 0.3333).
        const int expected = iso > 3200 ? 299 : 300;
        for (int plane = 0; plane < 3; ++plane)
            EXPECT_EQ(s.img->at(plane, 3, 1), expected) << iso << " plane " << plane;
        // Edge kernels keep the value at any ISO.
        EXPECT_EQ(s.img->at(0, 0, 0), 300);
    }
}

// A tile without pipe settings (or none at all) is not binned: the step says it failed.
TEST(CameraReaderBinning, ATileWithoutItsSettingsIsNotBinned)
{
    const int rawW = 64, rawH = 32;
    const std::vector<uint16_t> flat(size_t(rawW * rawH), 300);
    BinSetup s(rawW, rawH, 8, 4, 2, 2, 100);
    RawData raw(flat, rawW, true);
    // The tile itself stays valid here, so the refusal comes from the missing settings; the null
    // tile below is a case of its own.
    s.tile.settings.reset();
    EXPECT_FALSE(s.e.reader->runBin(raw, &s.tile));
    EXPECT_FALSE(s.e.reader->runBin(raw, nullptr));
}

TEST(CameraReaderBinning, RedSitesLastRowsAndTrimming)
{
    // A mosaic whose red sites hold 1000 + row and every other site 0: the red output of a
    // pixel shows which raw row its red sample came from.
    const int rawW = 40, rawH = 20;
    for (int grx : {0, 1}) {
        for (int gry : {0, 1}) {
            std::vector<uint16_t> m(size_t(rawW * rawH), 0);
            for (int r = 0; r < rawH; ++r)
                for (int c = 0; c < rawW; ++c)
                    if ((r & 1) == gry && (c & 1) != grx)
                        m[size_t(r * rawW + c)] = uint16_t(1000 + r);
            // 20 raw rows make 10 output rows at mip 1, but the tile has 12. The last two lie past
            // the picture and should keep the 7 that stands in the tile before binning.
            BinSetup s(rawW, rawH, 4, 12, 0, 1, 100, grx, gry);
            RawData raw(m, rawW, true);
            ASSERT_TRUE(s.e.reader->runBin(raw, &s.tile));
            // Output row j takes raw red row startY + 2j; the kernel's red row is 2 rows on
            // with spans. Rows past the picture (10 rows) whose raw row reaches the last raw row
            // stay untouched (7); the picture's last row, whose red row is the last raw row with
            // nothing below it, takes the red row before it.
            const int startY = gry;
            // With gry 1, row 9 has its red in raw row 19, the last one, and takes row 17 instead:
            // 1017. Row 10 would need raw row 21 and stays 7. With gry 0, row 9 reads raw row 18
            // and needs no replacement.
            for (int j = 0; j < 12; ++j) {
                const int R = startY + 2 * j;
                const uint16_t v = s.img->at(0, 2, j);
                if (R >= rawH - 1 && j >= rawH / 2)
                    EXPECT_EQ(v, 7) << "row " << j;
                else if (R >= rawH - 1)
                    EXPECT_EQ(v, 1000 + R - 2) << "row " << j;
                else
                    EXPECT_NE(v, 7) << "row " << j;
            }
        }
    }
}

TEST(CameraReaderBinning, SpanAndScratchPathsAgreeAndTheLastRowsAreSafe)
{
    const int rawW = 48, rawH = 22;
    std::vector<uint16_t> m(size_t(rawW * rawH));
    // Neighbouring samples differ widely in this sequence, so a kernel that reads a wrong row or
    // column gives a different sum.
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = uint16_t((i * 7919) % 4096);
    // Tiles covering the bottom rows (R = rawHeight - 2 included).
    for (int ty : {0, 4}) {
        BinSetup a(rawW, rawH, 12, 8, 2, 1, 100);
        BinSetup b(rawW, rawH, 12, 8, 2, 1, 100);
        // ty counts output rows. The picture has 11 of them, so a tile of 8 starting at 4 reaches
        // past the bottom.
        a.tile.ty = b.tile.ty = ty;
        // The last argument selects how the rows reach the kernels: true hands them out directly
        // as spans, false has them copied to scratch memory first.
        RawData spans(m, rawW, true);
        RawData scratch(m, rawW, false);
        ASSERT_TRUE(a.e.reader->runBin(spans, &a.tile));
        ASSERT_TRUE(b.e.reader->runBin(scratch, &b.tile));
        // The two forms place the kernels' red row differently (R + 2 and R): compare the
        // span form at output row j with the scratch form at row j + 1 (2 raw rows on).
        int compared = 0;
        for (int j = -2; j + 1 < 10; ++j)
            for (int i = 2; i < 10; ++i) {
                const uint16_t va = a.img->at(0, i, j), vb = b.img->at(0, i, j + 1);
                if (va == 7 || vb == 7)
                    continue;
                const int R = 2 * (ty + j);
                // The comparison keeps to R from 2 to 14, where the kernels of both forms find
                // real rows above and below.
                if (R + 2 + 5 > rawH - 1 || R - 2 < 0)
                    continue; // replacement rows differ between the forms near the edges
                EXPECT_EQ(va, vb) << i << "," << j;
                ++compared;
            }
        // Guards against a pass in which the conditions above skipped each pixel and nothing was
        // compared.
        EXPECT_GT(compared, 0);
    }
}

TEST(CameraReaderBinning, OutputExtentIsTrimmedToTheClip)
{
    // Mip 2, visible width 256, pad 8: W' = 264, trimmed to 25 when 100 clip columns remain
    // (1056 - 100 = 956, 956 / 4 = 239): columns -8 to 24.
    const int rawW = 200, rawH = 40;
    const std::vector<uint16_t> flat(size_t(rawW * rawH), 50);
    BinSetup s(rawW, rawH, 256, 2, 8, 2, 100, 1, 0); // grx 1, gry 0: raw (0, 0) is red
    s.e.reader->rawClipRect() = QRect(0, 0, 100, rawH);
    RawData raw(flat, rawW, true);
    ASSERT_TRUE(s.e.reader->runBin(raw, &s.tile));
    // An output column covers four raw columns. Column 24 starts at raw column 96, inside the 100
    // clip columns; column 25 would start at 100, just outside, and keeps its 7.
    EXPECT_EQ(s.img->at(0, 24, 0), 50);
    EXPECT_EQ(s.img->at(0, 25, 0), 7);
    EXPECT_EQ(s.img->at(0, -8, 0), 7); // X = -32: not written
}

TEST(CameraReaderDelegation, WithoutAPluginEveryStepIsNotHandled)
{
    // Built without Engine, so there is no plug-in at all. The engine must behave as it does for a
    // plug-in that answers -1: tone curve 10, parseMaker 1 and no raw data.
    CameraReader r(nullptr, new CameraDescriptor, BString("/x.raw"));
    EXPECT_TRUE(r.isRAW());
    EXPECT_EQ(r.toneCurve(), 10);
    ExifList l;
    CameraImageExifList w(&l, false);
    EXPECT_EQ(r.parseMaker(&w), 1);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    EXPECT_FALSE(r.extractRawData(*raw));
}

namespace {
class FakeTask : public TmTask
{
public:
    // The value the task reports for its wait lists. A test lowers it to -1 to make the task count
    // as cancelled.
    int wlp = 0;
    TMResource* resource() const override { return nullptr; }
    int waitListPriority() override { return wlp; }
    TMReturnStatus run() override { return TMReturnStatus(); }
    QList<TMWaitList*> waitLists() override { return {}; }
};
} // namespace

TEST(CameraReaderAdapters, CancelledTaskRaises1013)
{
    FakeTask task;
    RawDecompressionCancelled source(&task);
    EXPECT_FALSE(source.isCancelled());
    EXPECT_NO_THROW(source.throwIfCancelled(QString(), -1));
    task.wlp = -1;
    // Changing wlp alone does not reach the source's answer: the priority has to be calculated
    // again from it, and a negative one reads as cancelled.
    task.calculatePriority();
    ASSERT_TRUE(source.isCancelled());
    try {
        // An empty file and line -1 stand for "not given", and the error then names the source's
        // own place. A file and line that are given are passed on unchanged, as the second call
        // checks.
        source.throwIfCancelled(QString(), -1);
        // Without this, a call that returned normally would skip the checks in the handler and the
        // test would pass.
        ADD_FAILURE() << "no error";
    } catch (const IBError& e) {
        EXPECT_EQ(e.type(), IBError::Cancelled);
        EXPECT_EQ(e.message(), QStringLiteral("decompressRawData cancelled"));
        EXPECT_EQ(e.file(), QStringLiteral("src/Utilities/Image/CancellationSource"));
        EXPECT_EQ(e.line(), 31);
    }
    try {
        source.throwIfCancelled(QStringLiteral("x"), 7);
    } catch (const IBError& e) {
        EXPECT_EQ(e.file(), QStringLiteral("x"));
        EXPECT_EQ(e.line(), 7);
    }
}

TEST(CameraReaderAdapters, LensModelFromADirectory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lens.tif"));
    for (const char* text : {"  Lens 50mm f/1.8  ", "    "}) {
        TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // tryReadLensModel is told which tag to read, so a standard text tag can carry the lens
        // name. The first text must be stored trimmed, and the second, made of blanks, must count
        // as no lens at all.
        TIFFSetField(t, TIFFTAG_ARTIST, text);
        unsigned char px = 0;
        TIFFWriteScanline(t, &px, 0, 0);
        // libtiff writes the directory when the file is closed, so this has to come before the
        // file is opened for reading.
        TIFFClose(t);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        CameraReaderObjectsFactory factory(nullptr);
        // The reader works on f, which is declared first and so is still open when the tiffer is
        // destroyed.
        std::unique_ptr<ITiffer> tiffer(factory.createTiffer(f, 0));
        ITiffer::IIfdBase* ifd = tiffer->getIfd(0);
        ASSERT_NE(ifd, nullptr);
        ExifList list;
        CameraImageExifList w(&list, false);
        const bool stored = w.tryReadLensModel(*ifd, TIFFTAG_ARTIST);
        bool found = false;
        if (QByteArray(text).trimmed().isEmpty()) {
            EXPECT_FALSE(stored);
            EXPECT_FALSE(list.contains(ExifId::kLens, 0));
        } else {
            EXPECT_TRUE(stored);
            EXPECT_EQ(w.getString(int(ExifId::kLens), 0, found), QStringLiteral("Lens 50mm f/1.8"));
        }
        EXPECT_FALSE(w.tryReadLensModel(*ifd, TIFFTAG_IMAGEWIDTH)); // not ASCII
    }
}
