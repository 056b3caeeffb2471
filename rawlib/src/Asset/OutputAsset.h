#pragma once
// Streams the finished image of a tile stack into an encoder band by band (a row of tiles, or a
// column when the image is turned by a quarter), turning it on the way. The encoder is the
// subclass; a file target is written through an OutputWriterAsset unless the encoder writes it.

#include "Asset/Asset.h"
#include "Utilities/BString.h"

#include <QFile>
#include <QList>
#include <QRecursiveMutex>
#include <QSize>
#include <atomic>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

class TileStack;
class StackTile;
class ExifList;
class OptionList;
class OutputWriterAsset;
class BatchAsset;

class OutputAsset : public Asset
{
public:
    class Error : public std::runtime_error
    {
    public:
        Error(const std::string& message, int code) : std::runtime_error(message), m_code(code) {}
        int code() const { return m_code; }

    private:
        int m_code;
    };

    explicit OutputAsset(const BaseAssetPtr& parent);
    ~OutputAsset() override;

    TMReturnStatus run() override;
    void dequeued() override;
    bool valid() override { return m_valid.load(); }

    virtual const char* data() { return m_encodedData.empty() ? nullptr : m_encodedData.data(); }
    virtual int size() { return m_encodedSize; }
    virtual bool doesOwnOutput() { return false; }
    virtual bool setupOutput() = 0;
    virtual bool doesRows() { return false; }
    virtual bool outputTileRow(int row) = 0;
    virtual bool outputScanline(int line) = 0;
    virtual bool cleanupOutput() = 0;
    // Writes the encoded bytes to the open file; false when not all of them were written.
    virtual bool writeOutput(QFile& file);

    void setImage(const AssetPtr<TileStack>& image);
    AssetPtr<TileStack> image() const { return m_image; }
    // The master's EXIF data: the asset that holds the list (waited for before setup) and the
    // list itself, which stays valid while the asset is held.
    void setExifAsset(const BaseAssetPtr& holder, ExifList* list);
    // The version's settings asset; its main layer's options give the settings metadata.
    void setSettingsAsset(const BaseAssetPtr& settings);
    void setFileName(const BString& name) { m_fileName = name; }
    BString fileName() const { return m_fileName; }
    BString writtenPath() const { return m_writtenPath; }
    void setWrittenPath(const BString& path) { m_writtenPath = path; }
    void setAllowOverwrite(bool allow) { m_allowOverwrite = allow; }
    bool allowOverwrite() const { return m_allowOverwrite; }
    void setRotation(int rotation) { m_rotation = rotation & 3; }
    int rotation() const { return m_rotation; }
    void set16Bit(bool on) { m_16bit = on; }
    bool is16Bit() const { return m_16bit; }
    void setDpi(int dpi) { m_dpi = dpi; }
    int dpi() const { return m_dpi; }
    void setBatchAsset(const AssetPtr<BatchAsset>& batch);
    void setEmbed(bool profile, bool exif, bool xmp, bool iptc, bool copyright);
    void setOutputProfilePath(const BString& path) { m_outputProfilePath = path; }

    bool m_embedProfile = false;
    bool m_embedExif = false;
    bool m_embedXMP = false;
    bool m_embedIPTC = false;
    bool m_embedCopyright = true;
    BString m_outputProfilePath;

protected:
    // The inputs of the metadata, found at setup.
    ExifList* exifList() const { return m_exifList; }
    virtual OptionList* optionList() const;
    int colorMode() const;
    QByteArray iccProfileBytes() const;
    QString copyrightText() const;
    QByteArray xmpPacket(bool evenLengths) const;
    QByteArray iptcBlock() const;
    void applyResolutionToExif() const;
    void copySettingsMetadata() const;
    // The output size: H x W for a quarter turn.
    QSize outputSize() const;

    std::vector<unsigned char> m_lineBuffer;
    std::vector<char> m_encodedData;
    int m_encodedSize = 0;

private:
    TMReturnStatus finish(int code, AutoUser* user);
    void releaseTiles();
    bool selectBand(QList<AssetPtr<StackTile>>& tiles);
    bool bandIsConsistent() const;
    void writeBand();
    void pixel(int x, int y, unsigned char* out) const;
    bool complete() const;
    void advanceBand();

    AssetPtr<TileStack> m_image;
    BaseAssetPtr m_exifAsset;
    ExifList* m_exifList = nullptr;
    BaseAssetPtr m_settingsAsset;
    BString m_fileName;
    BString m_writtenPath;
    // Set under the output's lock by its run, read by its dependents without it.
    std::atomic<bool> m_valid{false};
    int m_bandRow = -1;
    int m_bandColumn = -1;
    int m_currentColumn = 0;
    int m_currentRow = 0;
    bool m_setupPending = true;
    QList<AssetPtr<StackTile>> m_bandTiles;
    QList<AssetPtr<StackTile>> m_allTiles;
    std::vector<StackTile*> m_bandIndex;
    bool m_allowOverwrite = false;
    int m_rotation = 0;
    bool m_16bit = false;
    int m_dpi = 0;
    AssetPtr<OutputWriterAsset> m_writer;
    AssetPtr<BatchAsset> m_batchAsset;
    int m_width = 0;
    int m_height = 0;
    int m_tile = 0;
    QRecursiveMutex m_lock;
};

// Writes an output's encoded bytes to its file: into a temporary file in the target's folder,
// renamed to the target when complete.
class OutputWriterAsset : public Asset
{
public:
    explicit OutputWriterAsset(const AssetPtr<OutputAsset>& output);
    ~OutputWriterAsset() override;

    TMResource* resource() const override;
    TMReturnStatus run() override;
    bool valid() override { return m_valid.load(); }

private:
    AssetPtr<OutputAsset> m_output;
    // Set by the writer's run on an I/O worker, read by the output's run on another worker.
    std::atomic<bool> m_valid{false};
};
