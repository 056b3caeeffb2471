// The XMP schemas a file brings that exiv2 does not know are registered with it as the file is
// read, their names copied into memory nothing of exiv2's frees: the library forgets them again
// when the program ends, so that a leak check at exit finds none of them left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

const char kCustomNs[] = "http://example.invalid/lmv-test/marks/1.0/";

// A small JPEG file whose XMP packet carries a property of a schema of its own.
bool WriteJpegWithCustomXmp(const std::string& path)
{
    io::Image image;
    if (!image.allocate(16, 16, 3, 8))
        return false;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t(i * 7);
    std::string error;
    if (!io::writeImage(path, image, io::FileType::Jpeg, io::WriteOptions(), error))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xD8)
        return false;
    const std::string packet =
        std::string("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                    "<rdf:Description rdf:about=\"\" xmlns:lmvmarks=\"") +
        kCustomNs +
        "\" lmvmarks:Mark=\"kept\"/>"
        "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    std::string segment("http://ns.adobe.com/xap/1.0/", 29);  // with its terminating zero
    segment += packet;
    const size_t length = segment.size() + 2;
    std::string app1 = "\xFF\xE1";
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += segment;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), 2);
    out.write(app1.data(), std::streamsize(app1.size()));
    out.write(bytes.data() + 2, std::streamsize(bytes.size() - 2));
    return bool(out);
}

bool CustomNsRegistered() { return !Exiv2::XmpProperties::prefix(kCustomNs).empty(); }

// Runs at exit after the library's own handlers (registered later, they run first), while
// exiv2's statics still stand.
void ExitIfCustomNsLeft()
{
    if (CustomNsRegistered())
        _exit(3);
}

// In a fresh process: the check is registered before anything of the library set exiv2 up.
void ReadThenExit(const std::string& dir, bool copyIntoNewFile)
{
    std::atexit(ExitIfCustomNsLeft);
    const std::string source = dir + "/marked.jpg";
    if (!WriteJpegWithCustomXmp(source))
        _exit(4);
    if (copyIntoNewFile) {
        io::Image image;
        std::string error;
        if (!io::readImage(source, image, error))
            _exit(4);
        io::WriteOptions options;
        options.metadata.fromPath = source;
        if (!io::writeImage(dir + "/copy.jpg", image, io::FileType::Jpeg, options, error))
            _exit(4);
    } else {
        io::Metadata metadata;
        io::readMetadata(source, metadata);
    }
    if (!CustomNsRegistered())
        _exit(2);  // the file did not bring the schema: nothing to forget
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::exit(0);
}

TEST(MetadataNamespaces, SchemasTheFilesBroughtAreForgottenWhenTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        bool copy;
    } cases[] = {{"its metadata read", false}, {"its metadata copied into a new file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_FALSE(dir.path.empty());
        // 2: the schema never registered; 3: still registered at exit; 4: the fixture failed.
        EXPECT_EXIT(ReadThenExit(dir.path, c.copy), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
