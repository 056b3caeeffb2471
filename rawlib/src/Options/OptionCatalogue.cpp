// The processing option catalogue: every built-in option of a version with its factory default and
// its neutral value, declared once into both processing tables at library start-up.
#include "Options/OptionList.h"
#include "Options/OptionServices.h"

#include <QCoreApplication>

namespace {

// Looks the text up in the QObject context at the moment of the call and returns a finished
// QString. The catalogue is built once, so labels and descriptions keep the language whose
// translator was installed at that time; one installed later does not change them. With no
// matching translation the source text comes back, so a missing entry shows English rather than an
// empty label.
QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Group names are compared by the option list's own rules in the same translation context.
QString group(const char* text)
{
    // The context differs from the one in tr(), so a word used both as a group and as a label,
    // such as Mirror, is looked up twice and needs a translation in each context. Passing a group
    // name through tr() instead could give a string that no longer equals the translated name used
    // for comparison.
    return QCoreApplication::translate("OptionList", text);
}

// Parses a literal into an int2Array and wraps it in a QVariant so that it can stand as a default
// value. The literals used below start with two numbers, 4 and 1, followed by 4 x 1 = 4 values:
// "4,1,2,2,2,2" gives each of the four channels the value 2.
QVariant intArray(const char* text)
{
    int2Array array;
    // setString needs this flag as its second argument. Its result is not passed on to the caller,
    // so the text has to be a well-formed literal; check the number count by hand when editing
    // one.
    bool ok = true;
    array.setString(QString::fromLatin1(text), ok);
    return QVariant::fromValue(array);
}

// Works like intArray but fills a float2Array. The QVariant then carries a different user type, so
// a row whose values are fractional, such as the gamma row, has to use this helper and not the
// integer one.
QVariant floatArray(const char* text)
{
    float2Array array;
    bool ok = true;
    array.setString(QString::fromLatin1(text), ok);
    return QVariant::fromValue(array);
}

// Four channels of up to 20 curve points, each the straight line through (0, 0) and (65535, 65535).
QVariant curvePoints()
{
    // Needs to stay in step with the counts in curves_m_cn. With a count of 2, points 0 and 1 of
    // each channel describe the curve, and the other 18 places are room for points added later.
    int2Array array;
    array.resize(4, 20);
    // Writes just the second point of each channel; the first point has to be 0 already after
    // resize for the line to start at the origin. The bound 4 repeats the channel count given to
    // resize, so the two numbers must change together.
    for (int row = 0; row < 4; ++row)
        array.set(1, row, 65535);
    return QVariant::fromValue(array);
}

// Gives the array classes their run-time type ids, their text conversion and their stream
// operators. It has to run before declareRows, because the curve rows there wrap these arrays in
// QVariants and the ids in s_vtype should be set by then.
void registerArrayTypes()
{
    // The id returned here is kept in s_vtype because the next call needs it: the string function
    // is attached to a type id, not to the class. Swapping the two lines would attach it to
    // whatever s_vtype held before.
    int2Array::s_vtype = qRegisterMetaType<int2Array>("int2Array");
    registerVariantToStringFunction(int2Array::s_vtype, BaseOptionList::myVarToString);
    // QVariant can write and read a custom type through QDataStream only when stream operators are
    // registered for it. Without this call, a variant holding curve points could be passed around
    // in memory but not saved or loaded through a stream.
    qRegisterMetaTypeStreamOperators<int2Array>("int2Array");
    float2Array::s_vtype = qRegisterMetaType<float2Array>("float2Array");
    registerVariantToStringFunction(float2Array::s_vtype, BaseOptionList::myVarToString);
    qRegisterMetaTypeStreamOperators<float2Array>("float2Array");
    // Registers the name double2Array as an alias for the float2Array type, so looking the name up
    // yields the same id. It must follow the float2Array registration, whose id it takes as an
    // argument. No string function or stream operators are added for the alias, since those belong
    // to the shared id.
    double2Array::s_vtype = QMetaType::registerTypedef("double2Array", float2Array::s_vtype);
}

// Adds the built-in rows one by one. After the id and a 0 come the key, label, group, description,
// factory default, neutral value, flag word and a name that related options share, null for rows
// such as the IPTC ones. The two values differ in nine rows, for example 100 and 0 for newsharpen.
// Neutral means without effect, not zero. Ids are distinct but not in order, so search the whole
// list before choosing a new one. Keep a literal's type too: 0, 0.0 and false are an int, a double
// and a bool.
void declareRows()
{
    // The first three rows are boolean state rather than picture settings. They share the group
    // nogroup, the same flag word and a null last argument, which sets them apart from the rows
    // that name a processing step.
    OptionList::madd(0, 0, QStringLiteral("optionchanged"), tr("optionchanged"), group("nogroup"), tr("Description"), false, false, 0xC, QString());
    OptionList::madd(1, 0, QStringLiteral("hasSettings"), tr("hasSettings"), group("nogroup"), tr("Description"), false, false, 0xC, QString());
    OptionList::madd(341, 0, QStringLiteral("metaDirty"), tr("metaDirty"), group("nogroup"), tr("Description"), false, false, 0xC, QString());
    // The value goes through float on purpose of type: 8.2f widened to double is about 8.1999998,
    // not 8.2. Code that compares a version with the literal 8.2 as a double would find them
    // unequal, so a comparison has to use the same conversion or a tolerance.
    OptionList::madd(4, 0, QStringLiteral("version"), tr("version"), group("nogroup"), tr("Version"), double(8.2f), double(8.2f), 0x4004, QString());
    // The description contains br tags, so it is meant for display as rich text. The last argument
    // is shared with enableInputProfile, inputProfile and newTone much further down; a rename has
    // to reach all of these rows.
    OptionList::madd(33, 0, QStringLiteral("colormode"), tr("Color Management Mode"), group("Color Management"), tr("Color Management Mode:<br>None = Linear<br>ICC Profiled mode = ICC Working space proofed per your monitor profile(Recommended)"), 1, 1, 0x81800, QStringLiteral("CameraRgbToWorkingspace_Rendered"));
    OptionList::madd(34, 0, QStringLiteral("workingspace"), tr("Working Space"), group("Color Management"), tr("Color space used internally.<br> Images will be tagged and saved in this color space."), 2, 2, 0x81800, QStringLiteral("LabToRgb"));
    OptionList::madd(37, 0, QStringLiteral("whiteauto"), tr("Enable Auto White Balance"), group("White Balance"), tr("Enable alternate white balance"), false, false, 0x1000, QStringLiteral("WhiteBalance"));
    OptionList::madd(38, 0, QStringLiteral("whitetype"), tr("White Balance Preset"), group("White Balance"), tr("Alternate white balance setting"), 8, 8, 0x1000, QStringLiteral("WhiteBalance"));
    // From here to whiteowbb the labels and descriptions are plain literals, so they stay in
    // English in every language while the group name is still translated. This row starts with the
    // same 8 as whitetype, so in a new version the two agree.
    OptionList::madd(39, 0, QStringLiteral("lwhitetype"), QStringLiteral("lwhitetype"), group("White Balance"), QStringLiteral("Description"), 8, 8, 0x4004, QStringLiteral("WhiteBalance"));
    // A gain is a multiplier, so its neutral value is 1.0: a channel value of 1000 stays 1000. A
    // 0.0 here, which looks neutral in most other rows, would turn the channel black.
    OptionList::madd(40, 0, QStringLiteral("lmr"), QStringLiteral("Red Gain"), group("White Balance"), QStringLiteral("Last WB R gain"), 1.0, 1.0, 0x84004, QStringLiteral("WhiteBalance"));
    OptionList::madd(41, 0, QStringLiteral("lmb"), QStringLiteral("Blue Gain"), group("White Balance"), QStringLiteral("Last WB B Gain"), 1.0, 1.0, 0x84004, QStringLiteral("WhiteBalance"));
    // The three components of the white point start equal, so the point has no colour cast: red
    // over green is 65384 / 65384 = 1, in line with the 1.0 of lmr and lmb. Changing one component
    // alone would tint the starting white.
    OptionList::madd(43, 0, QStringLiteral("whitered"), QStringLiteral("Red"), group("White Balance"), QStringLiteral("Red Component of White Point"), 65384, 65384, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(44, 0, QStringLiteral("whitegreen"), QStringLiteral("Green"), group("White Balance"), QStringLiteral("Green Component of White Point"), 65384, 65384, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(45, 0, QStringLiteral("whiteblue"), QStringLiteral("Blue"), group("White Balance"), QStringLiteral("Blue Component of White Point"), 65384, 65384, 0x85000, QStringLiteral("WhiteBalance"));
    // This row and the next start at 0.0, unlike lmr and lmb, which start at 1.0. As multipliers
    // they would give 0 for any input, so a reader must not treat the starting value as a usable
    // gain.
    OptionList::madd(150, 0, QStringLiteral("whiteowbr"), QStringLiteral("Click B/R"), group("White Balance"), QStringLiteral("Original B/R Gain for click"), 0.0, 0.0, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(151, 0, QStringLiteral("whiteowbb"), QStringLiteral("Click B/G"), group("White Balance"), QStringLiteral("Original B/G Gain for click"), 0.0, 0.0, 0x85000, QStringLiteral("WhiteBalance"));
    // The switch is off in both tables while the two clip values below keep 0.2. Turning
    // auto-level on therefore works at once with sensible limits, and a neutral version needs no
    // zeros there.
    OptionList::madd(30, 0, QStringLiteral("autolevel"), tr("Auto-Level"), group("Exposure"), tr("Autoleveling"), false, false, 0x81800, QStringLiteral("AutoLevel"));
    // The description calls this a percentage, not a fraction. Read that way, 0.2 of an image with
    // 1,000,000 pixels is 2,000 pixels; read as a fraction it would be 200,000.
    OptionList::madd(31, 0, QStringLiteral("shadowval"), tr("Auto-Level Shadow Value"), group("Exposure"), tr("Shadow clip percentage"), 0.2, 0.2, 0x81800, QStringLiteral("AutoLevel"));
    OptionList::madd(32, 0, QStringLiteral("highlightval"), tr("Auto-Level Highlight Value"), group("Exposure"), tr("Highlight clip percentage"), 0.2, 0.2, 0x81800, QStringLiteral("AutoLevel"));
    OptionList::madd(46, 0, QStringLiteral("exposureval"), tr("Exposure Adjustment"), group("Exposure"), tr("Exposure Value"), 0.0, 0.0, 0x1000, QStringLiteral("Exposure"));
    OptionList::madd(48, 0, QStringLiteral("highlightrecval"), tr("Highlight Recovery Value"), group("Exposure"), tr("Highlight Recovery Value"), 0, 0, 0x1000, QStringLiteral("Highlights"));
    // The range keeps 25 even in the neutral table, because the strength in highlightrecval is 0
    // and a range has nothing to act on then. The fill light rows follow the same pattern with an
    // amount of 0.0 and a range of 0.25.
    OptionList::madd(42, 0, QStringLiteral("highlightrange"), tr("Highlight Recovery Range Value"), group("Exposure"), tr("Highlight Recovery Range Value"), 25, 25, 0x1000, QStringLiteral("Highlights"));
    OptionList::madd(216, 0, QStringLiteral("blackPoint"), tr("Black Point"), group("Exposure"), tr("Black Point"), 0.0, 0.0, 0x1000, QStringLiteral("Exposure"));
    OptionList::madd(53, 0, QStringLiteral("fillamount"), tr("Fill Light Value"), group("Exposure"), tr("Strength of the fill light"), 0.0, 0.0, 0x1000, QStringLiteral("FillLight"));
    OptionList::madd(54, 0, QStringLiteral("fillrange"), tr("Fill Light Range"), group("Exposure"), tr("Range of the effect of the fill light."), 0.25, 0.25, 0x1000, QStringLiteral("FillLight"));
    OptionList::madd(62, 0, QStringLiteral("autorotate"), tr("Auto Rotate"), group("Rotation"), tr("Image Rotation"), 0, 0, 0x806, QString());
    // Free rotation carries the same last argument as the lens correction rows, SpatialDistortion,
    // although it is shown in the Rotation group. The angle is a double, while autorotate above is
    // an int.
    OptionList::madd(63, 0, QStringLiteral("rotateangle"), tr("Rotate Angle"), group("Rotation"), tr("Free Rotation"), 0.0, 0.0, 0x9800, QStringLiteral("SpatialDistortion"));
    OptionList::madd(69, 0, QStringLiteral("sharpensense"), tr("Sensitivity"), group("Sharpening"), tr("Determines the threshold for sharpening edges"), 6, 6, 0x1080, QStringLiteral("Sharpen"));
    // This is the first row whose two values differ. A version with factory defaults has level 100
    // waiting behind the sharpenon switch, while a neutral one has 0, so switching sharpening on
    // changes the picture in the first case and adds no amount in the second.
    OptionList::madd(71, 0, QStringLiteral("newsharpen"), tr("Sharpening Level"), group("Sharpening"), tr("Amount of sharpening"), 100, 0, 0x1080, QStringLiteral("Sharpen"));
    OptionList::madd(72, 0, QStringLiteral("sharpenon"), tr("Sharpening"), group("Sharpening"), tr("Perform image sharpening"), false, false, 0x1080, QStringLiteral("Sharpen"));
    OptionList::madd(172, 0, QStringLiteral("bnn_enabled"), tr("Noise Ninja"), group("Noise Ninja"), tr("Enable Noise Ninja"), false, false, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(173, 0, QStringLiteral("bnn_auto"), tr("Auto Profile"), group("Noise Ninja"), tr("Automatically create a profile for the image.<br>The profile is NOT saved."), false, false, 0x9880, QStringLiteral("NoiseNinja"));
    // By its description the name counts when bnn_auto is off. Both are off or empty at the start,
    // so enabling the filter alone leaves it with neither an automatic nor a named profile.
    OptionList::madd(176, 0, QStringLiteral("bnn_profile"), tr("Profile Name"), group("Noise Ninja"), tr("Name of the noise profile to use (if Auto Profile is off)."), QString(), QString(), 0x880, QStringLiteral("NoiseNinja"));
    // The null description is deliberate in form: the argument still has to be passed so that the
    // values after it keep their places. The same holds for other rows with QString() in that
    // position.
    OptionList::madd(194, 0, QStringLiteral("bnn_currentprofile"), tr("noiseninja"), group("Noise Ninja"), QString(), QString(), QString(), 0x4804, QStringLiteral("NoiseNinja"));
    OptionList::madd(175, 0, QStringLiteral("bnn_turbo"), tr("Turbo Mode"), group("Noise Ninja"), tr("Enable Turbo Mode.<br>A faster processing mode that results in a slightly lower quality result."), true, true, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(174, 0, QStringLiteral("bnn_coarse"), tr("Coarse Processing"), group("Noise Ninja"), tr("Enable coarse noise processing."), false, false, 0x9080, QStringLiteral("NoiseNinja"));
    // The strength, smoothness and contrast rows hold 10.0 in the neutral table as well. What
    // makes the filter neutral is bnn_enabled being false, so code that enables it on a neutral
    // version gets real filtering and not a pass-through.
    OptionList::madd(177, 0, QStringLiteral("bnn_lstrength"), tr("Luma Strength"), group("Noise Ninja"), tr("Luma Strength"), 10.0, 10.0, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(179, 0, QStringLiteral("bnn_lsmooth"), tr("Luma Smoothness"), group("Noise Ninja"), tr("Luma Smoothness"), 10.0, 10.0, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(178, 0, QStringLiteral("bnn_lcontrast"), tr("Luma Contrast"), group("Noise Ninja"), tr("Luma Contrast"), 10.0, 10.0, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(180, 0, QStringLiteral("bnn_cstrength"), tr("Chroma Strength"), group("Noise Ninja"), tr("Chroma Strength"), 10.0, 10.0, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(182, 0, QStringLiteral("bnn_csmooth"), tr("Chroma Smoothness"), group("Noise Ninja"), tr("Chroma Smoothness"), 10.0, 10.0, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(181, 0, QStringLiteral("bnn_ccontrast"), tr("Chroma Contrast"), group("Noise Ninja"), tr("Chroma Contrast"), 10.0, 10.0, 0x1080, QStringLiteral("NoiseNinja"));
    // An amount of 0.0 already cancels the unsharp mask, which is why the radius below can stay at
    // 1.2 in both tables. Raising the amount then starts from a usable radius.
    OptionList::madd(183, 0, QStringLiteral("bnn_usmamount"), tr("Unsharp Mask Amount"), group("Noise Ninja"), tr("Unsharp Mask Amount"), 0.0, 0.0, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(184, 0, QStringLiteral("bnn_usmradius"), tr("Unsharp Mask Radius"), group("Noise Ninja"), tr("Unsharp Mask Radius"), 1.2, 1.2, 0x9080, QStringLiteral("NoiseNinja"));
    OptionList::madd(224, 0, QStringLiteral("lvenabled"), tr("Lumivant"), group("Lumivant"), tr("Enable Lumivant"), false, false, 0x1000, QStringLiteral("Lumivant"));
    OptionList::madd(225, 0, QStringLiteral("lvtintmeta"), tr("Lumivant Tint Control"), group("Lumivant"), tr("Automatic tint correction"), 2, 2, 0x81000, QStringLiteral("Lumivant"));
    // The LVN rows have their own switch and their own last argument, separate from lvenabled and
    // lvtintmeta above. Enabling one set leaves the other off.
    OptionList::madd(220, 0, QStringLiteral("LVNOn"), tr("Enable Noise Removal"), group("Lumivant Noise Removal"), tr("Enable Lumivant Noise Removal"), false, false, 0x9080, QStringLiteral("OrvalisLMVNoise"));
    OptionList::madd(221, 0, QStringLiteral("LVNPreset"), tr("Preset"), group("Lumivant Noise Removal"), tr("The preset of noise removal"), 0, 0, 0x9080, QStringLiteral("OrvalisLMVNoise"));
    OptionList::madd(222, 0, QStringLiteral("LVNStrength"), tr("Strength"), group("Lumivant Noise Removal"), tr("The reduction of noise"), 60, 60, 0x9080, QStringLiteral("OrvalisLMVNoise"));
    OptionList::madd(223, 0, QStringLiteral("LVNDetail"), tr("Details"), group("Lumivant Noise Removal"), tr("The clarity of edge"), 10, 10, 0x9080, QStringLiteral("OrvalisLMVNoise"));
    OptionList::madd(84, 0, QStringLiteral("red"), tr("Red Level"), group("Color Balance"), tr("Red"), 0, 0, 0x1000, QStringLiteral("Color"));
    OptionList::madd(86, 0, QStringLiteral("green"), tr("Green Level"), group("Color Balance"), tr("Green"), 0, 0, 0x1000, QStringLiteral("Color"));
    OptionList::madd(158, 0, QStringLiteral("blue"), tr("Blue Level"), group("Color Balance"), tr("Blue"), 0, 0, 0x1000, QStringLiteral("Color"));
    OptionList::madd(80, 0, QStringLiteral("sat"), tr("Saturation"), group("Color Balance"), tr("Saturation"), 0, 0, 0x1000, QStringLiteral("Color"));
    // This row stands among the colour rows but takes both its group and its last argument from
    // Exposure, as exposureval and blackPoint do. Go by the arguments and not by the position when
    // looking for the options that belong together.
    OptionList::madd(85, 0, QStringLiteral("cont"), tr("Contrast"), group("Exposure"), tr("Contrast"), 0, 0, 0x1000, QStringLiteral("Exposure"));
    OptionList::madd(82, 0, QStringLiteral("hue"), tr("Hue"), group("Color Balance"), tr("Hue"), 0, 0, 0x1000, QStringLiteral("Color"));
    OptionList::madd(81, 0, QStringLiteral("vibe"), tr("Vibrance"), group("Color Balance"), tr("Vibrance"), 0, 0, 0x1000, QStringLiteral("Color"));
    // This flag and useHSV below form a pair naming the colour space, and exactly one of them is
    // true in each table. If one default is changed, the other has to be flipped too.
    OptionList::madd(185, 0, QStringLiteral("useHSL"), tr("Use HSL"), group("Color Balance"), tr("Use the HSL color space."), false, false, 0x1000, QStringLiteral("Color"));
    OptionList::madd(186, 0, QStringLiteral("useHSV"), tr("Use HSV"), group("Color Balance"), tr("Use the HSV color space."), true, true, 0x1000, QStringLiteral("Color"));
    OptionList::madd(195, 0, QStringLiteral("invertRegions"), tr("Invert Layers"), group("Layers"), tr("Invert layer, applying settings outside the currently selected regions"), false, false, 0x1000, QString());
    // Here the starting value is 1.0 as a double, whereas watermark_opacity is an int of 50
    // described as a percentage. The two scales differ, so a value cannot be moved from one option
    // to the other without converting it.
    OptionList::madd(210, 0, QStringLiteral("layerOpacity"), tr("Layer Opacity"), group("Layers"), tr("Transparency of the layer"), 1.0, 1.0, 0x1000, QStringLiteral("CloneLayer"));
    OptionList::madd(227, 0, QStringLiteral("selective_color"), tr("Color Correction"), group("Selective Color"), tr("Selective Color Data Settings"), QString(), QString(), 0x1000, QStringLiteral("SelectiveColor"));
    OptionList::madd(67, 0, QStringLiteral("curveson"), tr("Apply Curves"), group("Curves"), tr("Apply Curves"), false, false, 0x1000, QStringLiteral("Curves"));
    // A count of 2 per channel makes points 0 and 1 of the arrays below the whole curve, running
    // from (0, 0) to (65535, 65535). An input of 30000 then comes out as 30000. A larger count
    // here would bring in points that curvePoints does not set.
    OptionList::madd(162, 0, QStringLiteral("curves_m_cn"), tr("Curve Points"), group("Curves"), tr("Number of curve points"), intArray("4,1,2,2,2,2"), intArray("4,1,2,2,2,2"), 0x1000, QStringLiteral("Curves"));
    // The Y row and the X row get equal arrays, and that equality is what makes the curve the
    // identity. Each call builds its own array, so a different starting curve needs different
    // helpers for the two rows, not one changed helper.
    OptionList::madd(161, 0, QStringLiteral("curves_m_cy"), tr("Curves Y Points"), group("Curves"), tr("Curve Y points"), curvePoints(), curvePoints(), 0x1000, QStringLiteral("Curves"));
    OptionList::madd(160, 0, QStringLiteral("curves_m_cx"), tr("Curves X Points"), group("Curves"), tr("Curve X points"), curvePoints(), curvePoints(), 0x1000, QStringLiteral("Curves"));
    // Gamma is 1 for all four channels, and raising a value to the power 1 leaves it unchanged.
    // The row uses floatArray because useful gammas lie between whole numbers, such as 1.8.
    OptionList::madd(167, 0, QStringLiteral("curves_m_imid"), tr("Curves Gamma Points"), group("Curves"), tr("Gamma points"), floatArray("4,1,1,1,1,1"), floatArray("4,1,1,1,1,1"), 0x1000, QStringLiteral("Curves"));
    // The four level rows together map the range 0 to 65535 onto itself: 30000 becomes (30000 - 0)
    // / 65535 x 65535 + 0 = 30000. They are neutral only as a set, so a change to one limit alone
    // shifts or stretches the tones.
    OptionList::madd(166, 0, QStringLiteral("curves_m_olo"), tr("Curves Output Min Level"), group("Curves"), tr("Output min level"), intArray("4,1,0,0,0,0"), intArray("4,1,0,0,0,0"), 0x1000, QStringLiteral("Curves"));
    OptionList::madd(164, 0, QStringLiteral("curves_m_ilo"), tr("Curves Input Min Level"), group("Curves"), tr("Input min level"), intArray("4,1,0,0,0,0"), intArray("4,1,0,0,0,0"), 0x1000, QStringLiteral("Curves"));
    OptionList::madd(163, 0, QStringLiteral("curves_m_ihi"), tr("Curves Input Max Level"), group("Curves"), tr("Input max level"), intArray("4,1,65535,65535,65535,65535"), intArray("4,1,65535,65535,65535,65535"), 0x1000, QStringLiteral("Curves"));
    OptionList::madd(165, 0, QStringLiteral("curves_m_ohi"), tr("Curves Output Max Level"), group("Curves"), tr("Output max level"), intArray("4,1,65535,65535,65535,65535"), intArray("4,1,65535,65535,65535,65535"), 0x1000, QStringLiteral("Curves"));
    // Four temperature and tint pairs follow, and all start at 5000 and 0, so comparing one pair
    // with another finds no difference in a new version. Only this first pair has translated
    // labels; the others use their own keys as labels.
    OptionList::madd(87, 0, QStringLiteral("kelvin"), tr("Color Temperature"), group("White Balance"), tr("Color Temperature"), 5000, 5000, 0x81000, QStringLiteral("WhiteBalance"));
    OptionList::madd(88, 0, QStringLiteral("tint"), tr("Color Tint"), group("White Balance"), tr("Color Tint"), 0, 0, 0x81000, QStringLiteral("WhiteBalance"));
    OptionList::madd(89, 0, QStringLiteral("okelvin"), QStringLiteral("okelvin"), group("White Balance"), QStringLiteral("Color Temperature"), 5000, 5000, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(90, 0, QStringLiteral("otint"), QStringLiteral("otint"), group("White Balance"), QStringLiteral("Color Tint"), 0, 0, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(91, 0, QStringLiteral("lkelvin"), QStringLiteral("lkelvin"), group("White Balance"), QStringLiteral("Color Temperature"), 5000, 5000, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(92, 0, QStringLiteral("ltint"), QStringLiteral("ltint"), group("White Balance"), QStringLiteral("Color Tint"), 0, 0, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(93, 0, QStringLiteral("ckelvin"), QStringLiteral("ckelvin"), group("White Balance"), QStringLiteral("Color Temperature"), 5000, 5000, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(94, 0, QStringLiteral("ctint"), QStringLiteral("ctint"), group("White Balance"), QStringLiteral("Color Tint"), 0, 0, 0x85000, QStringLiteral("WhiteBalance"));
    OptionList::madd(97, 0, QStringLiteral("cropon"), tr("Enable Cropping"), group("Crop"), tr("Enable cropping"), false, false, 0x1800, QStringLiteral("Crop"));
    OptionList::madd(99, 0, QStringLiteral("croplocked"), tr("Lock Aspect"), group("Crop"), tr("Lock the current aspect ratio"), true, true, 0x804, QStringLiteral("Crop"));
    OptionList::madd(104, 0, QStringLiteral("cropstyle"), tr("Crop Type"), group("Crop"), tr("Crop to pixel size or aspect ratio"), 0, 0, 0x1800, QStringLiteral("Crop"));
    OptionList::madd(102, 0, QStringLiteral("cropleft"), tr("Crop Left"), group("Crop"), tr("Location of the left side of the crop in resolution independent coordinates"), -1.0, -1.0, 0x1800, QStringLiteral("Crop"));
    OptionList::madd(103, 0, QStringLiteral("croptop"), tr("Crop Top"), group("Crop"), tr("Location of the top of the crop in resolution independent coordinates"), -1.0, -1.0, 0x1800, QStringLiteral("Crop"));
    // Height comes before width here. The factory values 3.0 wide and 2.0 high give a ratio of
    // 1.5, while the neutral 1.0 and 1.0 give 1, a square. With cropon false in both tables
    // neither ratio cuts the image.
    OptionList::madd(101, 0, QStringLiteral("cropheight"), tr("Crop Height"), group("Crop"), tr("Height of the crop"), 2.0, 1.0, 0x1800, QStringLiteral("Crop"));
    OptionList::madd(100, 0, QStringLiteral("cropwidth"), tr("Crop Width"), group("Crop"), tr("Width of the crop"), 3.0, 1.0, 0x1800, QStringLiteral("Crop"));
    // A real density cannot be negative, so -1.0 can be told apart from a value that somebody has
    // chosen. The next row has the same label and description, so the key or the id is the way to
    // tell the two options apart.
    OptionList::madd(105, 0, QStringLiteral("cropdpi"), tr("Pixels Per Unit"), group("Crop"), tr("Crop pixels per unit"), -1.0, -1.0, 0x4804, QStringLiteral("Crop"));
    OptionList::madd(240, 0, QStringLiteral("cropstickydpi"), tr("Pixels Per Unit"), group("Crop"), tr("Crop pixels per unit"), -1.0, -1.0, 0x4804, QStringLiteral("Crop"));
    OptionList::madd(241, 0, QStringLiteral("cropstickyx"), tr("Crop Sticky X"), group("Crop"), QString(), -1.0, -1.0, 0x1800, QStringLiteral("Crop"));
    OptionList::madd(242, 0, QStringLiteral("cropstickyy"), tr("Crop Sticky Y"), group("Crop"), QString(), -1.0, -1.0, 0x1800, QStringLiteral("Crop"));
    OptionList::madd(98, 0, QStringLiteral("cropmenuitem"), tr("Crop Preset"), group("Crop"), tr("Crop Menu Setting"), QString(), QString(), 0x804, QStringLiteral("Crop"));
    // The tables differ here, 1.0 against 0.0. Resetting this option from the neutral table
    // therefore does not bring back the factory size, and code must pick the table it means.
    OptionList::madd(106, 0, QStringLiteral("croppercent"), QStringLiteral("Crop Percentage"), group("Crop"), QStringLiteral("Percentage of image dimension covered by the long side of the crop"), 1.0, 0.0, 0x4804, QStringLiteral("Crop"));
    // In the IPTC rows the description argument holds the name of a metadata property with its
    // namespace prefix instead of help text. It is an identifier, so it must not go through tr():
    // a translated name would no longer match the property. The label is what gets translated.
    OptionList::madd(126, 0, QStringLiteral("Date"), tr("Date"), group("IPTC"), QStringLiteral("photoshop:DateCreated"), QString(), QString(), 0x52804, QString());
    OptionList::madd(127, 0, QStringLiteral("DigitizedDateTime"), tr("Digitized Date"), group("IPTC"), QStringLiteral("exif:DateTimeDigitized"), QString(), QString(), 0x12804, QString());
    OptionList::madd(128, 0, QStringLiteral("title"), tr("Title"), group("IPTC"), QStringLiteral("dc:title"), QString(), QString(), 0x12804, QString());
    // The key is not always the property's local name: Priority goes with photoshop:urgency, and
    // Date above with photoshop:DateCreated. Code that needs the property has to take it from the
    // description argument rather than build it from the key.
    OptionList::madd(129, 0, QStringLiteral("Priority"), tr("Priority"), group("IPTC"), QStringLiteral("photoshop:urgency"), QString(), QString(), 0x12804, QString());
    OptionList::madd(130, 0, QStringLiteral("Category"), tr("Category"), group("IPTC"), QStringLiteral("photoshop:Category"), QString(), QString(), 0x32804, QString());
    OptionList::madd(131, 0, QStringLiteral("SupplementalCategory"), tr("Supp. Category"), group("IPTC"), QStringLiteral("photoshop:SupplementalCategories"), QString(), QString(), 0x32804, QString());
    OptionList::madd(132, 0, QStringLiteral("creator"), tr("Creator"), group("IPTC"), QStringLiteral("dc:creator"), QString(), QString(), 0x52804, QString());
    OptionList::madd(133, 0, QStringLiteral("AuthorsPosition"), tr("Creators's Job Title"), group("IPTC"), QStringLiteral("photoshop:AuthorsPosition"), QString(), QString(), 0x12804, QString());
    OptionList::madd(134, 0, QStringLiteral("rights"), tr("Copyright"), group("IPTC"), QStringLiteral("dc:rights"), QString(), QString(), 0x52804, QString());
    OptionList::madd(135, 0, QStringLiteral("Credit"), tr("Credit"), group("IPTC"), QStringLiteral("photoshop:Credit"), QString(), QString(), 0x52804, QString());
    OptionList::madd(136, 0, QStringLiteral("description"), tr("Caption"), group("IPTC"), QStringLiteral("dc:description"), QString(), QString(), 0x12804, QString());
    OptionList::madd(137, 0, QStringLiteral("CaptionWriter"), tr("Caption Writer"), group("IPTC"), QStringLiteral("photoshop:CaptionWriter"), QString(), QString(), 0x12804, QString());
    OptionList::madd(138, 0, QStringLiteral("City"), tr("City"), group("IPTC"), QStringLiteral("photoshop:City"), QString(), QString(), 0x52804, QString());
    OptionList::madd(139, 0, QStringLiteral("State"), tr("State"), group("IPTC"), QStringLiteral("photoshop:State"), QString(), QString(), 0x52804, QString());
    OptionList::madd(140, 0, QStringLiteral("Country"), tr("Country"), group("IPTC"), QStringLiteral("photoshop:Country"), QString(), QString(), 0x52804, QString());
    OptionList::madd(141, 0, QStringLiteral("CountryCode"), tr("Country Code"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CountryCode"), QString(), QString(), 0x12804, QString());
    OptionList::madd(142, 0, QStringLiteral("Headline"), tr("Headline"), group("IPTC"), QStringLiteral("photoshop:Headline"), QString(), QString(), 0x12804, QString());
    OptionList::madd(143, 0, QStringLiteral("Instructions"), tr("Instructions"), group("IPTC"), QStringLiteral("photoshop:Instructions"), QString(), QString(), 0x12804, QString());
    OptionList::madd(144, 0, QStringLiteral("TransmissionReference"), tr("Job ID"), group("IPTC"), QStringLiteral("photoshop:TransmissionReference"), QString(), QString(), 0x52804, QString());
    OptionList::madd(145, 0, QStringLiteral("Source"), tr("Source"), group("IPTC"), QStringLiteral("photoshop:Source"), QString(), QString(), 0x52804, QString());
    OptionList::madd(146, 0, QStringLiteral("subject"), tr("Subject"), group("IPTC"), QStringLiteral("dc:subject"), QString(), QString(), 0x12804, QString());
    OptionList::madd(228, 0, QStringLiteral("IntellectualGenre"), tr("Int. Genre"), group("IPTC"), QStringLiteral("Iptc4xmpCore:IntellectualGenre"), QString(), QString(), 0x52804, QString());
    // The creator's contact fields lie inside a structure, so the name has three parts: prefix,
    // CreatorContactInfo and field. Splitting at the first colon leaves
    // CreatorContactInfo:CiAdrCity, which is still a path and not a plain property name.
    OptionList::madd(229, 0, QStringLiteral("CiAdrCity"), tr("Creator's City"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiAdrCity"), QString(), QString(), 0x12804, QString());
    OptionList::madd(230, 0, QStringLiteral("CiAdrCtry"), tr("Creator's Country"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiAdrCtry"), QString(), QString(), 0x12804, QString());
    OptionList::madd(231, 0, QStringLiteral("CiAdrExtadr"), tr("Creator's Address"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiAdrExtadr"), QString(), QString(), 0x12804, QString());
    OptionList::madd(232, 0, QStringLiteral("CiAdrPcode"), tr("Creator's Postal Code"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiAdrPcode"), QString(), QString(), 0x12804, QString());
    OptionList::madd(233, 0, QStringLiteral("CiAdrRegion"), tr("Creator's State"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiAdrRegion"), QString(), QString(), 0x12804, QString());
    // The ids jump from 233 to 334 at this point. Do not continue with 234 when adding a contact
    // field, because newTone at the end of the list has that id.
    OptionList::madd(334, 0, QStringLiteral("CiEmailWork"), tr("Creator's Email"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiEmailWork"), QString(), QString(), 0x12804, QString());
    OptionList::madd(335, 0, QStringLiteral("CiTelWork"), tr("Creator's Phone"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiTelWork"), QString(), QString(), 0x12804, QString());
    OptionList::madd(336, 0, QStringLiteral("CiUrlWork"), tr("Creator's Website"), group("IPTC"), QStringLiteral("Iptc4xmpCore:CreatorContactInfo:CiUrlWork"), QString(), QString(), 0x12804, QString());
    OptionList::madd(337, 0, QStringLiteral("UsageTerms"), tr("Usage Terms"), group("IPTC"), QStringLiteral("xmpRights:UsageTerms"), QString(), QString(), 0x52804, QString());
    OptionList::madd(338, 0, QStringLiteral("Location"), tr("Location"), group("IPTC"), QStringLiteral("Iptc4xmpCore:Location"), QString(), QString(), 0x52804, QString());
    OptionList::madd(339, 0, QStringLiteral("SubjectCode"), tr("Subject Code"), group("IPTC"), QStringLiteral("Iptc4xmpCore:SubjectCode"), QString(), QString(), 0x52804, QString());
    OptionList::madd(340, 0, QStringLiteral("Scene"), tr("Scene"), group("IPTC"), QStringLiteral("Iptc4xmpCore:Scene"), QString(), QString(), 0x52804, QString());
    // The flag is held as an int with the value 0, not as a bool, unlike the switches in this
    // list. Comparisons and edits should keep the number type.
    OptionList::madd(2, 0, QStringLiteral("tag"), tr("Pick"), group("Metadata"), tr("Image has been tagged"), 0, 0, 0x52804, QString());
    // The whole string, markup and colour codes included, is the lookup key for its translation.
    // Changing even one colour here makes existing translations miss, and the English text appears
    // until they are updated as well.
    OptionList::madd(170, 0, QStringLiteral("keywordlist"), tr("Keyword List"), group("Metadata"), tr("<h3>Keyword List</h3><p>Shows keywords from all selected versions.</p><p>Keywords in <font color='#8DB98D'>green</font> are applied to only the active version.</p><p>Keywords in <font color='#BC8B8D'>red</font> are applied to only some of the selected versions.</p>"), QString(), QString(), 0x72804, QString());
    OptionList::madd(171, 0, QStringLiteral("rating"), tr("Rating"), group("Metadata"), QStringLiteral("xap:Rating"), 0, 0, 0x52804, QString());
    OptionList::madd(226, 0, QStringLiteral("label"), tr("Label"), group("Metadata"), QStringLiteral("xap:Label"), 0, 0, 0x52804, QString());
    OptionList::madd(107, 0, QStringLiteral("warpon"), tr("Enable Lens Correction"), group("Lens Correction"), tr("Enable lens correction"), false, false, 0x9800, QStringLiteral("SpatialDistortion"));
    // With the coefficients a, b and c all at 0.0 the radial correction terms vanish, so every
    // point keeps its distance from the centre even when warpon is set. They are doubles because
    // useful corrections are small fractions.
    OptionList::madd(197, 0, QStringLiteral("warpa"), tr("3rd order coefficient (a)"), group("Lens Correction"), tr("Third order radial correction coefficient"), 0.0, 0.0, 0x9802, QStringLiteral("SpatialDistortion"));
    OptionList::madd(198, 0, QStringLiteral("warpb"), tr("2nd order coefficient (b)"), group("Lens Correction"), tr("Second order radial correction coefficient"), 0.0, 0.0, 0x9802, QStringLiteral("SpatialDistortion"));
    OptionList::madd(199, 0, QStringLiteral("warpc"), tr("1st order coefficient (c)"), group("Lens Correction"), tr("First order radial correction coefficient"), 0.0, 0.0, 0x9802, QStringLiteral("SpatialDistortion"));
    OptionList::madd(112, 0, QStringLiteral("warpresize"), tr("Resize"), group("Lens Correction"), tr("Resize the image to prevent blank edges"), true, true, 0x9800, QStringLiteral("SpatialDistortion"));
    // No lens has a focal length of 0, so 0.0 can be recognised as not set. Code that divides by
    // the focal length has to test for it first.
    OptionList::madd(111, 0, QStringLiteral("warpfocal"), tr("Focal Length"), group("Lens Correction"), tr("Focal length to use for the correction"), 0.0, 0.0, 0x9802, QStringLiteral("SpatialDistortion"));
    OptionList::madd(200, 0, QStringLiteral("warpcaon"), tr("Enable CA Correction"), group("Lens Correction"), tr("Enable chromatic aberration correction."), false, false, 0x9800, QStringLiteral("SpatialDistortion"));
    OptionList::madd(201, 0, QStringLiteral("warpcarc"), tr("CA: Red/Cyan shift"), group("Lens Correction"), tr("Adjust red channel to correct red or cyan fringes."), 0.0, 0.0, 0x9800, QStringLiteral("SpatialDistortion"));
    OptionList::madd(202, 0, QStringLiteral("warpcaby"), tr("CA: Blue/Yellow shift"), group("Lens Correction"), tr("Adjust blue channel to correct blue or yellow fringes."), 0.0, 0.0, 0x9800, QStringLiteral("SpatialDistortion"));
    // The last argument contains a space, unlike most others, and is repeated in the three
    // vignette rows. It has to stay identical in all of them. The radius is an int and the amount
    // a double, and both keep working values in the neutral table because this switch is off.
    OptionList::madd(203, 0, QStringLiteral("vignetteon"), tr("Enabled Vignette"), group("Lens Correction"), tr("Enable vignette"), false, false, 0x9800, QStringLiteral("Positive Vignette"));
    OptionList::madd(204, 0, QStringLiteral("vignetterad"), tr("Vignette Radius"), group("Lens Correction"), tr("Set the edge of the vignette area"), 50, 50, 0x9800, QStringLiteral("Positive Vignette"));
    OptionList::madd(205, 0, QStringLiteral("vignetteamt"), tr("Vignette Amount"), group("Lens Correction"), tr("The darkness of the vignette"), 0.5, 0.5, 0x9800, QStringLiteral("Positive Vignette"));
    // Make, model and lens start with the words Manufacturer, Model and Lens instead of empty
    // strings. A test for no chosen profile therefore has to compare with these words, as
    // isEmpty() would be false. They are untranslated, so the comparison does not depend on the
    // language.
    OptionList::madd(108, 0, QStringLiteral("profilemake"), tr("Make"), group("Lens Correction"), tr("Camera Manufacturer"), QStringLiteral("Manufacturer"), QStringLiteral("Manufacturer"), 0x9802, QStringLiteral("SpatialDistortion"));
    OptionList::madd(109, 0, QStringLiteral("profilemodel"), tr("Model"), group("Lens Correction"), tr("Camera Model"), QStringLiteral("Model"), QStringLiteral("Model"), 0x9802, QStringLiteral("SpatialDistortion"));
    OptionList::madd(110, 0, QStringLiteral("profilelens"), tr("Lens"), group("Lens Correction"), tr("Lens Name"), QStringLiteral("Lens"), QStringLiteral("Lens"), 0x9802, QStringLiteral("SpatialDistortion"));
    // Starts with the same text as profilelens but is a separate option: this one belongs to the
    // Metadata group and has a null last argument, while profilelens goes with the distortion
    // correction. Setting one does not imply the other.
    OptionList::madd(207, 0, QStringLiteral("lens"), tr("Lens"), group("Metadata"), tr("Lens Name"), QStringLiteral("Lens"), QStringLiteral("Lens"), 0x52804, QString());
    OptionList::madd(1100, 0, QStringLiteral("GPSVersionID"), tr("GPS Version"), group("GPS"), QStringLiteral("exif:GPSVersionID"), QStringLiteral("2.0.0.0"), QString(), 0x12804, QString());
    OptionList::madd(1102, 0, QStringLiteral("GPSLatitude"), tr("GPS Latitude"), group("GPS"), QStringLiteral("exif:GPSLatitude"), QString(), QString(), 0x12804, QString());
    OptionList::madd(1104, 0, QStringLiteral("GPSLongitude"), tr("GPS Longitude"), group("GPS"), QStringLiteral("exif:GPSLongitude"), QString(), QString(), 0x12804, QString());
    // This is an int among string rows. In Exif, 0 means above sea level, so the default is a
    // meaningful value and does not show whether an altitude is present; look at GPSAltitude for
    // that.
    OptionList::madd(1105, 0, QStringLiteral("GPSAltitudeRef"), tr("GPS Altitude Ref"), group("GPS"), QStringLiteral("exif:GPSAltitudeRef"), 0, 0, 0x12804, QString());
    OptionList::madd(1106, 0, QStringLiteral("GPSAltitude"), tr("GPS Altitude"), group("GPS"), QStringLiteral("exif:GPSAltitude"), QString(), QString(), 0x12804, QString());
    OptionList::madd(1107, 0, QStringLiteral("GPSTimeStamp"), tr("GPS Timestamp"), group("GPS"), QStringLiteral("exif:GPSTimeStamp"), QString(), QString(), 0x12804, QString());
    OptionList::madd(1108, 0, QStringLiteral("GPSSatellites"), tr("GPS Satellites"), group("GPS"), QStringLiteral("exif:GPSSatellites"), QString(), QString(), 0x12804, QString());
    // Both tables hold the letter A, while the position rows are null strings. A version without
    // any position thus still has a status, so the status cannot be used to find out whether GPS
    // data exists.
    OptionList::madd(1109, 0, QStringLiteral("GPSStatus"), tr("GPS Status"), group("GPS"), QStringLiteral("exif:GPSStatus"), QStringLiteral("A"), QStringLiteral("A"), 0x12804, QString());
    OptionList::madd(1110, 0, QStringLiteral("GPSMeasureMode"), tr("GPS Measure Mode"), group("GPS"), QStringLiteral("exif:GPSMeasureMode"), QString(), QString(), 0x12804, QString());
    OptionList::madd(1129, 0, QStringLiteral("GPSDateStamp"), tr("GPS Date Stamp"), group("GPS"), QStringLiteral("GPS Date"), QString(), QString(), 0x12804, QString());
    OptionList::madd(1118, 0, QStringLiteral("GPSMapDatum"), tr("GPS Map Datum"), group("GPS"), QStringLiteral("exif:GPSMapDatum"), QString(), QString(), 0x12804, QString());
    OptionList::madd(1128, 0, QStringLiteral("GPSAreaInformation"), tr("GPS Area Name"), group("GPS"), QStringLiteral("exif:GPSAreaInformation"), QString(), QString(), 0x12804, QString());
    OptionList::madd(1127, 0, QStringLiteral("GPSProcessingMethod"), tr("GPS Processing"), group("GPS"), QStringLiteral("exif:GPSProcessingMethod"), QString(), QString(), 0x12804, QString());
    // This row and the next are the two in the list with a flag word of 0x0. They share the Mirror
    // group but have different last arguments, Mirror and Invert.
    OptionList::madd(208, 0, QStringLiteral("bMirrorOn"), tr("Mirror"), group("Mirror"), tr("Enable Mirror"), false, false, 0x0, QStringLiteral("Mirror"));
    OptionList::madd(209, 0, QStringLiteral("bInvertOn"), tr("Invert"), group("Mirror"), tr("Enable Invert"), false, false, 0x0, QStringLiteral("Invert"));
    // Unlike most switches, this one is true in the neutral table too. The neutral state comes
    // from the numbers instead: the threshold is 0 in both tables, and the limit two rows below
    // drops from the factory 50 to 0.
    OptionList::madd(400, 0, QStringLiteral("rn_enabled"), tr("RAW De-Noise Enabled"), group("RAW Noise"), tr("Enable RAW De-Noise"), true, true, 0x9880, QStringLiteral("RawNoise"));
    OptionList::madd(401, 0, QStringLiteral("rn_smooth_enabled"), tr("RAW Noise Smoothing Enabled"), group("RAW Noise"), tr("Enable RAW Noise Smoothing"), false, false, 0x9880, QStringLiteral("RawNoise"));
    OptionList::madd(402, 0, QStringLiteral("rn_threshold"), tr("RAW De-Noise Threshold"), group("RAW Noise"), tr("RAW De-Noise activation threshold"), 0, 0, 0x9880, QStringLiteral("RawNoise"));
    OptionList::madd(403, 0, QStringLiteral("rn_limit"), tr("RAW De-Noise Blending"), group("RAW Noise"), tr("RAW De-Noise activation lower blend limit"), 50, 0, 0x9880, QStringLiteral("RawNoise"));
    OptionList::madd(410, 0, QStringLiteral("lc_enabled"), tr("Local Contrast Enabled"), group("Local Contrast"), tr("Enable Local Contrast"), false, false, 0x9800, QStringLiteral("USM"));
    // Radius and strength fall from 20 and 30 to 0 in the neutral table, though lc_enabled is off
    // anyway. Enabling the effect on a neutral version therefore adds contrast of strength 0,
    // while on a factory version it shows at once.
    OptionList::madd(411, 0, QStringLiteral("lc_radius"), tr("Local Contrast Radius"), group("Local Contrast"), tr("Local Contrast Radius"), 20, 0, 0x9800, QStringLiteral("USM"));
    OptionList::madd(412, 0, QStringLiteral("lc_strength"), tr("Local Contrast Strenth"), group("Local Contrast"), tr("Local Contrast Strenth"), 30, 0, 0x9800, QStringLiteral("USM"));
    OptionList::madd(413, 0, QStringLiteral("lc_debug"), tr("Local Contrast Debug"), group("Local Contrast"), tr("Enable Local Contrast Debug Image"), false, false, 0x9800, QStringLiteral("USM"));
    OptionList::madd(214, 0, QStringLiteral("enableInputProfile"), tr("Enable Input ICC Profile"), group("Color Management"), tr("Enable a custom input ICC profile"), false, false, 0x81800, QStringLiteral("CameraRgbToWorkingspace_Rendered"));
    OptionList::madd(215, 0, QStringLiteral("inputProfile"), tr("Input ICC Profile"), group("Color Management"), tr("Use a custom input ICC profile"), QString(), QString(), 0x81800, QStringLiteral("CameraRgbToWorkingspace_Rendered"));
    OptionList::madd(212, 0, QStringLiteral("enableRawExposure"), tr("Enable RAW Exposure"), group("Color Profiling"), tr("Enable RAW Exposure"), false, false, 0x81808, QStringLiteral("Equalizer"));
    OptionList::madd(213, 0, QStringLiteral("rawExposure"), tr("RAW Exposure Compensation"), group("Color Profiling"), tr("RAW Exposure compensation when camera profiling"), 0.0, 0.0, 0x81808, QStringLiteral("Equalizer"));
    // The neutral size is 5 and not 0, so a neutral version still has a size that can be used for
    // drawing or picking. The factory value is 20.
    OptionList::madd(414, 0, QStringLiteral("redeyeSize"), tr("Redeye Size"), group("Redeye"), tr("Size of redeye"), 20, 5, 0x1000, QStringLiteral("Redeye"));
    OptionList::madd(415, 0, QStringLiteral("redeyeTrack"), tr("Redeye Removal Track"), group("Redeye"), tr("Remove Redeye Track"), QString(), QString(), 0x1000, QStringLiteral("Redeye"));
    OptionList::madd(416, 0, QStringLiteral("redeyeTrackStra"), tr("Redeye Removal Track Stra"), group("Redeye"), tr("Remove Redeye Track Stra"), QString(), QString(), 0x1000, QStringLiteral("Redeye"));
    OptionList::madd(417, 0, QStringLiteral("redeyeTrackCrop"), tr("Redeye Removal Track Crop"), group("Redeye"), tr("Remove Redeye Track Crop"), QString(), QString(), 0x1000, QStringLiteral("Redeye"));
    // Removal is on in both tables. A new version is left unchanged because the three track
    // strings above are empty, so there is no spot to work on; code must accept an enabled option
    // with no tracks.
    OptionList::madd(418, 0, QStringLiteral("redeyeEnable"), tr("Enable Redeye Removal"), group("Redeye"), tr("Enable Redeye Removal"), true, true, 0x1000, QStringLiteral("Redeye"));
    OptionList::madd(1198, 0, QStringLiteral("watermark_mode"), tr("Watermark mode (image/text)"), group("Watermark"), QString(), 0, 0, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1199, 0, QStringLiteral("watermark_imageFilename"), tr("Watermark image filename"), group("Watermark"), tr("watermark image filename"), QString(), QString(), 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1200, 0, QStringLiteral("watermark_text"), tr("Watermark text"), group("Watermark"), tr("watermark text"), QString(), QString(), 0x1000, QStringLiteral("Watermark"));
    // The angle brackets mark this as a stand-for value and not the name of a font. It is not
    // translated, so code can compare with the exact text before asking for a font family.
    OptionList::madd(1201, 0, QStringLiteral("watermark_fontName"), tr("Watermark font name"), group("Watermark"), QString(), QStringLiteral("<default>"), QStringLiteral("<default>"), 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1202, 0, QStringLiteral("watermark_fontColor"), tr("Watermark font color"), group("Watermark"), tr("Chose your watermark color"), QStringLiteral("#ffffff"), QStringLiteral("#ffffff"), 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1203, 0, QStringLiteral("watermark_fontItalic"), tr("Watermark font Italic style"), group("Watermark"), tr("Italicize text"), false, false, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1204, 0, QStringLiteral("watermark_fontUnderline"), tr("Watermark font Underline style"), group("Watermark"), tr("Place a line under the text"), false, false, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1205, 0, QStringLiteral("watermark_fontBold"), tr("Watermark font Bold style"), group("Watermark"), tr("Increase weight of text font"), false, false, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1206, 0, QStringLiteral("watermark_fontStrikeout"), tr("Watermark font Strike out style"), group("Watermark"), tr("Place a line through the text"), false, false, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1207, 0, QStringLiteral("watermark_alignment"), tr("Watermark alignment"), group("Watermark"), tr("Position of text or watermark on the image"), 3, 3, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1208, 0, QStringLiteral("watermark_basesize"), tr("Watermark base size"), group("Watermark"), tr("Reference point for the Size percentage set for the watermark"), 2, 2, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1209, 0, QStringLiteral("watermark_rotation"), tr("Watermark rotation"), group("Watermark"), tr("Angle of rotation in degrees"), 0, 0, 0x1000, QStringLiteral("Watermark"));
    // By the description this is a percentage of the reference chosen in watermark_basesize: with
    // a reference length of 4000 pixels, 10 gives 400. Changing the reference therefore changes
    // the size of the mark while this value stays the same.
    OptionList::madd(1210, 0, QStringLiteral("watermark_size"), tr("Watermark size"), group("Watermark"), tr("Size of text or watermark as a percentage relative to Size Reference selected"), 10, 10, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1211, 0, QStringLiteral("watermark_hpos"), tr("Watermark horizontal position"), group("Watermark"), tr("Distance from left or right edge (as percentage of total width)"), 0, 0, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1212, 0, QStringLiteral("watermark_vpos"), tr("Watermark vertical position"), group("Watermark"), tr("Distance from top or bottom edge (as percentage of total height)"), 0, 0, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1213, 0, QStringLiteral("watermark_opacity"), tr("Watermark opacity"), group("Watermark"), tr("Transparency level of watermark (percentage)"), 50, 50, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1214, 0, QStringLiteral("watermark_hskew"), tr("Watermark H-Skew"), group("Watermark"), QString(), 0, 0, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1215, 0, QStringLiteral("watermark_vskew"), tr("Watermark V-Skew"), group("Watermark"), QString(), 0, 0, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1216, 0, QStringLiteral("watermark_hproject"), tr("Watermark H-Project"), group("Watermark"), QString(), 0, 0, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1217, 0, QStringLiteral("watermark_vproject"), tr("Watermark V-Project"), group("Watermark"), QString(), 0, 0, 0x1000, QStringLiteral("Watermark"));
    // Stretch is a scale, so its neutral value is 100 and not the 0 used for skew and projection
    // above: 100 / 100 = 1 keeps the size. A zero here would shrink the mark to nothing.
    OptionList::madd(1218, 0, QStringLiteral("watermark_hstretch"), tr("Watermark H-Stretch"), group("Watermark"), QString(), 100, 100, 0x1000, QStringLiteral("Watermark"));
    OptionList::madd(1219, 0, QStringLiteral("watermark_vstretch"), tr("Watermark V-Stretch"), group("Watermark"), QString(), 100, 100, 0x1000, QStringLiteral("Watermark"));
    // The switch is declared last although its id, 1197, is the lowest of the watermark rows. It
    // is off in both tables, so the text, size and opacity values above have no effect until it is
    // set.
    OptionList::madd(1197, 0, QStringLiteral("watermark_enabled"), tr("Enable Watermark"), group("Watermark"), tr("Enable watermark (text or image)"), false, false, 0x1000, QStringLiteral("Watermark"));
    // Ours, beyond the catalogue's own rows: the look of the raw colour conversion, which the
    // settings panels' combo edits (it lists the looks in another order).
    OptionList::madd(234, 0, QStringLiteral("newTone"), tr("Look"), group("Look"), tr("The look profile of the raw color conversion"), 4, 4, 0x1800, QStringLiteral("CameraRgbToWorkingspace_Rendered"));
}

} // namespace

// Creates the two static tables, fills them with built-in and plug-in options and finalizes them.
// Call it after the translators are installed, since the labels are fixed here, and before
// anything reads a default. The null test is no lock, so the first call should come from one
// thread, before others use the tables.
void OptionList::buildFactoryDefaults()
{
    // Makes repeated calls harmless: a second pass would replace both tables and leave pointers
    // into the old ones behind. Since s_table is set before the rows are added, a nested call made
    // during filling also returns here, but it then sees tables that are not complete.
    if (s_table)
        return; // built already: the tables never change after start-up
    registerArrayTypes();
    // Both tables must exist before the first row, because madd is static and is given no table to
    // write to. They are allocated with plain new and not deleted here, so they stay for the life
    // of the process.
    s_table = new OptionTable;
    s_ZeroTable = new OptionTable;
    declareRows();
    // Plug-in options come after the built-in rows, when both tables already hold the catalogue,
    // and before finalize, so that the finished tables include them.
    registerPluginOptions();
    // Finalizing comes last, once for each table, and covers the rows added so far. Any new source
    // of options has to be called above this line, and both tables need the call since every row
    // belongs to both.
    s_table->finalize();
    s_ZeroTable->finalize();
}
