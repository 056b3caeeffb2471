// The face selection panel over documents loaded through the real platform: the listed faces and
// their thumbnails, picking a face, adding one by two clicks in a view, crop mode, and a platform
// that gives no image.
#include "Quiet.h"
#include "AppStateManager.h"
#include "EyesWidget.h"
#include "FaceSelectionWidget.h"
#include "FaceWidget.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "LoaderTestHelpers.h"
#include "MakeupWidget.h"
#include "PanelTestHelpers.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SingleImageArea.h"
#include "SkinWidget.h"
#include "ui_FaceSelectionWidget.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ui_ColorSamplerWidget.h"
#include "ui_MakeupWidget.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

// overrideCursor() returns null while no override is set, so the pointer is tested before its
// shape is read.
bool crossCursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::CrossCursor;
}

// Gives each test a loaded photograph, the face model of that image and a panel not yet joined to
// it. A test calls load() first and then setSFBFacesModel, which fills the list; TearDown undoes
// both in the opposite order.
class FaceSelectionOnAPhotograph : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useStagedEngine(); }
    void load(const char* name)
    {
        m_image = document(photo(name));
        ASSERT_TRUE(settle(m_loader.loadForDisplay(m_image)));
        ASSERT_EQ(m_image->loadStatus(), LmvImage::EDITED_LOADED);
        // Fetched only after the image has reached EDITED_LOADED, so the faces are those of a
        // finished load.
        m_model = m_image->sfbFacesModel();
        ASSERT_NE(m_model, nullptr);
    }
    void TearDown() override
    {
        // The panel lets go of the model before the image is unloaded, so it does not react to a
        // model that is being taken down.
        m_panel.setSFBFacesModel(nullptr);
        if (m_image) {
            ASSERT_TRUE(settle(m_loader.unloadForDisplay(m_image)));
        }
    }

    ImageLoader m_loader{true};
    SharedLmvImage m_image;
    // Borrowed from m_image and of use only while that image is loaded.
    SFBFacesModel* m_model = nullptr;
    FaceSelectionWidget m_panel;
    // Initialized from m_panel, so it has to be declared after it. The picture test points it at
    // another panel's form.
    Ui::FaceSelectionWidget* ui = m_panel.form();
};

}  // namespace

TEST_F(FaceSelectionOnAPhotograph, ListsTheFaceWithItsThumbnailAndZoomsOnIt)
{
    load("astronaut.png");
    ASSERT_EQ(m_model->faces().size(), 1);
    const SFBFace face = m_model->faces().first();
    m_panel.setSFBFacesModel(m_model);
    ASSERT_EQ(ui->faceListWidget->count(), 1);
    EXPECT_EQ(ui->faceRadioButton->text(), QStringLiteral("FACE SELECTION (1 found)"));
    EXPECT_TRUE(ui->faceRadioButton->isChecked());
    QListWidgetItem* item = ui->faceListWidget->item(0);
    // The row carries the id of its face, which ties it to the model without depending on the row
    // number.
    EXPECT_EQ(item->data(Qt::UserRole).toInt(), face.id);
    EXPECT_EQ(item->sizeHint(), QSize(92, 88));
    const QPixmap thumb = item->icon().pixmap(QSize(80, 80));
    ASSERT_FALSE(thumb.isNull());
    // QIcon hands back at most the size asked for, and a face rectangle need not be square, so
    // only the upper bound is fixed.
    EXPECT_LE(thumb.width(), 80);
    EXPECT_LE(thumb.height(), 80);
    // The thumbnail is the face cut from the full image: its mean colour is the face's.
    QImage full;
    ASSERT_TRUE(FaceSelectionWidget::getFullImage(m_model->platform(), full));
    // The image carries the width of the original as text; fillFaceItem needs it to scale face
    // coordinates to the image it is given.
    EXPECT_EQ(full.text(QStringLiteral("fullWidth")).toInt(), 512);
    // Scaling smoothly down to one pixel gives an average colour, and converting first puts both
    // images in the same format.
    auto mean = [](const QImage& image) {
        const QImage small = image.convertToFormat(QImage::Format_RGB32).scaled(1, 1, Qt::IgnoreAspectRatio,
                                                                                 Qt::SmoothTransformation);
        return QColor(small.pixel(0, 0));
    };
    const QColor expected = mean(full.copy(face.face.left, face.face.top, face.face.width, face.face.height));
    const QColor got = mean(thumb.toImage());
    // The thumbnail has been through one more scaling than the direct cut, so the means may differ
    // by up to 12 levels per channel.
    EXPECT_NEAR(got.red(), expected.red(), 12);
    EXPECT_NEAR(got.green(), expected.green(), 12);
    EXPECT_NEAR(got.blue(), expected.blue(), 12);

    QSignalSpy selected(&m_panel, &FaceSelectionWidget::faceSelected);
    ui->faceListWidget->setCurrentRow(0);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().at(0).toRect(),
              QRect(face.face.left, face.face.top, face.face.width, face.face.height));
    // Clicking the current row changes nothing in the list, so no row change is reported and this
    // slot has to emit faceSelected itself. That lets a user zoom on the same face again.
    m_panel.on_faceListWidget_itemClicked();  // the selected face again
    EXPECT_EQ(selected.count(), 2);

    // The group stays on while faces are listed.
    ui->faceRadioButton->setChecked(false);
    EXPECT_TRUE(ui->faceRadioButton->isChecked());
    paneltest::grab(m_panel, QStringLiteral("FaceSelectionWidget"),
                    {{ui->faceRadioButton, QStringLiteral("FACE SELECTION (1 found)"), 1}, {ui->faceListWidget, QString()}});
}

TEST_F(FaceSelectionOnAPhotograph, AFaceAddedByTwoClicksInAViewIsListed)
{
    load("astronaut.png");
    ImageArea area;
    area.resize(700, 700);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // The area gets its image before the face layer is added, and only then can the layer be
    // looked up in the view below.
    area.setLmvImage(m_image);
    area.addSFBLayer();
    auto* view = qobject_cast<SingleImageArea*>(area.imageArea());
    ASSERT_NE(view, nullptr);
    // The layer may be found under either flag, so the test takes the one that exists.
    SFBFacesLayer* layer = view->sfbLayer(false) ? view->sfbLayer(false) : view->sfbLayer(true);
    ASSERT_NE(layer, nullptr);
    m_panel.setSFBFacesModel(m_model);
    m_panel.show();
    ASSERT_EQ(ui->faceListWidget->count(), 1);

    // Starts with detection on and control points off, the reverse of what adding a face needs, so
    // the click below has to change both.
    AppStateManager::instance()->setFaceState(true, false, true);
    QTest::mouseClick(ui->manuallyAddFaceButton, Qt::LeftButton);
    ASSERT_TRUE(m_model->isAddingFaces());
    EXPECT_TRUE(AppStateManager::instance()->controlPointsOn());
    EXPECT_FALSE(AppStateManager::instance()->faceDetectionOn());
    // isVisible() is true only if the parents are shown as well, which is why the panel was shown
    // above.
    EXPECT_TRUE(ui->okManuallyFaceAddButton->isVisible());
    EXPECT_TRUE(ui->cancelManuallyFaceAddButton->isVisible());
    EXPECT_FALSE(ui->manuallyAddFaceButton->isVisible());
    EXPECT_FALSE(ui->okManuallyFaceAddButton->isEnabled());
    EXPECT_TRUE(crossCursor());

    // Two eyes well away from the detected face, clicked on the view.
    const QRect detected(m_model->faces().first().face.left, m_model->faces().first().face.top,
                         m_model->faces().first().face.width, m_model->faces().first().face.height);
    // Each coordinate comes from the half of the picture that the face's centre is not in. A
    // centre at (200, 100) would give (380, 430), and the right eye at x 430 still lies inside the
    // 512 pixel width.
    const QPoint leftEye(detected.center().x() < 256 ? 380 : 60, detected.center().y() < 256 ? 430 : 60);
    const QPoint rightEye = leftEye + QPoint(50, 0);
    auto click = [&](QPoint imagePoint) {
        // The image point goes through the layer to the scene and on to the viewport, so the click
        // lands on it whatever the zoom or scroll position.
        const QPoint at = view->mapFromScene(layer->mapToScene(QPointF(imagePoint)));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The release reports no pressed buttons, as Qt does for a real one: buttons() leaves
            // out the button that has just gone up.
            QMouseEvent e(type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // Sent to the viewport, because a scroll area gets its mouse events there and not on
            // the view itself.
            QCoreApplication::sendEvent(view->viewport(), &e);
        }
    };
    click(leftEye);
    EXPECT_FALSE(ui->okManuallyFaceAddButton->isEnabled());  // one eye is not a face
    click(rightEye);
    // Read before Apply is clicked, while the face is still the one being added and its id can be
    // asked for.
    const SFBFace added = m_model->face(m_model->currentlyAddedFaceId());
    // mapFromScene rounds to whole viewport pixels, so the way back to image coordinates can be
    // off by a pixel or two.
    EXPECT_NEAR(added.face.eye1X, leftEye.x(), 2);
    EXPECT_NEAR(added.face.eye2X, rightEye.x(), 2);
    ASSERT_TRUE(ui->okManuallyFaceAddButton->isEnabled());

    QTest::mouseClick(ui->okManuallyFaceAddButton, Qt::LeftButton);
    EXPECT_FALSE(m_model->isAddingFaces());
    EXPECT_FALSE(crossCursor());
    ASSERT_EQ(ui->faceListWidget->count(), 2);
    EXPECT_EQ(ui->faceRadioButton->text(), QStringLiteral("FACE SELECTION (2 found)"));
    EXPECT_TRUE(m_panel.facesChanged());
    EXPECT_TRUE(ui->resetManuallyFaceAddButton->isVisible());
    EXPECT_TRUE(ui->manuallyAddFaceButton->isVisible());
    EXPECT_FALSE(ui->okManuallyFaceAddButton->isVisible());
    paneltest::grab(m_panel, QStringLiteral("FaceSelectionWidget-added"),
                    {{ui->faceRadioButton, QStringLiteral("FACE SELECTION (2 found)"), 1},
                     {ui->faceListWidget, QString()},
                     {ui->resetManuallyFaceAddButton, QString()}});

    // "Reset Faces" drops it again and hides itself.
    QTest::mouseClick(ui->resetManuallyFaceAddButton, Qt::LeftButton);
    EXPECT_EQ(ui->faceListWidget->count(), 1);
    EXPECT_FALSE(ui->resetManuallyFaceAddButton->isVisible());
    // The view gives up the image while it is still alive, ahead of the unload in TearDown.
    area.setLmvImage(SharedLmvImage());
}

TEST_F(FaceSelectionOnAPhotograph, CropModeDisablesTheListAndSuspendsAdding)
{
    load("astronaut.png");
    m_panel.setSFBFacesModel(m_model);
    m_panel.show();
    // The two calls are independent: the first disables the list, the second stops adding. Reset
    // is touched by neither.
    m_panel.toggleFaceSelectionEnabled(false);
    m_panel.setSuspendFaceAddition(true);
    EXPECT_FALSE(ui->faceListWidget->isEnabled());
    EXPECT_FALSE(ui->manuallyAddFaceButton->isEnabled());
    EXPECT_TRUE(ui->resetManuallyFaceAddButton->isEnabled());

    // An addition in progress while cropping: no cross cursor, no Cancel or Apply.
    m_panel.setSuspendFaceAddition(false);
    // The list is still disabled at this point; lifting the suspension alone has to make the Add
    // button work again.
    QTest::mouseClick(ui->manuallyAddFaceButton, Qt::LeftButton);
    ASSERT_TRUE(crossCursor());
    // Suspending takes away the cursor and the buttons but leaves the creation open in the model,
    // so the cross can return once cropping ends.
    m_panel.setSuspendFaceAddition(true);
    EXPECT_FALSE(crossCursor());
    EXPECT_FALSE(ui->cancelManuallyFaceAddButton->isEnabled());
    EXPECT_TRUE(m_model->isAddingFaces());  // not ended
    m_panel.setSuspendFaceAddition(false);
    m_panel.toggleFaceSelectionEnabled(true);
    EXPECT_TRUE(crossCursor());
    EXPECT_TRUE(ui->faceListWidget->isEnabled());
    // Cancel ends the creation without keeping the face, so the list is back at the detected one.
    QTest::mouseClick(ui->cancelManuallyFaceAddButton, Qt::LeftButton);
    EXPECT_FALSE(crossCursor());
    EXPECT_EQ(ui->faceListWidget->count(), 1);
}

TEST_F(FaceSelectionOnAPhotograph, AnImageWithoutFacesListsOneRowThatTheFirstAddedFaceReplaces)
{
    load("coffee.png");
    // What the detector finds is not under the test's control, so a face here skips the test and
    // does not fail it.
    if (!m_model->faces().isEmpty())
        GTEST_SKIP() << "the detector found a face in the coffee photograph";
    m_panel.setSFBFacesModel(m_model);
    ASSERT_EQ(ui->faceListWidget->count(), 1);
    QListWidgetItem* none = ui->faceListWidget->item(0);
    EXPECT_EQ(none->text(), QStringLiteral("No faces detected"));
    EXPECT_EQ(none->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(none->sizeHint(), QSize(280, 92));
    EXPECT_EQ(ui->faceRadioButton->text(), QStringLiteral("FACE SELECTION (0 found)"));
    QSignalSpy selected(&m_panel, &FaceSelectionWidget::faceSelected);
    // The row is only a message with no face behind it, so making it current must not report a
    // selection.
    ui->faceListWidget->setCurrentRow(0);
    EXPECT_EQ(selected.count(), 0);
    // Crop mode leaves an empty list as it is.
    m_panel.toggleFaceSelectionEnabled(false);
    // isEnabledTo() judges the list as if the group box were enabled, so the state of the box
    // itself does not blur the result.
    EXPECT_TRUE(ui->faceListWidget->isEnabledTo(ui->groupBox));

    m_model->startFaceCreation();
    const int id = m_model->currentlyAddedFaceId();
    m_model->moveEye(id, true, LMV_POINT{100, 200});
    m_model->moveEye(id, false, LMV_POINT{160, 200});
    // Both eyes are placed, which is what makes a face complete; the creation itself is still
    // open.
    EXPECT_TRUE(m_panel.faceComplete());
    m_model->endFaceCreation(id, true);
    // The count stays at 1 because the message row goes as the face row comes. Face rows have a
    // picture and no text, so the empty text below tells the two apart.
    ASSERT_EQ(ui->faceListWidget->count(), 1);
    EXPECT_TRUE(ui->faceListWidget->item(0)->text().isEmpty());
    EXPECT_EQ(ui->faceRadioButton->text(), QStringLiteral("FACE SELECTION (1 found)"));
}

TEST(FaceSelectionWidget, APlatformThatGivesNoImageLeavesTheListEmpty)
{
    useStagedEngine();
    // The shared pointer releases the image through deleteLater, so it goes from the event loop
    // and not in the middle of a call.
    SharedLmvImage image(new LmvImage(QString(), nullptr), &QObject::deleteLater);
    auto* platform = new QLMVPlatform(QLMVPlatform::Modes(), image.data());
    image->setPlatform(platform);
    QImage none;
    // Confirms the precondition of the whole test: this platform has no image to cut thumbnails
    // from.
    ASSERT_FALSE(FaceSelectionWidget::getFullImage(platform, none));
    auto* model = new SFBFacesModel(image, image.data());
    FaceSelectionWidget panel;
    panel.setSFBFacesModel(model);
    // No row at all, not even the "No faces detected" one, and a title without a count: having no
    // image is kept apart from having found no faces.
    EXPECT_EQ(panel.form()->faceListWidget->count(), 0);
    EXPECT_EQ(panel.form()->faceRadioButton->text(), QStringLiteral("FACE SELECTION"));
    EXPECT_TRUE(panel.form()->manuallyAddFaceButton->isEnabledTo(panel.form()->groupBox));
    // A face the model announces gets no thumbnail then: nothing listed, nothing counted.
    model->startFaceCreation();
    const int id = model->currentlyAddedFaceId();
    SFBFace face = model->face(id);
    // Finished and confirmed, so the lack of an image is the only thing left that can keep this
    // face out of the list.
    face.editing = false;
    face.confirmed = true;
    emit model->requestFaceAdd(face);
    EXPECT_EQ(panel.form()->faceListWidget->count(), 0);
    EXPECT_FALSE(panel.facesChanged());
    // Closes the creation opened above before the panel lets go of the model.
    model->endFaceCreation(id, false);

    // Without a model the title does carry a count, 0, and both buttons are disabled, unlike the
    // case of a model without an image.
    panel.setSFBFacesModel(nullptr);
    EXPECT_EQ(panel.form()->faceRadioButton->text(), QStringLiteral("FACE SELECTION (0 found)"));
    EXPECT_FALSE(panel.form()->manuallyAddFaceButton->isEnabledTo(panel.form()->groupBox));
    EXPECT_FALSE(panel.form()->resetManuallyFaceAddButton->isEnabledTo(panel.form()->groupBox));
}

TEST(FaceSelectionWidget, ThumbnailsAreCutAtTheFaceScaledToTheImageHandedOver)
{
    // A 1000-wide image standing for a 4000-wide original: the face (400, 200, 400, 400) of the
    // original lies at (100, 50, 100, 100) here (red). At scale 1 it would be the green square.
    QImage image(1000, 750, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so the background is filled before
    // the squares are drawn.
    image.fill(Qt::black);
    image.copy();
    for (int y = 50; y < 150; ++y)
        for (int x = 100; x < 200; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    // This is where the face rectangle falls when it is not scaled. It does not touch the red
    // square, so the thumbnail's colour alone tells which scale was used.
    for (int y = 200; y < 600; ++y)
        for (int x = 400; x < 800; ++x)
            image.setPixel(x, y, qRgb(0, 255, 0));
    SFBFace face;
    face.id = 3;
    face.face.left = 400;
    face.face.top = 200;
    face.face.width = 400;
    face.face.height = 400;
    face.savedFace = face.face;
    // Only a positive width gives a scale: with "4000", left becomes 400 * 1000 / 4000 = 100,
    // which is red. Zero, a negative number, an empty text and a missing one all fall back to
    // scale 1, which is green.
    const struct {
        const char* fullWidth;  // null: no text at all
        QRgb colour;
    } cases[] = {{"4000", qRgb(255, 0, 0)}, {"0", qRgb(0, 255, 0)}, {"-5", qRgb(0, 255, 0)},
                 {"", qRgb(0, 255, 0)},     {nullptr, qRgb(0, 255, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullWidth ? c.fullWidth : "none");
        // Each pass labels its own copy, so no width text is carried over to the next pass.
        QImage handed = image.copy();
        if (c.fullWidth)
            handed.setText(QStringLiteral("fullWidth"), QLatin1String(c.fullWidth));
        QListWidgetItem item;
        FaceSelectionWidget::fillFaceItem(&item, face, handed);
        const QImage thumb = item.icon().pixmap(QSize(80, 80)).toImage();
        ASSERT_EQ(thumb.size(), QSize(80, 80));
        // The corners are checked as well as the middle, since a cut that is slightly off would
        // bring black in at an edge.
        for (QPoint p : {QPoint(0, 0), QPoint(40, 40), QPoint(79, 79)})
            EXPECT_EQ(thumb.pixel(p) & 0xFFFFFF, c.colour & 0xFFFFFF);
        EXPECT_EQ(item.data(Qt::UserRole).toInt(), 3);
        EXPECT_EQ(item.sizeHint(), QSize(92, 88));
    }
    // A face being edited shows its stored rectangle.
    face.editing = true;
    face.face.left = 0;
    face.face.top = 0;
    image.setText(QStringLiteral("fullWidth"), QStringLiteral("4000"));
    QListWidgetItem item;
    FaceSelectionWidget::fillFaceItem(&item, face, image);
    EXPECT_EQ(item.icon().pixmap(QSize(80, 80)).toImage().pixel(40, 40) & 0xFFFFFF, 0xFF0000u);
}

TEST(FaceSelectionWidget, TheSwitchesFollowTheFaceToolState)
{
    FaceSelectionWidget panel;
    Ui::FaceSelectionWidget* ui = panel.form();
    // The state is one object for the whole process, so the last line of this test switches
    // everything off again for the tests that follow.
    AppStateManager* state = AppStateManager::instance();
    ui->fdCheckBox->setChecked(true);
    EXPECT_TRUE(state->faceSelectionOn());
    EXPECT_TRUE(state->faceDetectionOn());
    EXPECT_FALSE(state->controlPointsOn());
    EXPECT_TRUE(ui->instructionLabel->text().contains(QLatin1String("Shows faces, eyes, and smiles")));
    // isHidden() tells whether the label itself was hidden. The panel is never shown here, so
    // isVisible() would be false in either case.
    EXPECT_FALSE(ui->instructionLabel->isHidden());
    // Control points and detection exclude each other: switching one on clears the other in the
    // state and in its check box.
    ui->controlPointsCheckBox->setChecked(true);
    EXPECT_TRUE(state->controlPointsOn());
    EXPECT_FALSE(state->faceDetectionOn());
    EXPECT_FALSE(ui->fdCheckBox->isChecked());
    EXPECT_TRUE(ui->instructionLabel->text().contains(QLatin1String("Click the left eye")));
    // The text is changed even though the label is hidden in this mode.
    EXPECT_TRUE(ui->instructionLabel->isHidden());
    // The mirrored state does not loop back into the state.
    QSignalSpy stateChanges(state, &AppStateManager::faceStateChanged);
    // One call must give one signal; the check box that follows the state must not write back and
    // cause a second.
    state->setFaceState(true, false, false);
    EXPECT_EQ(stateChanges.count(), 1);
    EXPECT_FALSE(ui->controlPointsCheckBox->isChecked());

    QSignalSpy points(&panel, &FaceSelectionWidget::faceControlPointsToggled);
    ui->controlPointsCheckBox->setChecked(true);
    ui->faceRadioButton->setChecked(true);
    ui->faceRadioButton->setChecked(false);  // no faces: it may go off
    // Three steps give two signals: true when the points go on, and false once the group goes off
    // and takes the points with it.
    ASSERT_EQ(points.count(), 2);
    EXPECT_TRUE(points.at(0).at(0).toBool());
    EXPECT_FALSE(points.at(1).at(0).toBool());
    EXPECT_FALSE(ui->faceRadioButton->isChecked());

    EXPECT_EQ(ui->verticalLayout_checkboxes->count(), 2);
    // The box is taken out of the layout as well as hidden, so the count falls from 2 to 1, and a
    // second call must not remove the remaining one.
    panel.hideFD();
    EXPECT_TRUE(ui->fdCheckBox->isHidden());
    EXPECT_EQ(ui->verticalLayout_checkboxes->count(), 1);
    panel.hideFD();  // once is enough; twice does no harm
    EXPECT_EQ(ui->verticalLayout_checkboxes->count(), 1);
    EXPECT_EQ(panel.showAction()->shortcut(), QKeySequence(Qt::Key_A));
    EXPECT_EQ(panel.width(), 305);
    state->setFaceState(false, false, false);
}

// The five panels beside a view of the loaded photograph, as the window shows them: a picture of
// the screen where the platform has one (written to LMV_PANEL_SHOT_DIR when that is set).
TEST_F(FaceSelectionOnAPhotograph, PictureOfThePanelsBesideThePhotograph)
{
    load("astronaut.png");
    QWidget window;
    window.setWindowTitle(QStringLiteral("face panels"));
    auto* row = new QHBoxLayout(&window);
    // Created without a parent; the layouts and the scroll area take the widgets over, so they are
    // destroyed together with the window.
    auto* area = new ImageArea;
    area->setMinimumSize(520, 520);
    row->addWidget(area, 1);
    auto* scroll = new QScrollArea;
    auto* column = new QWidget;
    auto* panels = new QVBoxLayout(column);
    auto* selection = new FaceSelectionWidget;
    auto* face = new FaceWidget;
    auto* eyes = new EyesWidget;
    auto* skin = new SkinWidget;
    auto* makeup = new MakeupWidget;
    // The list type is spelled out because the pointers have different types and none could be
    // deduced from them.
    for (QWidget* w : std::initializer_list<QWidget*>{selection, face, eyes, skin, makeup})
        panels->addWidget(w);
    panels->addStretch();
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(330);
    row->addWidget(scroll);
    QLMVParams stack;
    paneltest::makeStack(stack, [](LMVParams* p) {
        p->bGroupFace = p->fbTeethOn = p->bGroupEyes = p->fbCatchlightOn = p->bGroupSkin = p->bGroupMakeup = true;
        p->fbSkinToningOn = p->fbBlushOn = true;
    });
    // The selection panel is not in this list: it is filled from the face model further down, not
    // from the stack.
    for (LMVParamsFill* panel : std::initializer_list<LMVParamsFill*>{face, eyes, skin, makeup})
        panel->readParams(&stack);
    makeup->form()->skinSampler->form()->showButton->click();
    makeup->form()->blushSampler->form()->showButton->click();
    window.resize(900, 1400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    area->setLmvImage(m_image);
    area->addSFBLayer();
    selection->setSFBFacesModel(m_model);
    // From here on ui means the form of the panel inside the window; the fixture's own panel stays
    // without a model.
    ui = selection->form();
    ASSERT_EQ(ui->faceListWidget->count(), 1);
    ui->faceListWidget->setCurrentRow(0);
    // Several rounds, because handling one event can post more, such as a layout followed by a
    // repaint.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    quiet::drainEvents();
    QImage shot;
    // The offscreen platform has no real screen to copy, so the window renders itself below. The
    // same way is taken when a screen grab comes back null.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        shot = window.screen()->grabWindow(window.winId()).toImage();
    if (shot.isNull())
        shot = window.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("LMV_PANEL_SHOT_DIR");
    // An unset variable reads as an empty string, and then nothing is written to disk.
    if (!dir.isEmpty()) {
        // Platform and pixel ratio are part of the name, so runs on different ones do not
        // overwrite each other's picture.
        const QString name = QStringLiteral("face-panels-%1-dpr%2.png")
                                 .arg(QGuiApplication::platformName())
                                 .arg(window.devicePixelRatioF());
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
    }
    // The panel and the area let go of model and image while the window still exists and before
    // TearDown unloads the photograph.
    selection->setSFBFacesModel(nullptr);
    area->setLmvImage(SharedLmvImage());
}
