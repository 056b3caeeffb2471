// Saving over an existing file when the disk fills up, a run killed during a save, temporaries
// left by killed runs, and file names that are not UTF-8.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ImageIO.h"
#include "DirectWrites.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

uint64_t sizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Noise does not compress: the encoded size follows the pixel count.
io::Image noise(int w, int h)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, 3, 8));
    uint32_t state = 12345;
    for (uint8_t& b : img.pixels) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return img;
}

// A JPEG whose EXIF holds `bytes` of text that does not compress, to be copied into saves.
std::string metadataSource(const TempDir& dir, size_t bytes)
{
    const std::string path = dir / "source.jpg";
    std::string error;
    EXPECT_TRUE(io::writeImage(path, noise(8, 8), io::FileType::Jpeg, {}, error)) << error;
    std::string text(bytes, 'a');
    uint32_t state = 7;
    for (char& c : text) {
        state = state * 1664525u + 1013904223u;
        c = char('a' + (state >> 24) % 26);
    }
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    image->exifData()["Exif.Image.ImageDescription"] = text;
    image->writeMetadata();
    return path;
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// A folder that can hold only `bytes` more: a tmpfs of that size where one can be mounted,
// otherwise a limit on the size of the files written by a child process.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& path) : m_path(path) {}
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(m_path.c_str(), MNT_DETACH);
    }
    // Mounts a tmpfs of `bytes` (whole pages) on the folder; false where that is not allowed.
    bool mountTmpfs(uint64_t bytes)
    {
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return m_mounted;
    }
    bool mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// Runs a save in a child whose files cannot grow past `limit` bytes; true when it reported
// failure with a message (the child's exit status carries the answer).
bool saveFailsUnderFileSizeLimit(uint64_t limit, const std::function<bool(std::string&)>& save)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        rlimit l{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &l);
        std::string error;
        const bool ok = save(error);
        _exit(ok ? 0 : error.empty() ? 2 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

constexpr uint64_t kPage = 4096;
uint64_t pagesFor(uint64_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

TEST(SafeWrite, ADiskFullDuringTheMetadataKeepsTheOriginal)
{
    TempDir scratch;
    const std::string source = metadataSource(scratch, 24000);
    const io::Image picture = noise(40, 40);
    const struct {
        const char* name;
        io::FileType type;
    } cases[] = {{"out.jpg", io::FileType::Jpeg}, {"out.tif", io::FileType::Tiff}, {"out.png", io::FileType::Png},
                 {"out.bmp", io::FileType::Bmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io::WriteOptions withMetadata;
        withMetadata.metadata.fromPath = source;
        withMetadata.metadata.software = "Lumivant test";
        std::string error;
        // The sizes of the save with and without its metadata, on a disk with room.
        ASSERT_TRUE(io::writeImage(scratch / "full" + c.name, picture, c.type, withMetadata, error)) << error;
        ASSERT_TRUE(io::writeImage(scratch / "bare" + c.name, picture, c.type, {}, error)) << error;
        const uint64_t full = sizeOf(scratch / "full" + c.name), bare = sizeOf(scratch / "bare" + c.name);
        if (c.type != io::FileType::Bmp) {
            ASSERT_GT(full, bare + 2 * kPage) << "the metadata must need more than the room left";
        }

        TempDir target;
        SmallDisk disk(target.path);
        // The original is small; the room left after it holds the pixels but not the metadata.
        const io::Image small = noise(4, 4);
        io::Image original = small;
        const uint64_t room = c.type == io::FileType::Bmp ? full / 2 : bare + kPage;
        // tmpfs counts whole pages: one for the original, the rest for the save.
        const bool onTmpfs = disk.mountTmpfs(kPage + pagesFor(room));
        ASSERT_TRUE(io::writeImage(target / c.name, original, c.type, {}, error)) << error;
        const std::string before = readAll(target / c.name);
        ASSERT_FALSE(before.empty());
        if (onTmpfs) {
            EXPECT_FALSE(io::writeImage(target / c.name, picture, c.type, withMetadata, error));
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
        } else {
            EXPECT_TRUE(saveFailsUnderFileSizeLimit(room, [&](std::string& e) {
                return io::writeImage(target / c.name, picture, c.type, withMetadata, e);
            }));
        }
        EXPECT_EQ(readAll(target / c.name), before);
        EXPECT_EQ(namesIn(target.path), std::vector<std::string>{c.name}) << "nothing else is left";
    }
}

// A file that comes out shorter than what was written never replaces the target, in any type.
TEST(SafeWrite, AShortFileIsNotCommitted)
{
    const io::Image picture = noise(24, 16);
    const struct {
        const char* name;
        io::FileType type;
    } cases[] = {{"out.jpg", io::FileType::Jpeg}, {"out.tif", io::FileType::Tiff}, {"out.png", io::FileType::Png},
                 {"out.bmp", io::FileType::Bmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string error;
        ASSERT_TRUE(io::writeImage(dir / c.name, noise(4, 4), c.type, {}, error)) << error;
        const std::string before = readAll(dir / c.name);
        io::testing::dropLastByteBeforeCommit(true);
        const bool written = io::writeImage(dir / c.name, picture, c.type, {}, error);
        io::testing::dropLastByteBeforeCommit(false);
        EXPECT_FALSE(written);
        unsigned long got = 0, wanted = 0;
        EXPECT_EQ(std::sscanf(error.c_str() + std::min(error.find("came out"), error.size()),
                              "came out %lu bytes instead of %lu", &got, &wanted), 2) << error;
        EXPECT_EQ(got + 1, wanted) << error;  // the short file is told as short, by its one byte
        EXPECT_EQ(readAll(dir / c.name), before);
        EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{c.name}) << "nothing else is left";
        ASSERT_TRUE(io::writeImage(dir / c.name, picture, c.type, {}, error)) << error;  // and then it saves
    }
}

// Every save brings its temporary file's data to the disk before the file replaces the target;
// a sync that fails (a failing disk) fails the save and keeps the old target, in any type.
TEST(SafeWrite, TheDataIsSyncedBeforeItReplacesTheTarget)
{
    const io::Image picture = noise(24, 16);
    const struct {
        const char* name;
        io::FileType type;
    } cases[] = {{"out.jpg", io::FileType::Jpeg}, {"out.tif", io::FileType::Tiff}, {"out.png", io::FileType::Png},
                 {"out.bmp", io::FileType::Bmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string error;
        const int before = io::testing::dataSyncs();
        ASSERT_TRUE(io::writeImage(dir / c.name, noise(4, 4), c.type, {}, error)) << error;
        EXPECT_GT(io::testing::dataSyncs(), before) << "committed without a sync";
        const std::string old = readAll(dir / c.name);

        io::testing::failSyncBeforeCommit(true);
        const bool written = io::writeImage(dir / c.name, picture, c.type, {}, error);
        io::testing::failSyncBeforeCommit(false);
        EXPECT_FALSE(written);
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(strerror(EIO)), std::string::npos) << error;
        EXPECT_EQ(readAll(dir / c.name), old);
        EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{c.name}) << "nothing else is left";
        ASSERT_TRUE(io::writeImage(dir / c.name, picture, c.type, {}, error)) << error;  // and then it saves
        EXPECT_NE(readAll(dir / c.name), old);
    }
}

// A target the temporary file cannot be renamed over (a folder) fails the write, reports it and
// leaves the folder and its content as they were.
TEST(SafeWrite, ATargetThatCannotBeReplacedFailsTheWrite)
{
    TempDir dir;
    const std::string folder = dir / "taken.png";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::ofstream(folder + "/inside.txt") << "kept";
    std::string error;
    EXPECT_FALSE(io::writeImage(folder, noise(8, 8), io::FileType::Png, {}, error));
    EXPECT_NE(error.find("taken.png"), std::string::npos) << error;
    EXPECT_EQ(readAll(folder + "/inside.txt"), "kept");
    EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"taken.png"}) << "nothing else is left";
}

// A save whose unnamed file cannot be given a name in its folder (the folder went while it was
// written) fails, and says that the file could not be written and why.
TEST(SafeWrite, AFileThatCannotBeNamedInItsFolderFailsTheWriteWithTheReason)
{
    TempDir dir;
    const std::string folder = dir / "gone";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/a.png";
    io::detail::AtomicFile file(target);
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    if (!file.tempPath().empty())
        GTEST_SKIP() << "no unnamed files here";
    ASSERT_TRUE(file.write("data", 4, error)) << error;
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    EXPECT_FALSE(file.commit(error));
    EXPECT_EQ(error, "cannot write '" + target + "': " + strerror(ENOENT));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SafeWrite, AKilledSaveLeavesNothingBehind)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(io::writeImage(dir / "keep.png", noise(4, 4), io::FileType::Png, {}, error)) << error;
    const std::string before = readAll(dir / "keep.png");
    // Where the file system has no unnamed files, the hidden temporary is all there can be.
    const int probe = open(dir.path.c_str(), O_TMPFILE | O_RDWR, 0600);
    const bool unnamedPossible = probe >= 0;
    if (probe >= 0)
        close(probe);
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        const pid_t child = fork();
        if (child == 0) {
            io::detail::AtomicFile file(dir / "keep.png");
            if (named)
                file.preferNamedTemporary();
            std::string e;
            const std::string data(100000, 'x');
            if (file.create(e) && file.write(data.data(), data.size(), e))
                kill(getpid(), SIGKILL);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(readAll(dir / "keep.png"), before);
        const size_t expected = named || !unnamedPossible ? 2 : 1;  // only a named temporary survives a kill
        EXPECT_EQ(namesIn(dir.path).size(), expected);
        for (const std::string& name : namesIn(dir.path))
            if (name != "keep.png")
                unlink((dir / name).c_str());
    }
}

// A program started with its standard input closed gets descriptor 0 for the first file it
// opens: a save whose temporary is that descriptor is as good as any other.
TEST(SafeWrite, ATemporaryOnDescriptorZeroIsSavedAsAnyOther)
{
    TempDir dir;
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        const std::string target = dir / (named ? "named.jpg" : "unnamed.jpg");
        const pid_t child = fork();
        if (child == 0) {
            close(0);
            io::detail::AtomicFile file(target);
            if (named)
                file.preferNamedTemporary();
            std::string e;
            const bool ok = file.create(e) && file.write("data", 4, e) && file.commit(e);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readAll(target), "data");
    }
    EXPECT_EQ(namesIn(dir.path).size(), 2u) << "no temporary is left";
}

TEST(SafeWrite, StaleTemporariesAreRemovedOnTheNextSave)
{
    TempDir dir;
    const time_t now = time(nullptr);
    auto touch = [&](const std::string& name, time_t age) {
        std::ofstream(dir / name) << "x";
        utimbuf t{now - age, now - age};
        utime((dir / name).c_str(), &t);
    };
    constexpr time_t kDay = 24 * 60 * 60;
    touch(".a.jpg.tmp-Ab12Cd", kDay + 60);       // a killed run's, old: removed
    touch(".b.tif.tmp-Zz99Yy", kDay - 60);       // perhaps a save running now: kept
    touch(".notes.tmp-old", 10 * kDay);          // not our pattern: kept
    touch("a.jpg.tmp-Ab12Cd", 10 * kDay);        // not hidden: kept
    io::detail::removeStaleTemporaries(dir.path, now);
    const std::vector<std::string> left = dir.entries();
    EXPECT_EQ(left, (std::vector<std::string>{".b.tif.tmp-Zz99Yy", ".notes.tmp-old", "a.jpg.tmp-Ab12Cd"}));

    // A save that has to use a named temporary cleans up the same way.
    touch(".c.png.tmp-Qq11Ww", 2 * kDay);
    io::detail::AtomicFile file(dir / "c.png");
    file.preferNamedTemporary();
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    ASSERT_TRUE(file.write("data", 4, error));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(readAll(dir / "c.png"), "data");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{".b.tif.tmp-Zz99Yy", ".notes.tmp-old", "a.jpg.tmp-Ab12Cd", "c.png"}));

    // So does one through an unnamed file: a run killed between its link and its rename left
    // the named one.
    touch(".d.jpg.tmp-Rr22Tt", 2 * kDay);
    std::string written;
    ASSERT_TRUE(io::writeImage(dir / "d.jpg", noise(8, 8), io::FileType::Jpeg, {}, written)) << written;
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{".b.tif.tmp-Zz99Yy", ".notes.tmp-old", "a.jpg.tmp-Ab12Cd", "c.png", "d.jpg"}));
}

TEST(SafeWrite, NamesThatAreNotUtf8AreKeptByteForByte)
{
    TempDir dir;
    const std::string name = std::string("caf\xe9-\xff\xfe.png");  // Latin-1 and stray bytes
    std::string error;
    ASSERT_TRUE(io::writeImage(dir / name, noise(6, 5), io::FileType::Png, {}, error)) << error;
    EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{name});
    io::Image back;
    ASSERT_TRUE(io::readImage(dir / name, back, error)) << error;
    EXPECT_EQ(back.width, 6);
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// A new file is made as any program's new file is, 0666 less the umask; a replaced one keeps its
// own mode, neither the umask's nor the usual one; through either kind of temporary. (Masks that
// leave the group's or others' write bit in tell 0666 from a narrower creation mode.)
TEST(SafeWrite, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode)
{
    const mode_t saved = umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(0), mode_t(027)})
        for (const bool named : {false, true}) {
            SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask << (named ? ", named" : ", unnamed"));
            TempDir dir;
            umask(mask);
            auto save = [&](const std::string& path) {
                io::detail::AtomicFile file(path);
                if (named)
                    file.preferNamedTemporary();
                std::string error;
                const bool ok = file.create(error) && file.write("data", 4, error) && file.commit(error);
                EXPECT_TRUE(ok) << error;
                return ok;
            };
            ASSERT_TRUE(save(dir / "new.jpg"));
            EXPECT_EQ(modeOf(dir / "new.jpg"), 0666 & ~mask);
            for (const mode_t own : {mode_t(0600), mode_t(0664), mode_t(0640)}) {
                ASSERT_EQ(chmod((dir / "new.jpg").c_str(), own), 0);
                ASSERT_TRUE(save(dir / "new.jpg"));
                EXPECT_EQ(modeOf(dir / "new.jpg"), own);
            }
            // The path every program's output takes.
            std::string error;
            ASSERT_TRUE(io::writeImage(dir / "p.tif", noise(4, 4), io::FileType::Tiff, {}, error)) << error;
            EXPECT_EQ(modeOf(dir / "p.tif"), 0666 & ~mask);
        }
    umask(saved);
}

// Whether the first page of a file is in the page cache (a file written straight to the disk has
// none of its whole blocks there).
bool firstPageCached(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    void* map = mmap(nullptr, kPage, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return false;
    unsigned char resident = 0;
    const bool cached = mincore(map, kPage, &resident) == 0 && (resident & 1);
    munmap(map, kPage);
    return cached;
}

// Large writes whose whole blocks go straight to the disk, those whose buffer or length does not
// allow it and those the file system refuses come out byte for byte as written.
TEST(SafeWrite, LargeWritesComeOutByteForByteWhicheverWayTheyGo)
{
    TempDir dir;
    const bool direct = takesDirectWrites(dir.path);
    const size_t most = (size_t(3) << 20) + 4097;
    std::vector<char> source(most + 4096 + 1);
    uint32_t state = 99;
    for (char& c : source) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    // 4096-aligned start within the vector: the pool's blocks are page-aligned too.
    char* aligned = source.data() + (4096 - reinterpret_cast<uintptr_t>(source.data()) % 4096) % 4096;
    const struct {
        size_t size;
        size_t shift;  // bytes past the aligned start
        bool refused;
    } cases[] = {{size_t(1) << 20, 0, false}, {(size_t(1) << 20) + 1, 0, false}, {most, 0, false},
                 {most, 1, false},            {most, 0, true},                   {(size_t(1) << 20) - 512, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes from +" << c.shift << (c.refused ? ", refused" : ""));
        io::testing::refuseDirectWrites(c.refused);
        const std::string target = dir / "big.jpg";
        io::detail::AtomicFile file(target);
        std::string error;
        const bool ok = file.create(error) && file.write(aligned + c.shift, c.size, error) && file.commit(error);
        io::testing::refuseDirectWrites(false);
        ASSERT_TRUE(ok) << error;
        if (direct) {
            const bool straight = c.shift == 0 && !c.refused && c.size >= (size_t(1) << 20);
            EXPECT_EQ(firstPageCached(target), !straight);
        }
        EXPECT_EQ(readAll(target), std::string(aligned + c.shift, c.size));
        EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"big.jpg"});
    }
}

// A save made of several large writes, each of whole blocks after whole blocks (each may go
// straight to the disk) or after a part block: the file is their bytes in order.
TEST(SafeWrite, SeveralLargeWritesFollowEachOther)
{
    TempDir dir;
    const size_t MiB = size_t(1) << 20;
    std::vector<char> source(6 * MiB + 8192);
    uint32_t state = 7;
    for (char& c : source) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    char* aligned = source.data() + (4096 - reinterpret_cast<uintptr_t>(source.data()) % 4096) % 4096;
    const std::vector<std::vector<size_t>> splits = {
        {MiB, MiB},                // the second write starts on a whole block
        {MiB, 2 * MiB + 4097},     // and ends in a part block
        {2 * MiB, MiB, MiB + 100}, // three, the last ending in a part block
        {100, MiB, MiB},           // after a part block nothing can go straight
    };
    for (const auto& parts : splits) {
        SCOPED_TRACE(testing::Message() << parts.size() << " writes, the first of " << parts[0]);
        const std::string target = dir / "big.jpg";
        io::detail::AtomicFile file(target);
        std::string error;
        bool ok = file.create(error);
        size_t at = 0;
        for (size_t n : parts) {
            ok = ok && file.write(aligned + at, n, error);
            at += n;
        }
        ok = ok && file.commit(error);
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(readAll(target), std::string(aligned, at));
        EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"big.jpg"});
    }
}

// A disk that fills up during a write straight to it: the save fails with the reason, and the
// file it was to replace is left as it was, with nothing else beside it.
TEST(SafeWrite, ADiskFullDuringADirectWriteKeepsTheOriginal)
{
    TempDir dir;
    if (!takesDirectWrites(dir.path))
        GTEST_SKIP() << "this file system takes no direct writes";
    const io::Image original = noise(4, 4), picture = noise(2000, 1500);
    std::string error;
    // A JPEG of this size goes straight to the disk (its bytes are in a page-aligned block).
    ASSERT_TRUE(io::writeImage(dir / "roomy.jpg", picture, io::FileType::Jpeg, {}, error)) << error;
    const uint64_t size = sizeOf(dir / "roomy.jpg");
    ASSERT_GT(size, uint64_t(2) << 20);
    EXPECT_FALSE(firstPageCached(dir / "roomy.jpg"));
    ASSERT_EQ(unlink((dir / "roomy.jpg").c_str()), 0);

    ASSERT_TRUE(io::writeImage(dir / "out.jpg", original, io::FileType::Jpeg, {}, error)) << error;
    const std::string before = readAll(dir / "out.jpg");
    // Cut short in the middle of its whole blocks.
    EXPECT_TRUE(saveFailsUnderFileSizeLimit(size / 2 + 100, [&](std::string& e) {
        return io::writeImage(dir / "out.jpg", picture, io::FileType::Jpeg, {}, e);
    }));
    EXPECT_EQ(readAll(dir / "out.jpg"), before);
    EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"out.jpg"});

    // A small disk of its own where one can be made: the disk is said to be full.
    const std::string image = dir / "disk.img", mountPoint = dir / "disk";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
    const std::string make = "truncate -s " + std::to_string(size / 2) + " '" + image + "' && mkfs.ext4 -q -F '" +
                             image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mountPoint +
                             "' >/dev/null 2>&1";
    if (geteuid() != 0 || system(make.c_str()) != 0)
        GTEST_SKIP() << "no small disk of its own here";
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const std::string target = mountPoint + "/out.jpg";
    ASSERT_TRUE(io::writeImage(target, original, io::FileType::Jpeg, {}, error)) << error;
    EXPECT_FALSE(io::writeImage(target, picture, io::FileType::Jpeg, {}, error));
    EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
    EXPECT_EQ(readAll(target), before);
    std::vector<std::string> left = namesIn(mountPoint);
    left.erase(std::remove(left.begin(), left.end(), "lost+found"), left.end());
    EXPECT_EQ(left, std::vector<std::string>{"out.jpg"});
}

}  // namespace
