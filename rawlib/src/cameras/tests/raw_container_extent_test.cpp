// The raw container check walks the maker note (tag 37500) as the container's directories: a white
// balance (or a black level, or colour data) pointing past the end is refused with words that name
// it, not developed from what lies beyond.
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

QByteArray le16(uint32_t v) { return QByteArray(1, char(v & 255)) + QByteArray(1, char(v >> 8 & 255)); }
QByteArray le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
QByteArray entry(uint16_t tag, uint16_t type, uint32_t count, const QByteArray& value)
{
    return le16(tag) + le16(type) + le32(count) + value + QByteArray(4 - value.size(), '\0');
}
QByteArray be16(uint32_t v) { return QByteArray(1, char(v >> 8 & 255)) + QByteArray(1, char(v & 255)); }
QByteArray be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// A TIFF whose EXIF directory holds a maker note of Nikon's second kind (a TIFF header of its
// own): one entry of 32 bytes (four rationals, as the white balance's levels) at `levelsAt`, counted
// from that header.
QByteArray withNikonNote(uint32_t levelsAt)
{
    const uint32_t dir = 8, exif = dir + 2 + 12 + 4, note = exif + 2 + 12 + 4;
    QByteArray makerNote = QByteArray("Nikon\0\x02\x10\0\0", 10) + QByteArray("II*\0", 4) + le32(8);
    makerNote += le16(1) + entry(0x000C, 5, 4, le32(levelsAt)) + le32(0);
    makerNote += QByteArray(32, '\x01');
    QByteArray out("II*\0", 4);
    out += le32(dir);
    out += le16(1) + entry(34665, 4, 1, le32(exif)) + le32(0);
    out += le16(1) + entry(37500, 7, uint32_t(makerNote.size()), le32(note)) + le32(0);
    out += makerNote;
    return out;
}

QString openError(const QByteArray& bytes)
{
    LibRawSource source;
    if (source.openMemory(bytes.constData(), size_t(bytes.size())))
        return QString();
    return source.error();
}

TEST(RawContainerExtent, TheMakerNotesEntriesMustLieInsideTheFile)
{
    // The levels just after the note's directory: inside.
    const QString inside = openError(withNikonNote(8 + 2 + 12 + 4));
    EXPECT_FALSE(inside.contains(QLatin1String("maker note"))) << inside.toStdString();
    LibRawSource source;
    const QByteArray past = withNikonNote(4000);
    EXPECT_FALSE(source.openMemory(past.constData(), size_t(past.size())));
    EXPECT_EQ(source.failure(), LibRawSource::Failure::Damaged);
    EXPECT_EQ(source.error().toStdString(), "its maker note's entry for tag 12 points outside the file");
}

// Each maker's note is found by its mark: its directory where the mark puts it, its offsets
// counted from where the maker counts them (the file, the note, or the note's own TIFF header) in
// the byte order it names (else the file's). An entry just after the directory lies inside; one a
// byte longer than what follows it points outside.
TEST(RawContainerExtent, EachMakersNoteIsWalkedFromWhereItsMarkSays)
{
    enum Base { File, Note, NoteHeader };
    struct Family {
        const char* name;
        QByteArray mark; // the note's bytes before its directory
        Base base;
        bool big = false; // its directory big-endian in a little-endian file
    } families[] = {
        {"Nikon (second kind)", QByteArray("Nikon\0\x02\x10\0\0", 10) + QByteArray("II*\0", 4) + le32(8), NoteHeader},
        {"Nikon (first kind)", QByteArray("Nikon\0\x01\0", 8), File},
        {"Sony", QByteArray("SONY DSC \0\0\0", 12), File},
        {"Olympus", QByteArray("OLYMPUS\0II\x03\0", 12), Note},
        {"Olympus (older)", QByteArray("OLYMP\0\x01\0", 8), File},
        {"Epson", QByteArray("EPSON\0\x01\0", 8), File},
        {"Fujifilm", QByteArray("FUJIFILM", 8) + le32(12), Note},
        {"Pentax", QByteArray("AOC\0II", 6), File},
        {"Pentax without a byte order", QByteArray("AOC\0\0\0", 6), File},
        {"Pentax big-endian", QByteArray("AOC\0MM", 6), File, true},
        {"Pentax (newer)", QByteArray("PENTAX \0II", 10), Note},
        {"Pentax (newer) big-endian", QByteArray("PENTAX \0MM", 10), Note, true},
        {"Olympus big-endian", QByteArray("OLYMPUS\0MM\0\x03", 12), Note, true},
    };
    const uint32_t dir = 8, exif = dir + 2 + 12 + 4, note = exif + 2 + 12 + 4;
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        const uint32_t ifd = note + uint32_t(f.mark.size()), data = ifd + 2 + 12 + 4;
        const uint32_t from = f.base == File ? 0 : f.base == Note ? note : note + 10;
        for (const bool inside : {true, false}) {
            // outside: the 8 bytes from 7 before the file's end
            const uint32_t end = data + 8;
            const uint32_t at = (inside ? data : end - 7) - from;
            QByteArray makerNote = f.mark + (f.big ? be16(1) + be16(1) + be16(4) + be32(2) + be32(at) : le16(1) + entry(1, 4, 2, le32(at)))
                                   + le32(0);
            makerNote += QByteArray(8, '\x01');
            QByteArray out("II*\0", 4);
            out += le32(dir);
            out += le16(1) + entry(34665, 4, 1, le32(exif)) + le32(0);
            out += le16(1) + entry(37500, 7, uint32_t(makerNote.size()), le32(note)) + le32(0);
            out += makerNote;
            const QString why = openError(out);
            if (inside)
                EXPECT_FALSE(why.contains(QLatin1String("maker note"))) << why.toStdString();
            else
                EXPECT_EQ(why.toStdString(), "its maker note's entry for tag 1 points outside the file");
        }
    }
}

// A note without a maker's mark is walked only where its own bytes hold a directory: text, a count
// that claims more entries than the note holds, or an entry of no type passes whatever follows it.
TEST(RawContainerExtent, AnUnmarkedNoteIsWalkedOnlyWhereItHoldsADirectory)
{
    const uint32_t dir = 8, exif = dir + 2 + 12 + 4, note = exif + 2 + 12 + 4;
    // what follows the note: bytes that read as an entry of LONGs pointing far outside
    const QByteArray after = entry(2, 4, 64, le32(100000)) + entry(3, 4, 64, le32(100000));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"text", QByteArray("Plain words a camera left here."), false},
        {"a count past its bytes", le16(2) + entry(1, 4, 1, le32(0)), false},
        {"an entry of no type", le16(2) + entry(1, 99, 64, le32(100000)) + entry(2, 4, 64, le32(100000)) + le32(0), false},
        {"a directory", le16(1) + entry(1, 4, 64, le32(100000)) + le32(0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out("II*\0", 4);
        out += le32(dir);
        out += le16(1) + entry(34665, 4, 1, le32(exif)) + le32(0);
        out += le16(1) + entry(37500, 7, uint32_t(c.bytes.size()), le32(note)) + le32(0);
        out += c.bytes + after;
        const QString why = openError(out);
        if (c.refused)
            EXPECT_EQ(why.toStdString(), "its maker note's entry for tag 1 points outside the file");
        else
            EXPECT_FALSE(why.contains(QLatin1String("maker note"))) << why.toStdString();
        EXPECT_FALSE(why.isEmpty()) << "a file without image data still fails to open";
    }
}

// An image's strip that lies over the directory that places it is refused as such.
TEST(RawContainerExtent, AStripOverItsOwnDirectoryIsRefused)
{
    QByteArray out("II*\0", 4);
    out += le32(8);
    out += le16(4) + entry(256, 3, 1, le16(4)) + entry(257, 3, 1, le16(4)) + entry(273, 4, 1, le32(8)) +
           entry(279, 4, 1, le32(32)) + le32(0);
    out += QByteArray(64, '\0');
    EXPECT_TRUE(openError(out).contains(QLatin1String("overlaps its directory at offset 8"))) << openError(out).toStdString();
}

}  // namespace
