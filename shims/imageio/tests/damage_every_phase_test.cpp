// Damage in every phase of a read, against the libraries' own strict judgement of each file
// (fuzz/StrictDecode.h, written apart from the readers' rules). For every seed of each format (the
// fuzz target's seeds, sample photographs, and files carrying a profile, text and EXIF data after
// their pixels as editors write them), the places listed from the file itself (DamagePlaces.h: each
// segment, chunk, tag's data, strip or tile, the end) are damaged one by one; every copy the strict
// judgement calls damaged is refused by every read path, and every place has such a copy. What is
// whole reads: the seeds, a camera's zero padding before a JPEG's end marker, a PNG's text changed
// with its CRC right.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include "../fuzz/StrictTools.h"
#include "Codecs.h"
#include "DamagePlaces.h"
#include "DamagedPhotos.h"
#include "JpegDamage.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using places::Bytes;
using places::Format;

namespace {

struct Seed {
    std::string name;
    Bytes bytes;
    Format format;
};

std::string profilePath() { return std::string(LMV_TESTDATA_DIR) + "/profiles/colord-AdobeRGB1998.icc"; }

uint8_t sample(int x, int y, int c) { return uint8_t((x * 7 + y * 5 + c * 60 + ((x ^ y) & 7) * 11 + (x > 30) * 50) & 0xFF); }

// A JPEG as cameras and editors write one: EXIF in APP1, a profile in APP2, a comment, then the scan.
Bytes jpegWithMetadata()
{
    const Bytes icc = damaged::readFile(profilePath());
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = 64;
    c.image_height = 48;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 88, TRUE);
    jpeg_start_compress(&c, TRUE);
    // EXIF: a little-endian TIFF of one directory holding the orientation.
    const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
    jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    const char comment[] = "a photograph's comment";
    jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(comment), sizeof comment - 1);
    std::vector<uint8_t> row(64 * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < 64; ++x)
            for (int k = 0; k < 3; ++k)
                row[size_t(x * 3 + k)] = sample(x, int(c.next_scanline), k);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// A TIFF as libtiff (and tiffcp) writes one: the strips first, then the directory with the data of
// its profile, XMP packet and texts after them.
Bytes tiffWithMetadata(const std::string& path)
{
    const Bytes icc = damaged::readFile(profilePath());
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return Bytes();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 64u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 48u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
    TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    const char xmp[] = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
    TIFFSetField(t, TIFFTAG_XMLPACKET, uint32_t(sizeof xmp - 1), xmp);
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "a photograph's description");
    TIFFSetField(t, TIFFTAG_SOFTWARE, "an editor of photographs");
    std::vector<uint8_t> row(64 * 3);
    for (uint32_t y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            for (int k = 0; k < 3; ++k)
                row[size_t(x * 3 + k)] = sample(x, int(y), k);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    return damaged::readFile(path);
}

Format formatOf(const std::string& name, bool& known)
{
    known = true;
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (ext == "jpg")
        return Format::Jpeg;
    if (ext == "png")
        return Format::Png;
    if (ext == "bmp")
        return Format::Bmp;
    if (ext == "gif")
        return Format::Gif;
    known = ext == "tif";
    return Format::Tiff;
}

std::vector<Seed> seeds(const TempDir& dir)
{
    std::vector<Seed> out;
    const std::string folder = std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/fuzz/seeds";
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        bool known = false;
        const Format f = formatOf(n, known);
        if (known)
            out.push_back({n, damaged::readFile(folder + "/" + n), f});
    }
    out.push_back({"chelsea_orient6.jpg", damaged::readFile(damaged::photo("chelsea_orient6.jpg")), Format::Jpeg});
    out.push_back({"rocket_sky.png", damaged::readFile(damaged::photo("rocket_sky.png")), Format::Png});
    out.push_back({"metadata.jpg", jpegWithMetadata(), Format::Jpeg});
    out.push_back({"metadata.tif", tiffWithMetadata(dir / "metadata-seed.tif"), Format::Tiff});
    return out;
}

// The libraries' strict tools, run as programs.
stricttools::Judge& tools()
{
    static stricttools::Judge judge;
    return judge;
}

// The strict tools' verdict on the file at `path` as a file of its seed's format (a copy whose
// signature is damaged is judged as what it was meant to be).
stricttools::Verdict judged(stricttools::Judge& judge, const std::string& path, Format f)
{
    static const char kAs[] = {'j', 'p', 't', 'b', 'g'};
    return judge.judgeAs(path, kAs[int(f)]);
}
stricttools::Verdict judged(const std::string& path, Format f) { return judged(tools(), path, f); }

std::vector<places::Place> placesOf(const Seed& s)
{
    switch (s.format) {
    case Format::Jpeg: return places::jpegPlaces(s.bytes);
    case Format::Png: return places::pngPlaces(s.bytes);
    case Format::Tiff: return places::tiffPlaces(s.bytes);
    case Format::Bmp: return places::bmpPlaces(s.bytes);
    case Format::Gif: return places::gifPlaces(s.bytes);
    }
    return {};
}

// Pillow, the judge of BMP and GIF, is laxer than the readers: it passes over a GIF's unknown
// blocks, a missing block end and LZW codes of no table entry, and gives run-length data that
// move past the last row zeros. There the judge's "damaged" is held (refused), its "sound" is not.
bool laxJudge(Format f) { return f == Format::Bmp || f == Format::Gif; }

std::string allReads(Format f) { return f == Format::Jpeg ? "rgb, rgba, one band, three bands" : "rgb, rgba"; }

// Every way the suite reads a file of the format: as RGB and RGBA, a JPEG also in bands.
struct Read {
    const char* name;
    bool rgba;
    int bands;  // 0: as readImage chooses
};
const Read kReads[] = {{"rgb", false, 0}, {"rgba", true, 0}, {"one band", false, 1}, {"three bands", false, 3}};

// The read paths that took the file; empty when every one refused it with a reason.
std::string takenBy(const std::string& path, Format format)
{
    std::string taken;
    for (const Read& how : kReads) {
        if (how.bands && format != Format::Jpeg)
            continue;
        io::Image img;
        io::SourceInfo info;
        std::string error;
        bool read = false;
        if (how.bands) {
            read = io::detail::readJpegInBands(path, img, info, error, how.rgba, how.bands);
        } else {
            io::ReadOptions options;
            options.jpegAsRgba = how.rgba;
            read = io::readImage(path, img, info, error, options);
        }
        if (read || error.empty() || !img.pixels.empty())
            taken += std::string(taken.empty() ? "" : ", ") + how.name + (read ? "" : " (no reason)");
    }
    return taken;
}

// Why the reader refused the file, for a message.
std::string refusal(const std::string& path)
{
    io::Image img;
    io::SourceInfo info;
    std::string error;
    return io::readImage(path, img, info, error) ? std::string("read") : error;
}

TEST(DamageEveryPhase, EveryCopyTheStrictJudgementCallsDamagedIsRefusedAtEveryPlaceOfEveryFormat)
{
    const std::string missing = stricttools::Judge::missingTools();
    ASSERT_EQ(missing, "") << "the strict tools are missing (scripts/install-deps.sh installs them)";
    TempDir dir;
    const std::vector<Seed> all = seeds(dir);
    std::map<Format, int> seedsOf;
    // Every place of every seed, each a job: the tools take most of the time, so four judges run
    // side by side, each on copies of its own.
    struct Job {
        size_t seed;
        places::Place place;
    };
    std::vector<Job> jobs;
    for (size_t i = 0; i < all.size(); ++i) {
        const Seed& s = all[i];
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(s.bytes.empty());
        ++seedsOf[s.format];
        const std::string path = dir / "seed";
        // The seed is whole: the judgement and every read take it.
        ASSERT_TRUE(damaged::writeFile(path, s.bytes));
        const stricttools::Verdict whole = judged(path, s.format);
        ASSERT_FALSE(whole.damaged) << whole.why;
        ASSERT_EQ(takenBy(path, s.format), allReads(s.format));
        const std::vector<places::Place> list = placesOf(s);
        ASSERT_GE(list.size(), 3u);
        for (const places::Place& p : list)
            jobs.push_back({i, p});
    }
    std::atomic<size_t> next{0}, copies{0}, damagedCopies{0};
    std::mutex held;
    std::vector<std::string> faults;
    const auto work = [&](int worker) {
        stricttools::Judge judge;
        const std::string path = dir / ("copy-" + std::to_string(worker));
        for (size_t k; (k = next++) < jobs.size();) {
            const Seed& s = all[jobs[k].seed];
            const places::Place& p = jobs[k].place;
            int damagedHere = 0;
            for (const places::Copy& c : places::damagedAt(s.bytes, p, s.format)) {
                ++copies;
                std::string fault;
                if (!damaged::writeFile(path, c.bytes)) {
                    fault = "cannot write the copy";
                } else {
                    const stricttools::Verdict v = judged(judge, path, s.format);
                    const std::string taken = takenBy(path, s.format);
                    if (!v.damaged && taken != allReads(s.format) && !laxJudge(s.format))
                        fault = "the strict tools call it sound, but " + refusal(path);
                    else if (v.damaged && !taken.empty())
                        fault = "taken by " + taken + " though the strict tools say " + v.why;
                    damagedHere += v.damaged;
                    damagedCopies += v.damaged;
                }
                if (!fault.empty()) {
                    std::lock_guard<std::mutex> lock(held);
                    faults.push_back(s.name + ", " + p.name + ", " + c.what + ": " + fault);
                }
            }
            if (damagedHere == 0 && !laxJudge(s.format)) {
                std::lock_guard<std::mutex> lock(held);
                faults.push_back(s.name + ", " + p.name + ": no copy damaged at this place");
            }
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(work, w);
    for (std::thread& t : workers)
        t.join();
    std::sort(faults.begin(), faults.end());
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
    // Every format has seeds (a new seed joins by being in the folder).
    EXPECT_GE(seedsOf[Format::Jpeg], 6);
    EXPECT_GE(seedsOf[Format::Png], 4);
    EXPECT_GE(seedsOf[Format::Tiff], 9);
    EXPECT_GE(seedsOf[Format::Bmp], 4);
    EXPECT_GE(seedsOf[Format::Gif], 2);
    RecordProperty("copies", int(copies));
    RecordProperty("damaged", int(damagedCopies));
}

// The profile, text and EXIF a file carries after its pixels are places of the read: each file's
// own list of them holds the ones its writer put there.
TEST(DamageEveryPhase, ThePlacesListedFromAFileHoldWhatItsWriterPutThere)
{
    TempDir dir;
    const auto names = [](const std::vector<places::Place>& list) {
        std::string all;
        for (const auto& p : list)
            all += p.name.substr(0, p.name.find(" at ")) + ";";
        return all;
    };
    const std::string jpeg = names(places::jpegPlaces(jpegWithMetadata()));
    EXPECT_NE(jpeg.find("APP1;APP2;COM;"), std::string::npos) << jpeg;
    EXPECT_NE(jpeg.find("scan 0;EOI;"), std::string::npos) << jpeg;
    const std::string tiff = names(places::tiffPlaces(tiffWithMetadata(dir / "m.tif")));
    for (const char* tag : {"tag 270;", "tag 305;", "tag 700;", "tag 34675;", "strip or tile 2;"})
        EXPECT_NE(tiff.find(tag), std::string::npos) << tag << " in " << tiff;
    const std::string png =
        names(places::pngPlaces(damaged::readFile(std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/fuzz/seeds/text-profile.png")));
    for (const char* chunk : {"iCCP", "tEXt", "zTXt", "iTXt", "IDAT", "IEND"})
        EXPECT_NE(png.find(chunk), std::string::npos) << chunk << " in " << png;
}

// What is whole reads: a camera's zero padding before the end marker (as many bytes as the rule
// allows) in every JPEG seed, a PNG's text changed with its CRC right.
TEST(DamageEveryPhase, WholeFilesWithPaddingOrChangedTextRead)
{
    TempDir dir;
    const std::string path = dir / "copy";
    for (const Seed& s : seeds(dir)) {
        SCOPED_TRACE(s.name);
        if (s.format == Format::Jpeg) {
            for (size_t zeros : {size_t(1), size_t(5), size_t(16)}) {
                const Bytes padded = damaged::withBytesBeforeEnd(s.bytes, zeros, 0);
                if (damaged::extraneousBeforeEnd(padded) > lmv::jpegdamage::kPaddingBeforeEnd)
                    continue;
                ASSERT_TRUE(damaged::writeFile(path, padded));
                EXPECT_FALSE(tools().judge(path).damaged) << zeros << ": " << tools().judge(path).why;
                EXPECT_EQ(takenBy(path, s.format), "rgb, rgba, one band, three bands") << zeros << " zero bytes";
            }
        }
        if (s.format == Format::Png)
            for (const places::Place& p : places::pngPlaces(s.bytes))
                if (p.name.compare(0, 4, "tEXt") == 0) {
                    Bytes v = s.bytes;
                    v[p.to - 5] ^= 0x01;  // the text's last character
                    places::fixPngCrc(v, p);
                    ASSERT_TRUE(damaged::writeFile(path, v));
                    EXPECT_FALSE(tools().judge(path).damaged) << tools().judge(path).why;
                    EXPECT_EQ(takenBy(path, s.format), "rgb, rgba");
                }
    }
}

}  // namespace
