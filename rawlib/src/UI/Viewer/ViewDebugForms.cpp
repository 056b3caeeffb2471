// Debug stream forms of the frame specification, the frame information and the correction
// step's parameter record.
#include "UI/Viewer/ViewFrameKey.h"

#include "Asset/LumivantAsset.h"

// Writes three plain records to a QDebug stream as labelled text: the two frame records on one
// line each, the correction parameters as a tab-indented block between ruled lines. Each operator
// takes the stream by value, but QDebug copies share one underlying stream, so the returned copy
// carries on the same message and calls can be chained.
QDebug operator<<(QDebug dbg, const ViewFrameSpec& spec)
{
    dbg << "ViewFrameSpec(mip:" << spec.mip << "zoom:" << spec.zoom << "orientation:" << spec.orientation
        << "rev:" << spec.rev << "quality:" << spec.quality << "unity:" << (spec.unity ? "true" : "false") << ")";
    return dbg;
}

QDebug operator<<(QDebug dbg, const ViewFrameInfo& info)
{
    dbg << "ViewFrameInfo(size:" << info.size << ")";
    return dbg;
}

// The trailing space parts the state from the label that follows it.
static const char* onOff(bool on) { return on ? "on " : "off "; }

// The block brings its own line breaks, starting with one, so its header does not run on from text
// already in the message.
QDebug operator<<(QDebug dbg, const LumivantVariables& v)
{
    dbg << "\n===== Lumivant parameters =====\n";
    dbg << "\tTint " << onOff(v.tintOn) << "type " << v.tintType << " scale " << v.tintScale << "\n";
    dbg << "\tVibrancy " << onOff(v.vibrancyOn) << "level " << v.vibrancyLevel << "\n";
    dbg << "\tAuto strength " << onOff(v.autoStrengthOn) << "target " << v.autoStrengthTarget << " ceiling "
        << v.autoStrengthCeiling << "\n";
    dbg << "\tContrast " << onOff(v.contrastOn) << "degree " << v.contrastDegree << " mode " << v.contrastMode
        << " black enhance " << v.blackEnhance << "\n";
    dbg << "\tSharpen " << onOff(v.sharpenOn) << "scale " << v.sharpenScale << "\n";
    dbg << "\tSkin Tone " << onOff(v.skinToneOn) << "scale " << v.skinToneScale << " bias " << v.skinToneBias
        << " bias scale " << v.skinToneBiasScale << "\n";
    dbg << "\tDCF " << onOff(v.dcfOn) << "mode " << v.dcfMode << " diffusion " << onOff(v.dcfDiffusion) << "\n";
    dbg << "=====================================\n";
    return dbg;
}
