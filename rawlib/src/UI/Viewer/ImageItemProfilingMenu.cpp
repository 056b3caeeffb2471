// The image item's context menu in profiler mode: a camera profile from a shot of a colour
// target shown in the item, or the version's profiling image.
#include "cameras/ArgyllCameraProfiler.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>

namespace {
// In profiler mode, offers a context menu that builds a camera profile from a shown colour target
// or saves the profiling image, and writes the resulting path to the debug log. A table drives the
// profile entries: label, chart type and log prefix. Outside profiler mode, the event goes to the
// default handling.
struct ProfileEntry
{
    const char* text;
    ArgyllCameraProfiler::eChartType chart;
    const char* logged;
};

// The row number doubles as the index of the menu action, so a new row needs no other code as long
// as the menu is filled in table order.
const ProfileEntry kProfileEntries[] = {
    {"Profile ColorChecker", ArgyllCameraProfiler::ColorChecker, "Color-checker Profile saved to: "},
    {"Profile ColorChecker SG", ArgyllCameraProfiler::ColorCheckerSG, "Color-checkerSG Profile saved to: "},
    {"Profile MiniColorChecker", ArgyllCameraProfiler::MiniColorChecker, "Mini Color-Checker Profile saved to: "},
    {"Profile Rotated ColorChecker SG", ArgyllCameraProfiler::RotatedColorCheckerSG,
     "Rotated Color-checkerSG Profile saved to: "},
    {"Profile Rotated MiniColorChecker", ArgyllCameraProfiler::RotatedMiniColorChecker,
     "Rotated Mini Color-Checker Profile saved to: "},
};
}

void ImageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (!globals || !globals->profilerMode) {
        QGraphicsItem::contextMenuEvent(event);
        return;
    }
    // A developer tool: the entries are not translated.
    QMenu menu;
    QList<QAction*> profileActions;
    for (const ProfileEntry& e : kProfileEntries)
        profileActions << menu.addAction(QString::fromLatin1(e.text));
    QAction* saveImage = menu.addAction(QStringLiteral("Save Profile Image"));
    QAction* chosen = menu.exec(event->screenPos());
    // The local variable hides the method of the same name, so this-> is required.
    ArgyllCameraProfiler* profiler = this->profiler();
    // A dismissed menu returns null, which isn't in the list and gives -1.
    const int entry = profileActions.indexOf(chosen);
    if (entry >= 0 && profiler) {
        // Must be set before createProfile, which gets no chart argument.
        profiler->chartType = kProfileEntries[entry].chart;
        const QString path = profiler->createProfile(version());
        // An empty path means that no profile was made, and nothing is logged then.
        if (!path.isEmpty())
            qDebug().noquote() << QString::fromLatin1(kProfileEntries[entry].logged) + path;
        event->accept();
        return;
    }
    if (chosen && chosen == saveImage && profiler) {
        const QString path = profiler->saveProfileImage(version(), QString());
        if (path.isEmpty())
            qDebug().noquote() << QStringLiteral("Error saving profile image.");
        else
            qDebug().noquote() << QStringLiteral("Profile image saved to: ") + path;
        event->accept();
        return;
    }
    // Also reached when the menu was dismissed or there is no profiler.
    QGraphicsItem::contextMenuEvent(event);
}
