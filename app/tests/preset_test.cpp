// Presets and groups: name lookups with their fallbacks, icons, copies and reverts, equality,
// insertion and removal with their signals; the icon generators.
#include "Environment.h"
#include "PresetGroup.h"
#include "PresetIconGenerator.h"
#include "QLMVParams.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Stores the name under "en" only. Two calls with the same arguments give presets that are equal
// by value but are different objects, which the group tests below rely on.
QSharedPointer<Preset> named(const QString& name, int uid = 0)
{
    QSharedPointer<Preset> p(new Preset);
    p->setName(name, QStringLiteral("en"));
    p->uid = uid;
    return p;
}

// The two-word name matters when the icon list is empty: the icon is then drawn from the initials,
// so there has to be a name to take them from.
QSharedPointer<Preset> withIcons(const QList<IconRepresentation>& icons)
{
    auto p = named(QStringLiteral("Two Words"));
    p->iconFiles = icons;
    return p;
}

// The white rectangle fills the whole 8 by 8 area, so a pixel read from the middle of a rendered
// icon shows the fill colour and no background.
const QByteArray kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" "
                        "height=\"8\" fill=\"#FFFFFF\"/></svg>";

}  // namespace

TEST(PresetNames, LookupFallsBack)
{
    // The rows fix the order of the fallbacks: the language asked for, then "user", then "en",
    // then the first key of the map. QMap sorts its keys, so for "es" with only "de" and "fr"
    // present the result is "Deutsch", while for "zh" the entry "en" wins although "de" sorts
    // before it. The name found is returned without its outer blanks.
    const struct {
        QMap<QString, QString> names;
        QString lang;
        QString expected;
    } cases[] = {
        {{{"de", "Deutsch"}, {"fr", "Francais"}}, "es", "Deutsch"},
        {{{"de", "Deutsch"}, {"fr", "Francais"}}, "fr", "Francais"},
        {{{"user", "Mine"}, {"en", "English"}}, "zh", "Mine"},
        {{{"en", "English"}, {"de", "Deutsch"}}, "zh", "English"},
        {{{"en", " Portrait "}}, "en", "Portrait"},
        {{{"en", "English"}, {"de", "Deutsch"}}, "", "English"},  // empty is a key, not the interface language
    };
    for (const auto& c : cases) {
        Preset p;
        p.names = c.names;
        EXPECT_EQ(p.name(c.lang), c.expected) << c.lang.toStdString();
    }
    Preset none;
    EXPECT_TRUE(none.name().isNull());
    none.setName(QStringLiteral("Interface"));  // the interface language ("en" in the tests)
    EXPECT_EQ(none.names.firstKey(), Environment::languageIsoCode());
    none.descriptions.insert(QStringLiteral("en"), QStringLiteral(" a "));
    // A description falls back to another language as a name does, but keeps its outer blanks.
    EXPECT_EQ(none.description(QStringLiteral("de")), " a ");
}

TEST(PresetNames, DescriptionHtml)
{
    Preset p;
    EXPECT_TRUE(p.descriptionHTML().isNull());
    p.descriptions.insert(QStringLiteral("en"), QStringLiteral("one\r\ntwo\nthree"));
    // The carriage return and the line feed each count as a break, so "\r\n" gives two of them and
    // a lone "\n" gives one.
    EXPECT_EQ(p.descriptionHTML(QStringLiteral("en")), "one<br><br>two<br>three");
}

TEST(PresetIcons, WhichRepresentationGivesTheIcon)
{
    const IconRepresentation svg{QStringLiteral("svg"), kSvg};
    const IconRepresentation missing{QStringLiteral("builtIn"), QByteArray(":/Style/preset_icons/none.svg")};
    EXPECT_FALSE(withIcons({missing, svg})->generateIcon().isNull());  // "svg" first, wherever it stands
    auto onlyMissing = withIcons({missing});
    EXPECT_TRUE(onlyMissing->generateIcon().isNull());  // no fall-back to the initials
    EXPECT_TRUE(onlyMissing->icon().isNull());
    EXPECT_FALSE(withIcons({})->generateIcon().isNull());  // the initials
    EXPECT_EQ(withIcons({missing, svg})->representationFor(QStringLiteral("builtIn")).data, missing.data);
    // The format is matched with its case. Without a match an empty representation comes back,
    // recognised by its null format.
    EXPECT_TRUE(withIcons({svg})->representationFor(QStringLiteral("SVG")).format.isNull());
}

TEST(PresetIcons, BuiltInPathsOnlyFromTheProgramsOwnPictograms)
{
    // Has to outlive the loop below, because its destructor deletes the directory together with
    // the SVG written into it.
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("icon.svg"));
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSvg);
    // Closing writes out the buffered bytes. The file then holds a drawable SVG, so a null icon
    // for its path comes from the path being refused and not from an empty file.
    f.close();
    // The last two paths begin with the right prefix but leave it through "..":
    // ":/Style/preset_icons/x/../../other.svg" resolves to ":/Style/other.svg". Comparing the
    // start of the text alone would let them through.
    for (const QByteArray& path : {QByteArray("/etc/passwd"), outside.toUtf8(),
                                   QByteArray(":/Style/preset_icons/../../") + outside.toUtf8(),
                                   QByteArray(":/Style/preset_icons/x/../../other.svg")}) {
        auto p = withIcons({{QStringLiteral("builtIn"), path}});
        EXPECT_TRUE(p->generateIcon().isNull()) << path.constData();
    }
    // a real pictogram, with a trailing zero byte as some files carry
    auto ok = withIcons({{QStringLiteral("builtIn"), QByteArray(":/Style/preset_icons/973-user-selected.svg\0x", 44)}});
    // The explicit length of 44 covers the 42 characters of the path, the zero byte and the "x"
    // after it; without it QByteArray would stop at the zero byte itself. An icon that is not null
    // means that the path was taken to end there.
    EXPECT_FALSE(ok->generateIcon().isNull());
}

TEST(PresetIcons, CachedUntilCleared)
{
    auto p = named(QStringLiteral("Cached"));
    // Copies of a QIcon share their cache key, so an equal key on the next call means that the
    // stored icon was handed out again and not drawn anew.
    const qint64 first = p->icon().cacheKey();
    EXPECT_EQ(p->icon().cacheKey(), first);
    p->clearIcon();
    EXPECT_NE(p->icon().cacheKey(), first);
    auto off = named(QStringLiteral("Off"));
    off->setAutoGenerateIcon(false);
    EXPECT_TRUE(off->icon().isNull());
}

TEST(PresetValues, CopyRevertAndEquality)
{
    PresetGroup a(QStringLiteral("A")), b(QStringLiteral("B"));
    auto p = named(QStringLiteral("P"), 3);
    a.appendPreset(p);
    auto other = named(QStringLiteral("Other"), 9);
    other->readOnly4 = true;
    other->params(0)->strength = 70;
    b.appendPreset(other);
    p->pristine = true;
    // The copy takes over the group as well as the parameters, so p now names b although it was
    // appended to a. The pristine mark is not copied and stays p's own.
    p->copyValues(other);
    EXPECT_TRUE(p->pristine);
    EXPECT_EQ(p->group.data(), &b);
    EXPECT_EQ(p->params(0)->strength, 70);
    // Says nothing about readOnly4, which was set on the other preset: equality leaves that flag
    // out.
    EXPECT_TRUE(*p == *other);

    auto original = named(QStringLiteral("P"), 3);
    // Undoes the change of group made by copyValues(). The original belongs to no group, so
    // finding a here after the revert shows that reverting does not take the group from the
    // original.
    p->group = &a;
    p->setRevertState(original);
    QSignalSpy changed(p.data(), &Preset::changed);
    p->revert();
    // One signal for the whole revert, however many values it puts back.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(p->group.data(), &a);
    EXPECT_EQ(p->name(QStringLiteral("en")), "P");
    // The revert state is kept after use, so the preset can be changed and reverted again.
    EXPECT_TRUE(p->isRevertable());

    Preset plain;
    QSignalSpy none(&plain, &Preset::changed);
    // With no revert state set, revert() does nothing and stays silent.
    plain.revert();
    EXPECT_EQ(none.count(), 0);
}

TEST(PresetValues, EqualityIgnoresBookkeeping)
{
    Preset a, b;
    b.readOnly4 = b.builtIn = b.pristine = true;
    b.cachedIcon = QIcon(QPixmap(4, 4));
    // Declared after b and therefore destroyed before it; the group pointer in b is cleared at
    // that moment.
    PresetGroup g;
    b.group = &g;
    EXPECT_TRUE(a == b);
    b.uid = 1;
    EXPECT_TRUE(a != b);
    // Put back to 0 so that the icon list is the only difference left for the last check.
    b.uid = 0;
    b.iconFiles.append({QStringLiteral("svg"), kSvg});
    EXPECT_TRUE(a != b);
}

TEST(PresetValues, NewPresetHasTheGraduatedLayersSwitchedOff)
{
    Preset p;
    EXPECT_FALSE(p.paramsStack()->gradFiltersEnabled());
    EXPECT_FALSE(p.params(1)->bGroupFinishing);
    EXPECT_FALSE(p.params(2)->bGroupFinishing);
    EXPECT_EQ(p.version, 4);
    EXPECT_EQ(p.uid, 0);
    EXPECT_EQ(Preset::DEFAULT_PRESET, "Light Portrait Vignette");
}

TEST(PresetValues, GroupPointerIsClearedWhenTheGroupGoes)
{
    // Declared outside the inner block so that the preset outlives its group. The group pointer
    // becomes null by itself when the group is destroyed, and a preset without a group no longer
    // counts as persistent.
    auto p = named(QStringLiteral("Survivor"));
    {
        PresetGroup g(QStringLiteral("Short-lived"));
        g.appendPreset(p);
        EXPECT_TRUE(p->isPersistent());
    }
    EXPECT_TRUE(p->group.isNull());
    EXPECT_FALSE(p->isPersistent());
}

TEST(Groups, NamesAndLookups)
{
    // Braces are needed: with parentheses round QString() the line would declare a function. A
    // null name leaves the map of names empty instead of adding an entry with no text.
    PresetGroup empty{QString()};
    EXPECT_TRUE(empty.names().isEmpty());
    EXPECT_TRUE(empty.name(QStringLiteral("de")).isEmpty());
    PresetGroup user(QStringLiteral("Mine"));
    EXPECT_EQ(user.name(QStringLiteral("fr")), "Mine");
    PresetGroup g;
    g.setNames({{"de", "Deutsch"}, {"it", "Italiano"}});
    EXPECT_EQ(g.name(QStringLiteral("fr")), "Deutsch");
    g.setName(QStringLiteral("English"), QStringLiteral("en"));
    // A "user" name goes before "en" in the fallback, as for presets, so "fr" now gives "Typed"
    // and no longer "Deutsch".
    g.setName(QStringLiteral("Typed"), QStringLiteral("user"));
    EXPECT_EQ(g.name(QStringLiteral("fr")), "Typed");
    EXPECT_EQ(g.name(QStringLiteral("")), "Typed");

    g.appendPreset(named(QStringLiteral("Zentro Classic"), 4));
    // The same uid as the preset before it, on purpose: presetByGuid() returns the first match.
    g.appendPreset(named(QStringLiteral("Vivid"), 4));
    // No preset has exactly this name yet, so the longer "Zentro Classic" is accepted. Case still
    // counts. Once a preset named just "Zentro" is appended below, it wins although it stands
    // later in the list.
    EXPECT_EQ(g.preset(QStringLiteral("Zentro"))->name(QStringLiteral("en")), "Zentro Classic");
    EXPECT_TRUE(g.preset(QStringLiteral("zentro")).isNull());
    EXPECT_TRUE(g.preset(QStringLiteral("Zentro Auto")).isNull());
    EXPECT_EQ(g.presetByGuid(4), g.preset(0));
    EXPECT_TRUE(g.preset(2).isNull());
    EXPECT_TRUE(g.preset(-1).isNull());
    g.appendPreset(named(QStringLiteral("Zentro")));
    EXPECT_EQ(g.preset(QStringLiteral("Zentro")), g.preset(2));
}

TEST(Groups, InsertionPositionsAndSignals)
{
    PresetGroup g(QStringLiteral("G"));
    QSignalSpy added(&g, &PresetGroup::presetAdded);
    auto a = named(QStringLiteral("a")), b = named(QStringLiteral("b")), c = named(QStringLiteral("c"));
    // Positions out of range are brought to the nearest end: a goes into the empty list, 1000 puts
    // b at the end, and -5 puts c in front, giving c, a, b.
    g.insertPreset(a, -1);
    g.insertPreset(b, 1000);
    g.insertPreset(c, -5);
    EXPECT_EQ(g.presets(), (QList<QSharedPointer<Preset>>{c, a, b}));
    EXPECT_EQ(added.count(), 3);
    EXPECT_EQ(a->group.data(), &g);

    PresetGroup other(QStringLiteral("Other"));
    other.appendPreset(a);  // a preset that names another group keeps it
    EXPECT_EQ(a->group.data(), &g);
}

TEST(Groups, RemovalTakingAndChangeForwarding)
{
    PresetGroup g(QStringLiteral("G"));
    auto a = named(QStringLiteral("a")), b = named(QStringLiteral("b"));
    g.appendPreset(a);
    g.appendPreset(b);
    QSignalSpy about(&g, &PresetGroup::presetAboutToBeRemoved);
    QSignalSpy removed(&g, &PresetGroup::presetRemoved);
    QSignalSpy changed(&g, &PresetGroup::presetChanged);

    auto copy = named(QStringLiteral("a"));
    // Lookup and removal differ: indexOf() compares values, while removePreset() and takePreset()
    // want the very object held by the group. An equal copy is found at 0 but removes nothing, and
    // neither signal is sent.
    EXPECT_EQ(g.indexOf(copy), 0);  // equal by value
    g.removePreset(copy);           // but not the same object
    g.takePreset(copy);
    g.removePresetAt(5);
    EXPECT_EQ(g.count(), 2);
    EXPECT_EQ(about.count() + removed.count(), 0);

    g.removePreset(a);
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    emit a->changed();  // still forwarded after a removal
    EXPECT_EQ(changed.count(), 1);

    // Taking a preset out is quieter and more thorough than removing it: presetRemoved is not
    // sent, the preset loses its group, and its changes are no longer forwarded. Both counts
    // therefore stay at 1.
    g.takePreset(b);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(b->isPersistent());
    emit b->changed();
    EXPECT_EQ(changed.count(), 1);
}

TEST(Groups, EqualityAndUidMatch)
{
    PresetGroup a(QStringLiteral("Same")), b(QStringLiteral("Same"));
    a.setUuid(QStringLiteral("one"));
    b.setUuid(QStringLiteral("two"));
    a.appendPreset(named(QStringLiteral("x"), 1));
    a.appendPreset(named(QStringLiteral("y"), 2));
    b.appendPreset(named(QStringLiteral("x"), 1));
    b.appendPreset(named(QStringLiteral("y"), 2));
    // Equality ignores the uuid of the group but includes the read-only flag, whereas
    // matchesUUIDs() looks at the uuid and the uids.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.matchesUUIDs(b));
    b.setReadOnly(true);
    EXPECT_FALSE(a == b);

    PresetGroup c(QStringLiteral("Other")), d(QStringLiteral("Different"));
    c.setUuid(QStringLiteral("u"));
    d.setUuid(QStringLiteral("u"));
    c.setPresets({named(QStringLiteral("p"), 1), named(QStringLiteral("q"), 2)});
    // Uids 2 and 1 against 1 and 2, with partly different names: matchesUUIDs() accepts any order
    // and does not look at names. A further uid on one side is enough to end the match.
    d.setPresets({named(QStringLiteral("q"), 2), named(QStringLiteral("r"), 1)});
    EXPECT_TRUE(c.matchesUUIDs(d));
    EXPECT_EQ(d.preset(0)->group.data(), &d);
    d.appendPreset(named(QStringLiteral("s"), 3));
    EXPECT_FALSE(c.matchesUUIDs(d));
}

TEST(Groups, Expansion)
{
    PresetGroup g(QStringLiteral("G"));
    QSignalSpy status(&g, &ExpandableGroup::statusChanged);
    EXPECT_FALSE(g.isExpanded());
    g.collapse();
    g.expand();
    g.setExpanded(true);
    g.collapse();
    // A signal is sent only when the state really changes. The group starts collapsed, so of the
    // four calls the first expand() and the last collapse() count.
    EXPECT_EQ(status.count(), 2);
    EXPECT_FALSE(g.isExpanded());
}

TEST(IconGenerators, Initials)
{
    const struct {
        const char* name;
        // At most three initials, in upper case. Leading blanks and double blanks produce no empty
        // words, so "two  words" gives "TW".
        const char* initials;
    } cases[] = {{"A B C", "ABC"}, {"portrait", "P"}, {"one two three four", "OTT"}, {"", ""},
                 {"two  words", "TW"}, {"  leading blank", "LB"}};
    for (const auto& c : cases)
        EXPECT_EQ(PresetIconGenerator::initials(QString::fromUtf8(c.name)), c.initials) << c.name;
}

TEST(IconGenerators, SizesStatesAndKeptIcons)
{
    // A default QSize is invalid, and the generator then uses 32 by 32. The SVG generator below
    // uses 64 by 64 when a side is negative.
    PresetIconGenerator text(QStringLiteral("A B"), QSize());
    text.setHighlightColor(QStringLiteral("#46D2F2"));
    const QIcon icon = text.icon();
    EXPECT_EQ(icon.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{QSize(32, 32)});
    EXPECT_EQ(icon.availableSizes(QIcon::Normal, QIcon::On), QList<QSize>{QSize(32, 32)});
    // Has no effect any more: the icon is built on the first call of icon() and kept, so size and
    // colour must be set before that.
    text.setSize(QSize(10, 10));
    EXPECT_EQ(text.icon().cacheKey(), icon.cacheKey());

    PresetSvgIconGenerator svg(kSvg, QSize(-1, 5));
    svg.setHighlightColor(QStringLiteral("#FF0000"));
    const QIcon pictogram = svg.icon();
    EXPECT_EQ(pictogram.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{QSize(64, 64)});
    // Asked for at the size the icon holds, so nothing is scaled. The Off state keeps the colour
    // of the SVG, and the On state shows the highlight colour in place of the white fill.
    const QImage off = pictogram.pixmap(QSize(64, 64), QIcon::Normal, QIcon::Off).toImage();
    const QImage on = pictogram.pixmap(QSize(64, 64), QIcon::Normal, QIcon::On).toImage();
    EXPECT_EQ(QColor(off.pixel(32, 32)), QColor(Qt::white));
    EXPECT_EQ(QColor(on.pixel(32, 32)), QColor(Qt::red));

    // A QString is taken as a path and a QByteArray as the SVG data itself. A file that cannot be
    // read and empty data both give a null icon.
    EXPECT_TRUE(PresetSvgIconGenerator(QStringLiteral("/nonexistent.svg"), QSize()).icon().isNull());
    EXPECT_TRUE(PresetSvgIconGenerator(QByteArray(), QSize()).icon().isNull());
}
