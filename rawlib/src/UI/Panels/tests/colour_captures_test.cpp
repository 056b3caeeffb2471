// Pictures, none blank and no label cut, written as PNG files into the folder named by
// LMV_SNAPSHOT_DIR for a person to look at (a temporary folder otherwise): the status bar with the readout over a
// photograph, the soft-proofing menu open, and the soft-proofing and colour management pages.
#include "ReadoutTestSupport.h"
#include "../../Kit/tests/UiDrain.h"
#include "../../Preferences/tests/PreferencesFixture.h"
#include "../../Kit/tests/KitApp.h"
#include "../../Kit/tests/ShotCheck.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "UI/Preferences/ColorPreferencesWidget.h"
#include "UI/Panels/ColorStatusWidget.h"
#include "Commands/Commander.h"
#include "UI/Panels/CRGBStatusWidget.h"
#include "ICCManager/CGammaLut.h"
#include "UI/Preferences/SoftProofingData.h"
#include "UI/Preferences/SoftProofingDataController.h"
#include "Pipe/Zizevadi.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "UI/Preferences/SoftProofingMenu.h"
#include "UI/Preferences/SoftProofingPreferencesWidget.h"

#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QString folder() { return shotcheck::folder(); }

// The failed write check is an ASSERT inside a void helper, so it returns from save() but lets the
// calling test go on to its next picture. The trace puts the picture's name into either failure
// message.
void save(const QPixmap& picture, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_TRUE(shotcheck::notBlank(picture.toImage()));
    ASSERT_TRUE(picture.save(QDir(folder()).filePath(QString::fromLatin1(name) + ".png")));
}

struct Captures : PreferencesFixture {
    void SetUp() override
    {
        // The base set-up comes first because the lines below use what it provides: `dir` for the
        // link to the icons and `globals` for the style.
        PreferencesFixture::SetUp();
        readouttest::ensureReadoutEnvironment();
        KitResources::ensureRegistered();
        QDir().mkpath(folder());
        // Icons from the staged support files beside the test's own profiles.
        QFile::link(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/images"), dir.path() + "/system/images");
        // The fixture owns the style and globals gets a bare pointer to it, which has to be
        // cleared again before the style is destroyed.
        style.reset(KestravonStyle::Style::makePlatformStyle());
        globals->style = style.get();
        TileSize::s_width = TileSize::s_height = 256;
    }
    void TearDown() override
    {
        if (!owned)
            return; // skipped before the fixture was set up
        // Cleared while globals is still there to be written to. The style itself goes later, when
        // the fixture object with its unique_ptr is destroyed.
        globals->style = nullptr;
        PreferencesFixture::TearDown();
    }
    std::unique_ptr<KestravonStyle::Style> style;
};

TEST_F(Captures, StatusBarOverAPhotograph)
{
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    ASSERT_FALSE(photo.isNull());
    // Three packed bytes per pixel, which the `x * 3 + c` below relies on.
    photo = photo.convertToFormat(QImage::Format_RGB888);
    readouttest::Plane3 plane(photo.width(), photo.height());
    // The photograph's sRGB values, made linear as the pipe's output would be.
    const uint16_t* linear = Zizevadi::sRgbLut()->m_lut;
    // An 8-bit value times 257 covers the whole 16-bit range: 0 stays 0, 128 becomes 32896 and 255
    // becomes 65535. Rows are fetched through constScanLine because QImage may pad them to a
    // four-byte boundary.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            for (int c = 0; c < 3; ++c)
                plane.at(x, y, c) = linear[photo.constScanLine(y)[x * 3 + c] * 257];
    AssetPtr<VersionAsset> version(new readouttest::ReadoutVersion("GenericTiff", plane, 91, false));

    QWidget window;
    style->applyTo(&window);
    auto* layout = new QVBoxLayout(&window);
    // Without margins or spacing the photograph's pixel (0, 0) is the window's (0, 0). The hover
    // point, the marker drawn at it and the rectangle checked at the end can therefore share the
    // photograph's coordinates.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new QLabel;
    view->setPixmap(QPixmap::fromImage(photo));
    layout->addWidget(view);
    auto* status = new QStatusBar;
    status->setFixedHeight(23);
    auto* colour = new ColorStatusWidget(status);
    status->addPermanentWidget(colour);
    layout->addWidget(status);
    window.show();

    // The readout gets its sample size, its format and the version before the hover is sent, and
    // the hover carries that same version's id.
    CRGBStatusWidget* readout = colour->rgbWidget;
    readout->setSampleSize(CRGBStatusWidget::Sample3x3);
    readout->setDisplayFormat(CRGBStatusWidget::Format8Bit);
    readout->hotnessChangedAWhileAgo(version);
    const QPoint at(photo.width() / 2, photo.height() / 2);
    Commander::instance()->sendMouseHover(version->dbId(), QPointF(at));
    // The text with dashes stands for no position, so the wait ends once the readout has taken up
    // the hover.
    ASSERT_TRUE(spinUntil([&] { return readout->imageStatus->text() != QStringLiteral("X ----  Y ----"); }));
    drainUi(); // the layouts settle on the new texts
    QPixmap shot = window.grab();
    {
        // Where the pointer was.
        QPainter p(&shot);
        // The marker is painted on the grabbed picture, not on the window, so the close-up grabbed
        // later from the widget is free of it.
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(at, 6, 6);
        p.drawLine(at - QPoint(10, 0), at + QPoint(10, 0));
        p.drawLine(at - QPoint(0, 10), at + QPoint(0, 10));
    }
    // The photograph above the bar, the readout's texts whole.
    EXPECT_TRUE(shotcheck::showsPhotograph(shot.toImage(), QRect(0, 0, photo.width(), photo.height())));
    EXPECT_EQ(shotcheck::cutLabels(&window), "");
    save(shot, "status_bar_over_photo");
    save(colour->grab(), "status_bar_closeup");
}

TEST_F(Captures, SoftProofingMenuOpen)
{
    write(listFile(), QByteArray());
    SoftProofingDataController* c = new SoftProofingDataController;
    // Two entries share the file name proof-a.icc but come from different folders, so the picture
    // shows how the menu presents profiles of the same name.
    QList<SoftProofingData*> entries{new SoftProofingData(systemProfile("proof-a.icc")),
                                     new SoftProofingData(otherProfile("proof-a.icc")),
                                     new SoftProofingData(otherProfile("proof-b.icc"))};
    c->addData(&entries);
    globals->softProofingDataController = c;
    globals->setSoftProofingProfile(otherProfile("proof-b.icc"));
    QWidget host;
    style->applyTo(&host);
    host.resize(260, 140);
    auto* status = new QStatusBar(&host);
    // The bar lives on the stack but becomes a child of the status bar. Declared after `host`, it
    // is destroyed first and leaves its parent; in the other order the host would delete a stack
    // object.
    ColorStatusWidget bar(status);
    status->addPermanentWidget(&bar);
    status->setGeometry(0, 0, 260, 23);
    host.show();
    SoftProofingMenu* menu = bar.softProofingMenu();
    // popup() returns at once, unlike exec(), so the test can wait for the menu to become visible
    // and grab it while it is open.
    menu->popup(host.mapToGlobal(QPoint(40, 23)));
    ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shotcheck::cutLabels(menu), "");
    save(menu->grab(), "soft_proofing_menu");
    menu->hide();
}

TEST_F(Captures, Pages)
{
    write(listFile(), QByteArray());
    SoftProofingDataController* c = new SoftProofingDataController;
    QList<SoftProofingData*> entries{new SoftProofingData(systemProfile("proof-a.icc")),
                                     new SoftProofingData(otherProfile("proof-b.icc"))};
    c->addData(&entries);
    globals->softProofingDataController = c;
    SoftProofingPreferencesWidget proofing;
    style->applyTo(&proofing);
    proofing.loadSettings();
    // The page gets at least 460 x 249 and grows where its size hint asks for more, so a longer
    // label gets its room.
    proofing.resize(proofing.sizeHint().expandedTo(QSize(460, 249)));
    proofing.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shotcheck::cutLabels(&proofing), "");
    save(proofing.grab(), "soft_proofing_page");

    // The profiles are set before the page is built and loadSettings() is called, so the picture
    // shows chosen values in place of the defaults.
    globals->setUseSystemProfile(false);
    globals->setMonitorProfile(otherProfile("proof-b.icc"));
    globals->setDefaultJPEGProfile("srgb.icm");
    globals->setDefaultTIFFProfile("proof-a.icc");
    ColorPreferencesWidget colour;
    style->applyTo(&colour);
    colour.loadSettings();
    colour.resize(397, 432);
    colour.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shotcheck::cutLabels(&colour), "");
    save(colour.grab(), "colour_management_page");
}

} // namespace

#include "../../Preferences/tests/moc_PreferencesFixture.cpp"

LMV_XDG_SANDBOX_MAIN
