#include "HostDescriptor.h"

#include "HostHandles.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace pshost::sim {

DescValue DescValue::ofBool(bool v)
{
    DescValue d;
    d.type = typeBoolean;
    d.boolean = v;
    return d;
}
DescValue DescValue::ofInt(int32_t v)
{
    DescValue d;
    d.type = typeInteger;
    d.integer = v;
    return d;
}
DescValue DescValue::ofFloat(double v)
{
    DescValue d;
    d.type = typeFloat;
    d.real = v;
    return d;
}
DescValue DescValue::ofText(const std::string& v)
{
    DescValue d;
    d.type = typeText;
    d.text = v;
    return d;
}
DescValue DescValue::failing(DescType type, OSErr error)
{
    DescValue d;
    d.type = type;
    d.error = error;
    return d;
}

const DescEntry* Descriptor::find(DescriptorKeyID key) const
{
    for (const DescEntry& e : entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

std::string keyName(DescriptorKeyID key)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((key >> shift) & 0xFF);
    return s;
}

namespace {

std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool bytesOfHex(const std::string& hex, std::string& out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        char* end = nullptr;
        const unsigned long v = std::strtoul(pair, &end, 16);
        if (end != pair + 2)
            return false;
        out += char(v);
    }
    return true;
}

std::string valueText(const DescValue& v)
{
    if (v.error)
        return "!" + std::to_string(v.error);
    char buf[64];
    switch (v.type) {
    case typeBoolean:
        return v.boolean ? "1" : "0";
    case typeInteger:
        return std::to_string(v.integer);
    case typeFloat:
        std::snprintf(buf, sizeof buf, "%a", v.real);
        return buf;
    default:
        return v.text.empty() ? std::string("\"\"") : hexOf(v.text);
    }
}

bool parseValue(DescType type, const std::string& word, DescValue& v)
{
    v = DescValue();
    v.type = type;
    char* end = nullptr;
    if (!word.empty() && word[0] == '!') {
        v.error = OSErr(std::strtol(word.c_str() + 1, &end, 10));
        return *end == 0 && v.error != 0;
    }
    switch (type) {
    case typeBoolean:
        if (word != "0" && word != "1")
            return false;
        v.boolean = word == "1";
        return true;
    case typeInteger: {
        const long long n = std::strtoll(word.c_str(), &end, 10);
        if (*end || n < INT32_MIN || n > INT32_MAX)
            return false;
        v.integer = int32_t(n);
        return true;
    }
    case typeFloat:
        v.real = std::strtod(word.c_str(), &end);
        return *end == 0;
    case typeText:
        if (word == "\"\"")
            return true;
        return bytesOfHex(word, v.text);
    default:
        return false;
    }
}

}  // namespace

std::string Descriptor::toText() const
{
    std::ostringstream out;
    char head[40];
    for (const DescEntry& e : entries) {
        const DescType type = e.items.empty() ? typeInteger : e.items.front().type;
        std::snprintf(head, sizeof head, "%08" PRIx32 " %08" PRIx32 " ", e.key, type);
        out << head;
        if (e.countError)
            out << '!' << e.countError;
        else if (e.counted)
            out << e.count;
        else
            out << '-';
        for (const DescValue& v : e.items)
            out << ' ' << valueText(v);
        out << '\n';
    }
    return out.str();
}

std::optional<Descriptor> Descriptor::fromText(const std::string& text)
{
    Descriptor d;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string key, type, count;
        if (!(words >> key >> type >> count) || key.size() != 8 || type.size() != 8)
            return std::nullopt;
        DescEntry e;
        char* end = nullptr;
        e.key = DescriptorKeyID(std::strtoul(key.c_str(), &end, 16));
        if (*end)
            return std::nullopt;
        const DescType t = DescType(std::strtoul(type.c_str(), &end, 16));
        if (*end)
            return std::nullopt;
        if (count[0] == '!') {
            e.counted = true;
            e.countError = OSErr(std::strtol(count.c_str() + 1, &end, 10));
            if (*end || !e.countError)
                return std::nullopt;
        } else if (count != "-") {
            e.counted = true;
            const unsigned long n = std::strtoul(count.c_str(), &end, 10);
            if (*end || n > UINT32_MAX)
                return std::nullopt;
            e.count = uint32_t(n);
        }
        std::string word;
        while (words >> word) {
            DescValue v;
            if (!parseValue(t, word, v))
                return std::nullopt;
            e.items.push_back(v);
        }
        d.entries.push_back(std::move(e));
    }
    return d;
}

Handle descriptorHandle(const Descriptor& descriptor)
{
    const std::string text = descriptor.toText();
    return newHandleWith(std::vector<uint8_t>(text.begin(), text.end()));
}

std::optional<Descriptor> descriptorOf(Handle handle)
{
    if (!isLiveHandle(handle))
        return std::nullopt;
    const std::vector<uint8_t> bytes = handleBytes(handle);
    return Descriptor::fromText(std::string(bytes.begin(), bytes.end()));
}

}  // namespace pshost::sim

// ---- reading ---------------------------------------------------------------------------------

struct pshost::ReadDescriptorState {
    sim::Descriptor descriptor;
    long entry = -1;
    size_t item = 0;
};

struct pshost::WriteDescriptorState {
    sim::Descriptor descriptor;
};

namespace pshost::sim {
namespace {

DescriptorLog g_log;

const DescEntry* current(ReadDescriptorToken t)
{
    if (!t || t->entry < 0 || size_t(t->entry) >= t->descriptor.entries.size())
        return nullptr;
    return &t->descriptor.entries[size_t(t->entry)];
}

// The next value of the current key, if it has the kind asked for.
OSErr nextValue(ReadDescriptorToken t, DescType type, const DescValue** out)
{
    const DescEntry* e = current(t);
    if (!e)
        return resultReadFailed;
    if (t->item >= e->items.size())
        return resultReadFailed;
    const DescValue& v = e->items[t->item++];
    if (v.error)
        return v.error;
    if (v.type != type)
        return resultWrongType;
    *out = &v;
    return 0;
}

ReadDescriptorToken openRead(DescriptorHandle handle, const DescriptorKeyID* keys)
{
    ++g_log.opens;
    g_log.openKeys.clear();
    for (const DescriptorKeyID* k = keys; k && *k; ++k)
        g_log.openKeys.push_back(*k);
    std::optional<Descriptor> d = descriptorOf(handle);
    if (!d)
        return nullptr;
    auto* t = new ReadDescriptorState;
    t->descriptor = std::move(*d);
    return t;
}

OSErr closeRead(ReadDescriptorToken t)
{
    ++g_log.closes;
    delete t;
    return 0;
}

bool getKey(ReadDescriptorToken t, DescriptorKeyID* key, DescType* type, int32_t* flags)
{
    ++g_log.getKeyCalls;
    if (!t)
        return false;
    ++t->entry;
    t->item = 0;
    const DescEntry* e = current(t);
    if (!e)
        return false;
    if (key)
        *key = e->key;
    if (type)
        *type = e->items.empty() ? typeInteger : e->items.front().type;
    if (flags)
        *flags = 0;
    return true;
}

OSErr getInteger(ReadDescriptorToken t, int32_t* value)
{
    const DescValue* v = nullptr;
    const OSErr err = nextValue(t, typeInteger, &v);
    if (!err && value)
        *value = v->integer;
    return err;
}

OSErr getFloat(ReadDescriptorToken t, double* value)
{
    const DescValue* v = nullptr;
    const OSErr err = nextValue(t, typeFloat, &v);
    if (!err && value)
        *value = v->real;
    return err;
}

OSErr getBoolean(ReadDescriptorToken t, uint8_t* value)
{
    const DescValue* v = nullptr;
    const OSErr err = nextValue(t, typeBoolean, &v);
    if (!err && value)
        *value = v->boolean ? 1 : 0;
    return err;
}

OSErr getCount(ReadDescriptorToken t, uint32_t* count)
{
    const DescEntry* e = current(t);
    if (!e)
        return resultReadFailed;
    if (e->countError)
        return e->countError;
    if (!e->counted)
        return resultWrongType;
    if (count)
        *count = e->count;
    return 0;
}

OSErr getString(ReadDescriptorToken t, char* buffer)
{
    const DescValue* v = nullptr;
    const OSErr err = nextValue(t, typeText, &v);
    if (!err && buffer) {
        std::memset(buffer, 0, descriptorStringBytes);
        std::memcpy(buffer, v->text.data(), std::min(v->text.size(), size_t(descriptorStringBytes - 1)));
    }
    return err;
}

// ---- writing --------------------------------------------------------------------------------

WriteDescriptorToken openWrite()
{
    ++g_log.writerOpens;
    if (g_log.failNextWriterOpen) {
        g_log.failNextWriterOpen = false;
        return nullptr;
    }
    return new WriteDescriptorState;
}

OSErr closeWrite(WriteDescriptorToken t, DescriptorHandle* out)
{
    ++g_log.writerCloses;
    if (!t)
        return resultBadParameters;
    Handle h = descriptorHandle(t->descriptor);
    delete t;
    if (out)
        *out = h;
    else
        handleProcs()->disposeProc(h);
    return h ? 0 : resultOutOfMemory;
}

// An item continues the last key's list while that list has room; otherwise it is a key of its own.
OSErr put(WriteDescriptorToken t, DescriptorKeyID key, const DescValue& v)
{
    if (!t)
        return resultBadParameters;
    auto& entries = t->descriptor.entries;
    if (!entries.empty() && entries.back().key == key && entries.back().counted &&
        entries.back().items.size() < entries.back().count) {
        entries.back().items.push_back(v);
        return 0;
    }
    DescEntry e;
    e.key = key;
    e.items.push_back(v);
    entries.push_back(std::move(e));
    return 0;
}

OSErr putInteger(WriteDescriptorToken t, DescriptorKeyID key, int32_t value) { return put(t, key, DescValue::ofInt(value)); }
OSErr putFloat(WriteDescriptorToken t, DescriptorKeyID key, const double* value)
{
    return value ? put(t, key, DescValue::ofFloat(*value)) : OSErr(resultBadParameters);
}
OSErr putBoolean(WriteDescriptorToken t, DescriptorKeyID key, uint8_t value)
{
    return put(t, key, DescValue::ofBool(value != 0));
}
OSErr putCount(WriteDescriptorToken t, DescriptorKeyID key, uint32_t count)
{
    if (!t)
        return resultBadParameters;
    DescEntry e;
    e.key = key;
    e.counted = true;
    e.count = count;
    t->descriptor.entries.push_back(std::move(e));
    return 0;
}
OSErr putString(WriteDescriptorToken t, DescriptorKeyID key, const char* text)
{
    if (!text)
        return resultBadParameters;
    return put(t, key, DescValue::ofText(std::string(text, strnlen(text, descriptorStringBytes - 1))));
}

ReadDescriptorProcs g_read{1, 8, openRead, closeRead, getKey, getInteger, getFloat, getBoolean, getCount, getString};
WriteDescriptorProcs g_write{1, 7, openWrite, closeWrite, putInteger, putFloat, putBoolean, putCount, putString};

}  // namespace

ReadDescriptorProcs* readDescriptorProcs() { return &g_read; }
WriteDescriptorProcs* writeDescriptorProcs() { return &g_write; }
DescriptorLog& descriptorLog() { return g_log; }
void resetDescriptorLog() { g_log = DescriptorLog(); }

}  // namespace pshost::sim
