/*
 * Finds the profile a tile stack's numbers are in and turns rows of them into screen pixels.
 * stackProfile() answers from the stack or its pipe, and a Converter made for that profile holds
 * one transform until it is destroyed. When no transform is built, convert() still fills the
 * output, from the unconverted samples.
 */
#include "Pipe/MonitorConversion.h"

#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/SDKCMFilter.h"
#include "Pipe/TileStack.h"

#include <QDebug>
#include <QFileInfo>

#include <lcms2.h>

namespace {
const char* const kLinear = "Kestravon Linear RGB.icc";
// 16-bit interleaved RGB on both sides, perceptual, always from lcms2 itself: its handle is
// run on the caller's rows.
constexpr int kScreenFlags = 0x109 | ICCManager::kExactTransform;
} // namespace

BString MonitorConversion::stackProfile(TileStack& stack)
{
    // A working space set on the stack itself wins over what the pipe's filters would tell.
    if (stack.workingSpace() >= 0)
        return ICCManager::workingSpace(stack.workingSpace());
    ImagePipeline& pipe = stack.pipe();
    if (pipe.hasFilter(QStringLiteral("WorkingToMonitor")) || !pipe.hasFilter(QStringLiteral("SDKCMFilter")))
        return BString();
    // The main pipe: its tiles leave in the linear working space unless the last colour step
    // converted them to the version's working space.
    if (!stack.runsStep(pipe.filter(QStringLiteral("SDKCMFilter"))->step()))
        return BString(kLinear);
    // Null settings fall back to the linear profile.
    ProcessingSettings* ps = stack.acquireSettings();
    const BString profile = ps ? SDKCMFilter::outputProfile(*ps) : BString(kLinear);
    stack.releaseSettings(ps);
    return profile;
}

MonitorConversion::Converter::Converter(const BString& profile)
{
    if (profile.isEmpty())
        return;
    ICCManager* manager = ICCManager::instance();
    BString monitor;
    if (!manager->getMonitorProfile(monitor, 0))
        return;
    BString chain[4];
    int count = 0;
    chain[count++] = profile;
    const BString proof = globals && globals->useSoftProofing ? globals->softProofingProfile : BString();
    // The proof profile goes in twice, to convert into its space and out again, so the chain has
    // four entries instead of two. Equal source and monitor profiles end the work only without
    // proofing, since a proof can still change the colours.
    if (!proof.isEmpty() && QFileInfo::exists(proof.toQString())) {
        chain[count++] = proof;
        chain[count++] = proof;
    } else if (profile == monitor) {
        return;
    }
    chain[count++] = monitor;
    m_transform = manager->getTransform(count, chain, false, kScreenFlags, nullptr);
    // The handle is borrowed from m_transform, which has to stay held for as long as convert() may
    // run.
    if (m_transform && m_transform->getType() == CM_LCMS)
        m_handle = static_cast<LCMSICCTransform*>(m_transform.data())->m_transform;
    if (!m_handle)
        qDebug().noquote() << QStringLiteral("No transform from \"%1\" to the monitor: shown unconverted")
                                  .arg(profile.toQString());
}

MonitorConversion::Converter::~Converter()
{
    if (m_transform)
        m_transform->releaseTransform();
}

void MonitorConversion::Converter::convert(uint16_t* rgb, int count, QRgb* out)
{
    if (m_handle)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_handle), rgb, rgb, cmsUInt32Number(count));
    // Keeps the high byte of each sample, so 0x80FF becomes 0x80, under full alpha.
    for (int x = 0; x < count; ++x, rgb += 3)
        out[x] = 0xFF000000u | (unsigned(rgb[0] >> 8) << 16) | (unsigned(rgb[1] >> 8) << 8) | unsigned(rgb[2] >> 8);
}
