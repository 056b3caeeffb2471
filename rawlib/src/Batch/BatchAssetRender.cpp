// The processing phase of a batch item: one output record per pass. A file or gallery record gets
// its preset, scale and post-processing stack and a JPEG or TIFF writer; once the writer is done
// the output is completed (viewer, gallery images and pages). Copies are in BatchAssetCopy.cpp.
#include "Batch/BatchAsset.h"

#include "Asset/AssetManager.h"
#include "Utilities/Image/BImage.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchOutputNames.h"
#include "Batch/BatchServices.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Utilities/FileUtilities.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/JpegOutputAsset.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/PostPipe.h"
#include "Asset/ProxyVersionAsset.h"
#include "Pipe/SDKCMFilter.h"
#include "Asset/SafeFileCommit.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/SystemUtilities.h"
#include "Asset/TiffOutputAsset.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionWriterAsset.h"
#include "Batch/WebGallery.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "XmpToolkit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// False for an empty path, so a caller that adds "/" on false must test for empty first, or a bare
// file name would turn into a path at the root.
bool endsInSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

// An option of the main settings layer, read under the settings' lock.
int mainOption(const AssetPtr<SettingsAsset>& settings, const char* name, bool& found)
{
    found = false;
    if (settings.isNull())
        return 0;
    QMutexLocker lock(settings->dataLock());
    SettingsLayer* main = settings->settings.layerByID(Settings::kMainLayerId);
    if (!main || !main->options)
        return 0;
    return main->options->getInt(QLatin1String(name), 0, found);
}

// The written path of a finished writer: where it stored the bytes, which may differ from the
// name it was given when that name was taken meanwhile.
QString writtenPathOf(OutputAsset* output)
{
    const QString written = output->writtenPath();
    return written.isEmpty() ? QString(output->fileName()) : written;
}

// Stores through a temporary file, so a failed write never leaves half a JPEG under `path`; a
// complete one replaces what was there. The encoded bytes belong to this function and are freed on
// each way out.
bool saveJpegFile(BImage& image, const QString& path, int quality)
{
    int size = 0;
    unsigned char* bytes = image.saveJpegMemory(quality, false, size);
    if (!bytes || size <= 0) {
        delete[] bytes;
        return false;
    }
    QFile file;
    QString temp;
    bool ok = SafeFileCommit::openTemporary(path, file, temp);
    if (ok) {
        ok = file.write(reinterpret_cast<const char*>(bytes), size) == size && file.flush();
        file.close();
        QString target = path;
        // A failed write or flush discards the temporary file and keeps `ok` false. When no
        // temporary file could be opened there is nothing to discard, so this stays inside the
        // branch.
        ok = ok ? SafeFileCommit::commit(temp, target, true) : (SafeFileCommit::discard(temp), false);
    }
    delete[] bytes;
    if (!ok)
        qDebug().noquote() << "Batch: could not write" << path;
    return ok;
}

// Scales `source` into a new image of the size within `box` and stores it as JPEG; false when it
// could not be stored (an empty box has nothing to store).
bool writeScaled(BImage& source, QSize box, const QString& folder, const QString& name, int quality)
{
    // The size can come out 0 on one side even for a real box, since thumbnailSize cuts fractions:
    // 10000x10 in 100x100 gives 100x0. That counts as nothing to store, not as a failure.
    const QSize size = BatchAsset::thumbnailSize(QSize(source.width, source.height), box);
    if (size.width() <= 0 || size.height() <= 0)
        return true;
    BImage scaled(1, size.width(), size.height(), 3, 2, true, 0);
    QRect all(0, 0, source.width, source.height);
    scaled.scale(&source, all);
    return checkAndCreate(folder) && saveJpegFile(scaled, folder + name, quality);
}

} // namespace

double BatchAsset::outputScale(const OutputFormat* format, QSize stack, bool rotated)
{
    // Kept as double so that the divisions by the stack's integer sides below keep their
    // fractions.
    const double w = format->width1, h = format->height1;
    double scale = 1.0;
    switch (format->newscalemode) {
    // Mode 2 fits the stack as it lies and ignores the rotation: 6000x4000 into width 2000 and
    // height 3000 gives min(0.75, 0.333) = 0.333.
    case 2:
        scale = qMin(h / stack.height(), w / stack.width());
        break;
    // Mode 1 fits the picture as it will be seen, so a rotated stack swaps its sides first:
    // 6000x4000 rotated into width 2000 and height 3000 gives min(2000/4000, 3000/6000) = 0.5.
    case 1: {
        const double a = rotated ? stack.height() : stack.width();
        const double b = rotated ? stack.width() : stack.height();
        scale = qMin(w / a, h / b);
        break;
    }
    default:
        scale = 1.0;
        break;
    }
    // The clamp gives exactly 1.0, which lets renderFormat compare with 1.0 and do without a
    // post-processing stack.
    if (format->dontenlarge && scale > 1.0)
        scale = 1.0;
    return scale;
}

// Keeps the proportions and fills the box on its tighter side. In 300x300, an image of 6000x4000
// has r = 1.5, and 450 > 300 makes the width the limit: 300x200. One of 3000x4000 has r = 0.75 and
// becomes 225x300. Fractions are cut, and an image without area gives an invalid size.
QSize BatchAsset::thumbnailSize(QSize image, QSize box)
{
    if (image.height() <= 0 || image.width() <= 0)
        return QSize();
    const double r = double(image.width()) / image.height();
    const int tw = box.width(), th = box.height();
    if (th * r > tw)
        return QSize(tw, int(tw / r));
    return QSize(int(th * r), th);
}

// Entered afresh on each run: need() throws when an asset is not ready, and the next run repeats
// everything from the top. The place in the work is held by m_currentFormat, m_output and
// m_versionWriter, so nothing above the first use of these may have an effect that must not be
// repeated.
void BatchAsset::doProcessing()
{
    AutoUser user;
    need(user, m_version.get());
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    if (master.isNull())
        finishAndThrow(1);
    need(user, master.get());
    AssetPtr<PathAsset> folder = master->pathAsset();
    if (!folder.isNull())
        need(user, folder.get());
    const QString masterPath = master->filePathName();
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    if (!reader.isNull())
        need(user, reader.get());
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    if (!settings.isNull())
        need(user, settings.get());

    // A writer still held means that an earlier run blocked on it after renderFormat had set it
    // up. The record is completed here and not rendered again.
    if (!m_output.isNull()) {
        completeOutput(user);
        // The index moves before advance() may yield to have a preset's settings cleared, so the
        // run after the yield starts with the next record.
        advance();
    }
    // The same resumption for a settings-only record. The field is emptied before advance(), which
    // can throw; otherwise the next run would count the same record twice.
    if (!m_versionWriter.isNull()) {
        need(user, m_versionWriter.get());
        m_versionWriter = AssetPtr<VersionWriterAsset>();
        advance();
    }

    bool found = false;
    // Only the lowest bit matters for the scale: an odd value swaps the sides of the stack in
    // outputScale. The writer later receives the whole value.
    const bool rotated = (mainOption(settings, "autorotate", found) & 1) != 0;

    // Left only by an exception: a block, a yield or the final status.
    for (;;) {
        if (m_currentFormat >= m_item->outputs.size()) {
            // Set before finishItem(), so that valid() is already true when the controller is
            // told.
            m_state = Finished;
            m_postStack = AssetPtr<TileStack>();
            m_output = AssetPtr<OutputAsset>();
            // An output written whole but for its gallery page fails the item: the page is missing.
            const TMReturnStatus done = finishItem(m_pageFailed ? 1 : 0);
            touch();
            throw done;
        }
        // Must be set before the last record is rendered: outputComplete() reports to the
        // controller only once this is true, and a writer may finish before this phase runs again.
        if (m_currentFormat == m_item->outputs.size() - 1)
            m_almostDone = true;
        OutputFormat* format = m_item->outputs.at(m_currentFormat);
        // A null entry gets a type that matches no branch below and is passed over.
        const int type = format ? format->getType() : OutputFormat::null;
        if (m_item->copyOnly && type != OutputFormat::copy) {
            advance();
            continue;
        }
        if (type == OutputFormat::file || type == OutputFormat::gallery) {
            // May throw before a writer exists, to have a preset pushed or to wait for the stack.
            // m_output is then still null and m_currentFormat unchanged, so the next run enters it
            // again for the same record.
            renderFormat(static_cast<FileOutputFormat*>(format), m_currentFormat, rotated, user);
            if (!m_output.isNull())
                need(user, m_output.get());
            if (!m_versionWriter.isNull())
                need(user, m_versionWriter.get());
            // Both were valid at once: complete in this same pass.
            if (!m_output.isNull())
                completeOutput(user);
            m_versionWriter = AssetPtr<VersionWriterAsset>();
        } else if (type == OutputFormat::copy) {
            copyMaster(static_cast<CopyOutputFormat*>(format), user);
        }
        advance();
    }
}

// The first preset in the list that exists and loads is merged into the version's settings, and
// the rest are not looked at. One that is absent or unreadable gives way to the next; false means
// that none was applied and the settings are as they were.
bool BatchAsset::applyPreset(FileOutputFormat* format)
{
    // absolutePath() drops the last component: a home of "/a/presets" gives "/a", while
    // "/a/presets/" gives "/a/presets".
    const QString home = QFileInfo(BatchServices::presetsHome()).absolutePath();
    for (const QString& name : format->presets) {
        const QString path = home + QLatin1Char('/') + name + QStringLiteral(".xmp");
        if (!QFileInfo::exists(path))
            continue;
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("unreadable");
            const QByteArray bytes = file.readAll();
            TXMPMeta<XQString> packet;
            registerXMP(packet);
            packet.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
            Settings preset(false);
            XQString prefix;
            if (TXMPMeta<XQString>::GetNamespacePrefix(kXmpNsDorrinToplevel, &prefix)
                && packet.DoesPropertyExist(kXmpNsDorrinToplevel, "settings")) {
                if (!preset.importXMP(packet, prefix.value() + QStringLiteral("settings/"),
                                      QString::fromLatin1(kXmpNsDorrinToplevel), false))
                    throw std::runtime_error("unreadable settings");
            }
            AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
            {
                // The lock covers only the merge; the file has been read and parsed before it is
                // taken.
                QMutexLocker lock(settings->dataLock());
                settings->settings.update(&preset, false);
            }
            return true;
        } catch (const XMP_Error& e) {
            qDebug().noquote() << QStringLiteral("XMP Error %1 %2")
                .arg(QString::number(e.GetID()), QString::fromUtf8(e.GetErrMsg()));
        } catch (const TMReturnStatus&) {
            // A task status is control flow for the scheduler; the catch-all below would swallow
            // it and go on to the next preset.
            throw;
        } catch (...) {
            qDebug("Can't find preset: %s", qPrintable(path));
        }
    }
    return false;
}

// Sets up the writer of one record and leaves it in m_output, or in m_versionWriter for a
// settings-only record; the caller waits for it. With any other unhandled format number both stay
// null and the record is passed over.
void BatchAsset::renderFormat(FileOutputFormat* format, int index, bool rotated, AutoUser& user)
{
    Q_UNUSED(index);
    // Kept in fields because completeOutput() may run in a later step. They are cleared otherwise,
    // or the viewer of the previous record would open this one's file.
    if (!format->externalviewer.isEmpty() && format->openexternal) {
        m_viewer = format->externalviewer;
        m_viewerArguments = format->externalviewerArgs;
    } else {
        m_viewer.clear();
        m_viewerArguments.clear();
    }

    // Takes two runs. The first merges the preset, sets the flag and yields; run() then pushes the
    // settings, and the second entry skips the preset because the flag is set. The flag must be
    // set before doPushSettings(), which throws: without it each run would apply the preset and
    // yield again. advance() resets it and has the settings cleared.
    if (!m_settingsChanged && applyPreset(format)) {
        m_settingsChanged = true;
        doPushSettings();
    }

    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    // A half-size record renders from a half-size stack even when another record of the item
    // asked for full size.
    AssetPtr<TileStack> source = m_tileStack;
    // Level 0 is full size. A stack already at level 1 or above is kept; only one at level 0 is
    // exchanged for a record that asks for level 1.
    const int level = format->mipQuality != 0 ? 1 : 0;
    if (!source.isNull() && source->mip() < level)
        source = m_version->tileStack(level);
    if (source.isNull())
        finishAndThrow(1);
    // The stack knows its size once its steps are set up.
    need(user, source.get());
    // Measured against the stack chosen above, not the master: for a width of 1500, a 3000-pixel
    // half-size stack needs 0.5 where the full 6000 would need 0.25.
    const double scale = outputScale(format, source->size(), rotated);

    QString path = format->subdir;
    if (!path.isEmpty() && !endsInSeparator(path))
        path += QLatin1Char('/');
    path += QString(format->rename);

    // Held to the end of the function, past the last point where this step can block.
    QMutexLocker hold(&m_lock);
    // A folder that cannot be made fails the writer that needs it, which says so.
    if (format->fileformat != 5)
        (void)checkAndCreate(QFileInfo(path).absolutePath());
    if (!format->allowoverwrite && format->fileformat != 5) {
        // The field holds one name, and the destructor releases only that one; a name overwritten
        // here would stay reserved.
        if (!m_reservedName.isEmpty())
            BatchOutputNames::release(m_reservedName);
        path = BatchOutputNames::reserveUnique(path);
        m_reservedName = path;
    }

    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    bool found = false;
    const int autorotate = mainOption(settings, "autorotate", found);
    bool colorModeFound = false;
    const int colorMode = mainOption(settings, "colormode", colorModeFound);

    m_postStack = AssetPtr<TileStack>();
    // With nothing to scale, convert or sharpen, the writer reads the source stack directly.
    if (scale != 1.0 || !format->outputProfilePath.isEmpty() || format->m_outputSharpOn) {
        auto* extra = new PostImageExtraPipeSettings;
        extra->scale = scale;
        extra->outputProfile = format->outputProfilePath;
        extra->sharpen = format->m_outputSharpOn;
        extra->sharpenRadius = format->outputSharpRad;
        extra->sharpenThreshold = format->outputSharpThresh;
        extra->sharpenAmount = format->outputSharpenAmt;
        // The render is in the working space the main pipe's last colour step converted it
        // to; taken for linear data it would be encoded a second time (brighter).
        if (!colorModeFound || colorMode != 0) {
            BString render(QStringLiteral("Kestravon Linear RGB.icc"));
            if (!settings.isNull()) {
                QMutexLocker lock(settings->dataLock());
                SettingsLayer* main = settings->settings.layerByID(Settings::kMainLayerId);
                // Replaces the default name above whenever there are settings, even without a main
                // layer; the lock keeps the options in place while they are read.
                render = SDKCMFilter::outputProfile(main ? main->options : nullptr);
            }
            extra->inputProfile = render;
        }
        m_postStack = AssetPtr<TileStack>(
            new TileStack(*PostPipe::instance(), extra, AssetPtr<VersionAsset>(m_version.get()), source->mip(), true));
    }

    AssetPtr<OutputAsset> writer;
    // 0 writes a JPEG, 1 a TIFF without the 16-bit setting, 2 a TIFF with it. 5 writes no image,
    // only the settings of the catalogued version.
    if (format->fileformat == 0) {
        auto* jpeg = new JpegOutputAsset(BaseAssetPtr(this));
        jpeg->setQuality(format->quality);
        writer = AssetPtr<OutputAsset>(jpeg);
    } else if (format->fileformat == 1 || format->fileformat == 2) {
        auto* tiff = new TiffOutputAsset(BaseAssetPtr(this));
        tiff->set16Bit(format->fileformat != 1);
        writer = AssetPtr<OutputAsset>(tiff);
    } else if (format->fileformat == 5) {
        if (m_item->versionId.isValid()) {
            // The settings are written by the version found under the item's ID, not by the proxy
            // this item renders from. If it is not found, no writer is set and the record is
            // passed over.
            AssetPtr<VersionAsset> catalogued(AssetManager::instance()->getAsset(m_item->versionId, "", false));
            if (!catalogued.isNull()) {
                catalogued->setDirty(true);
                m_versionWriter = catalogued->versionWriterAsset();
            }
        }
    }
    if (!writer.isNull()) {
        AssetPtr<ExifAsset> exif = master->exifAsset();
        writer->setAllowOverwrite(format->allowoverwrite);
        writer->setFileName(BString(path));
        writer->setImage(m_postStack.isNull() ? source : m_postStack);
        writer->setRotation(autorotate);
        writer->setExifAsset(exif, exif.isNull() ? nullptr : exif->exifList);
        writer->setSettingsAsset(settings);
        // From here the item and its writer refer to each other; completeOutput() or finishItem()
        // must break the tie.
        writer->setBatchAsset(AssetPtr<BatchAsset>(this));
        writer->setEmbed(format->m_embedProfile, format->m_embedExif, format->m_embedXMP, format->m_embedIPTC,
                         format->m_embedCopyright);
        if (!format->outputProfilePath.isEmpty())
            writer->setOutputProfilePath(format->outputProfilePath);
        writer->setDpi(format->dpi);
        // Assigned last, when the writer is fully set up: a non-null m_output tells later runs
        // that this record is already rendered.
        m_output = writer;
    }
}

// Reached from the pass that made the writer or from a later one. A failed output skips the viewer
// and gallery but still gives up its name and writer.
void BatchAsset::completeOutput(AutoUser& user)
{
    need(user, m_output.get());
    // value() gives null for an index out of range, hence the tests of `format` below.
    OutputFormat* format = m_item->outputs.value(m_currentFormat);
    const QString written = writtenPathOf(m_output.get());
    // The writer failed: nothing to open or record under this name.
    const bool ok = m_output->waitList()->error() == 0 && QFileInfo::exists(written);

    if (ok && !m_viewer.isEmpty()) {
        // The output path is one argument, whatever it holds.
        QStringList arguments;
        // Split before the path is put in, so blanks in the path cannot break it apart:
        // "--file=%1" with "/out/a b.jpg" becomes the single argument "--file=/out/a b.jpg".
        const QStringList parts = dorrin::splitArguments(m_viewerArguments);
        for (const QString& part : parts)
            arguments << (part == QLatin1String("%1") ? written : QString(part).replace(QStringLiteral("%1"), written));
        QMutexLocker hold(&externalAppLock);
        dorrin::launchProcessWithPathArgs(m_viewer, arguments);
    }
    if (format && ok)
        format->lastOutputFile = BString(written);

    if (ok && format && format->getType() == OutputFormat::gallery) {
        auto* gallery = static_cast<GalleryOutputFormat*>(format);
        AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
        AssetPtr<ExifAsset> exif = master->exifAsset();
        if (!exif.isNull())
            need(user, exif.get());
        BString path(written);
        std::unique_ptr<BImage> image(BImage::loadJpeg(path, 16, 1, 1, true, nullptr));
        if (image) {
            QString folder = gallery->subdir;
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            // Taken from the path really written, so the small images follow a name that was
            // changed to a free one: "a.jpg" gets "thumbs/thumb_a.jpg" and
            // "previews/preview_a.jpg".
            const QString name = QFileInfo(written).fileName();
            gallery->galleryImageName = BString(name);
            // The thumbnail, preview and page are each tried even if another failed; the page
            // alone depends on its "htmls/" folder.
            const bool thumb = writeScaled(*image, QSize(gallery->thumbWidth, gallery->thumbHeight),
                                           folder + QStringLiteral("thumbs/"), QStringLiteral("thumb_") + name,
                                           gallery->quality);
            const bool preview = writeScaled(*image, QSize(gallery->previewWidth, gallery->previewHeight),
                                             folder + QStringLiteral("previews/"), QStringLiteral("preview_") + name,
                                             gallery->quality);
            const bool page = checkAndCreate(folder + QStringLiteral("htmls/")) &&
                              createGallery(gallery, AssetPtr<VersionAsset>(m_version.get()));
            if (!thumb || !preview || !page) {
                qWarning().noquote() << "Batch: the gallery page of" << written << "could not be written in" << folder;
                // Only remembered here, so the remaining records are still handled; doProcessing()
                // turns it into code 1 at the end.
                m_pageFailed = true;
            }
        }
    }
    if (!m_reservedName.isEmpty()) {
        BatchOutputNames::release(m_reservedName);
        // Emptied so that the destructor does not release the name a second time, when another
        // item may have reserved it.
        m_reservedName.clear();
    }
    // The writer's way back to this item ends here: whoever still holds the writer does not
    // keep the item (and its place in its queue) alive.
    m_output->setBatchAsset(AssetPtr<BatchAsset>());
    m_postStack = AssetPtr<TileStack>();
    // Must be null before the caller's advance(), which may yield: a writer left here would make
    // the next run complete it again and skip a record.
    m_output = AssetPtr<OutputAsset>();
}
