// Pictures of the dialogs and panel widgets: none blank, no label cut; written as PNG files into
// the folder named by LMV_SNAPSHOT_DIR for a person to look at (a temporary folder otherwise).
#include "UI/Panels/BPanel.h"
#include "UI/Dialogs/CAlphaMessage.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CIconButton.h"
#include "UI/Panels/CPositionGrid.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "UI/Panels/WorkProgressWidget.h"
#include "../../Kit/tests/KitApp.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString folder() { return shotcheck::folder(); }

// Shows the widget and runs the event queue once before grabbing, so that pending layout and
// polish work is done by the time the picture is taken. The name is passed on to the check and
// must be Latin-1.
void save(QWidget& w, const char* name)
{
    w.show();
    QCoreApplication::processEvents();
    shotcheck::check(&w, w.grab().toImage(), QString::fromLatin1(name));
}

// Draws a 24 by 24 icon: 0 is a cross, 1 a circle, 2 a triangle and 3 a curve; another number
// gives a filled dot.
QIcon toolIcon(const QColor& colour, int shape)
{
    QPixmap p(24, 24);
    // A new pixmap has undefined contents, so it is cleared before the strokes are drawn.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    switch (shape) {
    case 0: painter.drawLine(4, 12, 20, 12); painter.drawLine(12, 4, 12, 20); break;
    case 1: painter.drawEllipse(4, 4, 16, 16); break;
    case 2: painter.drawPolygon(QPolygon({QPoint(4, 20), QPoint(12, 4), QPoint(20, 20)})); break;
    case 3: { QPainterPath path(QPointF(4, 20)); path.cubicTo(4, 4, 20, 20, 20, 4); painter.drawPath(path); break; }
    default: painter.setBrush(colour); painter.drawEllipse(8, 8, 8, 8); break;
    }
    return QIcon(p);
}

struct Snapshots : ::testing::Test {
    // The application has to exist before any widget or pixmap is made, so it comes first. The
    // folder is created up front because a test saves into it directly; mkpath also succeeds when
    // it is already there.
    void SetUp() override
    {
        kitApp();
        KitResources::ensureRegistered();
        QDir().mkpath(folder());
        style.reset(KestravonStyle::Style::makePlatformStyle());
    }
    // The fixture owns the style, so it outlives the widgets, which are locals of the test bodies.
    std::unique_ptr<KestravonStyle::Style> style;
};

TEST_F(Snapshots, Dialogs)
{
    // The detail text is repeated three times to get a long, wrapping body with bold text and a
    // link, where a label that is cut would show.
    CWarningDialog warning("Delete 3 photos from the catalog?", "snap", nullptr,
                           QString("The photos are removed from the catalog. <b>Their files stay on the disk.</b> "
                                   "Settings, keywords and labels kept only in the catalog are lost. ")
                                   .repeated(3) + "<a href=\"https://example.org\">More</a>",
                           "Delete", "");
    style->applyTo(&warning);
    save(warning, "warning_dialog");
    CDualWarningDialog dual("Remove the folder?", "snapDual",
                            "Also move the files to the trash\nThe files can be restored from the trash.",
                            "alsoTrash", nullptr, "The folder and its subfolders leave the catalog.", "Remove");
    style->applyTo(&dual);
    save(dual, "dual_warning_dialog");

    // The overlay is a child of this host, so the host gets its size and is shown first. Being
    // declared first, it is also destroyed after the overlay.
    QWidget host;
    host.resize(500, 300);
    style->applyTo(&host);
    host.show();
    CAlphaMessage overlay(&host, QFont("Sans", 14), CAlphaMessage::Center);
    overlay.doShowMessage("Copied settings to 4 photos", 10);
    // Grabbed directly after doShowMessage, without the show() and the event pass that save()
    // would add.
    shotcheck::check(&overlay, overlay.grab().toImage(), "alpha_message");
}

TEST_F(Snapshots, PanelWidgets)
{
    QWidget panel;
    style->applyTo(&panel);
    // The layout belongs to the panel, and widgets added to it become the panel's children, so the
    // bare new calls below need no delete.
    auto* layout = new QVBoxLayout(&panel);
    auto* group = new IconGroupButton;
    style->applyTo(group);
    // Ids are independent of the shape numbers: shape 0 gets id 1, shape 1 gets id 7, and so on up
    // to id 10. The loop bound has to match the five entries.
    const int ids[] = {1, 7, 8, 9, 10};
    for (int i = 0; i < 5; ++i) {
        auto* b = new CIconButton;
        b->setIcon(toolIcon(QColor(220, 220, 220), i));
        group->addButton(b, ids[i]);
    }
    // Id 7 is the second button, the circle, so the picture shows one checked button among
    // unchecked ones.
    group->button(7)->setChecked(true);
    layout->addWidget(group);
    auto* wells = new QHBoxLayout;
    for (QColor c : {QColor(Qt::red), QColor(40, 160, 60), QColor(Qt::blue)}) {
        auto* w = new CColorWell;
        w->setColor(c);
        wells->addWidget(w);
    }
    // The next three wells each differ from the plain ones by a single state: checked,
    // window-modified and display-only.
    auto* checked = new CColorWell;
    checked->setCheckable(true);
    checked->setChecked(true);
    checked->setColor(QColor(230, 200, 40));
    wells->addWidget(checked);
    auto* round = new CColorWell;
    round->setWindowModified(true);
    round->setColor(QColor(200, 80, 200));
    wells->addWidget(round);
    auto* display = new CColorWell;
    display->setDisplayOnly(true);
    display->setColor(QColor(90, 200, 220));
    wells->addWidget(display);
    wells->addStretch();
    layout->addLayout(wells);
    auto* grid = new CPositionGrid;
    grid->setPosition(CPositionGrid::BottomRight);
    layout->addWidget(grid);
    save(panel, "panel_widgets");

    WorkProgressWidget list;
    style->applyTo(&list);
    list.resize(320, 60);
    // A running job, 3 of 12 done, that can be both paused and cancelled.
    WorkStatus one;
    one.id = 1;
    one.name = "Export to JPEG";
    one.completed = 3;
    one.totalJobs = 12;
    one.isPausable = true;
    one.isCancelable = true;
    list.updateJob(one);
    // A finished job with work behind it stays listed for 5 seconds, so its line is still there
    // when the picture is taken. The id must differ from the first, or it would update that line.
    WorkStatus two;
    two.id = 2;
    two.name = "Print queue copy";
    two.completed = 4;
    two.totalJobs = 4;
    two.isComplete = true;
    list.updateJob(two);
    save(list, "work_list");

    BWidget raised;
    raised.resize(160, 60);
    save(raised, "bwidget");
    BPWidget progress(nullptr, "progress");
    style->applyTo(&progress);
    save(progress, "bpwidget");
    // The cushion does not go through save(): image() hands out a picture, which is tested for
    // blankness and written to the folder here. Size, light and colour values are assigned before
    // the first call, with dirty set and no picture yet.
    BPanel cushion;
    cushion.dirty = true;
    cushion.width = 200;
    cushion.height = 120;
    cushion.radius = 20;
    cushion.lightX = 60;
    cushion.lightY = 30;
    cushion.lightZ = 150;
    cushion.reach = 400;
    cushion.redGain = cushion.greenGain = cushion.blueGain = 0.8f;
    cushion.redOffset = cushion.blueOffset = cushion.greenOffset = 0.1f;
    cushion.img = nullptr;
    EXPECT_TRUE(shotcheck::notBlank(*cushion.image(false)));
    ASSERT_TRUE(cushion.image(false)->save(QDir(folder()).filePath("bpanel.png")));
    // The picture is left in img, and the test frees it.
    delete cushion.img;
}

} // namespace
