/*
 * Ties each four-character descriptor key to the place of its value in the parameter records, so
 * that one loop or lookup can serve many fields without code for each. Three tables cover the
 * values held per layer, the look identifiers and the face positions, and each has a lookup that
 * returns its entry or null. A separate zero-ended array lists the keys for the reader and is kept
 * by hand, so a key added to a table has to be added there too if it is to be announced.
 */
#include "ScriptKeys.h"

namespace psplugin {

using pshost::fourCharCode;

// These shorthands store a byte offset, not a typed pointer, so the compiler does not check the
// field's type against the form. The letter chosen here must agree with the field as declared in
// LMVParams.
#define B(k, f) {fourCharCode(k), ValueForm::Boolean, false, offsetof(LMVParams, f)}
#define I(k, f) {fourCharCode(k), ValueForm::Integer, false, offsetof(LMVParams, f)}
#define F(k, f) {fourCharCode(k), ValueForm::Float, false, offsetof(LMVParams, f)}
// The M variants take the offset within LMVMask and set the mask flag. The flag is what tells
// equal offsets in the two records apart, so a mask field must not go through the plain variants.
#define MB(k, f) {fourCharCode(k), ValueForm::Boolean, true, offsetof(LMVMask, f)}
#define MI(k, f) {fourCharCode(k), ValueForm::Integer, true, offsetof(LMVMask, f)}
#define MF(k, f) {fourCharCode(k), ValueForm::Float, true, offsetof(LMVMask, f)}

// The form comes from the macro, not from the key's first letter: bMTr holds a float, iHP1 and
// nEx0 hold booleans, and nRE0 an integer. Keys differ by case alone in places, as iILs (sky look)
// and iILS (input LUT strength), and similar keys need not belong together: bFCo switches the
// finishing contrast, whose amount is iFCn, while iFCo is the skin toning colour. The array size
// is fixed in the header: an extra entry does not compile, but a missing one leaves a zeroed entry
// at the end, so change kLayerListKeyCount along with the list.
const LayerListKey kLayerListKeys[kLayerListKeyCount] = {
    // tone and colour
    B("bTi0", tintOn), I("iTi0", tintMethod), F("fTi0", tintScale), B("bTc0", TCCOn), I("iTc0", TCC),
    B("bAs0", ASSOn), B("nEx0", exposureOn), I("iAg0", aggressive), I("iGo0", governor), I("iSt0", strength),
    B("bCo0", contrastOn), F("fCo0", contrast), B("bSh0", sharpenOn), F("fSh0", shrp_scal_1),
    B("bSk0", skinToneCorrectionOn), I("eSk0", iSkinToneReserved), F("fSk0", skinToneScale), B("bDC0", DCFOn),
    I("eDC0", DCF), B("bLi0", lightDiffusionOn),
    // noise, red eye, bias
    B("bNo0", noiseRemovalOn), I("iPr0", presetNumber), I("iSs0", noiseStrength), I("iSd0", noiseDetail),
    I("nRE0", redeye), I("iOp0", lvOpacity), I("iCo0", contrastMode), B("bSd0", skinDepthOn), I("iSd1", skinDepth),
    I("iSm0", skinDepthBias),
    // face
    B("bFs0", fbSmoothOn), I("iFs0", fbSmooth), B("bFt0", fbTeethOn), I("iFt0", fbTeeth), B("bFf0", fbFaceSlimOn),
    I("iFf0", fbFaceSlim), B("bFh0", fbEyeEnhanceOn), I("iFh0", fbEyeEnhance), B("bFl0", fbEyeEnlargeOn),
    I("iFl0", fbEyeEnlarge), B("bFc0", fbEyeCirclesOn), I("iFc0", fbEyeCircles), B("bFcl", fbCatchlightOn),
    I("iFcl", fbCatchlight), B("bFbl", fbBlemishOn), I("iFbl", fbBlemish), B("bFdf", fbDeflashOn),
    I("iFdf", fbDeflash), I("iFcm", fbCatchlightMode), I("iDRm", iDynamicRangeMode), I("iFm0", fbSmoothMode),
    I("iFt1", fbSmoothType), B("bSt0", fbSkinToningOn), I("iSt1", fbSkinToning), I("iTm0", fbSkinToningMode),
    I("iTt0", fbSkinToningType), B("bBl0", fbBlushOn), I("iBl0", fbBlush), B("bLs0", fbLipSharpOn),
    I("iLs0", fbLipSharp), I("iLt0", fbLipSharpType),
    // looks and colours
    I("iOLS", iOutLUTstrength), I("iILS", iInLUTstrength), I("iFCo", colorSkinToning), I("iBCo", colorBlush),
    I("iBEn", iBlackEnhance), I("iHP0", iHighlightPreservation), B("iHP1", bHighlightPreservation),
    // make-up
    B("bMa0", fbMascaraOn), I("iMa0", fbMascara), I("iMa1", fbMascaraType1), I("iMa2", fbMascaraType2),
    B("bEl0", fbEyelinerOn), I("iEl0", fbEyeliner), I("iEl1", fbEyelinerType), B("bEs0", fbEyeshadowOn),
    I("iEs0", fbEyeshadow), I("iEs1", fbEyeshadowType), I("iEs2", colorEyeshadowHi), I("iEs3", colorEyeshadowMed),
    I("iEs4", colorEyeshadowLo), B("bLs1", fbLipstickOn), I("iLs1", fbLipstick), I("iLs2", colorLipstick),
    B("bLl0", fbLiplinerON), I("iLl0", fbLipliner), I("iLl1", colorLipLiner),
    // tool groups
    B("bGTo", bGroupTone), B("bGCo", bGroupColor), B("bGDe", bGroupDetails), B("bGFa", bGroupFace),
    B("bGEy", bGroupEyes), B("bGSk", bGroupSkin), B("bGMa", bGroupMakeup), B("bGLo", bGroupLooks),
    B("bGFi", bGroupFinishing), B("bGPr", bGroupPreprocess), B("bFAE", bFAE),
    // preprocessing and built-in looks
    B("bPre", bPreprocessEV), I("iPre", iPreprocessEV), B("bNeu", bNeutralDensity), I("iNeu", iNeutralDensity),
    B("bOLV", bBuiltinOutLutVibrancy), I("iOLV", iBuiltinOutLutVibrancy), B("bILs", bBuiltinInLutSky),
    I("iILs", iBuiltinInLutSky), B("bILf", bBuiltinInLutFoliage), I("iILf", iBuiltinInLutFoliageGreen),
    I("iILb", iBuiltinInLutFoliageBrown), I("iLDi", iLightDiffusion), I("iFid", iFidelity), I("iDEr", iDeltaR),
    I("iDEg", iDeltaG), I("iDEb", iDeltaB),
    // finishing
    I("iFTe", iFinishTemp), I("iFTi", iFinishTint), I("iFEx", iFinishExposure), I("iFBl", iFinishBlacks),
    I("iFSh", iFinishShadows), I("iFHi", iFinishHighlights), I("iFWh", iFinishWhites), I("iFSa", iFinishSaturation),
    I("iFVi", iFinishVibrancy), I("iFCn", iFinishContrast), B("bFTe", bFinishTemp), B("bFTi", bFinishTint),
    B("bFEx", bFinishExposure), B("bFBl", bFinishBlacks), B("bFSh", bFinishShadows), B("bFHi", bFinishHighlights),
    B("bFWh", bFinishWhites), B("bFSa", bFinishSaturation), B("bFVi", bFinishVibrancy), B("bFCo", bFinishContrast),
    B("bFCp", bFinishPositiveContrast), I("iFCp", iFinishPositiveContrast), B("bLCp", bLocalContrast),
    I("iLCp", iLocalContrast),
    // masks
    MI("iMTy", type), MF("fMCx", centerX), MF("fMCy", centerY), MF("fMWi", width), MF("fMHi", height),
    MF("fMRa", radius), MF("fMFe", feather), MF("fMAn", angle), MB("bMIn", invert), MF("bMTr", transparency),
};

#undef B
#undef I
#undef F
#undef MB
#undef MI
#undef MF

// The last member is signed so that -1 can mean no switch, since 0 is a valid offset. The sky look
// is gated by bBuiltinInLutSky, the same field that bILs carries in the layer table; the two
// foliage looks have no gate here.
const GuidTextKey kGuidTextKeys[5] = {
    {fourCharCode("tILn"), offsetof(LMVParams, inLUT), long(offsetof(LMVParams, binLUT))},
    {fourCharCode("tOLn"), offsetof(LMVParams, outLUT), long(offsetof(LMVParams, boutLUT))},
    {fourCharCode("gILs"), offsetof(LMVParams, guidBuiltinInlutSky), long(offsetof(LMVParams, bBuiltinInLutSky))},
    {fourCharCode("gILf"), offsetof(LMVParams, guidBuiltinInlutFoliageGreen), -1},
    {fourCharCode("gILb"), offsetof(LMVParams, guidBuiltinInlutFoliageBrown), -1},
};

// The key iFId is the face's identifier and differs only in the case of one letter from iFid, the
// fidelity value in the layer table.
const FaceListKey kFaceListKeys[5] = {
    {fourCharCode("iFId"), FaceField::Id},
    {fourCharCode("iFLx"), FaceField::LeftEyeX},
    {fourCharCode("iFLy"), FaceField::LeftEyeY},
    {fourCharCode("iFRx"), FaceField::RightEyeX},
    {fourCharCode("iFRy"), FaceField::RightEyeY},
};

#define K(k) fourCharCode(k)
// The order here differs from that of the layer table, with the text keys placed among the others,
// so an index into one array means nothing in the other. The keys iUb0 and cIFp are listed
// although none of the three tables holds them: all three lookups return null for them, and a
// reader has to treat them apart. The closing 0 marks the end and must stay last.
const pshost::DescriptorKeyID kReaderKeyArray[kReaderKeyArrayLength] = {
    K("bTi0"), K("iTi0"), K("fTi0"), K("bTc0"), K("iTc0"), K("bAs0"), K("nEx0"), K("iAg0"), K("iGo0"), K("iSt0"),
    K("bCo0"), K("fCo0"), K("bSh0"), K("fSh0"), K("bSk0"), K("eSk0"), K("fSk0"), K("bDC0"), K("eDC0"), K("bLi0"),
    K("bNo0"), K("iPr0"), K("iSs0"), K("iSd0"), K("nRE0"), K("iOp0"), K("iCo0"), K("bSd0"), K("iSd1"), K("iSm0"),
    K("bFs0"), K("iFs0"), K("bFt0"), K("iFt0"), K("bFf0"), K("iFf0"), K("bFh0"), K("iFh0"), K("bFl0"), K("iFl0"),
    K("bFc0"), K("iFc0"), K("bFcl"), K("iFcl"), K("bFbl"), K("iFbl"), K("bFdf"), K("iFdf"), K("iFcm"), K("iDRm"),
    K("iFm0"), K("iFt1"), K("bSt0"), K("iSt1"), K("iTm0"), K("iTt0"), K("bBl0"), K("iBl0"), K("bLs0"), K("iLs0"),
    K("iLt0"), K("iUb0"), K("iOLS"), K("tILn"), K("tOLn"), K("iFCo"), K("iBCo"), K("bMa0"), K("iMa0"), K("iMa1"),
    K("iMa2"), K("bEl0"), K("iEl0"), K("iEl1"), K("bEs0"), K("iEs0"), K("iEs1"), K("iEs2"), K("iEs3"), K("iEs4"),
    K("bLs1"), K("iLs1"), K("iLs2"), K("bLl0"), K("iLl0"), K("iLl1"), K("iILS"), K("bGTo"), K("bGCo"), K("bGDe"),
    K("bGFa"), K("bGEy"), K("bGSk"), K("bGMa"), K("bGLo"), K("bGPr"), K("bFAE"), K("bPre"), K("iPre"), K("bNeu"),
    K("iNeu"), K("bOLV"), K("iOLV"), K("bILs"), K("gILs"), K("iILs"), K("bILf"), K("gILf"), K("iILf"), K("gILb"),
    K("iILb"), K("iLDi"), K("iFid"), K("bGFi"), K("iDEr"), K("iDEg"), K("iDEb"), K("iFTe"), K("iFTi"), K("iFEx"),
    K("iFBl"), K("iFSh"), K("iFHi"), K("iFWh"), K("iFSa"), K("iFVi"), K("iFCn"), K("bFTe"), K("bFTi"), K("bFEx"),
    K("bFBl"), K("bFSh"), K("bFHi"), K("bFWh"), K("bFSa"), K("bFVi"), K("bFCo"), K("iMTy"), K("fMCx"), K("fMCy"),
    K("fMWi"), K("fMHi"), K("fMRa"), K("fMFe"), K("fMAn"), K("bMIn"), K("bMTr"), K("cIFp"), K("iFId"), K("iFLx"),
    K("iFLy"), K("iFRx"), K("iFRy"), K("bFCp"), K("iFCp"), K("iHP0"), K("iHP1"), K("bLCp"), K("iLCp"), 0,
};
#undef K

// Scans the table from the start and returns the first match. The pointer refers to the static
// table, so it stays valid and must not be freed. Null means only that the key carries no
// per-layer value; it may still be a look identifier or a face key.
const LayerListKey* findLayerListKey(pshost::DescriptorKeyID key)
{
    for (const LayerListKey& k : kLayerListKeys)
        if (k.key == key)
            return &k;
    return nullptr;
}

// The result gives offsets into LMVParams only, so unlike a layer entry it needs no mask flag to
// choose the record.
const GuidTextKey* findGuidTextKey(pshost::DescriptorKeyID key)
{
    for (const GuidTextKey& k : kGuidTextKeys)
        if (k.key == key)
            return &k;
    return nullptr;
}

// The entry found names a field rather than an offset; pass it to faceField to reach the value.
const FaceListKey* findFaceListKey(pshost::DescriptorKeyID key)
{
    for (const FaceListKey& k : kFaceListKeys)
        if (k.key == key)
            return &k;
    return nullptr;
}

// Returns a reference, so the same mapping serves for reading and for storing a value; it is valid
// only as long as the face itself. Left is eye1 and right is eye2: iFRx leads to RightEyeX and so
// to eye2X.
int32_t& faceField(LMV_FACE& face, FaceField field)
{
    switch (field) {
    case FaceField::Id:
        return face.id;
    case FaceField::LeftEyeX:
        return face.eye1X;
    case FaceField::LeftEyeY:
        return face.eye1Y;
    case FaceField::RightEyeX:
        return face.eye2X;
    case FaceField::RightEyeY:
    // Sharing the last case gives every path a reference to return; a value outside the
    // enumeration would therefore reach eye2Y.
    default:
        return face.eye2Y;
    }
}

}  // namespace psplugin
