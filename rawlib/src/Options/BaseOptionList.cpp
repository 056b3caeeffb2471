// Storage of an option list: the presence mask, the static block and the variable area, the
// typed reads and writes by key, and the merges of lists.
#include "Options/BaseOptionList.h"
#include "Plugins/PluginOptionListImpl.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>
#include <set>

// Each option has a fixed offset in one byte block; strings and variants keep there only the
// offset of a length-prefixed record in a second, growing area. The table turns an id and owner
// into an index, which selects both the presence bit and that offset. A getter returns the list's
// own value if the bit is set, otherwise the default list's value with found left false. Setters
// check the type, write the bytes and set the bit. update() and copyOption() go through these
// getters and setters, so they work by key. An init() must allocate the buffers before values can
// be stored.
QStringList BaseOptionList::s_ListBackupName;
QStringList BaseOptionList::s_ListBackupVal;

namespace {

// Copies through memcpy because a record may start at an unaligned offset: a 6-byte string at
// offset 0 puts the next length field at offset 10.
int32_t readInt32(const char* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void writeInt32(char* p, int32_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// For these types the static block holds a 4-byte offset into the variable area instead of the
// value itself.
bool isVariableType(int type)
{
    return type == OptionTable::StringType || type == OptionTable::VariantType;
}

} // namespace

BaseOptionList::BaseOptionList() : m_proxy(new PluginOptionListImpl(this)) {}

BaseOptionList::BaseOptionList(OptionTable* table) : m_proxy(new PluginOptionListImpl(this))
{
    init(table);
}

// The table is taken over before init() runs, because init() sizes the static block from this
// list's table. The proxy is built anew, since it is tied to the list passed to its constructor.
BaseOptionList::BaseOptionList(const BaseOptionList& other)
    : m_table(other.m_table), m_proxy(new PluginOptionListImpl(this))
{
    init(other);
}

// A list that already has a table keeps it and takes over only the contents; the proxy is left as
// it is.
BaseOptionList& BaseOptionList::operator=(const BaseOptionList& other)
{
    if (this != &other) {
        if (!m_table)
            m_table = other.m_table;
        init(other);
    }
    return *this;
}

BaseOptionList::~BaseOptionList()
{
    delete m_proxy;
    releaseStorage();
}

// Zeroing the two sizes makes present() and slotOf() turn down every index afterwards. The
// capacity and used counters keep their old values here; both init() functions set them again.
void BaseOptionList::releaseStorage()
{
    delete[] m_mask;
    delete[] m_static;
    delete[] m_variable;
    m_mask = nullptr;
    m_static = nullptr;
    m_variable = nullptr;
    m_maskSize = 0;
    m_staticSize = 0;
}

void BaseOptionList::deleteArrays()
{
    releaseStorage();
}

// Drops whatever the list held and starts empty for the given table, which may be null. The
// buffers are zero-filled, so every slot starts as offset 0; with m_variableUsed at 0, record()
// still refuses that offset until something has been written.
void BaseOptionList::init(OptionTable* table)
{
    releaseStorage();
    m_table = table;
    int count = table ? table->count() : 0;
    m_staticSize = table ? table->staticBlockSize() : 0;
    m_static = new char[m_staticSize > 0 ? m_staticSize : 1]();
    m_variable = new char[4096]();
    // One byte per eight options plus one, so the mask is never empty: 8 options give 2 bytes, 0
    // options give 1.
    m_maskSize = count / 8 + 1;
    m_mask = new unsigned char[m_maskSize]();
    m_autoCompact = false;
    m_variableCapacity = 4096;
    m_variableUsed = 0;
}

void BaseOptionList::init(const BaseOptionList& other)
{
    // Without this test the release below would free the very buffers that are about to be copied.
    if (&other == this)
        return;
    releaseStorage();
    OptionTable* own = table();
    m_staticSize = own ? own->staticBlockSize() : 0;
    m_static = new char[m_staticSize > 0 ? m_staticSize : 1]();
    std::memcpy(m_static, other.m_static, size_t(qMin(m_staticSize, other.m_staticSize)));
    m_variableCapacity = other.m_variableCapacity;
    m_variableUsed = other.m_variableUsed;
    // The area is copied byte for byte, including records no option points to any more. Slots hold
    // offsets and not addresses, so the copied ones remain valid in the new buffer.
    m_variable = new char[m_variableCapacity > 0 ? m_variableCapacity : 1]();
    if (other.m_variable)
        std::memcpy(m_variable, other.m_variable, size_t(m_variableCapacity));
    OptionTable* theirs = other.constTable();
    m_maskSize = (theirs ? theirs->count() : 0) / 8 + 1;
    m_mask = new unsigned char[m_maskSize]();
    std::memcpy(m_mask, other.m_mask, size_t(qMin(m_maskSize, other.m_maskSize)));
    m_autoCompact = other.m_autoCompact;
}

bool BaseOptionList::isDefaultList() const
{
    const OptionTable* t = constTable();
    return t && t->constDefaultList() == this;
}

// Index 10 is bit 2 of byte 1. A negative index, as from a failed lookup, or one beyond the mask
// simply counts as absent.
bool BaseOptionList::present(int index) const
{
    return m_mask && index >= 0 && index / 8 < m_maskSize && (m_mask[index / 8] & (1u << (index % 8)));
}

void BaseOptionList::setPresent(int index, bool on)
{
    if (!m_mask || index < 0 || index / 8 >= m_maskSize)
        return;
    if (on)
        m_mask[index / 8] |= (1u << (index % 8));
    else
        m_mask[index / 8] &= ~(1u << (index % 8));
}

// Gives the record offset stored for a string or variant option, or -1 if its 4 bytes do not fit
// in the static block. The caller must make sure that a table exists.
int BaseOptionList::slotOf(int index) const
{
    int offset = constTable()->valueOffset(index);
    if (offset < 0 || offset + 4 > m_staticSize)
        return -1;
    return readInt32(m_static + offset);
}

void BaseOptionList::setSlot(int index, int value)
{
    int offset = constTable()->valueOffset(index);
    if (offset >= 0 && offset + 4 <= m_staticSize)
        writeInt32(m_static + offset, value);
}

// Finds the payload behind an option's slot without copying it; the pointer is valid only until
// the variable area is next replaced.
bool BaseOptionList::record(int index, const char*& bytes, int& length) const
{
    int offset = slotOf(index);
    if (offset < 0 || offset > m_variableUsed - 4)
        return false;
    // The stored length is checked by subtraction, which cannot overflow as adding to it could.
    // With 20 bytes used and a record at offset 8, the payload may have at most 20 - 8 - 4 = 8
    // bytes.
    int32_t n = readInt32(m_variable + offset);
    if (n < 0 || n > m_variableUsed - offset - 4)
        return false;
    bytes = m_variable + offset + 4;
    length = n;
    return true;
}

// Returns -1 alike for no table, no definition and a definition of another type, so a setter
// refuses all three and never writes a value in the wrong format.
int BaseOptionList::typedIndex(int id, int owner, int type) const
{
    const OptionTable* t = constTable();
    if (!t)
        return -1;
    int index = t->lookUp(id, owner);
    const OptionDefinition* d = t->definition(index);
    return d && d->type == type ? index : -1;
}

// Reads ---------------------------------------------------------------------------------------

int BaseOptionList::getInt(int id, int owner, bool& found) const
{
    // found reports whether the value came from this list. A value taken from the default list is
    // still returned, but with found false, which is why the nested call's flag is thrown away.
    found = false;
    const OptionTable* t = constTable();
    if (!t)
        return 0;
    int index = t->lookUp(id, owner);
    const OptionDefinition* d = t->definition(index);
    if (!d)
        return 0;
    int offset = t->valueOffset(index);
    // The default list answers even when the presence bit is clear, so its values need not be
    // marked present. An ordinary list needs the bit.
    if ((present(index) || isDefaultList()) && d->type == OptionTable::IntType && offset + 4 <= m_staticSize) {
        found = true;
        return readInt32(m_static + offset);
    }
    // The isDefaultList() test keeps the default list from asking itself again without end.
    if (!isDefaultList() && t->constDefaultList()) {
        bool ignored;
        return t->constDefaultList()->getInt(id, owner, ignored);
    }
    return 0;
}

double BaseOptionList::getDouble(int id, int owner, bool& found) const
{
    found = false;
    const OptionTable* t = constTable();
    if (!t)
        return 0.0;
    int index = t->lookUp(id, owner);
    const OptionDefinition* d = t->definition(index);
    if (!d)
        return 0.0;
    int offset = t->valueOffset(index);
    if ((present(index) || isDefaultList()) && d->type == OptionTable::DoubleType && offset + 8 <= m_staticSize) {
        found = true;
        double v;
        std::memcpy(&v, m_static + offset, sizeof v);
        return v;
    }
    if (!isDefaultList() && t->constDefaultList()) {
        bool ignored;
        return t->constDefaultList()->getDouble(id, owner, ignored);
    }
    return 0.0;
}

bool BaseOptionList::getBool(int id, int owner, bool& found) const
{
    found = false;
    const OptionTable* t = constTable();
    if (!t)
        return false;
    int index = t->lookUp(id, owner);
    const OptionDefinition* d = t->definition(index);
    if (!d)
        return false;
    int offset = t->valueOffset(index);
    if ((present(index) || isDefaultList()) && d->type == OptionTable::BoolType && offset < m_staticSize) {
        found = true;
        return m_static[offset] != 0;
    }
    if (!isDefaultList() && t->constDefaultList()) {
        bool ignored;
        return t->constDefaultList()->getBool(id, owner, ignored);
    }
    return false;
}

BString BaseOptionList::getString(int id, int owner, bool& found) const
{
    found = false;
    const OptionTable* t = constTable();
    if (!t)
        return BString();
    int index = t->lookUp(id, owner);
    const OptionDefinition* d = t->definition(index);
    if (!d)
        return BString();
    // found depends on presence and type alone: a present option without a readable record yields
    // an empty string with found true.
    if ((present(index) || isDefaultList()) && d->type == OptionTable::StringType) {
        found = true;
        const char* bytes = nullptr;
        int length = 0;
        if (!record(index, bytes, length))
            return BString();
        // The length is in bytes and a QChar takes two, so an odd last byte is dropped: 7 bytes
        // give 3 characters.
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(length / 2) * 2);
        return BString(text);
    }
    if (!isDefaultList() && t->constDefaultList()) {
        bool ignored;
        return t->constDefaultList()->getString(id, owner, ignored);
    }
    return BString();
}

QVariant BaseOptionList::getVariant(int id, int owner, bool& found) const
{
    found = false;
    const OptionTable* t = constTable();
    if (!t)
        return QVariant();
    int index = t->lookUp(id, owner);
    const OptionDefinition* d = t->definition(index);
    if (!d)
        return QVariant();
    if ((present(index) || isDefaultList()) && d->type == OptionTable::VariantType) {
        found = true;
        const char* bytes = nullptr;
        int length = 0;
        // A payload starts with the 4-byte type number written by setVariant(), so anything
        // shorter cannot hold a streamed value.
        if (!record(index, bytes, length) || length < 4)
            return QVariant();
        // The stream's own type tag decides the value; the leading type number is informative.
        QByteArray streamed = QByteArray::fromRawData(bytes + 4, length - 4);
        // The byte array only borrows the record's memory, so reading has to finish before the
        // variable area can change.
        QDataStream in(streamed);
        QVariant value;
        in >> value;
        if (in.status() != QDataStream::Ok)
            return QVariant();
        return value;
    }
    if (!isDefaultList() && t->constDefaultList()) {
        bool ignored;
        return t->constDefaultList()->getVariant(id, owner, ignored);
    }
    return QVariant();
}

// Writes --------------------------------------------------------------------------------------

bool BaseOptionList::setInt(int id, int owner, int value, bool markAbsent)
{
    int index = typedIndex(id, owner, OptionTable::IntType);
    int offset = index >= 0 ? constTable()->valueOffset(index) : -1;
    if (offset < 0 || offset + 4 > m_staticSize)
        return false;
    setPresent(index, true);
    writeInt32(m_static + offset, value);
    // Clears the bit but leaves the value in the block. An ordinary list then falls back to its
    // defaults, while the default list, which ignores the bit, still returns the stored value.
    if (markAbsent)
        setPresent(index, false);
    return true;
}

bool BaseOptionList::setDouble(int id, int owner, double value, bool markAbsent)
{
    int index = typedIndex(id, owner, OptionTable::DoubleType);
    int offset = index >= 0 ? constTable()->valueOffset(index) : -1;
    if (offset < 0 || offset + 8 > m_staticSize)
        return false;
    setPresent(index, true);
    std::memcpy(m_static + offset, &value, sizeof value);
    if (markAbsent)
        setPresent(index, false);
    return true;
}

bool BaseOptionList::setBool(int id, int owner, bool value, bool markAbsent)
{
    int index = typedIndex(id, owner, OptionTable::BoolType);
    int offset = index >= 0 ? constTable()->valueOffset(index) : -1;
    if (offset < 0 || offset >= m_staticSize)
        return false;
    setPresent(index, true);
    m_static[offset] = value ? 1 : 0;
    if (markAbsent)
        setPresent(index, false);
    return true;
}

bool BaseOptionList::setString(int id, int owner, QString value, bool markAbsent)
{
    int index = typedIndex(id, owner, OptionTable::StringType);
    if (index < 0)
        return false;
    // Text ends at the first null character: "ab", a null and "cd" are stored as "ab", 4 bytes. No
    // terminator is written, since the record carries its length.
    int end = value.indexOf(QChar(0));
    if (end >= 0)
        value.truncate(end);
    setVariableBytes(index, reinterpret_cast<const char*>(value.utf16()), value.size() * 2, false);
    if (markAbsent)
        setPresent(index, false);
    return true;
}

bool BaseOptionList::setVariant(int id, int owner, QVariant value, bool markAbsent)
{
    int index = typedIndex(id, owner, OptionTable::VariantType);
    if (index < 0)
        return false;
    // The inner scope ends the stream before the buffer is used. The payload is the 4-byte type
    // number followed by the streamed bytes, the layout getVariant() expects.
    QByteArray streamed;
    {
        QDataStream out(&streamed, QIODevice::WriteOnly);
        out << value;
    }
    QByteArray payload(4, '\0');
    writeInt32(payload.data(), int32_t(value.type()));
    payload += streamed;
    setVariableBytes(index, payload.constData(), payload.size(), false);
    if (markAbsent)
        setPresent(index, false);
    return true;
}

// Stores one length-prefixed record and points the option's slot at it. In the normal mode it
// appends and leaves the old record as dead space; in auto-compact mode it keeps the area exactly
// filled. The bytes must not lie in this list's own variable area, because growing frees that area
// before the new payload is copied.
bool BaseOptionList::setVariableBytes(int index, const char* bytes, int length, bool markAbsent)
{
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(index) : nullptr;
    if (!d || !isVariableType(d->type) || length < 0 || (!bytes && length > 0))
        return false;

    bool hasOld = false;
    int oldOffset = 0, oldLength = 0;
    // Only a present option can own an old record. The slot of an absent one is not adjusted when
    // records move, so it may point anywhere.
    if (present(index)) {
        const char* oldBytes = nullptr;
        hasOld = record(index, oldBytes, oldLength);
        oldOffset = slotOf(index);
        // An option added without a value may point at another option's record; that record
        // is not this option's to overwrite or drop.
        for (int i = 0; hasOld && i < t->count(); ++i)
            if (i != index && present(i) && isVariableType(t->definition(i)->type) && slotOf(i) == oldOffset)
                hasOld = false;
    } else {
        setPresent(index, true);
    }

    if (!m_autoCompact) {
        if (m_variableUsed + length + 4 > m_variableCapacity) {
            // Grows in steps of 4096 that always exceed the need. With 4090 of 4096 bytes used, a
            // 10-byte payload needs 4104; (10 + 4100) & ~4095 adds 4096, giving 8192.
            int32_t capacity = m_variableCapacity + ((length + 4100) & ~4095);
            char* area = new char[capacity]();
            std::memcpy(area, m_variable, size_t(m_variableUsed));
            delete[] m_variable;
            m_variable = area;
            m_variableCapacity = capacity;
        }
        writeInt32(m_variable + m_variableUsed, length);
        if (length > 0)
            std::memcpy(m_variable + m_variableUsed + 4, bytes, size_t(length));
        setSlot(index, m_variableUsed);
        m_variableUsed += length + 4;
    } else if (hasOld && oldLength == length) {
        // A payload of equal length is overwritten in place, so no offset changes.
        if (length > 0)
            std::memcpy(m_variable + oldOffset + 4, bytes, size_t(length));
    } else {
        int removed = hasOld ? oldLength + 4 : 0;
        // The old record is cut out and the new one goes to the end. Take three 10-byte records at
        // 0, 10 and 20: replacing the middle one with an 8-byte payload gives 30 - 10 + 12 = 32
        // bytes, moves the third to 10 and puts the new one at 20.
        int32_t size = m_variableCapacity - removed + length + 4;
        char* area = new char[size]();
        if (hasOld) {
            std::memcpy(area, m_variable, size_t(oldOffset));
            std::memcpy(area + oldOffset, m_variable + oldOffset + removed,
                        size_t(m_variableCapacity - oldOffset - removed));
            for (int i = 0; i < t->count(); ++i) {
                if (i == index || !present(i) || !isVariableType(t->definition(i)->type))
                    continue;
                // Only records behind the gap have moved, so only their slots go down by the
                // removed size. Skipping this would leave them pointing into the middle of other
                // data.
                int slot = slotOf(i);
                if (slot > oldOffset)
                    setSlot(i, slot - removed);
            }
        } else {
            std::memcpy(area, m_variable, size_t(m_variableCapacity));
        }
        int offset = size - length - 4;
        writeInt32(area + offset, length);
        if (length > 0)
            std::memcpy(area + offset + 4, bytes, size_t(length));
        delete[] m_variable;
        m_variable = area;
        m_variableCapacity = size;
        // In this mode used and capacity stay equal; the size computed above relies on it, as it
        // places the new record directly after the last one.
        m_variableUsed = size;
        setSlot(index, offset);
    }

    if (markAbsent)
        setPresent(index, false);
    return true;
}

// Returns whether the mode changed, so false is not an error. Switching off leaves the area
// untouched, and later writes append again. Switching on rebuilds it from the readable records of
// present options, dropping dead space.
bool BaseOptionList::setAutoCompact(bool on)
{
    if (m_autoCompact == on)
        return false;
    m_autoCompact = on;
    if (!on)
        return true;

    const OptionTable* t = constTable();
    QByteArray packed;
    QVector<QPair<int, int>> moved; // index, new offset
    for (int i = 0; t && i < t->count(); ++i) {
        const char* bytes = nullptr;
        int length = 0;
        if (!present(i) || !isVariableType(t->definition(i)->type) || !record(i, bytes, length))
            continue;
        moved.append(qMakePair(i, packed.size()));
        // Starts 4 bytes earlier to take the length field along. Payloads of 6 and 8 bytes land at
        // offsets 0 and 10, 22 bytes in total. Two options that shared a record each get their own
        // copy.
        packed.append(bytes - 4, length + 4);
    }
    // The old area can go only now, as the pointers from record() led into it.
    delete[] m_variable;
    m_variable = new char[packed.size() > 0 ? packed.size() : 1]();
    std::memcpy(m_variable, packed.constData(), size_t(packed.size()));
    m_variableCapacity = packed.size();
    m_variableUsed = packed.size();
    for (const auto& s : moved)
        setSlot(s.first, s.second);
    return true;
}

// Presence ------------------------------------------------------------------------------------

bool BaseOptionList::contains(int id, int owner) const
{
    const OptionTable* t = constTable();
    return t && present(t->lookUp(id, owner));
}

bool BaseOptionList::contains(int index) const
{
    const OptionTable* t = constTable();
    return t && index >= 0 && index < t->count() && present(index);
}

bool BaseOptionList::add(int id, int owner)
{
    const OptionTable* t = constTable();
    return t && add(t->lookUp(id, owner));
}

// Sets the bit without writing a value, so the option shows whatever its static bytes hold. In a
// fresh block that is zero, which for a string or variant means offset 0: the first record, if
// there is one.
bool BaseOptionList::add(int index)
{
    const OptionTable* t = constTable();
    if (!t || index < 0 || index >= t->count())
        return false;
    setPresent(index, true);
    return true;
}

bool BaseOptionList::clear(int id, int owner)
{
    const OptionTable* t = constTable();
    return t && clearMaskCore(t->lookUp(id, owner));
}

// Drops only the bit and returns false if it was not set. The static bytes stay, so adding a
// fixed-size option again brings its former value back.
bool BaseOptionList::clearMaskCore(int index)
{
    const OptionTable* t = constTable();
    if (!t || index < 0 || index >= t->count() || !present(index))
        return false;
    setPresent(index, false);
    return true;
}

void BaseOptionList::clearAll()
{
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i)
        setPresent(i, false);
}

// Counts the bits set in this list; options that merely have a default are not included.
int BaseOptionList::count() const
{
    int n = 0;
    for (int i = 0; i < m_maskSize; ++i)
        n += __builtin_popcount(m_mask[i]);
    return n;
}

// Merging -------------------------------------------------------------------------------------

namespace {

// Combines an item list with a delta of additions, "-item" removals and a "--" replace mark.
QString mergeItemList(const QString& current, const QString& delta)
{
    // The set removes duplicates and fixes the order, so the result does not depend on how the
    // items were listed.
    std::set<QString> items;
    for (const QString& item : current.split(QLatin1Char(','), Qt::SkipEmptyParts))
        items.insert(item);
    bool replace = false;
    QStringList removals, additions;
    for (const QString& entry : delta.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The replace mark must be tested before the "-" prefix, or it would be read as the
        // removal of an item named "-".
        if (entry == QLatin1String("--"))
            replace = true;
        else if (entry.startsWith(QLatin1Char('-')))
            removals << entry.mid(1);
        else
            additions << entry;
    }
    // Removals come before additions whatever their order in the delta. "a,b,c" with "d,-a" gives
    // "b,c,d"; "--,x" gives "x"; "-a,a" keeps "a".
    if (replace)
        items.clear();
    else
        for (const QString& item : removals)
            items.erase(item);
    for (const QString& item : additions)
        items.insert(item);
    QStringList sorted;
    for (const QString& item : items)
        sorted << item;
    return sorted.join(QLatin1Char(','));
}

} // namespace

// Takes over each option present in the other list that this list's table also defines, and marks
// it present here. Options absent from the other list keep their state. Matching goes by id and
// owner, so the index may differ between the two tables.
void BaseOptionList::update(BaseOptionList* other, bool merge)
{
    const OptionTable* t = constTable();
    if (!t || !other)
        return;
    for (int i = 0; i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (!other->contains(d->id, d->owner))
            continue;
        bool found;
        switch (d->type) {
        case OptionTable::IntType:
            setInt(d->id, d->owner, other->getInt(d->id, d->owner, found), false);
            break;
        case OptionTable::DoubleType:
            setDouble(d->id, d->owner, other->getDouble(d->id, d->owner, found), false);
            break;
        case OptionTable::BoolType:
            setBool(d->id, d->owner, other->getBool(d->id, d->owner, found), false);
            break;
        case OptionTable::VariantType:
            setVariant(d->id, d->owner, other->getVariant(d->id, d->owner, found), false);
            break;
        case OptionTable::StringType: {
            QString theirs = other->getString(d->id, d->owner, found);
            if (merge && (d->flags & OptionTable::ListMerge)) {
                // getString() falls back to the default list, so a delta also applies to a
                // default. With default "a,b" and delta "-a", this list stores "b" as its own
                // value.
                QString mine = getString(d->id, d->owner, found);
                setString(d->id, d->owner, mergeItemList(mine, theirs), false);
            } else {
                setString(d->id, d->owner, theirs, false);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Clears each option that the other list has present, whatever its value there. Earlier values are
// not restored; reads go to the defaults.
void BaseOptionList::removeUpdate(BaseOptionList* other)
{
    const OptionTable* t = constTable();
    if (!t || !other)
        return;
    for (int i = 0; i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (other->contains(d->id, d->owner))
            setPresent(i, false);
    }
}

// Presence in the source is not required. A value the source only has by default becomes an
// explicit one here, and a key unknown to the source's table is stored as zero, false or empty.
// The type is decided by this list's own table.
void BaseOptionList::copyOption(const BaseOptionList* source, int id, int owner)
{
    const OptionTable* t = constTable();
    if (!t || !source)
        return;
    const OptionDefinition* d = t->definition(t->lookUp(id, owner));
    if (!d)
        return;
    bool found;
    switch (d->type) {
    case OptionTable::IntType:
        setInt(id, owner, source->getInt(id, owner, found), false);
        break;
    case OptionTable::DoubleType:
        setDouble(id, owner, source->getDouble(id, owner, found), false);
        break;
    case OptionTable::BoolType:
        setBool(id, owner, source->getBool(id, owner, found), false);
        break;
    case OptionTable::StringType:
        setString(id, owner, source->getString(id, owner, found), false);
        break;
    case OptionTable::VariantType:
        setVariant(id, owner, source->getVariant(id, owner, found), false);
        break;
    default:
        break;
    }
}
