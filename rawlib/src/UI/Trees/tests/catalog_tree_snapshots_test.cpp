// Pictures for a person to look at (run under a real display server, e.g. xvfb-run with
// QT_QPA_PLATFORM=xcb): the catalogue panel over an imported catalogue of generated photographs
// in nested folders with one chain collapsed, a drag of folders with its drop outline, and the
// catalogue dialog, none blank and no label cut. Written as PNG files into LMV_SNAPSHOT_DIR (a
// temporary folder when it is not set).
#include "CatalogTreeFixture.h"
#include "../../Kit/tests/UiDrain.h"
#include "../../Kit/tests/ShotCheck.h"

#include "UI/Kit/CatalogsDWidget.h"
#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"

#include <QDragEnterEvent>
#include <QScreen>
#include <QTimer>

namespace {

QString folder() { return shotcheck::folder(); }

// What showing the tree posted (its delayed layout among it) done.
void settle() { uidrain::deliverPosted(); }

bool save(QWidget* window, const char* name)
{
    const QPixmap shot = window->grab();
    SCOPED_TRACE(name);
    EXPECT_TRUE(shotcheck::notBlank(shot.toImage()));
    EXPECT_EQ(shotcheck::cutLabels(window), "");
    return shot.save(QDir(folder()).filePath(QString::fromLatin1(name) + ".png"));
}

class Snapshots : public CatalogTree
{
protected:
    void SetUp() override
    {
        CatalogTree::SetUp();
        KitResources::ensureRegistered();
        QDir().mkpath(folder());
        style.reset(KestravonStyle::Style::makePlatformStyle());
        globals->style = style.get();
        globals->systemHome =
            BString(QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../stage/lib/lumivant/supportfiles"));
        photos(source, {"Trips/2021/Coast/IMG_0101.jpg", "Trips/2021/Coast/IMG_0102.jpg",
                        "Trips/2021/Coast/Dunes/IMG_0103.jpg", "Trips/2021/Mountains/IMG_0201.jpg",
                        "Trips/2021/Mountains/Ridge/IMG_0202.jpg", "Trips/2021/Mountains/Lake/IMG_0203.jpg"});
        import(2);
    }
    void TearDown() override
    {
        if (globals)
            globals->style = nullptr;
        CatalogTree::TearDown();
    }
    std::unique_ptr<KestravonStyle::Style> style;
};

TEST_F(Snapshots, PanelDragAndDialog)
{
    DBModel model;
    model.boldFont.setWeight(75);
    CatalogsDWidget panel(&model, nullptr);
    style->applyTo(&panel);
    panel.setOpen(true);
    panel.resize(340, 420);
    panel.show();
    DBView* view = panel.dbView();
    view->expandAll();
    settle();
    EXPECT_TRUE(save(&panel, "catalog_panel"));

    // Dragging Ridge and Lake over Coast: the row under the pointer is outlined.
    auto find = [&](const QString& label) {
        return view->proxy->mapFromSource(CatalogTree::find(model, catalogRow(model), label));
    };
    ContainerDbIDMime data({static_cast<DBItem*>(view->proxy->mapToSource(find("Ridge")).internalPointer())->containerId(),
                            static_cast<DBItem*>(view->proxy->mapToSource(find("Lake")).internalPointer())->containerId()});
    const QPoint at = view->visualRect(find("Coast")).center();
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_FALSE(view->dropRect.isNull());
    settle();
    EXPECT_TRUE(save(&panel, "catalog_drag_outline"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(view->viewport(), &leave);

    DBDialog dialog(nullptr);
    dialog.setWindowTitle("Choose Library import location");
    style->applyTo(&dialog);
    dialog.resize(420, 360);
    dialog.view->openToID(
        static_cast<DBItem*>(view->proxy->mapToSource(find("Dunes")).internalPointer())->containerId(), 1);
    dialog.show();
    settle();
    EXPECT_TRUE(save(&dialog, "catalog_dialog"));
}

} // namespace
