// The judge of damage of the tests and the fuzz target: each decoding library's own strict tool
// run as a program on the file, every warning of every phase counted (the pixels, the profile, the
// EXIF data), none of the readers' code or lists used.
//   JPEG: `djpeg -strict -icc` (every warning fatal, the profile's chunks checked).
//   TIFF: `tiffinfo -D` and a full read by `tiffcp -c none`.
//   PNG: `pngcheck`, and zlib over every compressed chunk (StrictDecode.h's walk: its method, its
//     stream ending cleanly at the chunk's end, the picture's data giving exactly its rows).
//   BMP, GIF: Pillow's full load (Debian's python3-pil), warnings as errors, every palette index
//     within the table the file declares (PNG's too).
//   The profile a file carries: lcms must open it. EXIF (of a JPEG or a TIFF): exiv2's own
//     warnings, and exiftool -validate's structural errors (a bad directory or format, an entry past the end; not its
//     notes on tags a standard asks for, which intact camera files lack).
// A warning the readers let pass stays out of the verdict only on the short list below, each
// with a test that the file reads as its undamaged twin does:
//   - zero bytes of a camera's padding before a JPEG's end marker (up to 16, the file without them
//     decoding to the same pixels);
//   - libtiff's and exiv2's notes on a writer's private tag (32768 and up and defined by no
//     standard the suite reads, its data not a colour profile) of a type they do not know;
//   - damage in a part that carries neither pixels, orientation nor colour (exiv2's words on the
//     XMP packet; a PNG's text, background colour or bytes after its end chunk: the file without
//     them is judged);
//   - libtiff's note on every old-style JPEG file that the scheme is deprecated.
// Header-only; needs the programs (scripts/install-deps.sh installs them), lcms2, and the
// libraries StrictDecode.h needs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <lcms2.h>

#include "StrictDecode.h"

extern char** environ;

namespace stricttools {

struct Verdict {
    bool damaged = false;
    std::string why;
};

using Bytes = std::vector<uint8_t>;

inline Bytes readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

inline bool writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

struct Run {
    int status = -1;  // the exit code; -1 when it could not start or died
    std::string out, err;
};

// `argv` run with no input; what it printed on each stream and how it ended.
inline Run run(const std::vector<std::string>& argv)
{
    Run r;
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return r;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    // Both streams drained together: a tool that fills one while the other is read would wait.
    int fds[2] = {outPipe[0], errPipe[0]};
    std::string* into[2] = {&r.out, &r.err};
    bool open[2] = {true, true};
    char buf[4096];
    while (open[0] || open[1]) {
        fd_set set;
        FD_ZERO(&set);
        for (int k = 0; k < 2; ++k)
            if (open[k])
                FD_SET(fds[k], &set);
        if (select(std::max(fds[0], fds[1]) + 1, &set, nullptr, nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k)
            if (open[k] && FD_ISSET(fds[k], &set)) {
                const ssize_t n = read(fds[k], buf, sizeof buf);
                if (n > 0 && into[k]->size() < (size_t(1) << 20))
                    into[k]->append(buf, size_t(n));
                else if (n <= 0)
                    open[k] = false;
            }
    }
    close(fds[0]);
    close(fds[1]);
    if (spawned != 0)
        return r;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The first line of `text` that is not empty, trimmed.
inline std::string firstLine(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            return line;
        at = end + 1;
    }
    return std::string();
}

// The lines of `text` that are not empty.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

inline void lcmsSaid(cmsContext c, cmsUInt32Number code, const char* text)
{
    auto* said = static_cast<std::string*>(cmsGetContextUserData(c));
    if (said->empty() && code != cmsERROR_UNKNOWN_EXTENSION)
        *said = text ? text : "an error";
}

// lcms's judgement of a profile: it opens it and reads every tag without a word of corruption (a
// tag of a type it does not know is a maker's own), and the bytes hold what the header claims.
inline std::string profileRefused(const Bytes& icc)
{
    if (icc.empty())
        return std::string();
    if (icc.size() >= 4 && be32(icc.data()) > icc.size())
        return "its colour profile claims more bytes than it holds";
    std::string said;
    cmsContext c = cmsCreateContext(nullptr, &said);
    cmsSetLogErrorHandlerTHR(c, lcmsSaid);
    cmsHPROFILE p = cmsOpenProfileFromMemTHR(c, icc.data(), cmsUInt32Number(icc.size()));
    if (p) {
        for (cmsInt32Number i = 0, n = cmsGetTagCount(p); i < n && said.empty(); ++i)
            cmsReadTag(p, cmsGetTagSignature(p, cmsUInt32Number(i)));
        cmsCloseProfile(p);
    }
    cmsDeleteContext(c);
    if (!p)
        return "lcms cannot open its colour profile: " + said;
    return said.empty() ? std::string() : "lcms: " + said;
}

// A folder of the judge's own for the copies it makes (the profile djpeg writes, tiffcp's output).
class Scratch {
public:
    Scratch()
    {
        const char* t = getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/lmv-strict-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            dir_ = name.data();
    }
    ~Scratch()
    {
        if (dir_.empty())
            return;
        for (const char* n : {"icc", "cp.tif", "a.ppm", "b.ppm", "unpadded.jpg"})
            unlink((dir_ + "/" + n).c_str());
        rmdir(dir_.c_str());
    }
    std::string operator/(const char* name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// A program that stays up and judges one file a line: Pillow's load, exiftool -validate.
class Coprocess {
public:
    explicit Coprocess(std::vector<std::string> argv, std::string ready) : argv_(std::move(argv)), ready_(std::move(ready)) {}
    ~Coprocess() { stop(); }
    // Sends `request` and returns what came back up to the line `ready_` (empty when it failed).
    std::string ask(const std::string& request)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (pid_ < 0 && !start())
                return std::string();
            const std::string msg = request;
            if (write(in_, msg.data(), msg.size()) == ssize_t(msg.size())) {
                std::string got;
                char buf[4096];
                for (;;) {
                    const size_t end = got.find(ready_);
                    if (end != std::string::npos)
                        return got.substr(0, end);
                    const ssize_t n = read(out_, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    got.append(buf, size_t(n));
                }
            }
            stop();
        }
        return std::string();
    }

private:
    bool start()
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return false;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv_)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(toChild[1]);
            close(fromChild[0]);
            return false;
        }
        in_ = toChild[1];
        out_ = fromChild[0];
        return true;
    }
    void stop()
    {
        if (pid_ < 0)
            return;
        close(in_);
        close(out_);
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::vector<std::string> argv_;
    std::string ready_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

// Pillow's full load of each file named on a line of its input: "ok" or the reason, then a line
// "--". Every warning is an error; a palette index past the table the file declares is damage.
inline const char* pillowScript()
{
    return R"PY(
import sys, warnings
warnings.simplefilter("error")
import os
from PIL import Image, ImageFile, BmpImagePlugin
ImageFile.LOAD_TRUNCATED_IMAGES = False
# Pillow's run-length decoder, with its slips mended: an odd count of pixels given one by one in
# RLE4 (it reads a byte short), a delta's two bytes (it reads them twice), an end of line at a
# row's start (it makes no empty row); pixels given one by one past the row's end are dropped as it
# drops a repeated run's. As Pillow, data that end before the last pixel are "not enough".
class Rle(ImageFile.PyDecoder):
    _pulls_fd = True
    def decode(self, buffer):
        rle4 = self.args[1]
        w, h = self.state.xsize, self.state.ysize
        data = bytearray()
        x = y = 0
        def at(pos):
            while len(data) < pos:
                data.append(0)
        while y < h:
            pixels = self.fd.read(1)
            byte = self.fd.read(1)
            if not pixels or not byte:
                break
            n = pixels[0]
            if n:
                at(y * w + x)
                keep = min(n, max(0, w - x))
                for k in range(keep):
                    data.append((byte[0] >> 4 if k % 2 == 0 else byte[0] & 15) if rle4 else byte[0])
                x += keep
            elif byte[0] == 0:
                x = 0
                y += 1
                at(y * w)
            elif byte[0] == 1:
                break
            elif byte[0] == 2:
                step = self.fd.read(2)
                if len(step) < 2:
                    break
                x += step[0]
                y += step[1]
                at(min(y * w + x, w * h))
            else:
                n = byte[0]
                count = (n + 1) // 2 if rle4 else n
                got = self.fd.read(count)
                if len(got) < count:
                    break
                at(y * w + x)
                keep = min(n, max(0, w - x))
                for k in range(keep):
                    data.append((got[k // 2] >> 4 if k % 2 == 0 else got[k // 2] & 15) if rle4 else got[k])
                x += keep
                if self.fd.tell() % 2 != 0:
                    self.fd.seek(1, os.SEEK_CUR)
        self.set_as_raw(bytes(data[:w * h]), ("L" if self.mode == "L" else "P", 0, self.args[-1]))
        return -1, 0
Image.register_decoder("bmp_rle", Rle)
Image.MAX_IMAGE_PIXELS = 1 << 26
def judge(path):
    with Image.open(path) as im:
        im.load()
        if im.mode == "P":
            entries = len(im.palette.palette) // 3 if im.palette is not None else 0
            # The transparent index may lie past the table (its pixels show nothing), and Pillow
            # fills a GIF's screen outside the frame with it.
            clear = im.info.get("transparency")
            used = [i for i, n in enumerate(im.histogram()) if n and i != clear]
            hi = max(used) if used else 0
            if entries and hi >= entries:
                return "palette index %d past its %d colours" % (hi, entries)
    return "ok"
# Bit fields Pillow has no mode for (it knows a list of common ones): judged by the masks, each a
# run of bits of its own, and by the rows being in the file.
def fields(path):
    import struct
    with open(path, "rb") as f:
        d = f.read()
    offset, header = struct.unpack_from("<II", d, 10)
    w, h, planes, bits, compression = struct.unpack_from("<iiHHI", d, 18)
    count = 4 if header >= 56 or compression == 6 else 3
    masks = struct.unpack_from("<%dI" % count, d, 54)
    seen = 0
    for i, m in enumerate(masks):
        if m == 0:
            if i < 3:
                return "a colour without bits"
            continue
        low = m & -m
        if (m + low) & m or m & seen or (bits == 16 and m > 0xFFFF):
            return "bit fields that are no run of bits of their own"
        seen |= m
    if offset + ((w * bits + 31) // 32) * 4 * abs(h) > len(d):
        return "not enough image data"
    return "ok"
for line in sys.stdin:
    path = line.rstrip("\n")
    try:
        print(judge(path))
    except Exception as e:
        said = str(e).replace("\n", " ")
        if "Unsupported BMP bitfields layout" in said:
            try:
                said = fields(path)
            except Exception as f:
                said = "Pillow: %s: %s" % (type(f).__name__, str(f))
            print(said if said == "ok" else "Pillow: " + said)
        else:
            print("Pillow: %s: %s" % (type(e).__name__, said))
    print("--", flush=True)
)PY";
}

// exiftool's structural findings of -validate (a bad directory or format, an entry past the end,
// data it cannot read), not its notes on values or on tags a standard asks for.
inline bool exiftoolStructural(const std::string& line)
{
    // An EXIF segment named in another case is EXIF to exiftool and none to exiv2: the two tools
    // would give the photograph two orientations.
    if (line.find("Incorrect EXIF segment identifier") != std::string::npos)
        return true;
    // Strips or tiles holding more than their rows need: a width, height or bits per sample that
    // lie, which the raw readers refuse (a note of the minor kind to exiftool).
    if (line.find("Oversized") != std::string::npos && line.find("ByteCounts") != std::string::npos)
        return true;
    static const char* const kNotes[] = {"Missing required", "Invalid value for", "Non-standard", "[minor]",
                                         "out of sequence", "Unknown", "Undersized", "Deprecated",
                                         "isn't numeric", "Wrong IFD for", "is not allowed in"};
    for (const char* n : kNotes)
        if (line.find(n) != std::string::npos)
            return false;
    // A bad directory or format, an entry past the end, data it cannot read (data of two tags that
    // overlap, or an offset it finds odd, are notes: the readers take what each tag holds).
    static const char* const kStructural[] = {"Bad ", "bad ", "past end", "outside", "Truncated", "truncated",
                                              "Corrupt", "corrupt", "Error reading", "loop", "Format error"};
    for (const char* s : kStructural)
        if (line.find(s) != std::string::npos)
            return true;
    return false;
}

class Judge {
public:
    Judge()
        : pillow_({"/usr/bin/python3", "-u", "-c", pillowScript()}, "--\n"),
          exiftool_({"exiftool", "-stay_open", "True", "-@", "-"}, "{ready}\n")
    {
    }

    // Whether every tool the judge runs is there (scripts/install-deps.sh installs them).
    static std::string missingTools()
    {
        std::string missing;
        for (const char* t : {"djpeg", "tiffinfo", "tiffcp", "pngcheck", "exiv2", "exiftool", "/usr/bin/python3"}) {
            const Run r = run({"sh", "-c", std::string("command -v ") + t});
            if (r.status != 0)
                missing += std::string(missing.empty() ? "" : ", ") + t;
        }
        if (missing.empty()) {
            const Run r = run({"/usr/bin/python3", "-c", "import PIL"});
            if (r.status != 0)
                missing = "python3-pil";
        }
        return missing;
    }

    Verdict judge(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Bytes d = readAll(path);
        if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
            return withExif(jpeg(path, d), path, true);
        if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
            return png(path, d);
        if (d.size() >= 4 && (std::memcmp(d.data(), "II*\0", 4) == 0 || std::memcmp(d.data(), "MM\0*", 4) == 0 ||
                              std::memcmp(d.data(), "II+\0", 4) == 0 || std::memcmp(d.data(), "MM\0+", 4) == 0))
            return withExif(tiff(path, d), path);
        if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M')
            return bmp(path, d);
        if (d.size() >= 6 && (std::memcmp(d.data(), "GIF87a", 6) == 0 || std::memcmp(d.data(), "GIF89a", 6) == 0))
            return pillow(path);
        return Verdict{true, "no format the suite reads"};
    }

    // The strict verdict on `path` as a JPEG, a TIFF or a PNG whatever its first bytes: a copy whose
    // signature is damaged is judged as what it was meant to be (and its tool refuses it).
    Verdict judgeAs(const std::string& path, char format)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Bytes d = readAll(path);
        switch (format) {
        case 'j': return withExif(jpeg(path, d), path, true);
        case 'p': return png(path, d);
        case 't': return withExif(tiff(path, d), path);
        case 'b': return bmp(path, d);
        default: return pillow(path);
        }
    }

private:
    // djpeg -strict -icc: its first complaint, or the profile lcms cannot open.
    Verdict djpeg(const std::string& path, const std::string& ppm, Bytes* icc)
    {
        unlink((scratch_ / "icc").c_str());
        const Run r = run({"djpeg", "-strict", "-icc", scratch_ / "icc", "-outfile", ppm, path});
        std::string said;
        for (const std::string& l : lines(r.err))
            if (l.find("no ICC profile data") == std::string::npos) {
                said = l;
                break;
            }
        if (r.status != 0 || !said.empty())
            return Verdict{true, said.empty() ? "djpeg ended " + std::to_string(r.status) : said};
        if (icc)
            *icc = readAll(scratch_ / "icc");
        return Verdict();
    }

    Verdict jpeg(const std::string& path, const Bytes& d)
    {
        Bytes icc;
        Verdict v = djpeg(path, scratch_ / "a.ppm", &icc);
        if (v.damaged) {
            // A camera's zero padding before the end marker (the short list): the file without
            // those bytes must decode strictly to the same pixels.
            unsigned count = 0;
            if (!std::strstr(v.why.c_str(), "Corrupt JPEG data: ") ||
                std::sscanf(std::strstr(v.why.c_str(), "Corrupt JPEG data: "), "Corrupt JPEG data: %u extraneous bytes before marker 0xd9", &count) != 1 ||
                count == 0 || count > 16)
                return v;
            size_t end = d.size();
            while (end >= 2 && !(d[end - 2] == 0xFF && d[end - 1] == 0xD9))
                --end;
            if (end < 2 || end != d.size())
                return v;
            size_t zeros = end - 2;
            while (zeros > 0 && d[zeros - 1] == 0xFF)
                --zeros;
            if (zeros < count)
                return v;
            for (size_t k = zeros - count; k < zeros; ++k)
                if (d[k] != 0)
                    return v;
            Bytes without(d.begin(), d.begin() + long(zeros - count));
            without.insert(without.end(), d.begin() + long(zeros), d.end());
            const std::string unpadded = scratch_ / "unpadded.jpg";
            if (!writeAll(unpadded, without.data(), without.size()))
                return v;
            // Both decoded loosely to compare their pixels, the unpadded one strictly too.
            const Run loose = run({"djpeg", "-outfile", scratch_ / "a.ppm", path});
            Bytes strictIcc;
            const Verdict again = djpeg(unpadded, scratch_ / "b.ppm", &strictIcc);
            // (djpeg ends 2 where it warned.)
            if ((loose.status != 0 && loose.status != 2) || again.damaged || readAll(scratch_ / "a.ppm") != readAll(scratch_ / "b.ppm"))
                return v;
            icc = strictIcc;
        }
        const std::string refused = profileRefused(icc);
        if (!refused.empty())
            return Verdict{true, refused};
        return Verdict();
    }

    // libtiff's notes on a writer's private tag it does not know (the short list).
    static bool privateTagNote(const std::string& line, const Bytes& d)
    {
        if (line.find("Deprecated and troublesome old-style JPEG compression mode") != std::string::npos)
            return true;  // said of every old-style JPEG file (the short list)
        unsigned tag = 0;
        const char* unknown = std::strstr(line.c_str(), "Unknown field with tag ");
        const char* undefined = std::strstr(line.c_str(), "custom tag ");
        if (unknown)
            std::sscanf(unknown, "Unknown field with tag %u", &tag);
        else if (undefined && line.find("not read") != std::string::npos)
            std::sscanf(undefined, "custom tag %u", &tag);
        if (tag < 32768)
            return false;
        // A tag a standard defines, of a type that does not exist, is a damaged entry.
        if (undefined && !privateTag(tag))
            return false;
        return !tagHoldsProfile(d, tag);
    }

    // The TIFF stream of a file's EXIF data: the file itself (TIFF), its APP1 segment's (JPEG), its
    // eXIf chunk's (PNG); empty when there is none.
    static Bytes exifStream(const Bytes& d)
    {
        if (d.size() >= 4 && (std::memcmp(d.data(), "II*\0", 4) == 0 || std::memcmp(d.data(), "MM\0*", 4) == 0))
            return d;
        if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG", 4) == 0) {
            for (size_t at = 8; at + 12 <= d.size();) {
                const size_t length = be32(&d[at]);
                if (length > d.size() - at - 12)
                    break;
                if (std::memcmp(&d[at + 4], "eXIf", 4) == 0)
                    return Bytes(d.begin() + long(at + 8), d.begin() + long(at + 8 + length));
                at += 12 + length;
            }
            return Bytes();
        }
        for (size_t at = 2; at + 4 <= d.size() && d[at] == 0xFF;) {
            const size_t length = size_t(d[at + 2]) << 8 | d[at + 3];
            if (d[at + 1] == 0xDA || length < 2 || at + 2 + length > d.size())
                break;
            if (d[at + 1] == 0xE1 && length >= 8 && std::memcmp(&d[at + 4], "Exif\0\0", 6) == 0)
                return Bytes(d.begin() + long(at + 10), d.begin() + long(at + 2 + length));
            at += 2 + length;
        }
        return Bytes();
    }

    // Whether entry `index` of the first directory of the TIFF stream `t` is a writer's private tag
    // in its place in the directory's ascending order (the short list: of whatever type).
    static bool privateEntryInPlace(const Bytes& t, size_t index)
    {
        if (t.size() < 8)
            return false;
        const bool little = t[0] == 'I';
        const auto u16 = [&](size_t a) -> uint32_t { return little ? t[a] | t[a + 1] << 8 : t[a] << 8 | t[a + 1]; };
        const auto u32 = [&](size_t a) -> uint32_t { return little ? u16(a) | u16(a + 2) << 16 : u16(a) << 16 | u16(a + 2); };
        const size_t ifd = u32(4);
        if (ifd + 2 > t.size())
            return false;
        const size_t entries = u16(ifd);
        if (index >= entries || ifd + 2 + 12 * entries > t.size())
            return false;
        const auto tagOf = [&](size_t i) { return u16(ifd + 2 + 12 * i); };
        const unsigned tag = tagOf(index);
        return privateTag(tag) && (index == 0 || tagOf(index - 1) < tag) && (index + 1 == entries || tagOf(index + 1) > tag);
    }

    // A writer's private tag: 32768 and up, and defined by none of TIFF 6, TIFF/EP, EXIF 2.3 and
    // DNG 1.6 (the judge's own list of the standards' tags there).
    static bool privateTag(unsigned tag)
    {
        static const unsigned kDefined[][2] = {
            {0x828D, 0x828F}, {0x8298, 0x8298}, {0x829A, 0x829A}, {0x829D, 0x829D}, {0x83BB, 0x83BB},
            {0x8769, 0x8769}, {0x8773, 0x8773}, {0x8822, 0x8822}, {0x8824, 0x8825}, {0x8827, 0x882B},
            {0x8830, 0x8835}, {0x9000, 0x9000}, {0x9003, 0x9004}, {0x9101, 0x9102}, {0x9201, 0x9217},
            {0x927C, 0x927C}, {0x9286, 0x9286}, {0x9290, 0x9292}, {0xA000, 0xA005}, {0xA20B, 0xA20C},
            {0xA20E, 0xA210}, {0xA214, 0xA215}, {0xA217, 0xA217}, {0xA300, 0xA302}, {0xA401, 0xA40C},
            {0xA420, 0xA420}, {0xA430, 0xA435}, {0xA500, 0xA500}, {0xC612, 0xC7B5}, {0xCD2D, 0xCD3B}};
        if (tag < 0x8000)
            return false;
        for (const auto& r : kDefined)
            if (tag >= r[0] && tag <= r[1])
                return false;
        return true;
    }

    // Whether the first directory's tag `tag` holds what reads as a colour profile ('acsp' at 36):
    // the profile's tag under another number.
    static bool tagHoldsProfile(const Bytes& d, unsigned tag)
    {
        if (d.size() < 8)
            return false;
        const bool little = d[0] == 'I';
        const auto u16 = [&](size_t a) -> uint32_t { return little ? d[a] | d[a + 1] << 8 : d[a] << 8 | d[a + 1]; };
        const auto u32 = [&](size_t a) -> uint32_t { return little ? u16(a) | u16(a + 2) << 16 : u16(a) << 16 | u16(a + 2); };
        if (u16(2) != 42)
            return false;
        const size_t ifd = u32(4);
        if (ifd + 2 > d.size())
            return false;
        const size_t entries = u16(ifd);
        for (size_t i = 0; i < entries && ifd + 2 + 12 * (i + 1) <= d.size(); ++i) {
            const size_t e = ifd + 2 + 12 * i;
            if (u16(e) != tag)
                continue;
            const size_t count = u32(e + 4), at = count > 4 ? u32(e + 8) : e + 8;
            return count >= 128 && at + 40 <= d.size() && std::memcmp(&d[at + 36], "acsp", 4) == 0;
        }
        return false;
    }

    Verdict tiff(const std::string& path, const Bytes& d)
    {
        const std::string out = scratch_ / "cp.tif";
        unlink(out.c_str());
        const Run info = run({"tiffinfo", "-D", path});
        const Run copy = run({"tiffcp", "-c", "none", path, out});
        bool noted = false;  // a short-list note, which tiffinfo ends 1 on
        for (const Run* r : {&info, &copy})
            for (const std::string& l : lines(r->err)) {
                if (!privateTagNote(l, d))
                    return Verdict{true, (r == &info ? "tiffinfo: " : "tiffcp: ") + l};
                noted = true;
            }
        if ((info.status != 0 && !noted) || copy.status != 0)
            return Verdict{true, std::string(info.status ? "tiffinfo" : "tiffcp") + " failed"};
        const std::string refused = profileRefused(tiffProfile(d));
        return refused.empty() ? Verdict() : Verdict{true, refused};
    }

    // The ICC Profile tag's data of the first directory (classic TIFF), as stored.
    static Bytes tiffProfile(const Bytes& d)
    {
        if (d.size() < 8)
            return Bytes();
        const bool little = d[0] == 'I';
        const auto u16 = [&](size_t a) -> uint32_t { return little ? d[a] | d[a + 1] << 8 : d[a] << 8 | d[a + 1]; };
        const auto u32 = [&](size_t a) -> uint32_t { return little ? u16(a) | u16(a + 2) << 16 : u16(a) << 16 | u16(a + 2); };
        if (u16(2) != 42)
            return Bytes();
        const size_t ifd = u32(4);
        if (ifd + 2 > d.size())
            return Bytes();
        for (size_t i = 0, n = u16(ifd); i < n && ifd + 2 + 12 * (i + 1) <= d.size(); ++i) {
            const size_t e = ifd + 2 + 12 * i;
            if (u16(e) != 34675)
                continue;
            const size_t count = u32(e + 4), at = count > 4 ? u32(e + 8) : e + 8;
            if (at > d.size() || count > d.size() - at)
                return Bytes();
            return Bytes(d.begin() + long(at), d.begin() + long(at + count));
        }
        return Bytes();
    }

    // `d` without the parts `said` finds damaged where they carry neither pixels, orientation nor
    // colour (a text, a background colour, the bytes after the end chunk): false where it names
    // none of them, or the chunks cannot be walked.
    static bool withoutPartsOutsideThePicture(const Bytes& d, const std::string& said, Bytes& out)
    {
        static const char* const kOutside[] = {"tEXt", "zTXt", "iTXt", "bKGD", "tIME", "pHYs",
                                               "hIST", "sPLT", "oFFs", "pCAL", "sCAL"};
        const bool after = said.find("additional data after IEND") != std::string::npos;
        std::string drop;
        for (const char* name : kOutside)
            if (said.find(name) != std::string::npos)
                drop = name;
        if (!after && drop.empty())
            return false;
        out.assign(d.begin(), d.begin() + long(std::min<size_t>(8, d.size())));
        size_t at = 8;
        while (at + 12 <= d.size()) {
            const size_t length = be32(&d[at]);
            if (length > d.size() - at - 12)
                return false;
            const std::string name(reinterpret_cast<const char*>(&d[at + 4]), 4);
            if (name != drop)
                out.insert(out.end(), d.begin() + long(at), d.begin() + long(at + 12 + length));
            at += 12 + length;
            if (name == "IEND")
                return after || at == d.size();
        }
        return false;
    }

    Verdict png(const std::string& path, const Bytes& d, int depth = 0)
    {
        // A damaged part that carries nothing of the picture is left out by the readers: the file
        // without it is judged.
        const auto without = [&](const std::string& said, Verdict& v) {
            Bytes rest;
            if (depth >= 12 || !withoutPartsOutsideThePicture(d, said, rest))
                return false;
            const std::string copy = scratch_ / ("without-" + std::to_string(depth) + ".png").c_str();
            if (!writeAll(copy, rest.data(), rest.size()))
                return false;
            v = png(copy, rest, depth + 1);
            return true;
        };
        Verdict v;
        const Run r = run({"pngcheck", "-q", path});
        if (r.status != 0) {
            const std::string said = firstLine(r.out + r.err);
            // What it says (quiet, it names the file only), without the file's name (which may hold
            // anything).
            const Run told = run({"pngcheck", path});
            std::string all = told.out + told.err;
            for (size_t at; (at = all.find(path)) != std::string::npos;)
                all.erase(at, path.size());
            return without(all, v) ? v : Verdict{true, "pngcheck: " + said};
        }
        Bytes icc;
        const std::string walked = strict::png::walkChunks(d.data(), d.size(), &icc);
        if (!walked.empty())
            return without(walked, v) ? v : Verdict{true, walked};
        const std::string refused = profileRefused(icc);
        if (!refused.empty())
            return Verdict{true, refused};
        if (d.size() > 25 && d[25] == 3)
            v = pillow(path);
        // The orientation an eXIf chunk gives: its EXIF data judged as a JPEG's or a TIFF's are.
        bool exif = false;
        for (size_t at = 8; at + 12 <= d.size() && !exif; at += 12 + be32(&d[at])) {
            exif = std::memcmp(&d[at + 4], "eXIf", 4) == 0;
            if (be32(&d[at]) > d.size())
                break;
        }
        return exif ? withExif(v, path) : v;
    }

    Verdict bmp(const std::string& path, const Bytes& d)
    {
        Verdict v = pillow(path);
        if (v.damaged)
            return v;
        // A version 5 header's embedded profile: within the file, and lcms opens it.
        const auto le32 = [&](size_t a) { return uint32_t(d[a]) | uint32_t(d[a + 1]) << 8 | uint32_t(d[a + 2]) << 16 | uint32_t(d[a + 3]) << 24; };
        if (d.size() >= 14 + 124 && le32(14) >= 124 && le32(14 + 56) == 0x4D424544u) {
            const size_t at = 14 + size_t(le32(14 + 112)), size = le32(14 + 116);
            if (size > 0 && (at > d.size() || size > d.size() - at))
                return Verdict{true, "its embedded profile lies past the end of the file"};
            const std::string refused = profileRefused(Bytes(d.begin() + long(at), d.begin() + long(at + size)));
            if (!refused.empty())
                return Verdict{true, refused};
        }
        return Verdict();
    }

    Verdict pillow(const std::string& path)
    {
        const std::string said = firstLine(pillow_.ask(path + "\n"));
        if (said == "ok")
            return Verdict();
        return Verdict{true, said.empty() ? "Pillow did not answer" : said};
    }

    // The EXIF data (and the maker note) after the pixels' verdict: exiv2's warnings, exiftool's
    // structural errors.
    Verdict withExif(Verdict v, const std::string& path, bool jpegFile = false)
    {
        if (v.damaged)
            return v;
        const Run r = run({"exiv2", "-pa", path});
        for (const std::string& l : lines(r.err)) {
            // The short list: a writer's private tag of a type exiv2 does not know.
            unsigned tag = 0;
            const size_t entry = l.find("entry 0x");
            if (entry != std::string::npos && l.find("has unknown Exif (TIFF) type") != std::string::npos &&
                std::sscanf(l.c_str() + entry, "entry 0x%x", &tag) == 1 && privateTag(tag))
                continue;
            // The XMP packet carries neither pixels, orientation nor colour: the readers leave a
            // damaged one out.
            if (l.find("XMP Toolkit error") != std::string::npos || l.find("Failed to decode XMP") != std::string::npos)
                continue;
            if (l.find("No Exif data found") == std::string::npos && l.find("No Exif") == std::string::npos)
                return Verdict{true, "exiv2: " + l};
        }
        const std::string said =
            exiftool_.ask("-validate\n-warning\n-error\n-EXIF:Orientation\n-a\n-s\n-m\n" + path + "\n-execute\n");
        bool exiftoolTurns = false;
        for (const std::string& l : lines(said)) {
            // The short list: a writer's private tag of a type exiftool does not know.
            unsigned format = 0, index = 0;
            const size_t bad = l.find("Bad format (");
            if (bad != std::string::npos &&
                std::sscanf(l.c_str() + bad, "Bad format (%u) for IFD0 entry %u", &format, &index) == 2 &&
                privateEntryInPlace(exifStream(readAll(path)), index))
                continue;
            if (exiftoolStructural(l))
                return Verdict{true, "exiftool: " + l};
            exiftoolTurns = exiftoolTurns || l.rfind("Orientation", 0) == 0;
        }
        // A JPEG's orientation exiftool reads and exiv2 does not (an EXIF segment whose identifier's
        // last bytes changed, say, which exiv2 passes over): one tool would turn the photograph and
        // the other not.
        if (exiftoolTurns && r.out.find("Exif.Image.Orientation") == std::string::npos && jpegFile)
            return Verdict{true, "exiftool reads an orientation exiv2 does not"};
        return v;
    }

    std::mutex mutex_;
    Scratch scratch_;
    Coprocess pillow_, exiftool_;
};

}  // namespace stricttools
