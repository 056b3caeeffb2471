// The metadata picker: labels with groups, sorted rows, equal labels, selections and cancel.
#include "UI/Dialogs/CExifDialog.h"
#include "Metadata/ExifList.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTimer>

namespace {

// Answers the picker once it runs: selects the rows (by label) and accepts, or rejects.
void answer(CExifDialog& dialog, const QStringList& labels, bool accept)
{
    QTimer::singleShot(0, [&dialog, labels, accept] {
        QItemSelectionModel* selection = dialog.listView->selectionModel();
        for (const QString& label : labels) {
            const int row = dialog.model()->stringList().indexOf(label);
            selection->select(dialog.model()->index(row), QItemSelectionModel::Select);
        }
        accept ? dialog.accept() : dialog.reject();
    });
}

const QList<CExifDialog::Property> kProperties = {
    {"iptc.city", "City", "IPTC"},
    {"exif.fnumber", "", "EXIF"},
    {"misc.name", "File Name", ""},
    {"gps.lat", "Latitude", "GPS"},
    {"iptc.city2", "City", "IPTC"},
};

TEST(ExifDialog, LabelsCarryTheirGroupAndAreSorted)
{
    CExifDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Metadata"));
    answer(dialog, {}, false);
    EXPECT_TRUE(dialog.pick(kProperties).isEmpty());
    EXPECT_EQ(dialog.model()->stringList(),
              (QStringList{"EXIF:exif.fnumber", "File Name", "GPS:Latitude", "IPTC:City", "IPTC:City"}));
    EXPECT_EQ(dialog.listView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(dialog.listView->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST(ExifDialog, SelectedRowsGiveTheirInternalNames)
{
    CExifDialog dialog;
    answer(dialog, {"GPS:Latitude", "EXIF:exif.fnumber", "IPTC:City"}, true);
    QStringList names = dialog.pick(kProperties);
    // Both "IPTC:City" rows give the later property; here one of them is selected.
    EXPECT_EQ(names.size(), 3);
    names.sort();
    EXPECT_EQ(names, (QStringList{"exif.fnumber", "gps.lat", "iptc.city2"}));
    answer(dialog, {}, true);
    EXPECT_TRUE(dialog.pick(kProperties).isEmpty());
}

TEST(ExifDialog, TheLibrarysTableFillsThePicker)
{
    CExifDialog dialog;
    answer(dialog, {}, false);
    dialog.getExifProperties();
    EXPECT_GT(dialog.model()->rowCount(), 10);
}

// The exposure program and the exposure mode are two rows, each giving its own tag.
TEST(ExifDialog, TheExposureProgramAndModeAreEachTheirOwnRow)
{
    const QStringList rows = {QStringLiteral("EXIF:Exposure Program"), QStringLiteral("EXIF:Exposure Mode")};
    const char* tags[] = {"TIFFTAG_EXPOSUREPROGRAM", "TIFFTAG_EXPMODE"};
    ExifList::buildFactoryDefaults();  // the labels, as the program has them
    for (int i = 0; i < 2; ++i) {
        CExifDialog dialog;
        answer(dialog, {rows[i]}, true);
        EXPECT_EQ(dialog.getExifProperties(), QStringList{QLatin1String(tags[i])}) << rows[i].toStdString();
        EXPECT_EQ(dialog.model()->stringList().count(QStringLiteral("EXIF:Exposure Mode")), 1)
            << dialog.model()->stringList().filter(QRegularExpression(QStringLiteral("Expo|Mode"))).join(QLatin1Char('|')).toStdString();
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
