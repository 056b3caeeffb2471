/*
 * Adds one finished image to a web gallery on disk. Under one lock, createGallery makes sure of
 * the support files, finds the previous image in index.html, puts the new entry in front of the
 * index's closing part, writes the image's page and then links the previous page to it. The index
 * is its own record of the gallery: it is read back for each image, and a marker shows where the
 * array ends. GalleryText escapes what goes into the files, and entryElements undoes that for
 * reading. When createGallery returns false, files written by earlier steps stay.
 */
#include "Batch/WebGallery.h"

#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Asset/ImageMasterAsset.h"
#include "Keywords/IptcDataDisplay.h"
#include "Asset/OutputFormat.h"
#include "Rename/Rename.h"
#include "Asset/SafeFileCommit.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

QMutex g_gallerylock;

namespace {

const char* const kDoctype = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                             "\"http://www.w3.org/TR/html4/loose.dtd\">\n";
const QString kNoPrevious = QStringLiteral("<!--no previous-->");
// createGallery spells this text out in the page's "next" block; both must stay the same or
// fixNextLink finds nothing to replace.
const QString kNoNext = QStringLiteral("<!--no next-->");
// closing() writes this behind "//". With its 17 characters that makes the 19 bytes
// findWritePosOfFile takes off, so the three must change together.
const QString kMarker = QStringLiteral("endofgalleryarray");

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile file;
    QString temp;
    if (!SafeFileCommit::openTemporary(path, file, temp))
        return false;
    // write() may only fill QFile's buffer, so flush() is what brings out a full disk before the
    // commit.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!ok) {
        SafeFileCommit::discard(temp);
        return false;
    }
    QString target = path;
    return SafeFileCommit::commit(temp, target, true);
}

// On false `bytes` may hold part of the file: readAll() returns what it got and reports an error
// only through error().
bool readWhole(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The page of an image file: its name up to the last "." followed by ".html".
QString pageOf(const QString& file)
{
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? file : file.left(dot)) + QStringLiteral(".html");
}

} // namespace

namespace GalleryText {

// toHtmlEscaped() covers <, >, & and the double quote but leaves the single quote, which would end
// an attribute written in single quotes.
QString html(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")); }

// Escapes text for a quoted JavaScript string inside a script element. entryElements reads these
// escapes back, so a new one here needs its counterpart there.
QString script(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        case '<':
            // "</" would end the script element; "<!--" would open a comment in it.
            out += (i + 1 < text.size() && (text.at(i + 1) == QLatin1Char('/') || text.at(i + 1) == QLatin1Char('!')))
                       ? QStringLiteral("\\x3C")
                       : QStringLiteral("<");
            break;
        default: out += c;
        }
    }
    return out;
}

QString link(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path, "/")); }

// Starts with the marker and no line break before it, so the marker lands on the line of the last
// entry, where createGallery looks for the previous image. The "//" hides it from the script.
QString closing(int style, int thumbHeight, int thumbWidth, int previewHeight, int previewWidth, bool showNames)
{
    const char* s = style == 2 ? "3" : style == 1 ? "2" : "1";
    return QStringLiteral("//endofgalleryarray\nvar style = ") + QLatin1String(s)
           + QStringLiteral(";\nvar cur = 1;\nvar th = ") + QString::number(thumbHeight)
           + QStringLiteral(";\nvar tw = ") + QString::number(thumbWidth) + QStringLiteral(";\nvar ph = ")
           + QString::number(previewHeight) + QStringLiteral(";\nvar pw = ") + QString::number(previewWidth)
           + QStringLiteral("\nvar showThumbName = ") + QLatin1String(showNames ? "1" : "0")
           + QStringLiteral(";\ninitiate();\n</script>\n<p>Click a thumbnail, or use the <strong>arrow keys</strong> to "
                            "switch images.  <strong>Home</strong> selects the first image, <strong>End</strong> "
                            "selects the last image.</p>")
           + QStringLiteral("\n</body></html>\n");
}

// File names are percent-encoded first and script-escaped second. Order matters: createGallery
// reads the page from the fifth element. All five texts go into one arg() call, because in chained
// calls the "%20" of an encoded name would be taken for a place marker.
QString entry(const QString& file, const QString& title, const QString& caption, const QString& page)
{
    return QStringLiteral("galleryarray.push([\"thumbs/thumb_%1\",\"%2\",\"%3\",\"previews/preview_%4\",\"htmls/%5\"]);")
        .arg(script(link(file)), script(title), script(caption), script(link(file)), script(link(page)));
}

// Reads the quoted strings that follow the push call. A "]" ends the list only outside quotes, so
// one in a title is plain text. A line without a push call gives an empty list.
QStringList entryElements(const QString& line)
{
    QStringList elements;
    const int start = line.indexOf(QStringLiteral("galleryarray.push"), 0, Qt::CaseInsensitive);
    if (start < 0)
        return elements;
    bool inside = false;
    QString current;
    for (int i = start; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!inside) {
            if (c == QLatin1Char('"')) {
                inside = true;
                current.clear();
            } else if (c == QLatin1Char(']')) {
                break;
            }
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar n = line.at(++i);
            if (n == QLatin1Char('n'))
                current += QLatin1Char('\n');
            else if (n == QLatin1Char('r'))
                current += QLatin1Char('\r');
            else if (n == QLatin1Char('x') && i + 2 < line.size()) {
                // For "\x3C" i stands on the "x": the two digits after it give "<", and i moves
                // onto the last digit for the loop to step past.
                current += QChar(line.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
            } else if (n == QLatin1Char('u') && i + 4 < line.size()) {
                current += QChar(line.mid(i + 1, 4).toInt(nullptr, 16));
                i += 4;
            } else
                current += n;
        } else if (c == QLatin1Char('"')) {
            inside = false;
            elements << current;
        } else {
            current += c;
        }
    }
    return elements;
}

} // namespace GalleryText

// `folder` must end in a slash, as the name is simply appended. A file already in the gallery is
// kept, so changes made to its style sheet survive the next image.
bool copyGalleryFiles(QString name, QString folder)
{
    const QString target = folder + name;
    if (QFileInfo::exists(target))
        return true;
    const QString source = QString(globals ? globals->userHome : BString()) + QStringLiteral("/Gallery/") + name;
    QByteArray bytes;
    if (readWhole(source, bytes) && writeWhole(target, bytes))
        return true;
    qDebug().noquote() << "Gallery: failed to copy" << source << "to" << target;
    return false;
}

QString linkFromFile(QString page)
{
    if (page.contains(kNoPrevious))
        return page;
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(GalleryText::html(GalleryText::link(page)), GalleryText::html(page));
}

// The entry is looked for before the marker because the last entry shares the marker's line; the
// other way round it would be missed.
bool findExistingGalleryArray(QTextStream* stream, QString& entry)
{
    while (!stream->atEnd()) {
        const QString line = stream->readLine();
        if (line.contains(entry, Qt::CaseInsensitive))
            return true;
        if (line.contains(kMarker, Qt::CaseInsensitive))
            return false;
    }
    return false;
}

// Returns the byte offset where the closing part starts, or the end when there is no marker.
// `count` goes up by one for each entry line on the way and is not reset, so the caller picks its
// start value.
int findWritePosOfFile(QTextStream* stream, int& count)
{
    QIODevice* device = stream->device();
    if (!device) {
        // A stream over a string has no bytes of its own: count its lines as UTF-8.
        qint64 offset = 0;
        while (!stream->atEnd()) {
            const QString line = stream->readLine();
            const int bytes = line.toUtf8().size();
            if (line.contains(QStringLiteral("galleryarray.push"), Qt::CaseInsensitive))
                ++count;
            // With "a" as the first line and "x//endofgalleryarray" as the second, offset is 2 and
            // the line has 20 bytes: 2 + 20 - 19 gives 3, where "//" begins. This counts on the
            // marker ending its line.
            if (line.contains(kMarker, Qt::CaseInsensitive))
                return int(offset + bytes - 19);
            offset += bytes + 1;
        }
        return int(offset);
    }
    // The offset counts the file's own bytes: a decoded line has lost its "\r" and turned bytes
    // that are not UTF-8 into characters of another length.
    qint64 offset = stream->pos();
    if (offset < 0 || !device->seek(offset))
        offset = device->pos();
    while (!device->atEnd()) {
        const QByteArray raw = device->readLine();
        if (raw.isEmpty())
            break;
        int length = raw.size();
        if (length > 0 && raw.at(length - 1) == '\n')
            --length;
        if (length > 0 && raw.at(length - 1) == '\r')
            --length;
        const QString line = QString::fromUtf8(raw.constData(), length);
        if (line.contains(QStringLiteral("galleryarray.push"), Qt::CaseInsensitive))
            ++count;
        if (line.contains(kMarker, Qt::CaseInsensitive)) {
            stream->seek(offset + raw.size());
            // Where "//endofgalleryarray" starts: the line's end less its 19 bytes when the marker
            // ends the line, else the marker's own place, so that nothing of it stays behind.
            int at = raw.left(length).toLower().lastIndexOf(kMarker.toLatin1());
            // For an entry of 60 bytes whose line starts at offset 100, the marker's name is found
            // at 62, the "//" moves that to 60, and the result is 160.
            if (at >= 2 && raw.mid(at - 2, 2) == "//")
                at -= 2;
            return int(offset + at);
        }
        offset += raw.size();
    }
    // No marker: the end of the file.
    stream->seek(offset);
    return int(offset);
}

// Without a previous page the name passed is kNoPrevious, for which no file is expected, and
// nothing is changed. Failures are only logged, so createGallery still reports success.
void fixNextLink(QString previousPage, QString page, QString folder)
{
    const QString path = folder + QStringLiteral("htmls/%1").arg(previousPage);
    if (!QFileInfo::exists(path)) {
        qDebug("Gallery: Previous file %s doesn't exist, quitting...", qPrintable(previousPage));
        return;
    }
    QByteArray bytes;
    if (!readWhole(path, bytes)) {
        qDebug("Gallery: Could not open %s for writing", qPrintable(previousPage));
        return;
    }
    QString text = QString::fromUtf8(bytes);
    // A page that already has its next link no longer holds the placeholder and keeps that link. A
    // title can't be mistaken for the placeholder, since its "<" was escaped.
    text.replace(kNoNext, linkFromFile(page));
    if (!writeWhole(path, text.toUtf8()))
        qDebug("Gallery: Could not open %s for writing", qPrintable(previousPage));
}

bool createGallery(GalleryOutputFormat* format, const AssetPtr<VersionAsset>& version)
{
    // Makes reading and rewriting the index one step; two images handled at once could otherwise
    // start from the same index, and one entry would be lost.
    QMutexLocker hold(&g_gallerylock);
    IptcDataDisplay display;
    const QString file = format->galleryImageName;
    QString folder = format->subdir;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString page = pageOf(file);
    const QString pagePath = folder + QStringLiteral("htmls/") + page;
    const QString indexPath = folder + QStringLiteral("index.html");

    QString caption = display.getDisplayValue(QStringLiteral("description"), version);
    if (caption.isEmpty() || !format->galleryOutputMetaData)
        caption = file;
    qDebug("Gallery: caption will be %s", qPrintable(caption));
    QString title = display.getDisplayValue(QStringLiteral("title"), version);
    if (title.isEmpty() || !format->galleryOutputMetaData)
        title = file;
    qDebug("Gallery: image name will be %s", qPrintable(title));

    // The page is written whole at the end; here it is only made sure that it can be.
    {
        // Done before the index changes: the index is written first, and its entry would point to
        // a page that can't be made.
        QFile probe;
        QString temp;
        if (!SafeFileCommit::openTemporary(pagePath, probe, temp)) {
            qDebug("Gallery:Could not open %s for writing", qPrintable(pagePath));
            return false;
        }
        probe.close();
        SafeFileCommit::discard(temp);
    }

    if (format->gallerystyle >= 0 && format->gallerystyle <= 2)
        qDebug("Gallery: Style = %d", format->gallerystyle + 1);
    bool copied = true;
    // The call stands before `copied` so that the remaining files are still tried after one fails.
    for (const char* name : {"kestravon-gallery.js", "kestravon-image.js", "style.css"})
        copied = copyGalleryFiles(QLatin1String(name), folder) && copied;
    if (!copied)
        return false;

    // Written anew behind the entries for each image, so the style and sizes of the latest one
    // apply to the whole gallery.
    const QString closing = GalleryText::closing(format->gallerystyle, format->thumbHeight, format->thumbWidth,
                                                 format->previewHeight, format->previewWidth,
                                                 format->showThumbnailName);
    QString previous = kNoPrevious;
    QString previousLink = QStringLiteral("&nbsp;");
    if (QFileInfo::exists(indexPath)) {
        qDebug("Gallery: %sindex.html already exists.  Reusing it.", qPrintable(folder));
        QByteArray bytes;
        if (!readWhole(indexPath, bytes)) {
            qDebug("Gallery: Could not open %sindex.html for reading", qPrintable(folder));
            return false;
        }
        QTextStream in(&bytes);
        in.setCodec("UTF-8");
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (!line.contains(kMarker, Qt::CaseInsensitive))
                continue;
            // The last entry stands on the marker's line, so this one line names the previous
            // image. In an index without entries the marker stands alone and the list is empty.
            const QStringList elements = GalleryText::entryElements(line);
            if (elements.size() >= 5) {
                const QString element = elements.at(4);
                previous = QUrl::fromPercentEncoding(element.mid(element.indexOf(QLatin1Char('/')) + 1).toUtf8());
                qDebug("Gallery: Previous file %s", qPrintable(previous));
                // Pages are plain names in "htmls": a name from the file that leads elsewhere is
                // not followed, so no page outside the gallery is rewritten.
                if (previous.contains(QLatin1Char('/')))
                    previous = kNoPrevious;
            } else {
                previous = kNoPrevious;
            }
            break;
        }
        previousLink = linkFromFile(previous);
    } else {
        // Title and heading templates are filled in only here, when the index is first made; later
        // images keep its head. Without `names` the templates are used as plain text.
        Rename* names = globals ? globals->rename : nullptr;
        QString galleryTitle = format->galleryTitle;
        QString galleryHeading = format->galleryHeading;
        if (names) {
            names->sessionStart(false, true);
            QString titleTemplate = galleryTitle;
            QString headingTemplate = galleryHeading;
            const AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
            galleryTitle = names->generateFilename(master, version, &titleTemplate, nullptr, false);
            galleryHeading = names->generateFilename(master, version, &headingTemplate, nullptr, false);
            names->sessionEnd();
        }
        // Ends inside the script, right after the empty array. With the closing part added it is a
        // complete index without images, so the first entry goes in the same way as later ones.
        const QString head =
            QLatin1String(kDoctype) + QStringLiteral("<html>\n<head>\n  <title>") + GalleryText::html(galleryTitle)
            + QStringLiteral("</title>\n")
            + QStringLiteral("  <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />\n")
            + QStringLiteral("  <link href=\"style.css\" rel=\"stylesheet\" type=\"text/css\"/>\n")
            + QStringLiteral("  <script language=\"JavaScript\" src=\"kestravon-gallery.js\"></script><script "
                             "language=\"JavaScript\" type=\"text/javascript\">window.onresize= checkSize;</script>\n")
            + QStringLiteral("</head>\n<body><div id=\"counter\"><span id=\"cur\">1</span> of <span "
                             "id=\"total\">1</span> images</div>\n")
            + QStringLiteral("<h1>") + GalleryText::html(galleryHeading)
            + QStringLiteral("</h1>\n<script type=\"text/javascript\">\nvar galleryarray=new Array()\n");
        if (!writeWhole(indexPath, (head + closing).toUtf8())) {
            qDebug("Gallery: Could not open %sindex.html for writing", qPrintable(folder));
            return false;
        }
    }

    QByteArray index;
    if (!readWhole(indexPath, index)) {
        qDebug("Gallery: Could not open %sindex.html for reading", qPrintable(folder));
        return false;
    }
    QString entry = GalleryText::entry(file, title, caption, page);
    bool add = true;
    if (format->allowoverwrite) {
        QTextStream in(&index);
        in.setCodec("UTF-8");
        add = !findExistingGalleryArray(&in, entry);
    }
    // Starts at 1 so that counting the entries gives the new image's number: three entries make it
    // 4. The page uses it for its link back to the index and in its script.
    int n = 1;
    int position;
    {
        QTextStream in(&index);
        in.setCodec("UTF-8");
        position = findWritePosOfFile(&in, n);
    }
    qDebug("Gallery: %i existing images", n);
    // Cuts off the old closing part. The line break ends the previous entry's line, and the
    // closing part follows the new entry without one, which keeps the last entry on the marker's
    // line.
    QByteArray updated = index.left(qBound(0, position, index.size()));
    QString tail = QStringLiteral("\n");
    if (add)
        tail += entry;
    tail += closing;
    updated += tail.toUtf8();
    if (!writeWhole(indexPath, updated)) {
        qDebug("Gallery: Could not open %sindex.html for reading", qPrintable(folder));
        return false;
    }

    QString body = QLatin1String(kDoctype) + QStringLiteral("<html>\n<head>\n  <title>") + GalleryText::html(title)
                   + QStringLiteral("</title>\n")
                   + QStringLiteral("  <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />\n")
                   + QStringLiteral("  <link href=\"../style.css\" rel=\"stylesheet\" type=\"text/css\"/>\n")
                   + QStringLiteral("  <script language=\"JavaScript\" src=\"../kestravon-image.js\"></script>\n")
                   + QStringLiteral("</head>\n<body>\n<div id=\"prev\">") + previousLink
                   + QStringLiteral("</div>\n<div id=\"home\"><a href=\"../index.html?image=") + QString::number(n)
                   + QStringLiteral("\">back to gallery index</a></div>\n<div id=\"next\"><!--no next--></div>\n<h1>")
                   + GalleryText::html(title) + QStringLiteral("</h1>\n\n")
                   + QStringLiteral("<div id=\"mainimage\"><img src=\"../")
                   + GalleryText::html(GalleryText::link(file)) + QStringLiteral("\" alt=\"") + GalleryText::html(title)
                   + QStringLiteral("\" /></div>") + QStringLiteral("<div class=\"properties\">\n  <div id=\"comment\">")
                   + GalleryText::html(caption) + QStringLiteral("</div>");
    if (format->galleryOutputMetaData) {
        CIptcDataSetController* sets = GlobalsServices::iptcDataSetController();
        CIptcDataSet* set = nullptr;
        if (sets) {
            set = sets->findSet(format->galleryMetaDataSet);
            if (!set)
                set = sets->getSet(0);
        }
        const QStringList fields = set ? set->iptcDataList() : QStringList();
        if (!fields.isEmpty()) {
            body += QStringLiteral("<table summary=\"image properties\" border=\"0\">");
            for (const QString& field : fields) {
                // The key is what follows the last ";": "a;b;title" gives "title". Without a ";"
                // the -1 of lastIndexOf plus 1 keeps the whole field.
                const QString key = field.mid(field.lastIndexOf(QLatin1Char(';')) + 1);
                const QString value = display.getDisplayValue(key, version);
                if (value.isEmpty())
                    continue;
                body += QStringLiteral("<tr><td class=\"property\">") + GalleryText::html(display.getDisplayName(key))
                        + QStringLiteral("</td><td class=\"property_value\">") + GalleryText::html(value)
                        + QStringLiteral("</td></tr>\n");
            }
            body += QStringLiteral("</table>\n");
        }
    }
    body += QStringLiteral("</div>\n<script language=\"JavaScript\">listenKey();\nvar image = ") + QString::number(n)
            + QStringLiteral(";</script>\n") + QStringLiteral("</body></html>");
    if (!writeWhole(pagePath, body.toUtf8())) {
        qDebug("Gallery:Could not open %s for writing", qPrintable(pagePath));
        return false;
    }
    // Comes last so that the previous page gets its link only once the new page exists.
    fixNextLink(previous, page, folder);
    return true;
}
