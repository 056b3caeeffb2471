// Types, option bits and the error type of the XMP toolkit interface.
#pragma once

#include <cstdint>
#include <string>

typedef uint32_t XMP_OptionBits;
typedef int32_t XMP_Int32;
typedef int32_t XMP_Index;
typedef uint32_t XMP_StringLen;
typedef const char* XMP_StringPtr;
typedef uint8_t XMP_Uns8;
typedef uint32_t XMP_Uns32;
typedef bool XMP_Bool;

enum {
    kXMP_NoOptions = 0x00000000UL,
};

// Bits describing one property (returned by the reads, passed to the writes).
enum {
    kXMP_PropValueIsURI = 0x00000002UL,
    kXMP_PropHasQualifiers = 0x00000010UL,
    kXMP_PropIsQualifier = 0x00000020UL,
    kXMP_PropHasLang = 0x00000040UL,
    kXMP_PropHasType = 0x00000080UL,
    kXMP_PropValueIsStruct = 0x00000100UL,
    kXMP_PropValueIsArray = 0x00000200UL,
    kXMP_PropArrayIsUnordered = kXMP_PropValueIsArray,
    kXMP_PropArrayIsOrdered = 0x00000400UL,
    kXMP_PropArrayIsAlternate = 0x00000800UL,
    kXMP_PropArrayIsAltText = 0x00001000UL,
    kXMP_PropCompositeMask = 0x00001F00UL,
};

// Serialisation bits.
enum {
    kXMP_OmitPacketWrapper = 0x0010UL,
    kXMP_ReadOnlyPacket = 0x0020UL,
    kXMP_UseCompactFormat = 0x0040UL,
};

// Iteration bits.
enum {
    kXMP_IterProperties = 0x0000UL,
    kXMP_IterJustChildren = 0x0100UL,
    kXMP_IterJustLeafNodes = 0x0200UL,
    kXMP_IterJustLeafName = 0x0400UL,
    kXMP_IterOmitQualifiers = 0x1000UL,
};

enum {
    kXMP_ArrayLastItem = -1,
};

// A buffer length that asks for the text up to its terminating zero.
const XMP_StringLen kXMP_UseNullTermination = 0xFFFFFFFFUL;

// Error numbers carried by XMP_Error.
enum {
    kXMPErr_Unknown = 0,
    kXMPErr_TBD = 1,
    kXMPErr_Unavailable = 2,
    kXMPErr_BadObject = 3,
    kXMPErr_BadParam = 4,
    kXMPErr_BadValue = 5,
    kXMPErr_AssertFailure = 6,
    kXMPErr_EnforceFailure = 7,
    kXMPErr_Unimplemented = 8,
    kXMPErr_InternalFailure = 9,
    kXMPErr_Deprecated = 10,
    kXMPErr_ExternalFailure = 11,
    kXMPErr_UserAbort = 12,
    kXMPErr_StdException = 13,
    kXMPErr_UnknownException = 14,
    kXMPErr_NoMemory = 15,
    kXMPErr_BadSchema = 101,
    kXMPErr_BadXPath = 102,
    kXMPErr_BadOptions = 103,
    kXMPErr_BadIndex = 104,
    kXMPErr_BadIterPosition = 105,
    kXMPErr_BadParse = 106,
    kXMPErr_BadSerialize = 107,
    kXMPErr_BadFileFormat = 108,
    kXMPErr_NoFileHandler = 109,
    kXMPErr_TooLargeForJPEG = 110,
    kXMPErr_BadXML = 201,
    kXMPErr_BadRDF = 202,
    kXMPErr_BadXMP = 203,
    kXMPErr_EmptyIterator = 204,
    kXMPErr_BadUnicode = 205,
    kXMPErr_BadTIFF = 206,
    kXMPErr_BadJPEG = 207,
    kXMPErr_BadPSD = 208,
    kXMPErr_BadPSIR = 209,
    kXMPErr_BadIPTC = 210,
    kXMPErr_BadMPEG = 211,
};

struct XMP_VersionInfo {
    XMP_Uns8 major;
    XMP_Uns8 minor;
    XMP_Uns8 micro;
    XMP_Bool isDebug;
    XMP_Uns32 build;
    XMP_Uns32 flags;
    XMP_StringPtr message;
};

// The one exception of the toolkit: an error number and a message. The message is owned,
// so an error stays readable after the call that raised it has returned.
class XMP_Error {
public:
    XMP_Error(XMP_Int32 id, XMP_StringPtr message) : m_id(id), m_message(message ? message : "") {}
    XMP_Int32 GetID() const { return m_id; }
    XMP_StringPtr GetErrMsg() const { return m_message.c_str(); }

private:
    XMP_Int32 m_id;
    std::string m_message;
};
