/*
 * Runs as a task that may be entered twice: the first run builds a TIFF or JPEG output asset as
 * its child and waits for it, and the run after the wake-up collects the result. A non-null
 * m_output tells the two apart. Success drops both the output and the image, so another run needs
 * a new setImage() first.
 */
#include "Asset/CDebugImageOutAsset.h"

#include "Asset/JpegOutputAsset.h"
#include "Asset/TiffOutputAsset.h"
#include "Pipe/TileStack.h"

#include <QDebug>

CDebugImageOutAsset::CDebugImageOutAsset(const BaseAssetPtr& parent) : Asset(parent, Asset::s_allocator)
{
    // File type 1 is the 8-bit TIFF in run(), so without a setOutputFormat() call the image goes
    // to "DebugImage.tiff".
    m_format.fileformat = 1;
    m_format.rename = BString("DebugImage");
}

CDebugImageOutAsset::~CDebugImageOutAsset() = default;

void CDebugImageOutAsset::setImage(const BaseAssetPtr& image) { m_image = image; }

void CDebugImageOutAsset::setOutputFormat(const FileOutputFormat& format) { m_format = format; }

TMReturnStatus CDebugImageOutAsset::run()
{
    if (m_image.isNull()) {
        qDebug("CDebugImageOutAsset::run() - image is NULL.");
        return finishRun(1);
    }
    if (!m_output.isNull()) {
        // An output that failed ends this task with its code instead of being waited on again.
        const int woken = wakeError();
        if (woken != 0) {
            // The image is kept, so a later run can start over with a fresh output.
            m_output = AssetPtr<OutputAsset>();
            return finishRun(woken);
        }
        AutoUser user;
        user.record(m_output.get());
        // The wait list comes back locked: it is unlocked here when the output is already valid,
        // and handed on still locked with Blocked otherwise.
        TMWaitList* list = m_output->waitRedispatch();
        if (!m_output->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
        m_output = AssetPtr<OutputAsset>();
        m_image = BaseAssetPtr();
        m_valid = true;
        touch();
        return finishRun(0);
    }
    OutputAsset* output = nullptr;
    const QString base = m_format.rename.toQString();
    // Type 1 gives 8-bit and type 2 gives 16-bit TIFF.
    if (m_format.fileformat == 1 || m_format.fileformat == 2) {
        auto* tiff = new TiffOutputAsset(BaseAssetPtr(this));
        tiff->setFileName(BString(base + QStringLiteral(".tiff")));
        tiff->set16Bit(m_format.fileformat == 2);
        output = tiff;
    } else if (m_format.fileformat == 0) {
        auto* jpeg = new JpegOutputAsset(BaseAssetPtr(this));
        jpeg->setFileName(BString(base + QStringLiteral(".jpg")));
        jpeg->setQuality(m_format.quality);
        output = jpeg;
    } else {
        touch();
        return finishRun(0);
    }
    output->setImage(AssetPtr<TileStack>(AssetRef(m_image)));
    output->setAllowOverwrite(m_format.allowoverwrite);
    // Stored before the wait, so that the run after a wake-up finds this output and does not
    // create a second one.
    m_output = AssetPtr<OutputAsset>(output);
    AutoUser user;
    user.record(output);
    TMWaitList* list = output->waitRedispatch();
    if (!output->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
    m_output = AssetPtr<OutputAsset>();
    m_image = BaseAssetPtr();
    m_valid = true;
    touch();
    return finishRun(0);
}
