/*
 * Holds the definitions by array index, with two side indexes that lead from a key or a name to
 * them. A table is filled through the add methods, closed once by finalize(), and from then on
 * serves as the common layout that option lists read through definition() and valueOffset().
 * Values themselves are not kept here, apart from the defaults.
 */
#pragma once
// A table of typed options, declared once at start-up and frozen by finalize(), which lays out
// the value storage that every option list of the table shares.

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

class BaseOptionList;

// Only the default member that matches `type` is set by the add methods; the others keep their
// initial values.
struct OptionDefinition {
    QString name;
    QString displayName;
    QString group;
    QString description;
    QString filter;
    uint32_t flags = 0;
    int32_t id = 0;
    int32_t owner = 0;
    int32_t type = 0;
    // The default, in the member of the definition's type.
    int32_t defaultInt = 0;
    bool defaultBool = false;
    double defaultDouble = 0.0;
    QString defaultString;
    QVariant defaultVariant;
};

class OptionTable {
public:
    // dumpTable() indexes its word list by these numbers, so a change of order must be made there
    // too.
    enum optionType { NoType = 0, IntType = 1, DoubleType = 2, BoolType = 3, StringType = 4, VariantType = 5 };

    // Each flag is a single bit, so they combine with a bitwise or. The table only stores them in
    // the definition and does not act on them.
    enum OptionFlag : uint32_t {
        NoDefaultsMerge = 0x2,
        Flag04 = 0x4,
        Internal = 0x8,
        Flag80 = 0x80,
        NotLayered = 0x800,
        Render = 0x1000,
        Global = 0x2000,
        Derived = 0x4000,
        RenderAux = 0x8000,
        MasterMeta = 0x10000,
        ListMerge = 0x20000,
        MetaIndex = 0x40000,
        CarryOver = 0x80000,
    };

    // An upper limit, not a starting size: both arrays are plain members, so every table takes
    // room for 2048 entries, and the next addition is refused.
    static constexpr int kCapacity = 2048;

    OptionTable();
    ~OptionTable();
    // Copying is ruled out because the destructor deletes the definitions and the default list
    // through raw pointers.
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    bool addInt(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                const QString& description, const QString& filter, int defaultValue, unsigned int flags);
    bool addDouble(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                   const QString& description, const QString& filter, double defaultValue, unsigned int flags);
    bool addBool(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                 const QString& description, const QString& filter, bool defaultValue, unsigned int flags);
    bool addString(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                   const QString& description, const QString& filter, const QString& defaultValue,
                   unsigned int flags);
    bool addVariant(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                    const QString& description, const QString& filter, const QVariant& defaultValue,
                    unsigned int flags);

    // Returns true whenever it returns; a second call ends the process.
    bool finalize();

    int lookUp(int id, int owner) const;
    int idFromName(const QString& name, int owner) const;
    bool getIdGroup(int index, int& id, int& owner) const;
    QString nameFromId(int index) const;
    QString displayNameFromId(int index) const;
    QString groupFromId(int index) const;
    QStringList properties();
    // Null until finalize() has run; the table keeps ownership.
    BaseOptionList* defaultList() const { return m_defaultList; }
    const BaseOptionList* constDefaultList() const { return m_defaultList; }
    // Bytes one list needs for its value slots; 0 before finalize().
    int staticBlockSize() { return m_staticBlockSize; }
    void dumpTable();

    // Read access for the option lists of this table.
    int count() const { return m_count; }
    bool isFinal() const { return m_final; }
    const OptionDefinition* definition(int index) const
    {
        return index >= 0 && index < m_count ? m_definitions[index] : nullptr;
    }
    // Gives -1 for an index out of range and also for a valid one before finalize().
    int valueOffset(int index) const { return index >= 0 && index < m_count ? m_offsets[index] : -1; }

private:
    // Checks common to the five additions; returns the new definition, or null when refused.
    OptionDefinition* add(const char* operation, int id, int owner, const QString& name,
                          const QString& displayName, const QString& group, const QString& description,
                          const QString& filter, unsigned int flags, optionType type);

    OptionDefinition* m_definitions[kCapacity];
    int m_offsets[kCapacity];
    // (id, owner) to array index.
    QMap<QPair<int, int>, int> m_keyIndex;
    // (name, owner) to id, which needs lookUp() to become an index.
    QHash<QPair<QString, int>, int> m_nameIndex;
    int m_count = 0;
    bool m_final = false;
    int m_staticBlockSize = 0;
    BaseOptionList* m_defaultList = nullptr;
};

// Process-wide conversions of variants of registered user types to text.
void registerVariantToStringFunction(int typeId, QString (*function)(const QVariant&));
QString variantToString(const QVariant& value);
