#include "Refusal.h"

#include "ImageIO.h"
#include "FileTypes.h"
#include "lmv/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace io = lmv::imageio;

namespace lrrefusal {

namespace {

// The statuses a sender explains none of: the session ended or did not answer, or its answer was
// not a number (the sender has said so already).
constexpr int NoAnswer = 70, BadAnswer = 76;
// A window's answer to a photograph's sender: the photograph is open there, not corrected.
constexpr int InWindow = 1;
// The failing status -1 as an exit status.
constexpr int Failed = 255;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

bool equalsFolded(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)a[i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != (unsigned char)b[i])
            return false;
    }
    return true;
}

}  // namespace

std::string outputPathOf(const std::string& path)
{
    // The export keeps the types that carry the source's metadata; any other name becomes JPEG.
    const std::string jpeg = "." + io::preferredExtension(io::FileType::Jpeg);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot <= slash))
        return path + jpeg;
    if (io::fileTypeFromName(path) != io::FileType::Unknown)
        return path;
    return path.substr(0, dot) + jpeg;
}

bool outputReplacesAnotherFile(const std::string& path)
{
    const std::string output = outputPathOf(path);
    struct stat st;
    return output != path && ::lstat(output.c_str(), &st) == 0;
}

bool isCameraRaw(const std::string& path)
{
    // The raw library's list (the application's), but for its one layered type that is no camera's.
    static const char* const raws[] = {"nef", "orf", "cr2", "raw", "pef", "arw", "nrw", "srw", "rw2",
                                       "dng", "rwl", "raf", "crw", "mrw", "dcr", "cr3"};
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = name.substr(dot + 1);
    bool raw = false;
    for (const char* r : raws)
        raw = raw || equalsFolded(ext, r);
    if (!raw)
        return false;
    // A raw is a TIFF structure or a maker's own; a JPEG or PNG under a raw's name is what it holds.
    const io::FileType held = io::sniffFileType(path);
    return held == io::FileType::Tiff || held == io::FileType::Unknown;
}

std::string reason(const std::string& path, const std::string& shown)
{
    const std::string quoted = "'" + shown + "'";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return quoted + (errno == ENOENT ? std::string(" does not exist") : std::string(" cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return quoted + " is a folder, not a photograph";
    if (!S_ISREG(st.st_mode))
        return quoted + " " + lmv::notRegularReason(st.st_mode);
    if (st.st_size == 0)
        return quoted + " is empty";
    if (outputReplacesAnotherFile(path))
        return quoted + " would be written as '" + outputPathOf(path) + "', which is another file";
    const io::FileType named = io::anyFileTypeFromName(path), held = io::sniffFileType(path);
    if (held == io::FileType::Unknown)
        return quoted + " holds no image of a kind that is read (JPEG, TIFF, PNG or BMP)";
    if (named != io::FileType::Unknown && held != named)
        return quoted + " is named as a " + io::fileTypeName(named) + " image but holds a " + io::fileTypeName(held) +
               " file" + (held == io::FileType::Tiff ? " (a camera raw file is one)" : "");
    // The reader says why a photograph does not decode (image data that end early, unreadable
    // tiles), as the window would name it.
    io::SourceInfo source;
    {
        io::Image image;
        std::string error;
        if (!io::readImage(path, image, source, error) && !error.empty()) {
            // A JPEG that does not decode and has no end marker at its end was cut short. A whole
            // one may carry more after its marker (a phone's trailer): only the reader judges it.
            if (held == io::FileType::Jpeg) {
                std::string tail;
                const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                struct stat at;
                if (fd >= 0 && ::fstat(fd, &at) == 0 && S_ISREG(at.st_mode)) {
                    char bytes[64];
                    const off_t from = at.st_size > 64 ? at.st_size - 64 : 0;
                    const ssize_t n = ::pread(fd, bytes, sizeof bytes, from);
                    if (n > 0)
                        tail.assign(bytes, size_t(n));
                }
                if (fd >= 0)
                    (void)::close(fd);  // opened for reading only: closing it loses nothing
                if (tail.find("\xff\xd9") == std::string::npos)
                    return quoted + " is a cut-off JPEG: its image data ends early";
            }
            // The reader's reason names the file itself ("'name' is ...", "'name': ..."): once is enough.
            std::string separator = " ";
            for (const std::string& prefix : {"'" + path + "': ", "'" + path + "' "})
                if (error.compare(0, prefix.size(), prefix) == 0) {
                    separator = prefix.substr(path.size() + 2);
                    error.erase(0, prefix.size());
                    break;
                }
            return quoted + separator + error;
        }
    }
    // The session corrects colour JPEG files only, as the window does.
    if (held == io::FileType::Jpeg && source.model != io::ColorModel::Rgb)
        return quoted + (source.model == io::ColorModel::Grey ? " is a greyscale JPEG file" : " is a CMYK JPEG file") +
               ": greyscale and CMYK JPEG files are not supported";
    // The session's save needs room beside the photograph for the corrected picture, which may
    // come out larger than the original; it is written beside the photograph and renamed over it.
    const std::string output = outputPathOf(path);
    const std::string folder = folderOf(output);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return quoted + " could not be written: its folder cannot be written (" + std::strerror(errno) + ")";
    // The corrected picture replaces the photograph, which a file marked immutable or append-only
    // forbids to anyone: the system says so as it refuses (EPERM).
    const int fd = ::open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    int flags = 0;
    const bool flagged = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        (void)::close(fd);  // opened for reading only: closing it loses nothing
    if (flagged && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)))
        return quoted + " could not be written: it is marked " +
               (flags & FS_IMMUTABLE_FL ? "immutable" : "append-only") + " (" + std::strerror(EPERM) + ")";
    struct statvfs disk;
    if (::statvfs(folder.c_str(), &disk) == 0 &&
        (unsigned long long)disk.f_bavail * disk.f_frsize < 2ULL * (unsigned long long)st.st_size)
        return quoted + " could not be written: the disk is full (" +
               std::to_string((unsigned long long)disk.f_bavail * disk.f_frsize / 1024) + " KB free)";
    return quoted + " could not be read or written";
}

std::string line(const std::string& path, const std::string& shown, int status)
{
    // The session answers 0 or the failing status only: 1 is a window's answer.
    if (status == InWindow)
        return "'" + shown + "' went to the export helper's window, which corrects it only at its Save; it was not "
               "corrected (status 1)";
    if (status == Failed && isCameraRaw(path))
        return "'" + shown + "' is a camera raw file: open it in LumivantOmnis or develop it with lmv-develop first";
    if (status != 0 && status != NoAnswer && status != BadAnswer)
        return reason(path, shown) + "; it was not corrected (status " + std::to_string(status) + ")";
    return std::string();
}

}  // namespace lrrefusal
