#pragma once
// What one output of a batch makes of each image: the plain records of the batch queue, copied
// freely. Code that needs a subclass's fields looks at getType() and casts.

#include "Utilities/BString.h"
#include "Catalogue/ImportSettings.h"

#include <QStringList>

class OutputFormat
{
public:
    enum types { null = 0, file = 1, gallery = 2, copy = 3, exif = 5 };

    OutputFormat() = default;
    OutputFormat(const OutputFormat& other) = default;
    OutputFormat& operator=(const OutputFormat& other) = default;
    virtual types getType() const { return null; }
    virtual ~OutputFormat() = default;

    bool enabled = true;
    BString rename;
    BString subdir;
    int width1 = -1;
    int height1 = -1;
    int scalemode = 1;
    int fileformat = 0;
    int quality = 85;
    int dpi = 150;
    bool saveprofile = true;
    bool dontenlarge = false;
    bool allowoverwrite = false;
    int newscalemode = 0;
    int mipQuality = 0;
    bool askForJob = false;
    BString lastOutputFile;
};

class FileOutputFormat : public OutputFormat
{
public:
    FileOutputFormat() = default;
    FileOutputFormat(const FileOutputFormat& other) = default;
    // Copies every field of both levels and hands back a copy of the result.
    FileOutputFormat operator=(const FileOutputFormat& other);
    types getType() const override { return file; }
    ~FileOutputFormat() override = default;

    bool openexternal = false;
    BString externalviewer;
    BString externalviewerArgs;
    QStringList presets;
    BString outputProfileName;
    BString outputProfilePath;
    int outputSharpThresh = 0;
    int outputSharpenAmt = 100;
    float outputSharpRad = 0.8f;
    bool m_outputSharpOn = false;
    bool m_embedProfile = true;
    bool m_embedExif = true;
    bool m_embedXMP = true;
    bool m_embedIPTC = true;
    bool m_embedCopyright = true;
};

class GalleryOutputFormat : public FileOutputFormat
{
public:
    GalleryOutputFormat();
    GalleryOutputFormat(const GalleryOutputFormat& other) = default;
    GalleryOutputFormat& operator=(const GalleryOutputFormat& other) = default;
    types getType() const override { return gallery; }
    ~GalleryOutputFormat() override = default;

    int gallerystyle = 0;
    int thumbWidth = -1;
    int thumbHeight = -1;
    int previewWidth = -1;
    int previewHeight = -1;
    bool galleryOutputMetaData = true;
    bool showThumbnailName = false;
    BString galleryMetaDataSet;
    BString galleryTitle;
    BString galleryHeading;
    BString galleryImageName;
};

class CopyOutputFormat : public OutputFormat
{
public:
    CopyOutputFormat() = default;
    CopyOutputFormat(const CopyOutputFormat& other) = default;
    CopyOutputFormat& operator=(const CopyOutputFormat& other) = default;
    types getType() const override { return copy; }
    ~CopyOutputFormat() override = default;

    // Makes sure the record has a usable library to import into, prompting when it asks for one
    // or when no remembered library is usable; true when it ends with one.
    bool checkImportLocation();

    bool removeoriginal = false;
    bool importaftercopy = false;
    bool promptforlibrary = false;
    ImportSettings importSettings;
    QStringList presets;
};
