// Two groups are equal when their names, their read-only flag and their presets, in order, are:
// any one of them differing alone makes them unequal, whichever group is the longer.
#include "PresetGroup.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QSharedPointer<Preset> preset(const QString& name, int uid)
{
    QSharedPointer<Preset> p(new Preset);
    p->setName(name, QStringLiteral("en"));
    p->uid = uid;
    return p;
}

// A group named "Mine" of two presets; each call makes fresh presets of the same values.
void fill(PresetGroup& g)
{
    g.setName(QStringLiteral("Mine"), QStringLiteral("en"));
    g.appendPreset(preset(QStringLiteral("One"), 1));
    g.appendPreset(preset(QStringLiteral("Two"), 2));
}

}  // namespace

TEST(PresetGroupEquality, EachDifferenceAloneMakesTheGroupsUnequal)
{
    {
        PresetGroup a, b;
        fill(a);
        fill(b);
        ASSERT_TRUE(a == b);
        a.setReadOnly(true);
        b.setReadOnly(true);
        EXPECT_TRUE(a == b) << "both read-only";
    }
    struct Case {
        const char* name;
        std::function<void(PresetGroup&)> change;
    };
    const Case cases[] = {
        {"read-only", [](PresetGroup& g) { g.setReadOnly(true); }},
        {"name", [](PresetGroup& g) { g.setName(QStringLiteral("Yours"), QStringLiteral("en")); }},
        {"a name in another language", [](PresetGroup& g) { g.setName(QStringLiteral("Meine"), QStringLiteral("de")); }},
        {"one preset more", [](PresetGroup& g) { g.appendPreset(preset(QStringLiteral("Three"), 3)); }},
        {"one preset fewer", [](PresetGroup& g) { g.removePresetAt(1); }},
        {"a preset's name", [](PresetGroup& g) { g.preset(1)->setName(QStringLiteral("Deux"), QStringLiteral("en")); }},
        {"the presets' order",
         [](PresetGroup& g) {
             const QSharedPointer<Preset> first = g.preset(0);
             g.removePresetAt(0);
             g.appendPreset(first);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetGroup a, b;
        fill(a);
        fill(b);
        c.change(b);
        EXPECT_FALSE(a == b);
        EXPECT_FALSE(b == a);
    }
}
