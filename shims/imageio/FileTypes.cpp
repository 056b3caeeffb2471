/*
 * Answers questions about image file types from one constant table, searched row by row. The
 * lookups by type and by extension return pointers into that table, and the others build on them,
 * turning a null row into Unknown, an empty string or "unknown". Names are judged by their
 * extension alone; no file is opened.
 */
#include "FileTypes.h"

#include <cstring>

namespace lmv::imageio {

namespace {

// Folds only A to Z, so the locale has no say. `lowerCase` is compared as it stands and must hold
// no capitals.
bool sameAscii(const std::string& text, const char* lowerCase)
{
    const size_t n = std::strlen(lowerCase);
    if (text.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

// The extension of a path's file name (after its last dot); empty when the name has no dot.
std::string extensionOfPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension, "a.b/c.JPG" gives
    // "JPG".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to its rows stay valid.
const std::vector<FileTypeInfo>& fileTypes()
{
    // type, name, extensions, writable, metadata, orientation tag, 16 bits, alpha
    static const std::vector<FileTypeInfo> table = {
        {FileType::Tiff, "TIFF", {"tif", "tiff"}, true, true, true, true, true},
        {FileType::Jpeg, "JPEG", {"jpg", "jpeg"}, true, true, true, false, false},
        {FileType::Bmp, "BMP", {"bmp", nullptr}, true, false, false, false, true},
        {FileType::Png, "PNG", {"png", nullptr}, true, true, false, true, true},
        {FileType::Gif, "GIF", {"gif", nullptr}, false, false, false, false, false},
    };
    return table;
}

const FileTypeInfo* fileTypeInfo(FileType type)
{
    for (const FileTypeInfo& row : fileTypes())
        if (row.type == type)
            return &row;
    return nullptr;
}

const FileTypeInfo* fileTypeInfoOfExtension(const std::string& extension)
{
    // The null second extension must be skipped, as sameAscii measures its text.
    for (const FileTypeInfo& row : fileTypes())
        for (const char* ext : row.extensions)
            if (ext && sameAscii(extension, ext))
                return &row;
    return nullptr;
}

FileType fileTypeOfExtension(const std::string& extension)
{
    const FileTypeInfo* row = fileTypeInfoOfExtension(extension);
    return row ? row->type : FileType::Unknown;
}

std::string preferredExtension(FileType type)
{
    const FileTypeInfo* row = fileTypeInfo(type);
    return row ? std::string(row->extensions[0]) : std::string();
}

// ---- the lookups declared with the codecs ----------------------------------------------------

FileType fileTypeFromName(const std::string& path)
{
    const FileTypeInfo* row = fileTypeInfoOfExtension(extensionOfPath(path));
    // BMP and GIF rows carry no metadata, so "a.bmp" gives Unknown here but Bmp from
    // anyFileTypeFromName.
    return row && row->metadata ? row->type : FileType::Unknown;
}

FileType anyFileTypeFromName(const std::string& path)
{
    return fileTypeOfExtension(extensionOfPath(path));
}

const char* fileTypeName(FileType type)
{
    const FileTypeInfo* row = fileTypeInfo(type);
    return row ? row->name : "unknown";
}

}  // namespace lmv::imageio
