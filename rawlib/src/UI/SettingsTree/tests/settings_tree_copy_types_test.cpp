// The settings copied from a selection hold each selected option with the source's value, whatever
// the option's type (whole numbers, decimals, switches, text and arrays).
#include "UI/SettingsTree/CSettingsItem.h"
#include "UI/SettingsTree/CSettingsTreeController.h"

#include "Options/OptionArrays.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include "../../../Asset/tests/QtApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that a copy keeps an option's value for five option types. One settings object gets a
// value of each type and is shown in a tree; then, for each option in turn, the tree is cleared,
// that one entry is checked by name, and the copy is read back by the option's id. The helpers
// find a tree entry by name, null if there is none, and build the array value from text.
CSettingsItem* optionNamed(CSettingsTreeController& controller, const QString& name)
{
    CSettingsItem* root = controller.getRootItem();
    if (!root)
        return nullptr;
    for (CSettingsItem* g : root->children())
        for (CSettingsItem* o : g->children())
            if (o->info().name == name)
                return o;
    return nullptr;
}

QVariant intArray(const char* text)
{
    int2Array a;
    bool ok = true;
    a.setString(QString::fromLatin1(text), ok);
    return QVariant::fromValue(a);
}

} // namespace

TEST(SettingsTreeCopy, EachSelectedOptionIsCopiedWithItsValueWhateverItsType)
{
    testApp();
    OptionList::buildFactoryDefaults();
    Settings s(true);
    OptionList* source = s.layerByID(0)->options;
    ASSERT_TRUE(source->setInt(OptionId::kHighlightrecval, 0, 37, false));
    ASSERT_TRUE(source->setDouble(OptionId::kExposureval, 0, 1.25, false));
    ASSERT_TRUE(source->setBool(OptionId::kCurveson, 0, true, false));
    ASSERT_TRUE(source->setString(OptionId::kSelectiveColor, 0, QStringLiteral("hue 12"), false));
    ASSERT_TRUE(source->setVariant(OptionId::kCurvesMOlo, 0, intArray("4,1,10,20,30,40"), false));
    CSettingsTreeController controller;
    // The reference has to be set before the build below, which decides the default checks against
    // it.
    controller.setImportSettings(nullptr);
    // The settings are handed over directly with null asset and version pointers, so no version
    // has to be loaded.
    controller.settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), &s, false);

    const struct {
        const char* name;
        int id;
    } cases[] = {{"highlightrecval", OptionId::kHighlightrecval},
                 {"exposureval", OptionId::kExposureval},
                 {"curveson", OptionId::kCurveson},
                 {"selective_color", OptionId::kSelectiveColor},
                 {"curves_m_olo", OptionId::kCurvesMOlo}};
    bool found = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the checks made by the build and by the previous pass, so the copy comes from this
        // one entry alone.
        controller.enableNone();
        CSettingsItem* item = optionNamed(controller, QString::fromLatin1(c.name));
        ASSERT_NE(item, nullptr);
        item->info().enabled = true;
        std::unique_ptr<Settings> copy(controller.copyEnabledSettings());
        // The list belongs to the copy, which lives to the end of this pass.
        const OptionList* list = copy->layerByID(0)->options;
        EXPECT_TRUE(list->contains(c.id, 0)) << "the copy holds the option";
        // This option was not checked by the test; the copy adds it along with the selected one.
        EXPECT_TRUE(list->contains(OptionId::kHasSettings, 0));
        // The branch is chosen by the type in the source, not in the copy, so an option copied
        // under another type cannot pick its own check.
        switch (source->getType(c.id, 0, found)) {
        case OptionTable::IntType:
            EXPECT_EQ(list->getInt(c.id, 0, found), 37);
            break;
        case OptionTable::DoubleType:
            EXPECT_DOUBLE_EQ(list->getDouble(c.id, 0, found), 1.25);
            break;
        case OptionTable::BoolType:
            EXPECT_TRUE(list->getBool(c.id, 0, found));
            break;
        case OptionTable::StringType:
            EXPECT_EQ(list->getString(c.id, 0, found).toQString(), QStringLiteral("hue 12"));
            break;
        case OptionTable::VariantType: {
            const int2Array a = list->getVariant(c.id, 0, found).value<int2Array>();
            // Written as "4,1,10,20,30,40", the array holds four elements, from 10 at index 0 to
            // 40 at index 3. The assertion stops the test before a shorter array is read past its
            // end.
            ASSERT_EQ(a.size(), 4);
            EXPECT_EQ(a.data()[0], 10);
            EXPECT_EQ(a.data()[3], 40);
            break;
        }
        default:
            ADD_FAILURE() << "unexpected type";
        }
    }
}
