#pragma once
// The web gallery of a gallery output: the support files, the index page with its script array
// of all images, one page per image, and the next-link of the previous page. Every file is
// written whole beside its target and renamed over it. Texts from the images (titles, captions,
// metadata, file names) are escaped for where they stand: page text, attributes, links and
// script strings.

#include "Asset/Asset.h"

#include <QMutex>
#include <QString>

class GalleryOutputFormat;
class QTextStream;
class VersionAsset;

// Held for the whole of every gallery update.
extern QMutex g_gallerylock;

[[nodiscard]] bool createGallery(GalleryOutputFormat* format, const AssetPtr<VersionAsset>& version);
[[nodiscard]] bool copyGalleryFiles(QString name, QString folder);
// `page` unchanged when it holds "<!--no previous-->", else a link to it.
QString linkFromFile(QString page);
bool findExistingGalleryArray(QTextStream* stream, QString& entry);
int findWritePosOfFile(QTextStream* stream, int& count);
void fixNextLink(QString previousPage, QString page, QString folder);

namespace GalleryText {
QString html(const QString& text);
QString script(const QString& text);
QString link(const QString& path);
// The closing part of the index and the entry line of an image.
QString closing(int style, int thumbHeight, int thumbWidth, int previewHeight, int previewWidth, bool showNames);
QString entry(const QString& file, const QString& title, const QString& caption, const QString& page);
// The quoted elements of an index entry line, unescaped.
QStringList entryElements(const QString& line);
}
