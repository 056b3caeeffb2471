// exempi underneath the toolkit templates. exempi reports a failure as a false result and a
// negative error number that it keeps until its next call; here each such failure becomes an
// XMP_Error with the toolkit's positive number and a message of our own.
#include "XmpCore.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace lmvxmp {

// A const object at namespace scope has internal linkage unless it was declared extern before, so
// these definitions depend on XmpCore.h being included above them.
const char* const kNsIptcCore = NS_IPTC4XMP;
const char* const kNsXmpBasic = NS_XAP;
const char* const kNsPhotoshop = NS_PHOTOSHOP;
const char* const kNsDublinCore = NS_DC;
const char* const kNsExif = NS_EXIF;
const char* const kNsTiff = NS_TIFF;
const char* const kNsLightroom = NS_LIGHTROOM;
const char* const kNsXmpRights = NS_XAP_RIGHTS;

// Owns one exempi handle. Packets made by newPacket are shared through PacketRef, so xmp_free runs
// when the last handle or iteration lets go.
struct Packet {
    XmpPtr xmp = nullptr;
    ~Packet()
    {
        if (xmp)
            xmp_free(xmp);
    }
};

struct Iteration {
    PacketRef packet; // keeps the packet alive while it is walked
    XmpIteratorPtr iterator = nullptr;
};

namespace {

// exempi needs its one-time set-up before any other call; callers that forget Initialize()
// must not crash in it.
void ensureInit()
{
    static std::once_flag once;
    std::call_once(once, [] { xmp_init(); });
}

// Owned exempi string.
class Text {
public:
    Text() : m_s(xmp_string_new()) {}
    ~Text() { xmp_string_free(m_s); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator XmpStringPtr() const { return m_s; }
    std::string str() const { return std::string(xmp_string_cstr(m_s), xmp_string_len(m_s)); }

private:
    XmpStringPtr m_s;
};

// Does not return, which is why checks such as the one in getArrayItem need no else. Without a
// message the standard text for the number is used; XMP_Error keeps its own copy.
[[noreturn]] void raise(XMP_Int32 id, const char* message = nullptr)
{
    throw XMP_Error(id, message ? message : errorMessage(id));
}

// The error exempi holds for its last call, as the toolkit's positive number (0: none).
XMP_Int32 lastError()
{
    // exempi's numbers are the toolkit's negated, so -102 becomes 102, kXMPErr_BadXPath. Read the
    // number directly after the call in question, since the next exempi call may replace it.
    int e = xmp_get_error();
    return e < 0 ? -e : e;
}

// After a false result: throws when exempi recorded an error, else the false meant "not found".
void raiseIfFailed()
{
    if (XMP_Int32 id = lastError())
        raise(id);
}

// After a false result of a call that only fails on errors.
void raiseFailure(XMP_Int32 fallback)
{
    // Throws on both paths. The fallback covers a false result for which exempi recorded no
    // number, so the caller never goes on as if the call had worked.
    XMP_Int32 id = lastError();
    raise(id ? id : fallback);
}

// Null pointers crash some exempi calls; the toolkit refuses them as bad parameters.
void need(const char* p, const char* what)
{
    if (!p)
        raise(kXMPErr_BadParam, what);
}

// Each array form implies the weaker ones (alt-text is an alternative, an alternative is ordered,
// an ordered array is an array); exempi wants them spelled out.
XMP_OptionBits completeForm(XMP_OptionBits options)
{
    // The tests run from the strongest form down so that each added bit triggers the next.
    // kXMP_PropArrayIsAltText alone, 0x1000, grows to 0x1800, 0x1C00 and finally 0x1E00. In the
    // reverse order it would stop at 0x1800.
    if (options & kXMP_PropArrayIsAltText)
        options |= kXMP_PropArrayIsAlternate;
    if (options & kXMP_PropArrayIsAlternate)
        options |= kXMP_PropArrayIsOrdered;
    if (options & kXMP_PropArrayIsOrdered)
        options |= kXMP_PropValueIsArray;
    return options;
}

void needNamePair(const char* ns, const char* path)
{
    need(ns, "Null schema namespace URI");
    need(path, "Null property path");
}

// exempi keeps the error of a failed parse until some other call resets it.
void resetError()
{
    static Packet empty;
    if (!empty.xmp)
        empty.xmp = xmp_new_empty();
    // The answer does not matter; the query is made because a call that succeeds leaves no error
    // behind.
    xmp_has_property(empty.xmp, NS_DC, "title");
}

} // namespace

const char* errorMessage(XMP_Int32 id)
{
    // Takes the positive numbers; an exempi number must go through lastError first or it ends in
    // the default text. The results are literals, so the pointers stay valid for the whole run.
    switch (id) {
    case kXMPErr_Unknown: return "Unknown error";
    case kXMPErr_TBD: return "Not yet implemented";
    case kXMPErr_Unavailable: return "Feature not available";
    case kXMPErr_BadObject: return "Invalid object";
    case kXMPErr_BadParam: return "Invalid parameter";
    case kXMPErr_BadValue: return "Invalid property value";
    case kXMPErr_AssertFailure: return "Internal assertion failed";
    case kXMPErr_EnforceFailure: return "Internal check failed";
    case kXMPErr_Unimplemented: return "Not implemented";
    case kXMPErr_InternalFailure: return "Internal failure";
    case kXMPErr_Deprecated: return "Deprecated call";
    case kXMPErr_ExternalFailure: return "External library failure";
    case kXMPErr_UserAbort: return "Aborted by the user";
    case kXMPErr_StdException: return "Standard library exception";
    case kXMPErr_UnknownException: return "Unknown exception";
    case kXMPErr_NoMemory: return "Out of memory";
    case kXMPErr_BadSchema: return "Bad or unregistered schema namespace";
    case kXMPErr_BadXPath: return "Bad property path";
    case kXMPErr_BadOptions: return "Bad option bits";
    case kXMPErr_BadIndex: return "Bad array index";
    case kXMPErr_BadIterPosition: return "Bad iteration position";
    case kXMPErr_BadParse: return "Parse failure";
    case kXMPErr_BadSerialize: return "Serialisation failure";
    case kXMPErr_BadFileFormat: return "Bad file format";
    case kXMPErr_NoFileHandler: return "No file handler";
    case kXMPErr_TooLargeForJPEG: return "Packet too large for JPEG";
    case kXMPErr_BadXML: return "XML parsing failure";
    case kXMPErr_BadRDF: return "Invalid RDF";
    case kXMPErr_BadXMP: return "Invalid XMP";
    case kXMPErr_EmptyIterator: return "Empty iterator";
    case kXMPErr_BadUnicode: return "Invalid Unicode text";
    case kXMPErr_BadTIFF: return "Bad TIFF data";
    case kXMPErr_BadJPEG: return "Bad JPEG data";
    case kXMPErr_BadPSD: return "Bad PSD data";
    case kXMPErr_BadPSIR: return "Bad PSIR data";
    case kXMPErr_BadIPTC: return "Bad IPTC data";
    case kXMPErr_BadMPEG: return "Bad MPEG data";
    default: return "Unrecognised error";
    }
}

bool initialize()
{
    ensureInit();
    return true;
}

void terminate()
{
    // exempi's state lives as long as the process: later packets must keep working.
}

void versionInfo(XMP_VersionInfo* info)
{
    if (!info)
        return;
    // info->message is a bare pointer, so the text has to outlive this call; a static string keeps
    // it valid until the process exits.
    static const std::string message = std::string("exempi ") + LMV_EXEMPI_VERSION;
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(LMV_EXEMPI_VERSION, "%u.%u.%u", &major, &minor, &micro);
    info->major = static_cast<XMP_Uns8>(major);
    info->minor = static_cast<XMP_Uns8>(minor);
    info->micro = static_cast<XMP_Uns8>(micro);
    info->isDebug = false;
    info->build = 0;
    info->flags = 0;
    info->message = message.c_str();
}

bool registerNamespace(XMP_StringPtr uri, XMP_StringPtr suggestedPrefix, std::string* registered)
{
    ensureInit();
    need(uri, "Null namespace URI");
    need(suggestedPrefix, "Null suggested prefix");
    // Both empty names are refused before exempi is asked to register anything, and wanted.back()
    // further down relies on a prefix that is not empty.
    if (!*uri)
        raise(kXMPErr_BadSchema, "Empty namespace URI");
    if (!*suggestedPrefix)
        raise(kXMPErr_BadSchema, "Empty prefix");
    Text prefix;
    // exempi answers false when the URI or the prefix was taken before; the prefix it reports
    // is then the one in use.
    xmp_register_namespace(uri, suggestedPrefix, prefix);
    // The bool result is dropped because false can mean just a different prefix; only a recorded
    // error number counts as failure.
    raiseIfFailed();
    std::string used = prefix.str();
    // If exempi left the prefix unreported, it is asked for by URI; a URI it still does not know
    // was not registered.
    if (used.empty() && !xmp_namespace_prefix(uri, prefix))
        raise(kXMPErr_BadSchema, "Namespace could not be registered");
    if (used.empty())
        used = prefix.str();
    if (registered)
        *registered = used;
    // exempi reports prefixes with a closing colon. A suggestion of abc is therefore compared as
    // abc:, and abc: is taken as it is.
    std::string wanted = std::string(suggestedPrefix);
    if (wanted.back() != ':')
        wanted += ':';
    return used == wanted;
}

bool namespacePrefix(XMP_StringPtr uri, std::string* prefix)
{
    ensureInit();
    need(uri, "Null namespace URI");
    Text text;
    if (!xmp_namespace_prefix(uri, text)) {
        raiseIfFailed();
        return false;
    }
    if (prefix)
        *prefix = text.str();
    return true;
}

PacketRef newPacket()
{
    ensureInit();
    auto packet = std::make_shared<Packet>();
    packet->xmp = xmp_new_empty();
    if (!packet->xmp)
        raise(kXMPErr_NoMemory);
    return packet;
}

PacketRef parsePacket(XMP_StringPtr buffer, XMP_StringLen length)
{
    need(buffer, "Null packet buffer");
    // Only this marker value triggers strlen, so a buffer passed with its real length needs no
    // terminating zero.
    if (length == kXMP_UseNullTermination)
        length = static_cast<XMP_StringLen>(std::strlen(buffer));
    PacketRef packet = newPacket();
    // Has to come before the parse: the number read afterwards could otherwise belong to an older
    // failure, and a good buffer would be rejected.
    resetError();
    bool ok = xmp_parse(packet->xmp, buffer, length);
    // Either sign of trouble counts: a false result without a number is reported as
    // kXMPErr_BadXML, and a number is raised even if the parse returned true. The new packet is
    // then released by its PacketRef.
    XMP_Int32 id = lastError();
    if (!ok || id)
        raise(id ? id : kXMPErr_BadXML);
    return packet;
}

std::string serialize(const Packet& packet, XMP_OptionBits options, XMP_StringLen padding)
{
    Text text;
    if (!xmp_serialize(packet.xmp, text, options, padding))
        raiseFailure(kXMPErr_BadSerialize);
    return text.str();
}

bool getProperty(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, std::string* value,
                 XMP_OptionBits* options)
{
    needNamePair(ns, path);
    Text text;
    uint32_t bits = 0;
    // False has two meanings here, and raiseIfFailed separates them: it throws on a recorded error
    // and returns when the property is just missing. The other reads follow the same pattern.
    if (!xmp_get_property(packet.xmp, ns, path, text, &bits)) {
        raiseIfFailed();
        return false;
    }
    // Outputs are written only now, so a missing property leaves the caller's variables alone.
    // countArrayItems relies on value being allowed to be null.
    if (value)
        *value = text.str();
    if (options)
        *options = bits;
    return true;
}

bool getPropertyInt(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, XMP_Int32* value,
                    XMP_OptionBits* options)
{
    needNamePair(ns, path);
    int32_t number = 0;
    uint32_t bits = 0;
    if (!xmp_get_property_int32(packet.xmp, ns, path, &number, &bits)) {
        raiseIfFailed();
        return false;
    }
    if (value)
        *value = number;
    if (options)
        *options = bits;
    return true;
}

bool getPropertyBool(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, bool* value,
                     XMP_OptionBits* options)
{
    needNamePair(ns, path);
    bool flag = false;
    uint32_t bits = 0;
    if (!xmp_get_property_bool(packet.xmp, ns, path, &flag, &bits)) {
        raiseIfFailed();
        return false;
    }
    if (value)
        *value = flag;
    if (options)
        *options = bits;
    return true;
}

void setProperty(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, XMP_StringPtr value, XMP_OptionBits options)
{
    needNamePair(ns, path);
    // A struct or array is created without a value; exempi wants an empty text for it.
    options = completeForm(options);
    if (options & kXMP_PropCompositeMask)
        value = "";
    if (!xmp_set_property(packet.xmp, ns, path, value ? value : "", options))
        raiseFailure(kXMPErr_BadXPath);
}

void setPropertyInt(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, XMP_Int32 value, XMP_OptionBits options)
{
    needNamePair(ns, path);
    // The writes use raiseFailure, since false from them is a failure even without a number;
    // kXMPErr_BadXPath is then the number reported.
    if (!xmp_set_property_int32(packet.xmp, ns, path, value, options))
        raiseFailure(kXMPErr_BadXPath);
}

void setPropertyBool(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, bool value, XMP_OptionBits options)
{
    needNamePair(ns, path);
    if (!xmp_set_property_bool(packet.xmp, ns, path, value, options))
        raiseFailure(kXMPErr_BadXPath);
}

void deleteProperty(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path)
{
    needNamePair(ns, path);
    // Deleting a missing property is no error.
    if (!xmp_delete_property(packet.xmp, ns, path))
        raiseIfFailed();
}

bool hasProperty(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path)
{
    needNamePair(ns, path);
    if (xmp_has_property(packet.xmp, ns, path))
        return true;
    raiseIfFailed();
    return false;
}

XMP_Index countArrayItems(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr arrayName)
{
    XMP_OptionBits bits = 0;
    // Also checks ns and arrayName for null, so the std::string below can be built from arrayName.
    // Only the option bits are wanted, hence the null value.
    if (!getProperty(packet, ns, arrayName, nullptr, &bits))
        return 0;
    if (!(bits & kXMP_PropValueIsArray))
        raise(kXMPErr_BadXPath, "The named property is not an array");
    XMP_Index count = 0;
    std::string name(arrayName);
    // Probes name[1], name[2] and so on until one is missing. With three items the probe of
    // name[4] fails and count is 3. The cost grows with the length of the array, as each step is a
    // lookup by path.
    while (xmp_has_property(packet.xmp, ns, (name + '[' + std::to_string(count + 1) + ']').c_str()))
        ++count;
    // The loop ends on false for the end of the array and for an error alike; without this test a
    // failure would pass as a short array.
    raiseIfFailed();
    return count;
}

bool getArrayItem(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index,
                  std::string* value, XMP_OptionBits* options)
{
    needNamePair(ns, arrayName);
    // Tested ahead of composeArrayItemPath, which would refuse the same values with
    // kXMPErr_BadParam instead of kXMPErr_BadIndex.
    if (index < 1 && index != kXMP_ArrayLastItem)
        raise(kXMPErr_BadIndex, "Array index out of bounds");
    std::string path = composeArrayItemPath(ns, arrayName, index);
    return getProperty(packet, ns, path.c_str(), value, options);
}

void appendArrayItem(Packet& packet, XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                     XMP_StringPtr value, XMP_OptionBits itemOptions)
{
    needNamePair(ns, arrayName);
    // A struct or array item is appended without a value, a simple one with at least an empty text.
    itemOptions = completeForm(itemOptions);
    // A composite item goes to exempi with a null value, unlike in setProperty, which passes an
    // empty text.
    if (itemOptions & kXMP_PropCompositeMask)
        value = nullptr;
    else if (!value)
        value = "";
    if (!xmp_append_array_item(packet.xmp, ns, arrayName, completeForm(arrayOptions), value, itemOptions))
        raiseFailure(kXMPErr_BadXPath);
}

bool getLocalizedText(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                      XMP_StringPtr specificLang, std::string* actualLang, std::string* value,
                      XMP_OptionBits* options)
{
    needNamePair(ns, altTextName);
    need(specificLang, "Null specific language");
    Text lang, text;
    uint32_t bits = 0;
    if (!xmp_get_localized_text(packet.xmp, ns, altTextName, genericLang ? genericLang : "", specificLang, lang,
                                text, &bits)) {
        raiseIfFailed();
        return false;
    }
    if (actualLang)
        *actualLang = lang.str();
    if (value)
        *value = text.str();
    if (options)
        *options = bits;
    return true;
}

void setLocalizedText(Packet& packet, XMP_StringPtr ns, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                      XMP_StringPtr specificLang, XMP_StringPtr value, XMP_OptionBits options)
{
    needNamePair(ns, altTextName);
    need(specificLang, "Null specific language");
    if (!*specificLang)
        raise(kXMPErr_BadParam, "Empty specific language");
    if (!xmp_set_localized_text(packet.xmp, ns, altTextName, genericLang ? genericLang : "", specificLang,
                                value ? value : "", options))
        raiseFailure(kXMPErr_BadXPath);
}

std::string composeArrayItemPath(XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index)
{
    needNamePair(ns, arrayName);
    if (!*ns)
        raise(kXMPErr_BadSchema, "Empty schema namespace URI");
    if (!*arrayName)
        raise(kXMPErr_BadXPath, "Empty array name");
    // Tested before the range check, as its value of -1 would be refused there. Results look like
    // subject[last()] for the last item and subject[3] for index 3.
    if (index == kXMP_ArrayLastItem)
        return std::string(arrayName) + "[last()]";
    if (index < 1)
        raise(kXMPErr_BadParam, "Array index out of bounds");
    return std::string(arrayName) + '[' + std::to_string(index) + ']';
}

std::string composeStructFieldPath(XMP_StringPtr ns, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                   XMP_StringPtr fieldName)
{
    needNamePair(ns, structName);
    need(fieldNS, "Null field namespace URI");
    need(fieldName, "Null field name");
    if (!*ns || !*fieldNS)
        raise(kXMPErr_BadSchema, "Empty schema namespace URI");
    if (!*structName)
        raise(kXMPErr_BadXPath, "Empty struct name");
    if (!*fieldName)
        raise(kXMPErr_BadXPath, "Empty field name");
    std::string prefix;
    // Looked up even when the field name has its own prefix, so fieldNS must be registered in
    // either case.
    if (!namespacePrefix(fieldNS, &prefix))
        raise(kXMPErr_BadSchema, "Unregistered schema namespace URI");
    // A field name that brings its own prefix keeps it.
    std::string field(fieldName);
    if (field.find(':') != std::string::npos)
        return std::string(structName) + '/' + field;
    // The looked-up prefix already ends in a colon, so none is added: Flash, exif: and Fired give
    // Flash/exif:Fired.
    return std::string(structName) + '/' + prefix + field;
}

std::string convertFromInt(XMP_Int32 value, XMP_StringPtr format)
{
    if (!format || !*format)
        format = "%d";
    // The format is the caller's fixed text; only one integer conversion is allowed in it.
    const char* percent = std::strchr(format, '%');
    // Steps over flags and width to the conversion letter. Precision and length modifiers are not
    // in the set, so %.3d and %ld are refused below.
    const char* conversion = percent ? percent + 1 + std::strspn(percent + 1, "-+ #0123456789") : nullptr;
    // The test of *conversion must come before strchr, which would also match the terminating zero
    // of its list. Any later percent sign is refused, even a doubled one, so that value is the
    // only argument snprintf reads.
    if (!percent || !*conversion || !std::strchr("diouxX", *conversion) || std::strchr(conversion, '%'))
        raise(kXMPErr_BadParam, "Bad integer format");
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    // n is the length the full text would have had. 63 characters fit with the terminating zero; a
    // width such as %80d asks for more and is refused instead of being cut.
    if (n < 0 || n >= static_cast<int>(sizeof buffer))
        raise(kXMPErr_BadParam, "Bad integer format");
    return std::string(buffer, static_cast<size_t>(n));
}

std::unique_ptr<Iteration, void (*)(Iteration*)> newIteration(const PacketRef& packet, XMP_StringPtr ns,
                                                             XMP_StringPtr propName, XMP_OptionBits options)
{
    // Must accept a half-built Iteration, since raising below destroys one whose iterator is still
    // null. The iterator goes first; deleting the object then drops the packet reference.
    auto destroy = [](Iteration* it) {
        if (it->iterator)
            xmp_iterator_free(it->iterator);
        delete it;
    };
    std::unique_ptr<Iteration, void (*)(Iteration*)> iteration(new Iteration, destroy);
    iteration->packet = packet;
    iteration->iterator = xmp_iterator_new(packet->xmp, ns ? ns : "", propName ? propName : "",
                                           static_cast<XmpIterOptions>(options));
    if (!iteration->iterator)
        raiseFailure(kXMPErr_BadIterPosition);
    return iteration;
}

bool nextItem(Iteration& iteration, std::string* ns, std::string* path, std::string* value, XMP_OptionBits* options)
{
    Text schema, name, text;
    uint32_t bits = 0;
    // The normal end of the walk also arrives as false without an error number, and then none of
    // the outputs is written.
    if (!xmp_iterator_next(iteration.iterator, schema, name, text, &bits)) {
        raiseIfFailed();
        return false;
    }
    *ns = schema.str();
    *path = name.str();
    *value = text.str();
    if (options)
        *options = bits;
    return true;
}

} // namespace lmvxmp
