#pragma once
// The library's XMP namespaces: ten of its own on one namespace base, and the standard schemas
// whose prefixes code resolves through g_schemas.

#include "Utilities/BString.h"
#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QMap>

// The base shared by the library's own namespaces; each own URI is the base and a path.
extern const char* const kXmpNamespaceBase;

extern const char* const kXmpNsDigitalMasterFile;        // dmf
extern const char* const kXmpNsPrivateCameraProperties;  // cprops
extern const char* const kXmpNsDigitalMasterFileVersion; // dmfversion
extern const char* const kXmpNsDorrinToplevel;           // dor
extern const char* const kXmpNsDorrinPrivate;            // dorp
extern const char* const kXmpNsDorrinSettings;           // bset
extern const char* const kXmpNsDorrinOpt;                // bopt
extern const char* const kXmpNsDorrinLayers;             // blay
extern const char* const kXmpNsDorrinRegions;            // breg
extern const char* const kXmpNsDorrinHistory;            // bhis

// Prefix to URI of the standard schemas the library reads and writes by prefix.
extern QMap<BString, BString> g_schemas;

// Registers all sixteen namespaces with the toolkit (again on every call) and fills g_schemas
// once. The packet is not used: registration is process-wide.
bool registerXMP(TXMPMeta<XQString>& meta);
