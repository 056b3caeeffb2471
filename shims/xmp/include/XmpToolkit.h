// The XMP toolkit templates over a client string type: metadata packets (TXMPMeta), iteration over
// their properties (TXMPIterator) and path utilities (TXMPUtils). The client string type needs
// assign(const char*, size_t) and c_str(); every text crosses as UTF-8.
#pragma once

#include "XmpConst.h"
#include "XmpCore.h"

#include <string>

// Declared ahead because TXMPMeta names it as a friend.
template <class tStringObj>
class TXMPIterator;

// A thin handle: it holds a shared reference to a core packet and forwards its calls there. Text
// results arrive as std::string and are copied into the client string, so the core needs no
// knowledge of tStringObj. Errors pass through as XMP_Error.
template <class tStringObj>
class TXMPMeta {
public:
    // An empty packet.
    TXMPMeta() : m_packet(lmvxmp::newPacket()) {}
    // A packet parsed from a UTF-8 buffer; a malformed buffer throws XMP_Error.
    TXMPMeta(XMP_StringPtr buffer, XMP_StringLen length) : m_packet(lmvxmp::parsePacket(buffer, length)) {}
    // Copies are handles on the same packet, as the toolkit's are.
    TXMPMeta(const TXMPMeta&) = default;
    TXMPMeta& operator=(const TXMPMeta&) = default;
    virtual ~TXMPMeta() = default;

    static bool Initialize() { return lmvxmp::initialize(); }
    static void Terminate() { lmvxmp::terminate(); }
    static void GetVersionInfo(XMP_VersionInfo* info) { lmvxmp::versionInfo(info); }

    // Registers a namespace process-wide; true when the suggested prefix is the one in use.
    static bool RegisterNamespace(XMP_StringPtr namespaceURI, XMP_StringPtr suggestedPrefix,
                                  tStringObj* registeredPrefix = nullptr)
    {
        std::string prefix;
        bool same = lmvxmp::registerNamespace(namespaceURI, suggestedPrefix, &prefix);
        // Filled in on true and on false alike: when the suggestion lost, this is how the caller
        // learns which prefix to write in its paths.
        assignTo(registeredPrefix, prefix);
        return same;
    }
    static bool GetNamespacePrefix(XMP_StringPtr namespaceURI, tStringObj* prefix)
    {
        // Collected in a local first, so that the caller's string keeps its old text when the
        // namespace is unknown.
        std::string text;
        bool found = lmvxmp::namespacePrefix(namespaceURI, &text);
        if (found)
            assignTo(prefix, text);
        return found;
    }

    // Replaces the packet's contents by the parsed buffer; a malformed buffer throws XMP_Error
    // and leaves the packet as it was.
    void ParseFromBuffer(XMP_StringPtr buffer, XMP_StringLen length, XMP_OptionBits options = 0)
    {
        (void)options;
        // Rebinds only this handle. Copies taken earlier and iterators already running keep the
        // previous packet, and changes made through this handle no longer reach them.
        m_packet = lmvxmp::parsePacket(buffer, length);
    }
    void SerializeToBuffer(tStringObj* packetText, XMP_OptionBits options = 0, XMP_StringLen padding = 0) const
    {
        assignTo(packetText, lmvxmp::serialize(*m_packet, options, padding));
    }

    // On false neither value nor options is touched, so callers must test the result before using
    // them. Both may be null, which turns the call into a plain check for the property.
    bool GetProperty(XMP_StringPtr ns, XMP_StringPtr path, tStringObj* value, XMP_OptionBits* options) const
    {
        std::string text;
        bool found = lmvxmp::getProperty(*m_packet, ns, path, &text, options);
        if (found)
            assignTo(value, text);
        return found;
    }
    bool GetProperty_Int(XMP_StringPtr ns, XMP_StringPtr path, XMP_Int32* value, XMP_OptionBits* options) const
    {
        return lmvxmp::getPropertyInt(*m_packet, ns, path, value, options);
    }
    bool GetProperty_Bool(XMP_StringPtr ns, XMP_StringPtr path, bool* value, XMP_OptionBits* options) const
    {
        return lmvxmp::getPropertyBool(*m_packet, ns, path, value, options);
    }
    // A null value stores an empty text for a simple property. For a struct or array, selected by
    // the composite bits in options, the value is ignored.
    void SetProperty(XMP_StringPtr ns, XMP_StringPtr path, XMP_StringPtr value, XMP_OptionBits options = 0)
    {
        lmvxmp::setProperty(*m_packet, ns, path, value, options);
    }
    // Passes through c_str(), so the value ends at the first zero character inside the string.
    // Literals and other char pointers take the overload above.
    void SetProperty(XMP_StringPtr ns, XMP_StringPtr path, const tStringObj& value, XMP_OptionBits options = 0)
    {
        lmvxmp::setProperty(*m_packet, ns, path, value.c_str(), options);
    }
    void SetProperty_Int(XMP_StringPtr ns, XMP_StringPtr path, XMP_Int32 value, XMP_OptionBits options = 0)
    {
        lmvxmp::setPropertyInt(*m_packet, ns, path, value, options);
    }
    void SetProperty_Bool(XMP_StringPtr ns, XMP_StringPtr path, bool value, XMP_OptionBits options = 0)
    {
        lmvxmp::setPropertyBool(*m_packet, ns, path, value, options);
    }
    void DeleteProperty(XMP_StringPtr ns, XMP_StringPtr path) { lmvxmp::deleteProperty(*m_packet, ns, path); }
    bool DoesPropertyExist(XMP_StringPtr ns, XMP_StringPtr path) const
    {
        return lmvxmp::hasProperty(*m_packet, ns, path);
    }

    // A struct field is an ordinary property with a longer path: the core joins the names and
    // GetProperty does the rest. The path is looked up in schemaNS, while fieldNS only supplies
    // the field's prefix and must be registered, else this throws.
    bool GetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                        XMP_StringPtr fieldName, tStringObj* value, XMP_OptionBits* options) const
    {
        std::string path = lmvxmp::composeStructFieldPath(schemaNS, structName, fieldNS, fieldName);
        return GetProperty(schemaNS, path.c_str(), value, options);
    }
    void SetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                        XMP_StringPtr fieldName, XMP_StringPtr value, XMP_OptionBits options = 0)
    {
        std::string path = lmvxmp::composeStructFieldPath(schemaNS, structName, fieldNS, fieldName);
        lmvxmp::setProperty(*m_packet, schemaNS, path.c_str(), value, options);
    }
    void SetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                        XMP_StringPtr fieldName, const tStringObj& value, XMP_OptionBits options = 0)
    {
        SetStructField(schemaNS, structName, fieldNS, fieldName, value.c_str(), options);
    }
    void DeleteStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                           XMP_StringPtr fieldName)
    {
        std::string path = lmvxmp::composeStructFieldPath(schemaNS, structName, fieldNS, fieldName);
        lmvxmp::deleteProperty(*m_packet, schemaNS, path.c_str());
    }

    // specificLang is required, genericLang may be null. The item found need not be in the
    // language asked for, which is why actualLang reports the one that was chosen.
    bool GetLocalizedText(XMP_StringPtr ns, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                          XMP_StringPtr specificLang, tStringObj* actualLang, tStringObj* itemValue,
                          XMP_OptionBits* options) const
    {
        std::string lang, text;
        bool found = lmvxmp::getLocalizedText(*m_packet, ns, altTextName, genericLang, specificLang, &lang,
                                              &text, options);
        if (found) {
            assignTo(actualLang, lang);
            assignTo(itemValue, text);
        }
        return found;
    }
    void SetLocalizedText(XMP_StringPtr ns, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                          XMP_StringPtr specificLang, XMP_StringPtr itemValue, XMP_OptionBits options = 0)
    {
        lmvxmp::setLocalizedText(*m_packet, ns, altTextName, genericLang, specificLang, itemValue, options);
    }
    void SetLocalizedText(XMP_StringPtr ns, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                          XMP_StringPtr specificLang, const tStringObj& itemValue, XMP_OptionBits options = 0)
    {
        SetLocalizedText(ns, altTextName, genericLang, specificLang, itemValue.c_str(), options);
    }

    // Items are numbered from 1, so a loop over them runs from 1 up to and including this count.
    // The core counts by probing item after item, so fetch the count once rather than in a loop
    // condition.
    XMP_Index CountArrayItems(XMP_StringPtr ns, XMP_StringPtr arrayName) const
    {
        return lmvxmp::countArrayItems(*m_packet, ns, arrayName);
    }
    // index is 1 or higher, or kXMP_ArrayLastItem. An index past the end returns false, whereas 0
    // throws kXMPErr_BadIndex.
    bool GetArrayItem(XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_Index index, tStringObj* value,
                      XMP_OptionBits* options) const
    {
        std::string text;
        bool found = lmvxmp::getArrayItem(*m_packet, ns, arrayName, index, &text, options);
        if (found)
            assignTo(value, text);
        return found;
    }
    // arrayOptions give the form of the array, which the toolkit needs when the append has to
    // create it; itemOptions describe the new item alone.
    void AppendArrayItem(XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                         XMP_StringPtr itemValue, XMP_OptionBits itemOptions = 0)
    {
        lmvxmp::appendArrayItem(*m_packet, ns, arrayName, arrayOptions, itemValue, itemOptions);
    }
    void AppendArrayItem(XMP_StringPtr ns, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                         const tStringObj& itemValue, XMP_OptionBits itemOptions = 0)
    {
        AppendArrayItem(ns, arrayName, arrayOptions, itemValue.c_str(), itemOptions);
    }

private:
    friend class TXMPIterator<tStringObj>;

    // Accepts a null target because the output strings are optional. Copies by length, not up to a
    // zero character.
    static void assignTo(tStringObj* target, const std::string& text)
    {
        if (target)
            target->assign(text.data(), text.size());
    }

    // Filled from calls that return a live packet or throw, so the methods dereference it without
    // a check. The declared copy operations also suppress implicit moves, so moving a handle
    // copies it and cannot leave this null.
    lmvxmp::PacketRef m_packet;
};

// Walks the properties of a packet (or the subtree of one property) in document order.
template <class tStringObj>
class TXMPIterator {
public:
    // A null schemaNS or propName is passed on as empty text, which the toolkit takes as no
    // restriction: with both null the walk covers the whole packet.
    TXMPIterator(const TXMPMeta<tStringObj>& meta, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                 XMP_OptionBits options = 0)
        : m_iteration(lmvxmp::newIteration(meta.m_packet, schemaNS, propName, options))
    {
    }
    TXMPIterator(const TXMPIterator&) = delete;
    TXMPIterator& operator=(const TXMPIterator&) = delete;
    virtual ~TXMPIterator() = default;

    // The next node; false after the last one.
    bool Next(tStringObj* schemaNS = nullptr, tStringObj* propPath = nullptr, tStringObj* propValue = nullptr,
              XMP_OptionBits* options = nullptr)
    {
        // nextItem writes through all three string pointers, so it gets locals, and the optional
        // outputs are served afterwards.
        std::string ns, path, value;
        if (!lmvxmp::nextItem(*m_iteration, &ns, &path, &value, options))
            return false;
        if (schemaNS)
            schemaNS->assign(ns.data(), ns.size());
        if (propPath)
            propPath->assign(path.data(), path.size());
        if (propValue)
            propValue->assign(value.data(), value.size());
        return true;
    }

private:
    std::unique_ptr<lmvxmp::Iteration, void (*)(lmvxmp::Iteration*)> m_iteration;
};

template <class tStringObj>
class TXMPUtils {
public:
    static void ComposeArrayItemPath(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex,
                                     tStringObj* fullPath)
    {
        std::string path = lmvxmp::composeArrayItemPath(schemaNS, arrayName, itemIndex);
        if (fullPath)
            fullPath->assign(path.data(), path.size());
    }
    static void ComposeStructFieldPath(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                       XMP_StringPtr fieldName, tStringObj* fullPath)
    {
        std::string path = lmvxmp::composeStructFieldPath(schemaNS, structName, fieldNS, fieldName);
        if (fullPath)
            fullPath->assign(path.data(), path.size());
    }
    // A null or empty format means plain decimal. Otherwise exactly one integer conversion is
    // accepted: 42 with %05d gives 00042.
    static void ConvertFromInt(XMP_Int32 binValue, XMP_StringPtr format, tStringObj* strValue)
    {
        std::string text = lmvxmp::convertFromInt(binValue, format);
        if (strValue)
            strValue->assign(text.data(), text.size());
    }
};
