/*
 * Pulls the tiles of a stack one band at a time, turns their pixels into output scanlines and
 * feeds those to the encoder hooks of the subclass. run() is a resumable loop: the band position,
 * the setup flag and the writer live in members, so that after a Blocked return the next entry
 * continues with the same band. For each band it waits for the tiles, sets up the encoder if that
 * is still pending, writes, advances and selects the next band. When the last band is done the
 * encoder is closed, and an OutputWriterAsset commits the encoded bytes to the named file unless
 * the encoder writes its own or no name is set.
 */
#include "Asset/OutputAsset.h"

#include "Batch/BatchAsset.h"
#include "Metadata/ExifList.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/SDKCMFilter.h"
#include "Asset/SafeFileCommit.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileAskAgain.h"
#include "Pipe/TileStack.h"
#include "Options/XmpNamespaces.h"
#include "Utilities/Image/BImage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Codes that let a woken run carry on; with any other code run() ends the output and passes that
// code on.
bool passesThrough(int code) { return code == 0 || code == 4242 || isAskAgainCode(code); }
} // namespace

OutputAsset::OutputAsset(const BaseAssetPtr& parent) : Asset(parent, Asset::s_allocator) {}

OutputAsset::~OutputAsset() { releaseTiles(); }

void OutputAsset::dequeued() { Asset::dequeued(); }

void OutputAsset::setImage(const AssetPtr<TileStack>& image)
{
    // run() holds this same lock for its whole length, so the image cannot be exchanged in the
    // middle of a band.
    QMutexLocker lock(&m_lock);
    m_image = image;
}

void OutputAsset::setExifAsset(const BaseAssetPtr& holder, ExifList* list)
{
    m_exifAsset = holder;
    m_exifList = list;
}

void OutputAsset::setBatchAsset(const AssetPtr<BatchAsset>& batch) { m_batchAsset = batch; }

void OutputAsset::setSettingsAsset(const BaseAssetPtr& settings) { m_settingsAsset = settings; }

void OutputAsset::setEmbed(bool profile, bool exif, bool xmp, bool iptc, bool copyright)
{
    m_embedProfile = profile;
    m_embedExif = exif;
    m_embedXMP = xmp;
    m_embedIPTC = iptc;
    m_embedCopyright = copyright;
}

// An empty result counts as written, even with null data. A negative size, or a positive size
// without data, is a failure.
bool OutputAsset::writeOutput(QFile& file)
{
    const int n = size();
    const char* bytes = data();
    if (n <= 0 || !bytes)
        return n == 0;
    return file.write(bytes, n) == n;
}

QSize OutputAsset::outputSize() const
{
    // Odd rotations are quarter turns: a 600 x 400 image with rotation 1 or 3 comes out as 400 x
    // 600.
    return (m_rotation & 1) ? QSize(m_height, m_width) : QSize(m_width, m_height);
}

OptionList* OutputAsset::optionList() const
{
    auto* settings = dynamic_cast<SettingsAsset*>(m_settingsAsset.asset());
    if (!settings)
        return nullptr;
    SettingsLayer* main = settings->settings.layerByID(0);
    return main ? main->options : nullptr;
}

// Two defaults apply: 0 when there are no options at all, 1 when options exist but hold no colour
// mode.
int OutputAsset::colorMode() const
{
    OptionList* options = optionList();
    if (!options)
        return 0;
    bool found = false;
    const int mode = options->getInt(OptionId::kColormode, 0, found);
    return found ? mode : 1;
}

QByteArray OutputAsset::iccProfileBytes() const
{
    // Colour mode 0 without an output profile yields no bytes, even when embedding is switched on.
    if (!m_embedProfile || (colorMode() == 0 && m_outputProfilePath.toQString().isEmpty()))
        return QByteArray();
    // Without an output profile the pixels are the render's: in the working space the main
    // pipe's last colour step converted them to, else linear.
    BString name = m_outputProfilePath.toQString().isEmpty() ? SDKCMFilter::outputProfile(optionList())
                                                             : m_outputProfilePath;
    try {
        QSharedPointer<ICCProfile> profile = ICCManager::instance()->getProfile(name, nullptr, CM_CURRENT);
        return profile ? profile->data() : QByteArray();
    } catch (...) {
        // A profile that cannot be had is left out; the image is written without it.
        qDebug() << "OutputAsset - no colour profile" << name.toQString();
        return QByteArray();
    }
}

// Drops a leading language tag: "en-US|All rights reserved" becomes "All rights reserved", while
// "A|B" stays whole because "A" has no hyphenated tag form. Text made only of white space gives a
// null string; other text keeps its spacing.
QString OutputAsset::copyrightText() const
{
    OptionList* options = optionList();
    if (!m_embedCopyright || !options || !options->contains(OptionId::kRights, 0))
        return QString();
    bool found = false;
    QString text = options->getString(OptionId::kRights, 0, found).toQString();
    const int bar = text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{1,8}-[0-9A-Za-z]{1,8}$"));
        if (tag.match(text.left(bar)).hasMatch())
            text = text.mid(bar + 1);
    }
    return text.simplified().isEmpty() ? QString() : text;
}

// With evenLengths both the character count and the byte count are made even, in that order. A
// packet of 101 characters gets a space to make 102; if one of them takes two bytes in UTF-8, the
// result is 103 bytes and a closing NUL makes it 104.
QByteArray OutputAsset::xmpPacket(bool evenLengths) const
{
    if (!m_exifList)
        return QByteArray();
    TXMPMeta<XQString> meta;
    registerXMP(meta);
    m_exifList->encodeStandardXMP(meta, true);
    if (OptionList* options = optionList())
        options->encodeStandardXMP(meta);
    XQString text;
    meta.SerializeToBuffer(&text, 0x0050, 0);
    QString packet = text.value();
    if (evenLengths && packet.size() % 2)
        packet += QLatin1Char(' ');
    QByteArray bytes = packet.toUtf8();
    if (evenLengths && bytes.size() % 2)
        bytes.append('\0');
    return bytes;
}

QByteArray OutputAsset::iptcBlock() const { return m_exifList ? m_exifList->encodeIPTC() : QByteArray(); }

// Writes into the EXIF list itself, so other holders of the list see the change although the
// method is const. A dpi of 0 leaves the list's resolution as it is; 300 is stored as the number
// 300 and as the text "300/1", with unit 2, which is the inch in TIFF.
void OutputAsset::applyResolutionToExif() const
{
    if (!m_exifList || m_dpi == 0)
        return;
    m_exifList->setDouble(QStringLiteral("TIFFTAG_XRESOLUTION"), 0, m_dpi);
    m_exifList->setDouble(QStringLiteral("TIFFTAG_YRESOLUTION"), 0, m_dpi);
    m_exifList->setString(QStringLiteral("TIFFTAG_XRESOLUTIONRAT"), 0, QString::number(m_dpi) + "/1");
    m_exifList->setString(QStringLiteral("TIFFTAG_YRESOLUTIONRAT"), 0, QString::number(m_dpi) + "/1");
    m_exifList->setInt(QStringLiteral("TIFFTAG_RESOLUTIONUNIT"), 0, 2);
}

void OutputAsset::copySettingsMetadata() const
{
    OptionList* options = optionList();
    if (m_exifList && options)
        m_exifList->copyMetaData(options);
}

// m_bandIndex holds raw pointers to the tiles that m_bandTiles keeps, so the lists are emptied
// together. Calling this twice is harmless, as the second call finds nothing to remove.
void OutputAsset::releaseTiles()
{
    for (const AssetPtr<StackTile>& tile : m_allTiles)
        if (!tile.isNull())
            tile->removeDependent(this);
    m_allTiles.clear();
    m_bandTiles.clear();
    m_bandIndex.clear();
}

TMReturnStatus OutputAsset::finish(int code, AutoUser* user)
{
    // A failed output gives up its encoder at once, so that a partial file goes with it.
    if (code != 0 && !m_setupPending) {
        // Reached only after setup succeeded. An Error thrown while closing is swallowed so that
        // the caller still gets the original code.
        try {
            cleanupOutput();
        } catch (const Error&) {
        }
    }
    releaseTiles();
    if (user)
        user->clear();
    return finishRun(code);
}

// Collects the tiles whose origin lies on the current band: one column of tiles for a quarter
// turn, otherwise one row. Returns false when there are none.
bool OutputAsset::selectBand(QList<AssetPtr<StackTile>>& tiles)
{
    m_bandTiles.clear();
    const bool turned = m_rotation & 1;
    for (const AssetPtr<StackTile>& tile : tiles)
        if (!tile.isNull() && (turned ? tile->x() == m_bandColumn : tile->y() == m_bandRow))
            m_bandTiles.append(tile);
    // Index the band by the tile position along it.
    const int cells = turned ? (m_height + m_tile - 1) / m_tile : (m_width + m_tile - 1) / m_tile;
    // Rounds up so that a partial tile at the edge gets a slot: a width of 1000 with tiles of 256
    // gives (1000 + 255) / 256 = 4 cells. Slots without a tile stay null, and pixel() yields black
    // for them.
    m_bandIndex.assign(size_t(std::max(cells, 0)), nullptr);
    for (const AssetPtr<StackTile>& tile : m_bandTiles) {
        const int at = (turned ? tile->y() : tile->x()) / m_tile;
        if (at >= 0 && at < cells)
            m_bandIndex[size_t(at)] = tile.get();
    }
    return !m_bandTiles.isEmpty();
}

// Meant to be asked after advanceBand(). Rotations 0 and 3 move forward and end once the band
// starts past the image; 1 and 2 move backward and end once the current position drops below zero.
bool OutputAsset::complete() const
{
    switch (m_rotation) {
    case 0: return m_bandRow >= m_height;
    case 1: return m_currentColumn < 0;
    case 2: return m_currentRow < 0;
    default: return m_bandColumn >= m_width;
    }
}

// The position to be written next must lie inside the selected band and inside the image;
// otherwise writeBand() would read outside the tiles it has indexed.
bool OutputAsset::bandIsConsistent() const
{
    switch (m_rotation) {
    case 0: return m_currentRow >= m_bandRow && m_currentRow < std::min(m_bandRow + m_tile, m_height);
    case 2: return m_currentRow >= m_bandRow && m_currentRow < std::min(m_bandRow + m_tile, m_height);
    case 1: return m_currentColumn >= m_bandColumn && m_currentColumn < std::min(m_bandColumn + m_tile, m_width);
    default: return m_currentColumn >= m_bandColumn && m_currentColumn < std::min(m_bandColumn + m_tile, m_width);
    }
}

// Fetches one source pixel as three 16-bit samples and stores it at the output depth. Coordinates
// are those of the unturned image and must lie in the selected band, since the index covers
// nothing else. Without a tile or image the pixel is black.
void OutputAsset::pixel(int x, int y, unsigned char* out) const
{
    const bool turned = m_rotation & 1;
    const int at = (turned ? y : x) / m_tile;
    StackTile* tile = at >= 0 && size_t(at) < m_bandIndex.size() ? m_bandIndex[size_t(at)] : nullptr;
    BImage* img = tile ? tile->image() : nullptr;
    uint16_t s[3] = {0, 0, 0};
    if (img) {
        const int lx = x - tile->x(), ly = y - tile->y();
        if (img->bytesPerChannel == 2) {
            const uint16_t* row = img->row16(ly) + size_t(lx) * img->nextPixel16;
            if (img->numChannels >= 3) {
                for (int c = 0; c < 3; ++c)
                    s[c] = row[size_t(c) * img->planeWords()];
            } else {
                // An image with fewer than three channels repeats its first as grey.
                s[0] = s[1] = s[2] = row[0];
            }
        } else {
            const uint8_t* row = img->row8(ly) + size_t(lx) * img->nextPixel;
            if (img->numChannels >= 3) {
                for (int c = 0; c < 3; ++c)
                    s[c] = uint16_t(row[size_t(c) * img->planeBytes] * 256);
            } else {
                s[0] = s[1] = s[2] = uint16_t(row[0] * 256);
            }
        }
    }
    if (m_16bit) {
        auto* o = reinterpret_cast<uint16_t*>(out);
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
    } else {
        out[0] = uint8_t(s[0] >> 8);
        out[1] = uint8_t(s[1] >> 8);
        out[2] = uint8_t(s[2] >> 8);
    }
}

// Walks the band so that line numbers handed to the encoder rise from 0 without gaps, whatever the
// rotation. Rotation 2 starts with the bottom row read from right to left. Rotation 1 starts with
// the rightmost column read downwards, a quarter turn anticlockwise. Rotation 3 starts with the
// leftmost column read upwards, a quarter turn clockwise.
void OutputAsset::writeBand()
{
    const int step = m_16bit ? 6 : 3;
    // The buffer must already hold outputSize().width() * step bytes: a line of 1000 pixels takes
    // 6000 bytes at 16 bits and 3000 at 8.
    unsigned char* line = m_lineBuffer.data();
    auto put = [this](int n) {
        if (!outputScanline(n))
            throw Error("scanline not written", 1);
    };
    switch (m_rotation) {
    case 0:
        for (int y = m_currentRow; y < std::min(m_bandRow + m_tile, m_height); ++y) {
            for (int x = 0; x < m_width; ++x)
                pixel(x, y, line + size_t(x) * step);
            put(y);
        }
        break;
    case 2:
        for (int y = m_currentRow; y > std::max(m_bandRow - 1, -1); --y) {
            for (int i = 0; i < m_width; ++i)
                pixel(m_width - 1 - i, y, line + size_t(i) * step);
            put(m_height - 1 - y);
        }
        break;
    case 3:
        for (int x = m_currentColumn; x < std::min(m_bandColumn + m_tile, m_width); ++x) {
            for (int i = 0; i < m_height; ++i)
                pixel(x, m_height - 1 - i, line + size_t(i) * step);
            put(x);
        }
        break;
    default:
        for (int x = m_currentColumn; x > std::max(m_bandColumn - 1, -1); --x) {
            for (int i = 0; i < m_height; ++i)
                pixel(x, i, line + size_t(i) * step);
            put(m_width - 1 - x);
        }
        break;
    }
}

// Backward turns place the current position on the last row or column of the next band. With a
// height of 600, tiles of 256 and rotation 2, the bands start at 512, 256 and 0; the step after
// that gives band -256 and row -1, which complete() takes as the end.
void OutputAsset::advanceBand()
{
    switch (m_rotation) {
    case 0:
        m_bandRow += m_tile;
        m_currentRow = m_bandRow;
        break;
    case 2:
        m_bandRow -= m_tile;
        m_currentRow = m_bandRow + m_tile - 1;
        break;
    case 3:
        m_bandColumn += m_tile;
        m_currentColumn = m_bandColumn;
        break;
    default:
        m_bandColumn -= m_tile;
        m_currentColumn = m_bandColumn + m_tile - 1;
        break;
    }
}

TMReturnStatus OutputAsset::run()
{
    QMutexLocker lock(&m_lock);
    AutoUser user;
    try {
        // 1. A dependency that failed ends the output with its code.
        const int woken = wakeError();
        if (!passesThrough(woken))
            return finish(woken, &user);

        // 2. The writer has run.
        if (!m_writer.isNull()) {
            // Entered again while the writer was pending: the image is already encoded, so only
            // the writer's result is awaited.
            user.record(m_writer.get());
            TMWaitList* list = m_writer->waitRedispatch();
            if (!m_writer->valid())
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            list->lock()->unlock();
            m_writer = AssetPtr<OutputWriterAsset>();
            m_valid = true;
            touch();
            return finish(0, &user);
        }

        if (m_image.isNull()) {
            qWarning("OutputAsset::run() - NULL image.");
            return finish(1003, &user);
        }
        user.record(m_image.get());
        TMWaitList* imageList = m_image->waitRedispatch();
        if (!m_image->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, imageList);
        imageList->lock()->unlock();

        const QSize size = m_image->size();
        m_width = size.width();
        m_height = size.height();
        if (m_width <= 0 || m_height <= 0) {
            qWarning().noquote() << QStringLiteral("%1: %2x%3")
                                        .arg(QCoreApplication::translate("OutputAsset", "Invalid image size"),
                                             QString::number(m_width),
                                             QString::number(m_height));
            return finish(1022, &user);
        }
        m_tile = std::max(1, m_image->tileSize().width());

        // Both band positions are -1 only before the first pass, so a resumed run keeps its place
        // and does not register with the tiles again.
        if (m_bandRow == -1 && m_bandColumn == -1) {
            m_bandRow = m_bandColumn = m_currentRow = m_currentColumn = 0;
            if (m_rotation == 1) {
                m_currentColumn = m_width - 1;
                // Start of the last, possibly partial, tile column: for a width of 1000 and tiles
                // of 256, 999 - 999 % 256 = 768.
                m_bandColumn = (m_width - 1) - ((m_width - 1) % m_tile);
            } else if (m_rotation == 2) {
                m_currentRow = m_height - 1;
                m_bandRow = (m_height - 1) - ((m_height - 1) % m_tile);
            }
            m_allTiles = m_image->tilesIn(QRect(0, 0, m_width, m_height), -1);
            int columns = 0, rows = 0;
            for (const AssetPtr<StackTile>& t : m_allTiles) {
                columns = std::max(columns, t->column() + 1);
                rows = std::max(rows, t->row() + 1);
            }
            for (const AssetPtr<StackTile>& t : m_allTiles) {
                const int c = t->column(), r = t->row();
                // a and b are the tile's place across and down the turned output. Unturned, the
                // number passed on falls in writing order: with 4 columns, the tile at column 1,
                // row 2 gets -1 - 8 - 1000 = -1009.
                int a = c, b = r;
                if (m_rotation == 2) {
                    a = columns - 1 - c;
                    b = rows - 1 - r;
                } else if (m_rotation == 1) {
                    a = r;
                    b = columns - 1 - c;
                } else if (m_rotation == 3) {
                    a = rows - 1 - r;
                    b = c;
                }
                t->addDependent(this, -a - columns * b - 1000);
            }
            selectBand(m_allTiles);
        }

        for (;;) {
            if (m_bandTiles.isEmpty()) {
                waitList()->lock()->lock();
                waitList()->setError(0);
                return TMReturnStatus(TMReturnStatus::Yield, waitList());
            }
            for (const AssetPtr<StackTile>& tile : m_bandTiles) {
                user.record(tile.get());
                TMWaitList* list = tile->waitRedispatch();
                if (!tile->valid())
                    return TMReturnStatus(TMReturnStatus::Blocked, list);
                list->lock()->unlock();
            }

            if (m_setupPending) {
                // Setup may read metadata from both holders, so they must be valid first; one that
                // was not set is skipped.
                for (BaseAssetPtr* dep : {&m_exifAsset, &m_settingsAsset}) {
                    if (dep->isNull())
                        continue;
                    user.record(dep->asset());
                    TMWaitList* list = (*dep)->waitRedispatch();
                    if (!(*dep)->valid())
                        return TMReturnStatus(TMReturnStatus::Blocked, list);
                    list->lock()->unlock();
                }
                if (!setupOutput()) {
                    qDebug("OutputAsset::run() - setupOutput returned an error");
                    return finish(1, &user);
                }
                // Cleared only after a successful setup, because finish() uses the flag to decide
                // whether there is an encoder to close.
                m_setupPending = false;
            }

            if (!bandIsConsistent()) {
                qDebug() << "Output Asset has gone bad: rotate" << m_rotation;
                cleanupOutput();
                return finish(1, &user);
            }
            if (doesRows())
                outputTileRow(m_bandRow);
            else
                writeBand();
            advanceBand();

            // The band's tiles are let go as soon as they are written, so the output does not stay
            // registered with them while it waits for the next band.
            for (const AssetPtr<StackTile>& tile : m_bandTiles) {
                user.remove(tile.get());
                tile->removeDependent(this);
            }
            m_bandTiles.clear();
            user.clear();

            if (complete()) {
                // A failed finish (an encoder that cannot complete its file) is a failed output.
                if (!cleanupOutput()) {
                    qDebug("OutputAsset::run() - cleanupOutput returned an error");
                    return finish(1, &user);
                }
                if (!m_batchAsset.isNull())
                    m_batchAsset->outputComplete();
                // Without a file name the output ends here, and the encoded bytes stay in memory
                // for whoever asks for data() and size().
                if (doesOwnOutput() || m_fileName.toQString().isEmpty()) {
                    m_valid = true;
                    touch();
                    return finish(0, &user);
                }
                releaseTiles();
                // The writer points back at this output, which is why m_writer is emptied once the
                // writer is valid. The tiles are released first, since the writer needs only the
                // encoded bytes.
                m_writer = AssetPtr<OutputWriterAsset>(new OutputWriterAsset(AssetPtr<OutputAsset>(this)));
                user.record(m_writer.get());
                TMWaitList* list = m_writer->waitRedispatch();
                if (!m_writer->valid())
                    return TMReturnStatus(TMReturnStatus::Blocked, list);
                list->lock()->unlock();
                m_writer = AssetPtr<OutputWriterAsset>();
                m_valid = true;
                touch();
                return finish(0, &user);
            }
            QList<AssetPtr<StackTile>> tiles = m_image->tilesIn(QRect(0, 0, m_width, m_height), -1);
            selectBand(tiles);
        }
    } catch (const Error& e) {
        qWarning().noquote() << "OutputAsset error" << QString("%1: %2")
            .arg(QString::number(e.code()), QString::fromUtf8(e.what()));
        cleanupOutput();
        return finish(e.code(), &user);
    }
}

OutputWriterAsset::OutputWriterAsset(const AssetPtr<OutputAsset>& output)
    : Asset(BaseAssetPtr(), Asset::s_allocator), m_output(output)
{
}

OutputWriterAsset::~OutputWriterAsset() = default;

// Uses the I/O resource, so the file is written apart from the encoding run.
TMResource* OutputWriterAsset::resource() const { return ResourceManager::io(QString()); }

// Writes to a temporary file and commits it under the wanted name only after the write, the flush
// and the close have gone through. A failure before the commit discards the temporary file and
// leaves the target untouched.
TMReturnStatus OutputWriterAsset::run()
{
    OutputAsset* output = m_output.get();
    QString name = output ? output->fileName().toQString() : QString();
    if (name.isEmpty()) {
        qDebug("OutputWriterAsset::run() - no file name");
        return finishRun(1);
    }
    QFile file;
    QString temp;
    if (!SafeFileCommit::openTemporary(name, file, temp)) {
        qDebug() << "Unabled to write to file " << name;
        return finishRun(1);
    }
    const bool written = output->writeOutput(file) && file.flush();
    file.close();
    // The error state is read after close(), so that a failure reported only on closing counts
    // too.
    if (!written || file.error() != QFileDevice::NoError) {
        SafeFileCommit::discard(temp);
        qDebug() << "Unabled to write to file " << name;
        return finishRun(1);
    }
    // commit() can change name, so the requested one is kept for comparison and for the messages.
    const QString wanted = name;
    if (!SafeFileCommit::commit(temp, name, output->allowOverwrite())) {
        qDebug() << "Unabled to write to file " << wanted;
        return finishRun(1);
    }
    if (name != wanted) {
        qDebug().noquote() << QStringLiteral("Output file collision - changing \"%1\" to \"%2\"").arg(wanted, name);
        output->setFileName(BString(name.toUtf8().constData()));
    }
    // The path is set before m_valid, so a dependent that sees the writer as valid also finds the
    // final path.
    output->setWrittenPath(BString(name.toUtf8().constData()));
    m_valid = true;
    touch();
    return finishRun(0);
}
