/*
 * Copies a clone region's offset and composition mode and stores them as XMP properties; the mode
 * alone is also kept as a preference. The XMP serializer works through ICloneRegion, so an
 * override of a setter takes part in loading. Its calls report failure by returning false and let
 * no XMP exception out.
 */
#include "Regions/CloneRegion.h"

#include "Globals/Globals.h"
#include "Regions/RegionXmp.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QTextStream>

CloneRegionBase::CloneRegionBase(const CloneRegionBase* other)
{
    // A null source leaves the defaults: offset (50, 50) and Clone mode.
    if (other) {
        m_offset = other->offset();
        m_mode = other->compositionMode();
    }
}

void CloneRegionBase::loadPrefs(const char* word)
{
    if (!globals)
        return;
    const QString key = QStringLiteral("regions/") + QLatin1String(word) + QStringLiteral("/compositionMode");
    // Clone is the fallback, and Clone to Blemish is the accepted range.
    m_mode = eCompositionMode(lmv::readEnum(globals->settings, key, Clone, Clone, Blemish));
}

void CloneRegionBase::savePrefs(const char* word) const
{
    if (!globals)
        return;
    // Must match the key built in loadPrefs(), or the saved mode would not be found again.
    const QString key = QStringLiteral("regions/") + QLatin1String(word) + QStringLiteral("/compositionMode");
    globals->settings.setValue(key, int(m_mode));
}

bool CloneRegionXmpSerializer::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns, ICloneRegion* region)
{
    if (!region)
        return false;
    const QByteArray uri = ns.toUtf8();
    try {
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:cloneVersion").constData(), "1", 0);
        const QPoint o = region->offset();
        // Written as two numbers with a space between, such as "50 50" or "-12 30", which the
        // loader's stream splits again.
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:cloneOffset").constData(),
                         XQString(QStringLiteral("%1 %2").arg(QString::number(o.x()), QString::number(o.y()))), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:compositionMode").constData(),
                         XQString(QString::number(int(region->compositionMode()))), 0);
    } catch (const XMP_Error& e) {
        regionxmp::logError("CloneRegionXmpSerializer::saveXMP:", e);
        return false;
    } catch (...) {
        qDebug("CloneRegionXmpSerializer::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return true;
}

bool CloneRegionXmpSerializer::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns, ICloneRegion* region)
{
    if (!region)
        return false;
    const QByteArray uri = ns.toUtf8();
    bool ok = false;
    try {
        XQString text;
        // Only a version above 1 is refused, before the region is touched. A missing or
        // non-numeric version passes.
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:cloneVersion").constData(), &text, nullptr)
            && text.value().toInt() > 1)
            return false;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:cloneOffset").constData(), &text,
                             nullptr)) {
            QString s = text.value();
            QTextStream in(&s);
            // Text that does not parse leaves zeros, and the offset still counts as found.
            int x = 0, y = 0;
            in >> x >> y;
            region->setOffset(QPoint(x, y));
            // The offset alone decides success; without a stored mode the region keeps the one it
            // has.
            ok = true;
        }
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:compositionMode").constData(), &text,
                             nullptr))
            region->setCompositionMode(ICloneRegion::eCompositionMode(
                lmv::wholeFrom(text.value(), QStringLiteral("breg:compositionMode"), ICloneRegion::Clone, ICloneRegion::Clone, ICloneRegion::Blemish)));
    } catch (const XMP_Error& e) {
        regionxmp::logError("CloneRegionXmpSerializer::loadXMP:", e);
        // The offset may already be set by now, so false does not promise an unchanged region.
        return false;
    } catch (...) {
        qDebug("CloneRegionXmpSerializer::loadXMP:  Unknown XMP Error.");
        return false;
    }
    return ok;
}
