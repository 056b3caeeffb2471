/*
 * Copies file output records field by field and sets the starting values by which a gallery
 * differs from a file output.
 */
#include "Asset/OutputFormat.h"

// The fields are listed by hand, so a new one must be added here too, or assignment loses it while
// the defaulted copy constructor keeps it. Gallery assignment passes through here as well.
FileOutputFormat FileOutputFormat::operator=(const FileOutputFormat& other)
{
    if (this != &other) {
        OutputFormat::operator=(other);
        openexternal = other.openexternal;
        externalviewer = other.externalviewer;
        externalviewerArgs = other.externalviewerArgs;
        presets = other.presets;
        outputProfileName = other.outputProfileName;
        outputProfilePath = other.outputProfilePath;
        outputSharpThresh = other.outputSharpThresh;
        outputSharpenAmt = other.outputSharpenAmt;
        outputSharpRad = other.outputSharpRad;
        m_outputSharpOn = other.m_outputSharpOn;
        m_embedProfile = other.m_embedProfile;
        m_embedExif = other.m_embedExif;
        m_embedXMP = other.m_embedXMP;
        m_embedIPTC = other.m_embedIPTC;
        m_embedCopyright = other.m_embedCopyright;
    }
    return *this;
}

GalleryOutputFormat::GalleryOutputFormat()
{
    newscalemode = 1;
    outputProfileName = BString("sRGB");
    outputProfilePath = BString("srgb.icm");
}
