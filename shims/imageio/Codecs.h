// The codecs behind ImageIO: each reads a whole file into an Image or writes one to a path.
#pragma once

#include <string>

#include "ImageIO.h"

namespace lmv::imageio::detail {

// Readers fill `info` (model, alpha, embedded profile) besides the pixels.
bool readJpeg(const std::string& path, Image& out, SourceInfo& info, std::string& error);
bool writeJpeg(const std::string& path, const Image& image, const WriteOptions& options, std::string& error);
bool readPng(const std::string& path, Image& out, SourceInfo& info, std::string& error);
bool writePng(const std::string& path, const Image& image, const WriteOptions& options, std::string& error);
bool readTiff(const std::string& path, Image& out, SourceInfo& info, std::string& error);
bool writeTiff(const std::string& path, const Image& image, const WriteOptions& options, std::string& error);
bool readBmp(const std::string& path, Image& out, SourceInfo& info, std::string& error);
bool writeBmp(const std::string& path, const Image& image, const WriteOptions& options, std::string& error);
bool readGif(const std::string& path, Image& out, SourceInfo& info, std::string& error);

// Writes the metadata of `copy` into the already encoded file at `path` (exiv2).
bool writeMetadata(const std::string& path, const MetadataCopy& copy, int width, int height, std::string& error);

// A file written under a temporary name in the target's folder and renamed over the target by
// commit(); the temporary file is removed if the object goes away uncommitted.
class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool create(std::string& error);
    const std::string& tempPath() const { return m_temp; }
    bool commit(std::string& error);

private:
    std::string m_target;
    std::string m_temp;
    bool m_committed = false;
};

}  // namespace lmv::imageio::detail
