// The XML form of a preset: the "profile" element with its names, flags, the "correction"
// element of block 0, the "correctionLayerN" elements of blocks 1 to 3 and the icons. Every
// value is one text element; the tables below give each key its field and its text form.
#include "ParameterHelpers.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "lmv/BoundedSetting.h"
#include "lmv/PresetRanges.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Turns a preset into its XML element and back by walking tables that tie each element name to a
// field's offset and a kind of text. The kind chosen here decides both directions: valueText makes
// the text and readValue parses it, so a new kind needs a case in each. Writing starts in toXml,
// which picks a layout by the preset's version; reading starts in fromXml, which takes the
// elements in any order and settles what depends on the version at the end. Block 0 goes through
// the correction tables, the later blocks and their masks through the layer tables. The readers
// share one rule: each element they meet is consumed up to its end tag, whether it is used or not.
enum class Kind {
    Bool,
    // The field must be an int32_t, since it is read and written through a pointer of that type.
    Int,
    IntPlusOne,  // 0-based in the record, 1-based in files
    // A uint32_t, parsed by way of 64 bits because its upper half does not fit an int.
    Unsigned,
    Real,
    Hundredths,  // a fraction 0..1 written as a whole number of hundredths
    Guid,
    GradFilters,  // the stack's graduated-filter switch, not a field of the block
};

// One element and the field behind it. Nothing records which structure the offset belongs to, so a
// table must be used only with the record its macro was written for.
struct Key {
    // Serves as the element name and also as the name under which the range of the value is looked
    // up.
    const char* name;
    Kind kind;
    // Bytes from the start of the record handed to valueText or readValue; not used for
    // GradFilters.
    size_t offset;
};

// The element name is the field name turned into text, so renaming a field of LMVParams also
// renames its element, and presets saved earlier would no longer match.
#define K(name, kind) {#name, Kind::kind, offsetof(LMVParams, name)}
#define K_AS(key, field, kind) {key, Kind::kind, offsetof(LMVParams, field)}

// The "correction" element, in written order.
const Key kCorrection[] = {
    K(tintOn, Bool), K(tintScale, Hundredths), K(TCCOn, Bool), K(TCC, Int), K(exposureOn, Bool), K(ASSOn, Bool),
    K(aggressive, Int), K(governor, Int), K(contrastOn, Bool), K(strength, Int), K(contrast, Hundredths),
    K(sharpenOn, Bool), K(shrp_scal_1, Real), K(skinToneCorrectionOn, Bool), K(skinToneScale, Real),
    K(DCFOn, Bool), K(DCF, Int), K(noiseRemovalOn, Bool), K(presetNumber, Int), K(noiseStrength, Int),
    K(noiseDetail, Int), K(tintMethod, Int), K(contrastMode, Int), K(skinDepthOn, Bool), K(skinDepth, Int),
    K(skinDepthBias, Int), K(fbSmoothOn, Bool), K(fbSmooth, Int), K(fbSmoothMode, IntPlusOne),
    K(fbEyeEnlargeOn, Bool), K(fbEyeEnlarge, Int), K(fbEyeEnhanceOn, Bool), K(fbEyeEnhance, Int),
    K(fbTeethOn, Bool), K(fbTeeth, Int), K(bComplexionAdjustment, Bool), K(lvOpacity, Int),
    K(fbEyeCirclesOn, Bool), K(fbEyeCircles, Int), K(fbCatchlightOn, Bool), K(fbCatchlight, Int),
    K(fbFaceSlimOn, Bool), K(fbFaceSlim, Int), K(fbBlemishOn, Bool), K(fbBlemish, Int), K(fbDeflashOn, Bool),
    K(fbDeflash, Int), K(fbCatchlightMode, Int), K(iDynamicRangeMode, Int), K(fbEyeCircles, Int),
    K(fbSkinToningOn, Bool), K(fbSkinToning, Int), K(fbSkinToningMode, IntPlusOne),
    K(fbSkinToningType, IntPlusOne), K(fbSmoothType, IntPlusOne), K(fbLipSharpOn, Bool), K(fbLipSharp, Int),
    K(fbLipSharpType, IntPlusOne), K(fbBlushOn, Bool), K(fbBlush, Int), K(lightDiffusionOn, Bool),
    K(colorSkinToning, Unsigned), K(colorBlush, Unsigned), K(iBlackEnhance, Int), K(iHighlightPreservation, Int),
    K(bHighlightPreservation, Bool), K(inLUT, Guid), K(binLUT, Bool), K(outLUT, Guid), K(boutLUT, Bool),
    K(iOutLUTstrength, Int), K(iInLUTstrength, Int), K(bFAE, Bool), K(bPreprocessEV, Bool), K(iPreprocessEV, Int),
    K(bNeutralDensity, Bool), K(iNeutralDensity, Int), K(bBuiltinOutLutVibrancy, Bool),
    K(iBuiltinOutLutVibrancy, Int), K(bBuiltinInLutSky, Bool), K(guidBuiltinInlutSky, Guid),
    K(iBuiltinInLutSky, Int), K(bBuiltinInLutFoliage, Bool), K(guidBuiltinInlutFoliageGreen, Guid),
    K(iBuiltinInLutFoliageGreen, Int), K(guidBuiltinInlutFoliageBrown, Guid), K(iBuiltinInLutFoliageBrown, Int),
    K(iLightDiffusion, Int), K(iFidelity, Int), K(iDeltaR, Int), K(iDeltaG, Int), K(iDeltaB, Int),
    K(iFinishPositiveContrast, Int), K(bFinishPositiveContrast, Bool), K(iLocalContrast, Int),
    K(bLocalContrast, Bool), K(iDynamic, Int), K(bDynamic, Bool), K(iDynamicLMVStackMode, Int),
    K(iDynamicWB, Int), K(bgm_iBG, Int), K(bgm_iFG, Int), K(bgm_iTolerance, Int), K(bgm_iExposure, Int),
    K(bGroupTone, Bool), K(bGroupColor, Bool), K(bGroupDetails, Bool), K(bGroupFace, Bool), K(bGroupEyes, Bool),
    K(bGroupSkin, Bool), K(bGroupMakeup, Bool), K(bGroupLooks, Bool), K(bGroupPreprocess, Bool),
    {"bGroupGradfilter", Kind::GradFilters, 0}, K(bGroupQuickCorrect, Bool),
};
// Adding or removing a key stops the build here, as a reminder to look at kFirstGroupKey, which is
// a position counted by hand.
static_assert(sizeof kCorrection / sizeof kCorrection[0] == 115, "the correction element has 115 keys");
// 115 keys less the last eleven gives 104. A key put in before "bGroupTone" would make these 116
// and 105; readCorrection uses the position to tell whether a file carries group switches.
constexpr int kFirstGroupKey = 104;  // "bGroupTone" .. "bGroupQuickCorrect": the last eleven

// Older names read into the same fields; the current name wins when both are present.
const struct {
    const char* alias;
    // Must be a name in kCorrection; the old element then takes over that key's field, kind and
    // range.
    const char* name;
    // The current name again as a QString, because findKey takes a QStringRef and that needs a
    // string which outlives it.
    QString nameText;
} kAliases[] = {{"noiseDetails", "noiseDetail", QStringLiteral("noiseDetail")},
                {"whiteBalanceType", "tintMethod", QStringLiteral("tintMethod")}};

// The layer elements' block fields, in written order; the mask keys follow them.
const Key kLayer[] = {
    K(bFinishTemp, Bool), K(iFinishTemp, Int), K(bFinishTint, Bool), K(iFinishTint, Int),
    K(bFinishExposure, Bool), K(iFinishExposure, Int), K(bFinishBlacks, Bool), K(iFinishBlacks, Int),
    K(bFinishShadows, Bool), K(iFinishShadows, Int), K(bFinishHighlights, Bool), K(iFinishHighlights, Int),
    K(bFinishWhites, Bool), K(iFinishWhites, Int), K(bFinishSaturation, Bool), K(iFinishSaturation, Int),
    K(bFinishVibrancy, Bool), K(iFinishVibrancy, Int), K(bFinishContrast, Bool), K(iFinishContrast, Int),
    K(bBuiltinInLutSky, Bool), K(iBuiltinInLutSky, Int), K(guidBuiltinInlutSky, Guid),
    K(bBuiltinInLutFoliage, Bool), K(iBuiltinInLutFoliageGreen, Int), K(guidBuiltinInlutFoliageGreen, Guid),
    K(iBuiltinInLutFoliageBrown, Int), K(guidBuiltinInlutFoliageBrown, Guid),
};

// Takes the element name apart from the field, as mask elements carry the prefix "mask.", and
// measures the offset in LMVMask and not in LMVParams.
#define M(key, field, kind) {key, Kind::kind, offsetof(LMVMask, field)}
const Key kMask[] = {
    M("mask.type", type, Int),         M("mask.invert", invert, Bool),   M("mask.centerX", centerX, Real),
    M("mask.centerY", centerY, Real),  M("mask.width", width, Real),     M("mask.height", height, Real),
    M("mask.radius", radius, Real),    M("mask.feather", feather, Real), M("mask.angle", angle, Real),
    M("mask.transparency", transparency, Real),
};
// Kept out of kLayer because it is written after the mask keys, although it is a field of the
// block and not of the mask.
const Key kLayerSwitch = K(bGroupFinishing, Bool);
#undef M

// The version-2 "correction": a switch is written on only where its group's switch is on too.
enum class V2 { Plain, Color, Tone, Details, Skin, Eyes, Face, Makeup, CappedHundredths, Over100, Renamed };
// A row of the version-2 table: the field, the rule that makes its text, and the element name
// where that differs from the field's.
struct V2Key {
    Key key;
    // The rule can overrule the key's kind: the group rules read the field as a bool, Over100 as
    // an int32_t and CappedHundredths as a float, so the field must be of that type.
    V2 rule;
    // Null means that the key's own name is written.
    const char* writtenAs;
};
const V2Key kCorrectionV2[] = {
    {K(tintOn, Bool), V2::Color, nullptr}, {K(tintScale, Hundredths), V2::CappedHundredths, nullptr},
    {K(TCCOn, Bool), V2::Color, nullptr}, {K(TCC, Int), V2::Plain, nullptr},
    {K(exposureOn, Bool), V2::Tone, nullptr}, {K(ASSOn, Bool), V2::Plain, nullptr},
    {K(aggressive, Int), V2::Plain, nullptr}, {K(governor, Int), V2::Plain, nullptr},
    {K(contrastOn, Bool), V2::Tone, nullptr}, {K(strength, Int), V2::Plain, nullptr},
    {K(contrast, Hundredths), V2::Plain, nullptr}, {K(sharpenOn, Bool), V2::Details, nullptr},
    {K(shrp_scal_1, Real), V2::Plain, nullptr}, {K(skinToneCorrectionOn, Bool), V2::Skin, nullptr},
    {K(skinToneScale, Real), V2::Plain, nullptr}, {K(DCFOn, Bool), V2::Color, nullptr},
    {K(DCF, Int), V2::Plain, nullptr}, {K(iFidelity, Int), V2::Over100, "DCFLevel"},
    {K(noiseRemovalOn, Bool), V2::Details, nullptr}, {K(presetNumber, Int), V2::Plain, nullptr},
    {K(noiseStrength, Int), V2::Plain, nullptr}, {K(noiseDetail, Int), V2::Plain, nullptr},
    {K(tintMethod, Int), V2::Plain, nullptr}, {K(contrastMode, Int), V2::Plain, nullptr},
    {K(skinDepthOn, Bool), V2::Tone, nullptr}, {K(skinDepth, Int), V2::Plain, nullptr},
    {K(skinDepthBias, Int), V2::Plain, nullptr}, {K(fbSmoothOn, Bool), V2::Skin, nullptr},
    {K(fbSmooth, Int), V2::Plain, nullptr}, {K(fbSmoothMode, IntPlusOne), V2::Plain, nullptr},
    {K(fbEyeEnlargeOn, Bool), V2::Eyes, nullptr}, {K(fbEyeEnlarge, Int), V2::Plain, nullptr},
    {K(fbEyeEnhanceOn, Bool), V2::Eyes, nullptr}, {K(fbEyeEnhance, Int), V2::Plain, nullptr},
    {K(fbTeethOn, Bool), V2::Face, nullptr}, {K(fbTeeth, Int), V2::Plain, nullptr},
    {K(bComplexionAdjustment, Bool), V2::Plain, nullptr}, {K(lvOpacity, Int), V2::Plain, nullptr},
    {K(fbEyeCirclesOn, Bool), V2::Eyes, nullptr}, {K(fbEyeCircles, Int), V2::Plain, nullptr},
    {K(fbCatchlightOn, Bool), V2::Eyes, nullptr}, {K(fbCatchlight, Int), V2::Plain, nullptr},
    {K(fbCatchlightMode, Int), V2::Plain, nullptr}, {K(fbFaceSlimOn, Bool), V2::Face, nullptr},
    {K(fbFaceSlim, Int), V2::Plain, nullptr}, {K(fbBlemishOn, Bool), V2::Skin, nullptr},
    {K(fbBlemish, Int), V2::Plain, nullptr}, {K(fbDeflashOn, Bool), V2::Skin, nullptr},
    {K(fbDeflash, Int), V2::Plain, nullptr}, {K(iDynamicRangeMode, Int), V2::Plain, nullptr},
    {K(fbSkinToningOn, Bool), V2::Makeup, nullptr}, {K(fbSkinToning, Int), V2::Plain, nullptr},
    {K(fbSkinToningMode, IntPlusOne), V2::Plain, nullptr}, {K(fbSkinToningType, IntPlusOne), V2::Plain, nullptr},
    {K(fbSmoothType, IntPlusOne), V2::Plain, nullptr}, {K(fbLipSharpOn, Bool), V2::Face, nullptr},
    {K(fbLipSharp, Int), V2::Plain, nullptr}, {K(fbLipSharpType, IntPlusOne), V2::Plain, nullptr},
    {K(fbBlushOn, Bool), V2::Makeup, nullptr}, {K(fbBlush, Int), V2::Plain, nullptr},
    {K(lightDiffusionOn, Bool), V2::Tone, nullptr}, {K(iLightDiffusion, Int), V2::Over100, "lightDiffusionLevel"},
    {K(iBlackEnhance, Int), V2::Renamed, "blackEnhance"}, {K(iHighlightPreservation, Int), V2::Plain, nullptr},
    {K(bHighlightPreservation, Bool), V2::Plain, nullptr}, {K(bFAE, Bool), V2::Renamed, "FAEOn"},
};
// Checks the number of rows only; a wrong rule or a changed order would still build.
static_assert(sizeof kCorrectionV2 / sizeof kCorrectionV2[0] == 66, "the version-2 correction has 66 keys");
#undef K
#undef K_AS

using Range = lmv::PresetRange;

// A name the table does not hold is a whole number of any size the field can take.
const Range& rangeOf(const char* name)
{
    // Static because rangeOf returns a reference, which must stay valid after the call.
    static const Range whole{"", INT_MIN, INT_MAX};
    const Range* r = lmv::presetRangeOf(name);
    return r ? *r : whole;
}

// Reads the field at an offset as a T, with no check. T must be the field's exact type: taking a
// bool for an int32_t would also read or overwrite the bytes after it.
template <typename T>
T& at(void* record, size_t offset)
{
    return *reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}

// Lower case matters, because exactTrue accepts this spelling alone.
QString trueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Six significant digits hide the noise of a float widened to double: 0.1f is written "0.1" and
// not "0.100000001". Further digits are lost, so 1234.5678 becomes "1234.57". The decimal sign is
// a point in every locale.
QString realText(double value)
{
    return QString::number(value, 'g', 6);
}

// value × 100 truncated toward zero, after a small tolerance away from zero: the nearest float
// to 0.53 is 0.52999997, which must still be written "53".
int hundredths(float value)
{
    const float scaled = value * 100.0f;
    // The tolerance repairs float error but does not round: 0.537 gives about 53.701 and is
    // written "53". For a negative value it is subtracted, so -0.53 still gives -53.
    return static_cast<int>(scaled + (scaled < 0 ? -1e-3f : 1e-3f));
}

// Makes the text of one field. The record is only read, though the pointer is not const, because
// the same accessor also serves readValue. The stack is used for GradFilters alone, which in turn
// ignores the record.
QString valueText(const Key& key, void* record, const QLMVParams* stack)
{
    switch (key.kind) {
    case Kind::Bool:
        return trueFalse(at<bool>(record, key.offset));
    case Kind::Int:
        return QString::number(at<int32_t>(record, key.offset));
    case Kind::IntPlusOne:
        // A stored 0 is written "1", and a stored -1 is written "0"; readValue takes the one off
        // again.
        return QString::number(at<int32_t>(record, key.offset) + 1);
    case Kind::Unsigned:
        return QString::number(at<uint32_t>(record, key.offset));
    case Kind::Real:
        return realText(at<float>(record, key.offset));
    case Kind::Hundredths:
        return QString::number(hundredths(at<float>(record, key.offset)));
    case Kind::Guid:
        return QString::fromStdString(stringFromGuid(at<LMV_GUID>(record, key.offset)));
    case Kind::GradFilters:
        return trueFalse(stack->gradFiltersEnabled());
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

// A whole number of the text held to the key's range; `fallback` when the text is none.
int wholeOr(const QString& text, const char* name, int fallback)
{
    const Range& r = rangeOf(name);
    // The limits are cut to whole numbers before they are applied.
    return lmv::wholeFrom(text, QLatin1String(name), fallback, int(r.low), int(r.high));
}

// The counterpart of wholeOr for real numbers, with the limits passed on as they stand.
double realOr(const QString& text, const char* name, double fallback)
{
    const Range& r = rangeOf(name);
    return lmv::realFrom(text, QLatin1String(name), fallback, r.low, r.high);
}

// The reverse of valueText: parses the text by the key's kind and stores it in the record, which
// must be the structure the key's offset was taken from.
void readValue(const Key& key, const QString& text, void* record, QLMVParams* stack)
{
    switch (key.kind) {
    case Kind::Bool:
        // Case does not matter here, unlike in the profile-level flags. Any other text, an empty
        // one included, switches the setting off.
        at<bool>(record, key.offset) = text.toLower() == QLatin1String("true");
        break;
    case Kind::Int:
        // A text that is no number gives 0, except for fbSmooth, which falls back to 1.
        at<int32_t>(record, key.offset) = wholeOr(text, key.name, std::strcmp(key.name, "fbSmooth") == 0 ? 1 : 0);
        break;
    case Kind::IntPlusOne:
        // The range is applied to the number as it stands in the file, before the shift: "3" is
        // stored as 2. The fallback is shifted too, so a text that is no number ends as -1.
        at<int32_t>(record, key.offset) = wholeOr(text, key.name, 0) - 1;
        break;
    case Kind::Unsigned: {
        const Range& r = rangeOf(key.name);
        // Values up to 4294967295 must pass, which is beyond an int. Such a key also needs its own
        // entry in the range table, since the default range of rangeOf ends at INT_MAX.
        at<uint32_t>(record, key.offset) =
            uint32_t(lmv::whole64From(text, QLatin1String(key.name), 0, qlonglong(r.low), qlonglong(r.high)));
        break;
    }
    case Kind::Real:
        at<float>(record, key.offset) = float(realOr(text, key.name, 0));
        break;
    case Kind::Hundredths:
        // The range is in hundredths, as in the file, and is applied before the division: "53" is
        // stored as 0.53.
        at<float>(record, key.offset) = float(realOr(text, key.name, 0)) / 100.0f;
        break;
    case Kind::Guid:
        // No range and no fallback apply here; what an unreadable text becomes is up to
        // guidFromString.
        at<LMV_GUID>(record, key.offset) = guidFromString(text.toStdString());
        break;
    case Kind::GradFilters:
        // Goes to the whole stack and leaves the record untouched.
        stack->setGradFiltersEnabled(text.toLower() == QLatin1String("true"));
        break;
    }
}

// Looks a name up from the start of the table, case-sensitively; the first match wins and null
// means unknown. The result points into the table itself, which lets readCorrection work out the
// key's position. Taking the array by reference supplies its length.
template <size_t N>
const Key* findKey(const Key (&table)[N], const QStringRef& name)
{
    for (const Key& key : table)
        if (name == QLatin1String(key.name))
            return &key;
    return nullptr;
}

// Expects the reader on a start tag and leaves it on the matching end tag. Child elements inside a
// value are passed over; by default the reader would raise an error on them and the rest of the
// preset would be lost.
QString elementText(QXmlStreamReader& reader)
{
    return reader.readElementText(QXmlStreamReader::SkipChildElements);
}

// Exact "true": the profile-level flags.
bool exactTrue(const QString& text)
{
    return text == QLatin1String("true");
}

// Reads the children of a names or descriptions list into a map by language, starting on the
// list's own start tag and ending on its end tag. When a language comes twice, the later text
// replaces the earlier one.
QMap<QString, QString> readLanguageList(QXmlStreamReader& reader, QLatin1String child)
{
    QMap<QString, QString> map;
    while (reader.readNextStartElement()) {
        if (reader.name() == child && reader.attributes().hasAttribute(QLatin1String("lang"))) {
            // Copied into a string before elementText moves the reader on, as the attributes
            // belong to the current tag.
            const QString lang = reader.attributes().value(QLatin1String("lang")).toString();
            map.insert(lang, elementText(reader));
        } else {
            // Children of another name, or without a language, are passed over whole; otherwise
            // the loop would step into them and take their children for entries of the list.
            reader.skipCurrentElement();
        }
    }
    return map;
}

}  // namespace

// Writes one child for each language. A QMap is walked in key order, so the same map gives the
// same text each time. An empty map still writes the list element, with nothing in it.
void writeLanguageMap(QXmlStreamWriter& writer, const QMap<QString, QString>& map, const QString& list,
                      const QString& child)
{
    writer.writeStartElement(list);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        writer.writeStartElement(child);
        writer.writeAttribute(QStringLiteral("lang"), it.key());
        writer.writeCharacters(it.value());
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// ---- writing ----------------------------------------------------------------------------------

void Preset::toXml(QXmlStreamWriter& writer, bool clearReadOnly) const
{
    // Any version other than 2, 3 or 4 writes nothing at all. That includes 0, which fromXml
    // stores when the version text is no number.
    if (version == 3 || version == 4)
        writeVersion3Plus(writer, clearReadOnly, version);
    else if (version == 2)
        writeVersion2(writer, clearReadOnly);
}

// Writes the layout shared by versions 3 and 4, which differ in the version number and in how the
// read-only flag is stored.
void Preset::writeVersion3Plus(QXmlStreamWriter& writer, bool clearReadOnly, int v) const
{
    writer.writeStartElement(QStringLiteral("profile"));
    writeNames(writer);
    writeDescriptions(writer);
    writer.writeTextElement(QStringLiteral("uid"), QString::number(uid));
    writer.writeTextElement(QStringLiteral("current"), trueFalse(current));
    // Held in block 0 but written at profile level, outside the "correction" element, and read
    // back from there.
    writer.writeTextElement(QStringLiteral("redeye"), QString::number(params(0)->redeye));
    writer.writeTextElement(QStringLiteral("pristine"), trueFalse(pristine));
    const QString flag = trueFalse(!clearReadOnly && readOnly4);
    if (v == 4) {
        // In version 4 "readonly" is written true for every preset, and the real state stands in
        // "readonly4". An unlocked preset therefore carries true and false, and fromXml takes the
        // second one because the version is 4.
        writer.writeTextElement(QStringLiteral("readonly"), trueFalse(true));
        writer.writeTextElement(QStringLiteral("readonly4"), flag);
    } else {
        writer.writeTextElement(QStringLiteral("readonly"), flag);
    }
    writer.writeTextElement(QStringLiteral("LVVersion"), QString::number(v));
    writeCorrection(writer);
    // Starts at 1, as block 0 has just been written as the correction. Layers without a mask are
    // dropped inside writeCorrectionLayer, so the numbers in a file can have gaps.
    for (int n = 1; n < m_params->count(); ++n)
        writeCorrectionLayer(writer, n);
    writeIcons(writer);
    writer.writeEndElement();
}

// Writes the smaller version-2 layout: one name and one description in place of the language
// lists, and no pristine flag, layers or icons. It has no group switches either, so their effect
// is worked into the single values.
void Preset::writeVersion2(QXmlStreamWriter& writer, bool clearReadOnly) const
{
    const LMVParams* p = params(0);
    writer.writeStartElement(QStringLiteral("profile"));
    writer.writeTextElement(QStringLiteral("name"), name());
    writer.writeTextElement(QStringLiteral("description"), description());
    writer.writeTextElement(QStringLiteral("uid"), QString::number(uid));
    writer.writeTextElement(QStringLiteral("current"), trueFalse(current));
    // Written as 1 or 0 only, with the group switch for the eyes worked in: a stored 2 becomes 1
    // while the group is on and 0 while it is off.
    writer.writeTextElement(QStringLiteral("redeye"), QString::number(p->redeye != 0 && p->bGroupEyes ? 1 : 0));
    writer.writeTextElement(QStringLiteral("readonly"), trueFalse(!clearReadOnly && readOnly));
    writer.writeTextElement(QStringLiteral("LVVersion"), QStringLiteral("2"));
    writeCorrectionVersion2(writer);
    writer.writeEndElement();
}

// The two element names must stay the same as those fromXml and readNames look for; the same goes
// for the descriptions.
void Preset::writeNames(QXmlStreamWriter& writer) const
{
    writeLanguageMap(writer, names, QStringLiteral("names"), QStringLiteral("name"));
}

void Preset::writeDescriptions(QXmlStreamWriter& writer) const
{
    writeLanguageMap(writer, descriptions, QStringLiteral("descriptions"), QStringLiteral("description"));
}

// Writes each picture as base64 text with its format as an attribute; readIcons passes over an
// icon that lacks the attribute. The "icons" element is written even when there are none.
void Preset::writeIcons(QXmlStreamWriter& writer) const
{
    writer.writeStartElement(QStringLiteral("icons"));
    for (const IconRepresentation& r : iconFiles) {
        writer.writeStartElement(QStringLiteral("icon"));
        writer.writeAttribute(QStringLiteral("format"), r.format);
        writer.writeCharacters(QString::fromLatin1(r.data.toBase64()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void Preset::writeCorrection(QXmlStreamWriter& writer) const
{
    // The cast only satisfies valueText, which takes a plain pointer; nothing is changed through
    // it.
    void* block = const_cast<LMVParams*>(params(0));
    writer.writeStartElement(QStringLiteral("correction"));
    // The order of the table is the order in the file.
    for (const Key& key : kCorrection)
        writer.writeTextElement(QLatin1String(key.name), valueText(key, block, m_params));
    writer.writeEndElement();
}

// Writes block 0 for version 2, each value by the rule of its row and, for a few, under another
// element name.
void Preset::writeCorrectionVersion2(QXmlStreamWriter& writer) const
{
    const LMVParams* p = params(0);
    void* block = const_cast<LMVParams*>(p);
    writer.writeStartElement(QStringLiteral("correction"));
    for (const V2Key& e : kCorrectionV2) {
        const QLatin1String name(e.writtenAs ? e.writtenAs : e.key.name);
        QString text;
        switch (e.rule) {
        case V2::Plain:
        case V2::Renamed:
            text = valueText(e.key, block, m_params);
            break;
        case V2::CappedHundredths:
            // Capped above at 1, so 1.2 is written "100"; lower values pass unchanged.
            text = QString::number(hundredths(std::min(at<float>(block, e.key.offset), 1.0f)));
            break;
        case V2::Over100:
            // A whole number of hundredths becomes a fraction: 35 is written "0.35". Dividing by
            // 100.0 and not by 100 keeps the decimals.
            text = realText(at<int32_t>(block, e.key.offset) / 100.0);
            break;
        // Every rule not named above is taken as a group rule, and one missing from this chain
        // would count as Makeup. A new rule therefore needs a case of its own above or a branch
        // here.
        default: {
            const bool group = e.rule == V2::Color     ? p->bGroupColor
                               : e.rule == V2::Tone    ? p->bGroupTone
                               : e.rule == V2::Details ? p->bGroupDetails
                               : e.rule == V2::Skin    ? p->bGroupSkin
                               : e.rule == V2::Eyes    ? p->bGroupEyes
                               : e.rule == V2::Face    ? p->bGroupFace
                                                       : p->bGroupMakeup;
            // A setting that is on inside a group that is off is written "false", because this
            // layout has no other place to say that the group is off.
            text = trueFalse(at<bool>(block, e.key.offset) && group);
        }
        }
        writer.writeTextElement(name, text);
    }
    writer.writeEndElement();
}

// Writes one layer as its block fields, then its mask, then the switch of the layer.
void Preset::writeCorrectionLayer(QXmlStreamWriter& writer, int n) const
{
    // The bounds are tested first, so that mask(n) is asked only for a layer that exists. A layer
    // without a mask leaves no element behind.
    if (n < 1 || n >= m_params->count() || m_params->mask(n)->type == MASK_NONE)
        return;
    void* block = const_cast<LMVParams*>(params(n));
    // Mask keys have offsets into LMVMask, so they need this second record and must not be used
    // with the block.
    void* mask = const_cast<LMVMask*>(m_params->mask(n));
    writer.writeStartElement(QStringLiteral("correctionLayer%1").arg(n));
    for (const Key& key : kLayer)
        writer.writeTextElement(QLatin1String(key.name), valueText(key, block, m_params));
    for (const Key& key : kMask)
        writer.writeTextElement(QLatin1String(key.name), valueText(key, mask, m_params));
    writer.writeTextElement(QLatin1String(kLayerSwitch.name), valueText(kLayerSwitch, block, m_params));
    writer.writeEndElement();
}

// ---- reading ----------------------------------------------------------------------------------

QSharedPointer<Preset> Preset::fromXml(QXmlStreamReader& reader, bool builtIn, float icons)
{
    // The reader must stand on the start tag of the profile, and its children are read up to the
    // end tag. A preset is returned in any case, even when the XML breaks off halfway, so the
    // caller has to ask the reader whether an error occurred.
    QSharedPointer<Preset> preset(new Preset);
    preset->builtIn = builtIn;
    while (reader.readNextStartElement()) {
        // Refers to the reader's own text and holds only until the reader moves on, so each branch
        // compares it first and reads afterwards.
        const QStringRef name = reader.name();
        if (name == QLatin1String("name")) {
            // A single name has no language and is kept under "user", beside any names from a
            // language list.
            preset->names.insert(QStringLiteral("user"), elementText(reader));
        } else if (name == QLatin1String("names")) {
            const auto read = readNames(reader);
            // Merged entry by entry and not assigned, so a "user" name read before stays, unless
            // the list has a "user" entry too.
            for (auto it = read.constBegin(); it != read.constEnd(); ++it)
                preset->names.insert(it.key(), it.value());
        } else if (name == QLatin1String("description")) {
            preset->descriptions.insert(QStringLiteral("user"), elementText(reader));
        } else if (name == QLatin1String("descriptions")) {
            const auto read = readDescriptions(reader);
            for (auto it = read.constBegin(); it != read.constEnd(); ++it)
                preset->descriptions.insert(it.key(), it.value());
        } else if (name == QLatin1String("uid")) {
            preset->uid = wholeOr(elementText(reader), "uid", 0);
        } else if (name == QLatin1String("current")) {
            preset->current = exactTrue(elementText(reader));
        } else if (name == QLatin1String("redeye")) {
            // Goes into block 0, though the element stands outside "correction".
            preset->params(0)->redeye = wholeOr(elementText(reader), "redeye", 0);
        } else if (name == QLatin1String("readonly")) {
            preset->readOnly = exactTrue(elementText(reader));
        } else if (name == QLatin1String("readonly4")) {
            preset->readOnly4 = exactTrue(elementText(reader));
        } else if (name == QLatin1String("LVVersion")) {
            preset->version = wholeOr(elementText(reader), "LVVersion", 0);
        } else if (name == QLatin1String("correction")) {
            preset->readCorrection(reader);
        } else if (name == QLatin1String("pristine")) {
            preset->pristine = exactTrue(elementText(reader));
        } else if (name == QLatin1String("correctionLayer1") || name == QLatin1String("correctionLayer2") ||
                   name == QLatin1String("correctionLayer3")) {
            // The last character is the layer number: "correctionLayer2" gives 2. It is worked out
            // before the call, while the name is still valid.
            preset->readCorrectionLayer(reader, name.right(1).toInt());
        } else if (name == QLatin1String("icons")) {
            // Only zero or not matters here; with zero the pictures are passed over, but the
            // element is still consumed.
            preset->readIcons(reader, icons != 0);
        } else {
            // Unknown elements are passed over with all they contain, so a profile with additional
            // elements still loads.
            reader.skipCurrentElement();
        }
    }
    // Done after the loop, because the version may come later in the file than the flags. For
    // version 4 the value of "readonly" is replaced, as that element is written true for every
    // preset.
    if (preset->version == 4)
        preset->readOnly = preset->readOnly4;
    return preset;
}

QMap<QString, QString> Preset::readNames(QXmlStreamReader& reader)
{
    return readLanguageList(reader, QLatin1String("name"));
}

QMap<QString, QString> Preset::readDescriptions(QXmlStreamReader& reader)
{
    return readLanguageList(reader, QLatin1String("description"));
}

// Appends the pictures to those already held. Without load, each child is still stepped over, so
// the reader ends on the end tag of the list either way.
void Preset::readIcons(QXmlStreamReader& reader, bool load)
{
    while (reader.readNextStartElement()) {
        if (load && reader.name() == QLatin1String("icon") &&
            reader.attributes().hasAttribute(QLatin1String("format"))) {
            IconRepresentation r;
            r.format = reader.attributes().value(QLatin1String("format")).toString();
            // Characters that are not base64, such as line breaks, are ignored in decoding.
            r.data = QByteArray::fromBase64(elementText(reader).toUtf8());
            iconFiles.append(r);
        } else {
            reader.skipCurrentElement();
        }
    }
}

// Reads block 0, in whatever order the elements come, and works out the group switches for files
// that have none.
void Preset::readCorrection(QXmlStreamReader& reader)
{
    LMVParams* block = params(0);
    bool groupKeySeen = false;
    // The current names met so far, whose values an older name must not overwrite.
    QSet<QString> primarySeen;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        const Key* key = findKey(kCorrection, name);
        if (key) {
            primarySeen.insert(name.toString());
        } else {
            for (const auto& alias : kAliases) {
                if (name == QLatin1String(alias.alias)) {
                    // The current name wins, in whichever order the two come.
                    if (!primarySeen.contains(QLatin1String(alias.name)))
                        key = findKey(kCorrection, QStringRef(&alias.nameText));
                    break;
                }
            }
        }
        // An older name whose current name has already been read ends up here too. With
        // noiseDetail 5 followed by noiseDetails 9, the second is passed over and 5 stays.
        if (!key) {
            reader.skipCurrentElement();
            continue;
        }
        // Both lookups return a pointer into kCorrection, so the difference is the position in the
        // table: 104 and up are the group switches.
        if (key - kCorrection >= kFirstGroupKey)
            groupKeySeen = true;
        readValue(*key, elementText(reader), block, m_params);
    }
    // Must follow the loop, as groupIsOn is given the block with the values just read. A single
    // group key in the file turns this off for all of them, and switches the file leaves out then
    // keep what they had. The graduated-filter switch is not worked out here, because it belongs
    // to the stack.
    if (!groupKeySeen) {
        block->bGroupTone = groupIsOn("Tone", block);
        block->bGroupColor = groupIsOn("Color", block);
        block->bGroupDetails = groupIsOn("Details", block);
        block->bGroupFace = groupIsOn("Face", block);
        block->bGroupEyes = groupIsOn("Eyes", block);
        block->bGroupSkin = groupIsOn("Skin", block);
        block->bGroupMakeup = groupIsOn("Makeup", block);
        block->bGroupLooks = groupIsOn("Looks", block);
        block->bGroupPreprocess = groupIsOn("Preprocess", block);
        block->bGroupQuickCorrect = groupIsOn("QuickCorrect", block);
    }
}

// Reads one layer into its block and its mask; the elements may come in any order.
void Preset::readCorrectionLayer(QXmlStreamReader& reader, int n)
{
    if (n < 1 || n >= m_params->count()) {
        // Even a layer the stack has no room for must be consumed, or the loop in fromXml would go
        // on inside it and take its children for profile elements.
        reader.skipCurrentElement();
        return;
    }
    LMVParams* block = params(n);
    LMVMask* mask = m_params->mask(n);
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        // Each table is paired with its own record: kLayer with the block and kMask with the mask.
        // Swapping them would write at offsets of the wrong structure.
        if (const Key* key = findKey(kLayer, name))
            readValue(*key, elementText(reader), block, m_params);
        else if (const Key* maskKey = findKey(kMask, name))
            readValue(*maskKey, elementText(reader), mask, m_params);
        else if (name == QLatin1String(kLayerSwitch.name))
            readValue(kLayerSwitch, elementText(reader), block, m_params);
        else
            reader.skipCurrentElement();
    }
}
