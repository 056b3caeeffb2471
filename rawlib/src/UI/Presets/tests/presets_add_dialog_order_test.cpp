// A preset added through the add dialog shows in the panel where the presets home puts it on the
// next start: folders first, then by name, whatever order the presets were made in.
#include "PresetsFixture.h"

#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsWidget.h"
#include "UI/SettingsTree/CSettingsTreeController.h"

#include <QDialog>
#include <QTimer>

using namespace presetsfixture;

namespace {

class PresetsAddDialog : public Presets
{
protected:
    static std::string topRows(CPresetsWidget& panel)
    {
        QStringList out;
        CPresetsDataModel* model = panel.dataModel();
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->data(model->index(i, 0)).toString();
        return out.join(QLatin1Char(',')).toStdString();
    }
};

TEST_F(PresetsAddDialog, AnAcceptedPresetTakesItsPlaceByNameBesideTheOthers)
{
    writePreset("Alpine");
    writePreset("Zest");
    writePreset("Looks/Cool");
    makeHot(DbID(1, 7));
    select({DbID(1, 7)}, 1);

    CPresetsWidget panel;
    ASSERT_EQ(topRows(panel), "Looks,Alpine,Zest");

    int accepted = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++accepted;
            dialog->accept();
        }
    });
    poll.start(5);
    panel.showAddPresetDialog(QStringLiteral("Mid"), SettingsTreeOptionGroup());
    poll.stop();

    ASSERT_EQ(accepted, 1);
    EXPECT_TRUE(exists("Mid.xmp"));
    EXPECT_EQ(topRows(panel), "Looks,Alpine,Mid,Zest");

    // The same order as the presets home read afresh.
    CPresetsWidget again;
    EXPECT_EQ(topRows(again), topRows(panel));
}

} // namespace
