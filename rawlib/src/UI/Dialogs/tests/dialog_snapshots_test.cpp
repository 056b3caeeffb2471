// Pictures for a person to look at (run under a display server, e.g. xvfb-run with
// QT_QPA_PLATFORM=xcb): an update answer, the system report, the movable paths dialog with two
// paths and the import dialog with presets. Written as PNG files into LMV_SNAPSHOT_DIR (a temporary
// folder when it is not set); none blank, no label cut.
#include "UI/Dialogs/CatalogPathRemapDialog.h"
#include "../../Kit/tests/UiDrain.h"
#include "UI/Dialogs/CheckForUpdatesDialog.h"
#include "Globals/Globals.h"
#include "UI/Dialogs/ImportDialog.h"
#include "Catalogue/InfoTable.h"
#include "UI/Dialogs/SystemInfoDialog.h"
#include "PresetsTreeOnDisk.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTextEdit>

namespace {


void snap(QWidget& window, const QString& name)
{
    window.show();
    uidrain::deliverPosted();
    QString stem = name;
    stem.chop(4);  // ".png"
    shotcheck::check(&window, window.grab().toImage(), stem);
}

struct DialogSnapshots : Catalogue {
    void SetUp() override
    {
        Catalogue::SetUp();
        if (!globals)
            globals = new Globals;
        initializeTestRoot();
        globals->userHome = BString(sandboxPath("user").toUtf8().constData());
        writePresetsTree();
        // The staged support files: images of the preset buttons.
        globals->systemHome = BString(QString::fromLocal8Bit(qgetenv("LMV_SUPPORT_DIR")).toUtf8().constData());
        DbManager::instance()->mount(db);
    }
};

TEST_F(DialogSnapshots, UpdateAnswer)
{
    CheckForUpdatesDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    dialog.SetText(QStringLiteral("<h3>Kestravon 3.2 is available</h3><p>This release brings faster previews and a new "
                                  "noise reduction.</p><p><a href=\"https://example.com/download\">Download it here</a>.</p>"));
    snap(dialog, "update-answer.png");
}

TEST_F(DialogSnapshots, SystemReport)
{
    SystemInfoDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    snap(dialog, "system-report.png");
}

TEST_F(DialogSnapshots, RemappingWithTwoPaths)
{
    InfoTable info;
    info.setProperty(db, "remap||{1c6d2b9e-0000-4000-8000-000000000001}", "/Volumes/Studio/Photos");
    info.setProperty(db, "remap-note||{1c6d2b9e-0000-4000-8000-000000000001}", "Studio disk, weddings 2024");
    info.setProperty(db, "remap||{1c6d2b9e-0000-4000-8000-000000000002}", "/home/anna/Pictures/Travel");
    info.setProperty(DbManager::instance()->rootConnection(),
                     "remap|" + DbManager::instance()->spec(db).guid.toString() + "|{1c6d2b9e-0000-4000-8000-000000000001}",
                     "/mnt/studio/Photos");
    CatalogPathRemapDialog dialog(db, nullptr, nullptr, false, Qt::WindowFlags());
    snap(dialog, "path-remapping.png");
}

TEST_F(DialogSnapshots, ImportWithPresets)
{
    globals->settings.setValue("/Dialogs/Import/importOptions", true);
    globals->settings.setValue("/Dialogs/Import/KeywordEdit", "Weddings;Bride, Summer");
    globals->settings.setValue("/Dialogs/Import/Presets", "Presets/Portrait/Soft,Presets/Warm");
    ImportDialog dialog(nullptr, QStringLiteral("/media/card/DCIM"));
    snap(dialog, "import-dialog.png");
}

} // namespace

LMV_XDG_SANDBOX_MAIN
