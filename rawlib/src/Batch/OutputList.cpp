/*
 * Handles output records of several kinds through base pointers: the list deletes what it holds,
 * copyOf duplicates a record as its own type, and the OutputText functions and stream operators
 * print it. Copying and printing both select the type from getType, so a new kind needs a case in
 * copyOf and in record; without one it is not copied and prints just its base lines.
 */
#include "Batch/OutputList.h"

OutputList::~OutputList()
{
    // A record leaves the list before it is deleted, so the list never holds a pointer to a dead
    // one.
    while (!isEmpty()) {
        OutputFormat* record = takeFirst();
        delete record;
    }
}

// The caller owns the result. The kind decides the cast, because copying through the base type
// would drop the fields that kind adds.
OutputFormat* OutputList::copyOf(const OutputFormat* record)
{
    if (!record)
        return nullptr;
    switch (record->getType()) {
    case OutputFormat::file:
        return new FileOutputFormat(*static_cast<const FileOutputFormat*>(record));
    case OutputFormat::gallery:
        return new GalleryOutputFormat(*static_cast<const GalleryOutputFormat*>(record));
    case OutputFormat::copy:
        return new CopyOutputFormat(*static_cast<const CopyOutputFormat*>(record));
    case OutputFormat::exif:
        return new ExifOutputFormat(*static_cast<const ExifOutputFormat*>(record));
    default:
        return nullptr;
    }
}

namespace OutputText {
// The overloads expect a stream already set to noquote and nospace: this one writes the quotes
// itself, and Qt's defaults would add a second pair and extra spaces. A number 90 under the label
// "Quality " gives the line Quality 90.
void line(QDebug& d, const char* label, const QString& text)
{
    d << label << '"' << text << '"' << '\n';
}

void line(QDebug& d, const char* label, bool flag)
{
    d << label << (flag ? "true" : "false") << '\n';
}

void line(QDebug& d, const char* label, int number)
{
    d << label << number << '\n';
}

// Stream operators are chosen at compile time from the static type, so without these casts a
// record of any kind would print as a plain OutputFormat. `r` must not be null.
void record(QDebug& d, OutputFormat* r)
{
    switch (r->getType()) {
    case OutputFormat::file:
        d << *static_cast<FileOutputFormat*>(r);
        break;
    case OutputFormat::gallery:
        d << *static_cast<GalleryOutputFormat*>(r);
        break;
    case OutputFormat::copy:
        d << *static_cast<CopyOutputFormat*>(r);
        break;
    case OutputFormat::exif:
        d << *static_cast<ExifOutputFormat*>(r);
        break;
    default:
        d << *r;
        break;
    }
}
} // namespace OutputText

using namespace OutputText;

QDebug operator<<(QDebug d, OutputFormat& r)
{
    // The copy `d` shares its settings with the caller's stream, so the saver is what gives the
    // caller its quoting and spacing back.
    QDebugStateSaver keep(d);
    d.noquote().nospace();
    line(d, "Enabled ", r.enabled);
    line(d, "Rename ", r.rename.toQString());
    line(d, "SubDir ", r.subdir.toQString());
    line(d, "File Format ", r.fileformat);
    line(d, "Quality ", r.quality);
    line(d, "TIFF DPI ", r.dpi);
    line(d, "Save Profile ", r.saveprofile);
    line(d, "Don't Enlarge ", r.dontenlarge);
    d << "Size " << r.width1 << " x " << r.height1 << '\n';
    line(d, "Scale Mode ", r.scalemode);
    line(d, "New Scale Mode ", r.newscalemode);
    line(d, "Allow Overwrite ", r.allowoverwrite);
    line(d, "Mip Quality ", r.mipQuality);
    line(d, "Ask for Job ", r.askForJob);
    return d;
}

// Prints just what the file kind adds; base fields such as rename and size are left to the
// OutputFormat operator.
QDebug operator<<(QDebug d, FileOutputFormat& r)
{
    QDebugStateSaver keep(d);
    d.noquote().nospace();
    line(d, "Open External ", r.openexternal);
    line(d, "Viewer ", r.externalviewer.toQString());
    line(d, "Viewer arguments ", r.externalviewerArgs.toQString());
    line(d, "Presets ", r.presets.join(QLatin1Char(',')));
    line(d, "Output Profile ", r.outputProfileName.toQString());
    line(d, "Output Profile Path ", r.outputProfilePath.toQString());
    line(d, "Output Sharpness Enabled ", r.m_outputSharpOn);
    line(d, "Output Sharpness Amount ", r.outputSharpenAmt);
    line(d, "Output Sharpness Threshold ", r.outputSharpThresh);
    d << "Output Sharpness Radius " << r.outputSharpRad << '\n';
    line(d, "Embed Profile ", r.m_embedProfile);
    line(d, "Embed EXIF ", r.m_embedExif);
    line(d, "Embed IPTC ", r.m_embedIPTC);
    line(d, "Embed XMP ", r.m_embedXMP);
    line(d, "Embed Copyright ", r.m_embedCopyright);
    return d;
}

// A gallery adds no lines of its own.
QDebug operator<<(QDebug d, GalleryOutputFormat&) { return d; }

QDebug operator<<(QDebug d, CopyOutputFormat& r)
{
    QDebugStateSaver keep(d);
    d.noquote().nospace();
    line(d, "Remove Original ", r.removeoriginal);
    line(d, "Import After Copy ", r.importaftercopy);
    line(d, "Prompt for Library ", r.promptforlibrary);
    line(d, "Import Settings ", r.importSettings.toString());
    return d;
}

QDebug operator<<(QDebug d, ExifOutputFormat& r)
{
    QDebugStateSaver keep(d);
    d.noquote().nospace();
    line(d, "Headers ", r.headers);
    line(d, "Format ", r.exifformat);
    return d;
}
