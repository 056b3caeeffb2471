// dorrin_restart_check: the program as it runs, restarted the way the library restarts it. The
// first start imports generated photographs into the temporary catalogue, moves and sizes the
// framed window and restarts the program; the start with "-restart" writes what it finds and
// closes. Each start writes a report (the window's geometry, the temporary catalogue's identity
// and its photographs) to the file named by DORRIN_RESTART_REPORT, with ".first" for the first.
// For the restart test; not installed.
#include "DorrinProgram.h"
#include "GeneratedPhotos.h"

#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "UI/Kit/FramelessDialog.h"
#include "Globals/Globals.h"
#include "UI/Kit/BToolBox.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Panels/DWidget.h"

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTimer>

namespace {

QStringList photographs()
{
    QStringList names;
    BSqlQuery q(DbManager::s_tmpDb, false);
    if (q.exec(QStringLiteral("select F.filename from Version V, MasterFile F where V.masterID = F.id and V.remove = 0 "
                              "order by F.filename")))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

bool writeReport(const QString& file, const QWidget* frame)
{
    const QRect g = frame->geometry();
    QString text;
    text += QStringLiteral("pid=%1\n").arg(QCoreApplication::applicationPid());
    text += QStringLiteral("arguments=%1\n").arg(QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));
    text += QStringLiteral("geometry=%1,%2,%3,%4\n")
        .arg(QString::number(g.x()), QString::number(g.y()), QString::number(g.width()), QString::number(g.height()));
    text += QStringLiteral("catalogue=%1\n").arg(DbManager::instance()->spec(DbManager::s_tmpDb).guid.toString());
    text += QStringLiteral("photographs=%1\n").arg(photographs().join(QLatin1Char(',')));
    // The right tool box with the develop tools, and what "Toggle Right Panel" does with it.
    BToolBox* tools = frame->findChild<BToolBox*>(QStringLiteral("Tools"));
    text += QStringLiteral("rightToolBox=%1\n").arg(tools ? tools->tabs().join(QLatin1Char(',')) : QString());
    QMap<int, QString> shown;  // top to bottom
    if (tools)
        for (const DWidget* panel : tools->findChildren<DWidget*>())
            if (panel->isVisibleTo(tools))
                shown.insert(panel->mapTo(tools, QPoint(0, 0)).y(), panel->objectName());
    const QStringList panels = shown.values();
    text += QStringLiteral("rightPanels=%1\n").arg(panels.join(QLatin1Char(',')));
    QString toggled;
    if (QAction* toggle = globals->mainWindow->action(DorrinMainWindow::ACT_TOGGLE_RIGHT_PANEL))
        for (int i = 0; i < 2 && tools; ++i) {
            toggle->trigger();
            dorrinprogram::spin(50);
            toggled += tools->isDisclosed() ? QStringLiteral("open ") : QStringLiteral("folded ");
        }
    text += QStringLiteral("toggleRightPanel=%1\n").arg(toggled.trimmed());
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) == text.toUtf8().size() && out.commit();
}

// The import has ended when its photographs are listed and its job row is gone.
bool imported(int count)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (photographs().size() >= count && AssetManager::instance()->importJobTable.jobs(-1).isEmpty())
            return true;
        dorrinprogram::spin(100);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (dorrinprogram::askedForHelp(argc, argv, "usage: DORRIN_RESTART_REPORT=FILE dorrin_restart_check\n"
                                                "  runs the program, restarts it as the library does and writes what each\n"
                                                "  start found into FILE.first and FILE\n"))
        return 0;
    // It takes no arguments of its own; "-restart" marks the second start it makes itself.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-restart") != 0) {
            if (argv[i][0] == '-')
                std::fprintf(stderr, "dorrin_restart_check: unknown option '%s'\n", argv[i]);
            else
                std::fprintf(stderr, "dorrin_restart_check: takes no arguments, not '%s'\n", argv[i]);
            return 2;
        }
    QApplication app(argc, argv);
    const QString report = qEnvironmentVariable("DORRIN_RESTART_REPORT");
    if (report.isEmpty()) {
        qCritical("dorrin_restart_check: DORRIN_RESTART_REPORT names no file");
        return 2;
    }
    const bool restarted = QCoreApplication::arguments().contains(QStringLiteral("-restart"));
    int failure = 0;
    const int result = dorrinprogram::run(app, [&](FramelessDialog* frame, DorrinMainWindow*) {
        QTimer::singleShot(0, frame, [&, frame] {
            if (restarted) {
                if (!writeReport(report, frame))
                    failure = 3;
                frame->close();
                return;
            }
            const QString folder = QFileInfo(report).absolutePath() + QStringLiteral("/photos");
            if (dorrinprogram::importPhotos(folder).isNull() || !imported(4)) {
                failure = 4;
                frame->close();
                return;
            }
            frame->setGeometry(QRect(140, 90, 1010, 690));
            dorrinprogram::spin(100);
            if (!writeReport(report + QStringLiteral(".first"), frame)) {
                failure = 3;
                frame->close();
                return;
            }
            globals->restartDorrin();
        });
    });
    return failure ? failure : result;
}
