// The untemplated core under the toolkit templates: every call into exempi goes through here,
// and every failure exempi reports comes back as an XMP_Error.
#pragma once

#include "XmpConst.h"

#include <memory>
#include <string>

namespace lmvxmp {

// Both types stay incomplete here, so exempi's own headers are needed only where the types are
// defined. That works because PacketRef picks up its deleter where the packet is created, and an
// Iteration is destroyed through a function pointer.
struct Packet;
struct Iteration;
using PacketRef = std::shared_ptr<Packet>;

// Standard schemas, as the library below knows them.
extern const char* const kNsIptcCore;
extern const char* const kNsXmpBasic;
extern const char* const kNsPhotoshop;
extern const char* const kNsDublinCore;
extern const char* const kNsExif;
extern const char* const kNsTiff;
extern const char* const kNsLightroom;
extern const char* const kNsXmpRights;

// Returns true on every path and may be called repeatedly; the calls that create packets or look
// up namespaces do the same set-up themselves.
bool initialize();
void terminate();
void versionInfo(XMP_VersionInfo* info);

// The result tells whether the suggested prefix won. If registered is not null, it receives the
// prefix in use either way, with its closing colon.
bool registerNamespace(XMP_StringPtr uri, XMP_StringPtr suggestedPrefix, std::string* registered);
bool namespacePrefix(XMP_StringPtr uri, std::string* prefix);

PacketRef newPacket();
PacketRef parsePacket(XMP_StringPtr buffer, XMP_StringLen length);
std::string serialize(const Packet& packet, XMP_OptionBits options, XMP_StringLen padding);

// The reads that return a value share one contract: false means the item is missing, a recorded
// failure throws XMP_Error, and the outputs are written only on true. Any of the output pointers
// may be null.
bool getProperty(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, std::string* value,
                 XMP_OptionBits* options);
bool getPropertyInt(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, XMP_Int32* value,
                    XMP_OptionBits* options);
bool getPropertyBool(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, bool* value,
                     XMP_OptionBits* options);
void setProperty(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, XMP_StringPtr value,
                 XMP_OptionBits options);
void setPropertyInt(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, XMP_Int32 value,
                    XMP_OptionBits options);
void setPropertyBool(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path, bool value,
                     XMP_OptionBits options);
void deleteProperty(Packet& packet, XMP_StringPtr ns, XMP_StringPtr path);
bool hasProperty(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr path);

// A missing array counts as 0, while a property that exists but is no array throws
// kXMPErr_BadXPath.
XMP_Index countArrayItems(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr arrayName);
bool getArrayItem(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index,
                  std::string* value, XMP_OptionBits* options);
void appendArrayItem(Packet& packet, XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                     XMP_StringPtr value, XMP_OptionBits itemOptions);

bool getLocalizedText(const Packet& packet, XMP_StringPtr ns, XMP_StringPtr altTextName,
                      XMP_StringPtr genericLang, XMP_StringPtr specificLang, std::string* actualLang,
                      std::string* value, XMP_OptionBits* options);
void setLocalizedText(Packet& packet, XMP_StringPtr ns, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                      XMP_StringPtr specificLang, XMP_StringPtr value, XMP_OptionBits options);

// Builds text without looking at a packet, so a path to an item that does not exist is composed
// just the same.
std::string composeArrayItemPath(XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index);
std::string composeStructFieldPath(XMP_StringPtr ns, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                   XMP_StringPtr fieldName);
std::string convertFromInt(XMP_Int32 value, XMP_StringPtr format);

// The result holds its own reference to the packet, so it may outlive the caller's PacketRef.
std::unique_ptr<Iteration, void (*)(Iteration*)> newIteration(const PacketRef& packet, XMP_StringPtr ns,
                                                             XMP_StringPtr propName, XMP_OptionBits options);
// ns, path and value must not be null here, unlike the outputs of the reads above; options may be.
bool nextItem(Iteration& iteration, std::string* ns, std::string* path, std::string* value,
              XMP_OptionBits* options);

// The text of an error number, for errors that exempi reports by number only.
const char* errorMessage(XMP_Int32 id);

} // namespace lmvxmp
