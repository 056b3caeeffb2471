// The simulated host's scripting descriptors: a flat list of keyed values (a key holds one value,
// or a count followed by that many items), stored in a handle as text so that a recorded
// descriptor can be kept in a file and replayed later. The text form, one key a line:
//   <key as 8 hex digits> <type as 8 hex digits> <count or -> <value> ...
// Values: booleans 0/1, integers in decimal, floats as hexadecimal floats (exact), texts as hex
// bytes ("" for the empty text). "!N" in place of a value or of the count makes reading it fail
// with status N (tests use this to stand for a host that cannot deliver a value).
#pragma once

#include "PsHost.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pshost::sim {

struct DescValue {
    DescType type = typeInteger;
    int32_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::string text;
    OSErr error = 0;  // non-zero: reading this value fails with it

    static DescValue ofBool(bool v);
    static DescValue ofInt(int32_t v);
    static DescValue ofFloat(double v);
    static DescValue ofText(const std::string& v);
    static DescValue failing(DescType type, OSErr error);
};

struct DescEntry {
    DescriptorKeyID key = 0;
    bool counted = false;  // a count precedes the items
    uint32_t count = 0;
    OSErr countError = 0;  // non-zero: the count cannot be read
    std::vector<DescValue> items;
};

struct Descriptor {
    std::vector<DescEntry> entries;

    const DescEntry* find(DescriptorKeyID key) const;
    std::string toText() const;
    static std::optional<Descriptor> fromText(const std::string& text);
};

// A host handle holding the descriptor, and back (nullopt when the handle is not a descriptor).
Handle descriptorHandle(const Descriptor& descriptor);
std::optional<Descriptor> descriptorOf(Handle handle);

ReadDescriptorProcs* readDescriptorProcs();
WriteDescriptorProcs* writeDescriptorProcs();

// What plug-ins did with the procedures since the last reset.
struct DescriptorLog {
    int opens = 0;
    int closes = 0;
    int getKeyCalls = 0;
    int writerOpens = 0;
    int writerCloses = 0;
    std::vector<DescriptorKeyID> openKeys;  // the key array of the last open, without its 0
    bool failNextWriterOpen = false;        // set by tests: the next writer open gives none
};
DescriptorLog& descriptorLog();
void resetDescriptorLog();

std::string keyName(DescriptorKeyID key);

}  // namespace pshost::sim
