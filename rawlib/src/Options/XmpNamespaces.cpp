/*
 * Defines the URIs of the library's own namespaces and registers them, together with several
 * standard ones, under fixed prefixes in the XMP toolkit. The same call fills g_schemas, which
 * turns a standard schema's prefix into its URI, so a lookup there finds nothing until registerXMP
 * has run once. Registration repeats on every call, while the map is written by the first call
 * alone.
 */
#include "Options/XmpNamespaces.h"

#include <mutex>

// A macro and not just the constant below, because adjacent string literals join at compile time
// and a pointer cannot be joined that way.
#define LMV_XMP_BASE "http://ns.orvalis.com/dorrin/"

const char* const kXmpNamespaceBase = LMV_XMP_BASE;

const char* const kXmpNsDigitalMasterFile = LMV_XMP_BASE "DigitalMasterFile/1.0/";
const char* const kXmpNsPrivateCameraProperties = LMV_XMP_BASE "PrivateCameraProperties/1.0/";
const char* const kXmpNsDigitalMasterFileVersion = LMV_XMP_BASE "DigitalMasterFileVersion/1.0/";
const char* const kXmpNsDorrinToplevel = LMV_XMP_BASE "DorrinToplevel/5.0/";
const char* const kXmpNsDorrinPrivate = LMV_XMP_BASE "DorrinPrivate/5.0/";
const char* const kXmpNsDorrinSettings = LMV_XMP_BASE "DorrinSettings/5.0/";
const char* const kXmpNsDorrinOpt = LMV_XMP_BASE "DorrinOpt/5.0/";
const char* const kXmpNsDorrinLayers = LMV_XMP_BASE "DorrinLayers/5.0/";
const char* const kXmpNsDorrinRegions = LMV_XMP_BASE "DorrinRegions/5.0/";
const char* const kXmpNsDorrinHistory = LMV_XMP_BASE "DorrinHistory/5.0/";

// Built by a run-time constructor, so the initialiser of a global in another source file must not
// count on it.
QMap<BString, BString> g_schemas;

bool registerXMP(TXMPMeta<XQString>& meta)
{
    (void)meta;
    struct Row {
        const char* prefix;
        const char* uri;
    };
    // The exif and tiff schemas are in g_schemas but not here: a prefix added to one list does not
    // reach the other.
    const Row rows[] = {
        {"dmf", kXmpNsDigitalMasterFile},
        {"cprops", kXmpNsPrivateCameraProperties},
        {"dmfversion", kXmpNsDigitalMasterFileVersion},
        {"dor", kXmpNsDorrinToplevel},
        {"dorp", kXmpNsDorrinPrivate},
        {"bset", kXmpNsDorrinSettings},
        {"bopt", kXmpNsDorrinOpt},
        {"blay", kXmpNsDorrinLayers},
        {"breg", kXmpNsDorrinRegions},
        {"bhis", kXmpNsDorrinHistory},
        {"Iptc4xmpCore", lmvxmp::kNsIptcCore},
        {"xap", lmvxmp::kNsXmpBasic},
        {"photoshop", lmvxmp::kNsPhotoshop},
        {"dc", lmvxmp::kNsDublinCore},
        {"lr", lmvxmp::kNsLightroom},
        {"xmpRights", lmvxmp::kNsXmpRights},
    };
    for (const Row& row : rows)
        TXMPMeta<XQString>::RegisterNamespace(row.uri, row.prefix, nullptr);

    // Filled once, before any reader can look a prefix up; several first callers may race.
    static std::once_flag filled;
    // A racing caller waits here until the map is full, so it can read the map without a lock once
    // registerXMP has returned.
    std::call_once(filled, [] {
        g_schemas.insert(BString("Iptc4xmpCore"), BString(lmvxmp::kNsIptcCore));
        g_schemas.insert(BString("xap"), BString(lmvxmp::kNsXmpBasic));
        g_schemas.insert(BString("photoshop"), BString(lmvxmp::kNsPhotoshop));
        g_schemas.insert(BString("dc"), BString(lmvxmp::kNsDublinCore));
        g_schemas.insert(BString("exif"), BString(lmvxmp::kNsExif));
        g_schemas.insert(BString("tiff"), BString(lmvxmp::kNsTiff));
        g_schemas.insert(BString("lr"), BString(lmvxmp::kNsLightroom));
        g_schemas.insert(BString("xmpRights"), BString(lmvxmp::kNsXmpRights));
    });
    return true;
}
