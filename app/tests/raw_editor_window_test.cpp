// The RAW editor window over photographs developed by the test raw library: the copies map on
// closing, synchronising forward, copy and paste of raw records, the sync controls, reloads after
// changes, recovery after a cancelled display load, and the window's own deletion.
#include "../../platform/tests/fakeraw/FakeDorrin.h"
#include "Histogram.h"
#include "ImageLoader.h"
#include "LoaderTestHelpers.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "ParameterHelpers.h"
#include "JobPostprocessingWidget.h"
#include "RAWAdjustmentsWidget.h"
#include "RAWWidgetForm.h"
#include "RawEditorWindow.h"
#include "RawEditorWindowForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace loadertest;

namespace {

FakeDorrinConfig* g_config = nullptr;
FakeDorrinResetFn g_reset = nullptr;
FakeDorrinLogFn g_log = nullptr;
LMVLIBHANDLE g_raw = nullptr;

// The application's look stands in for the style sheet the suite does not have yet.
const char* const kAppStyle = "QWidget { background-color: rgb(40, 40, 40); color: white; font-size: 11px; }";

bool same(const LMVRAWParams& a, const LMVRAWParams& b) { return a == b; }

struct RawEditor : ::testing::Test {
    static void SetUpTestSuite()
    {
        useStagedEngine();
        const std::wstring support = L"/support", cache = L"/cache";
        g_raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                   reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
        void* self = dlopen(FAKE_DORRIN_PATH, RTLD_LAZY | RTLD_NOLOAD);
        if (self) {
            g_config = static_cast<FakeDorrinConfig*>(dlsym(self, FAKE_DORRIN_CONFIG));
            g_reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
            g_log = reinterpret_cast<FakeDorrinLogFn>(dlsym(self, FAKE_DORRIN_LOG));
            dlclose(self);
        }
        Environment::setRawLibHandle(g_raw);
    }
    static void TearDownTestSuite()
    {
        // Documents still waiting for deletion hold raw developments of the library (their
        // platforms' open raw files): they go before it is unloaded.
        drain();
        QThreadPool::globalInstance()->waitForDone();
        Environment::setRawLibHandle(nullptr);
        LmvPlatformRawTerminate(g_raw);
    }

    QTemporaryDir dir;
    QList<SharedLmvImage> originals;
    QPointer<RawEditorWindow> window;

    void SetUp() override
    {
        ASSERT_NE(g_raw, nullptr);
        ASSERT_NE(g_config, nullptr);
        g_reset();
        g_config->wbFollowsSettings = true;
        g_config->model = "FX-1";
        g_config->lens = "50mm F1.8";
        g_config->exifCount = 3;  // up to the orientation: the pictures are upright
    }
    void TearDown() override
    {
        if (window)
            window->close();
        originals.clear();
        settleDeletes();
    }

    static void settleDeletes()
    {
        drain();
    }

    // Camera raw files that hold the photographs' pixels.
    QString rawFile(const char* photoName, const QString& name)
    {
        const QString path = dir.filePath(name);
        QImage(photo(photoName)).convertToFormat(QImage::Format_RGB888).save(path, "PPM");
        return path;
    }

    void open(int n, int selected = 0)
    {
        const char* names[] = {"rocket.jpg", "chelsea.png", "coffee.png", "astronaut.png"};
        for (int i = 0; i < n; ++i)
            originals << document(rawFile(names[i % 4], QStringLiteral("IMG_%1.cr2").arg(i)));
        window = new RawEditorWindow;
        window->setImages(originals, originals.value(selected));
        window->show();
    }

    // Whether the image is loaded once its loads have settled: nothing is left to run or to deliver.
    static bool quiet(const SharedLmvImage& image)
    {
        drain();
        return image->loadStatus() == LmvImage::EDITED_LOADED;
    }

    static int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    SharedLmvImage copy(int i) const { return window->fileManager()->images().at(i); }
    Ui_RawEditorWindow* ui() const { return window->form(); }

    // Waits until copy i is the current image and displayed.
    bool ready(int i)
    {
        return waitFor([&] {
            return window->currentImage() == copy(i) && window->displayedImage() == copy(i) &&
                   window->displayChain().isFinished();
        });
    }
    bool goTo(int i)
    {
        window->fileManager()->setCurrentFileIndex(i);
        return ready(i);
    }
};

}  // namespace

TEST_F(RawEditor, OpenMapsEveryOriginalToItsCopy)
{
    open(3);
    ASSERT_TRUE(ready(0));
    RawEditorCopies seen;
    int calls = 0;
    QObject::connect(window, &RawEditorWindow::closed, [&](RawEditorCopies changes) {
        seen = changes;
        ++calls;
    });
    ui()->openButton->click();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(seen.size(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(seen.contains(originals[i]));
        const SharedLmvImage c = seen.value(originals[i]);
        EXPECT_EQ(c, copy(i));
        EXPECT_EQ(c->filePath(), originals[i]->filePath());
        ASSERT_TRUE(c->rawParams());
        EXPECT_TRUE(c->rawParams()->bPreview);
        EXPECT_FALSE(originals[i]->rawParams()->bPreview);  // the originals are not touched
    }
    settleDeletes();
    EXPECT_TRUE(window.isNull());  // deleted once closed() was handled
}

// The selected image's copy becomes current; with none given, the first; with one not in the list,
// none (the copies keep the originals' order).
TEST_F(RawEditor, TheSelectedImageIsCurrentOrTheFirstWhenNoneIsGiven)
{
    struct Case {
        int selected, current;
    } const cases[] = {{2, 2}, {1, 1}, {-1, 0}};  // -1: no image selected
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        originals.clear();
        open(3, c.selected);
        ASSERT_TRUE(ready(c.current));
        EXPECT_EQ(window->fileManager()->currentFileIndex(), c.current);
        window->close();
        settleDeletes();
    }
    originals.clear();
    open(2);
    ASSERT_TRUE(ready(0));
    const SharedLmvImage stranger = document(rawFile("coffee.png", QStringLiteral("other.cr2")));
    window->setImages(originals, stranger);
    EXPECT_EQ(window->fileManager()->images().size(), 2);
    EXPECT_EQ(window->fileManager()->currentFileIndex(), -1);
    EXPECT_FALSE(window->currentImage());
}

TEST_F(RawEditor, CancelEscapeAndCloseGiveAnEmptyMap)
{
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        originals.clear();
        open(1);
        ASSERT_TRUE(ready(0));
        int calls = 0;
        RawEditorCopies seen{{originals[0], originals[0]}};
        QObject::connect(window, &RawEditorWindow::closed, [&](RawEditorCopies changes) {
            seen = changes;
            ++calls;
        });
        if (way == 0) {
            ui()->cancelButton->click();
        } else if (way == 1) {
            QApplication::setActiveWindow(window);
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            window->close();
        }
        window->close();  // a second close before the deletion announces nothing
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(seen.isEmpty());
        settleDeletes();
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(RawEditor, PanelShowsTheDevelopedImage)
{
    open(1);
    ASSERT_TRUE(ready(0));
    Ui_RAWWidget* raw = ui()->RawWidget->form();
    EXPECT_TRUE(ui()->RawWidget->rawSupported());
    EXPECT_EQ(raw->RawCameraLabel->text(), "Fakemaker FX-1");
    EXPECT_EQ(raw->RawLensLabel->text(), "50mm F1.8");
    EXPECT_TRUE(raw->RawRadioButton->isChecked());
    // As shot: the library's white balance read back.
    EXPECT_EQ(raw->RawTempSpinBox->value(), g_config->wbTemperature);
    EXPECT_EQ(raw->RawTintSpinBox->value(), g_config->wbTint);
    int lit = 0;
    for (int i = 0; i < 256; ++i)
        lit += ui()->histogram->view()->record().luminance[i] ? 1 : 0;
    EXPECT_GT(lit, 10);
}

TEST_F(RawEditor, SyncFromTheSecondOfFourChangesTheThirdAndFourthOnly)
{
    open(4);
    ASSERT_TRUE(ready(0));
    EXPECT_TRUE(ui()->syncTopButton->isEnabled());
    ASSERT_TRUE(goTo(1));
    const LMVRAWParams first = *copy(0)->rawParams();
    Ui_RAWWidget* raw = ui()->RawWidget->form();
    raw->RawExposureCheckBox->setChecked(true);
    static_cast<QDoubleSpinBox*>(raw->RawExposureDoubleSpinBox)->setValue(1.25);
    const QSharedPointer<LMVRAWParams> edited = copy(1)->rawParams();
    ASSERT_TRUE(edited->bExposure);
    ASSERT_FLOAT_EQ(edited->fExposure, 1.25f);
    EXPECT_TRUE(edited->bPreview);
    ui()->syncTopButton->click();
    for (int i : {2, 3}) {
        ASSERT_TRUE(copy(i)->rawParams());
        EXPECT_TRUE(same(*copy(i)->rawParams(), *edited)) << i;
        EXPECT_NE(copy(i)->rawParams(), edited);  // a copy of its own
    }
    EXPECT_TRUE(same(*copy(0)->rawParams(), first));
    // The sync controls: off on the last image, on before it.
    ASSERT_TRUE(goTo(3));
    for (QObject* c : {static_cast<QObject*>(ui()->syncTopButton), static_cast<QObject*>(ui()->syncButton),
                       static_cast<QObject*>(ui()->actionSync)})
        EXPECT_FALSE(c->property("enabled").toBool()) << c->objectName().toStdString();
    window->fileManager()->setCurrentFileIndex(2);
    drain();
    EXPECT_TRUE(ui()->syncButton->isEnabled());
    EXPECT_TRUE(ui()->actionSync->isEnabled());
}

TEST_F(RawEditor, SyncControlsAreOffForASingleImage)
{
    open(1);
    ASSERT_TRUE(ready(0));
    EXPECT_FALSE(ui()->syncTopButton->isEnabled());
    EXPECT_FALSE(ui()->actionSync->isEnabled());
}

TEST_F(RawEditor, CopyChangePasteRestoresAndAnEqualPasteReloadsNothing)
{
    open(2);
    ASSERT_TRUE(ready(0));
    EXPECT_FALSE(ui()->actionPasteSettings->isEnabled());
    Ui_RAWWidget* raw = ui()->RawWidget->form();
    raw->RawWBCheckBox->setChecked(true);
    raw->RawWBComboBox->setCurrentIndex(4);  // Cloudy
    ASSERT_EQ(copy(0)->rawParams()->iWB, 4);
    ui()->actionCopySettings->trigger();
    EXPECT_TRUE(ui()->actionPasteSettings->isEnabled());
    const LMVRAWParams copied = *copy(0)->rawParams();

    ASSERT_TRUE(copied.bExposure);
    raw->RawWBComboBox->setCurrentIndex(1);
    raw->RawExposureCheckBox->setChecked(false);
    ASSERT_FALSE(same(*copy(0)->rawParams(), copied));
    ui()->actionPasteSettings->trigger();
    EXPECT_TRUE(same(*copy(0)->rawParams(), copied));
    EXPECT_EQ(raw->RawWBComboBox->currentIndex(), 4);  // the controls follow the pasted record
    EXPECT_TRUE(raw->RawExposureCheckBox->isChecked());

    ASSERT_TRUE(quiet(copy(0)));
    // The development wrote the white balance it used into the record: copy that one.
    ui()->actionCopySettings->trigger();
    QSignalSpy states(copy(0).data(), &LmvImage::requestStateChange);
    QSignalSpy loads(copy(0).data(), &LmvImage::requestLoadStatusChange);
    ui()->actionPasteSettings->trigger();
    drain();
    EXPECT_EQ(states.size(), 0);
    EXPECT_EQ(loads.size(), 0);

    // Pasting onto the other image carries the whole record.
    const LMVRAWParams developed = *copy(0)->rawParams();
    ASSERT_TRUE(goTo(1));
    ui()->actionPasteSettings->trigger();
    EXPECT_TRUE(same(*copy(1)->rawParams(), developed));
}

// With no photograph open there is nothing to copy: the copy does nothing and paste stays off.
TEST_F(RawEditor, CopyWithNoImageOpenCopiesNothing)
{
    open(0);
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    ASSERT_TRUE(window->currentImage().isNull());
    ui()->actionCopySettings->trigger();
    EXPECT_FALSE(ui()->actionPasteSettings->isEnabled());
    ui()->actionPasteSettings->trigger();
    EXPECT_TRUE(window->currentImage().isNull());
}

// Before anything was copied a paste has nothing to give: the photograph keeps its record.
TEST_F(RawEditor, PasteBeforeAnyCopyKeepsTheRecord)
{
    open(1);
    ASSERT_TRUE(ready(0));
    ASSERT_TRUE(copy(0)->rawParams());
    const LMVRAWParams before = *copy(0)->rawParams();
    ui()->actionPasteSettings->trigger();
    ASSERT_TRUE(copy(0)->rawParams());
    EXPECT_TRUE(same(*copy(0)->rawParams(), before));
}

TEST_F(RawEditor, TwoQuickChangesReloadTwiceInOrder)
{
    open(1);
    ASSERT_TRUE(ready(0));
    Ui_RAWWidget* raw = ui()->RawWidget->form();
    ASSERT_TRUE(raw->RawExposureCheckBox->isChecked());
    ASSERT_TRUE(quiet(copy(0)));
    const std::string before = g_log();
    QSignalSpy edited(copy(0).data(), &LmvImage::requestImageChange);
    static_cast<QDoubleSpinBox*>(raw->RawExposureDoubleSpinBox)->setValue(0.5);
    static_cast<QDoubleSpinBox*>(raw->RawExposureDoubleSpinBox)->setValue(-1.0);
    ASSERT_TRUE(quiet(copy(0)));
    // Two reloads, one after the other; each develops the record as it is when its turn comes.
    const std::string after = std::string(g_log()).substr(before.size());
    const std::string opened = "dorrinOpenFileW " + copy(0)->filePath().toStdString() + "\n";
    EXPECT_EQ(count(after, opened), 2);
    EXPECT_EQ(count(after, "dorrinSetExposure -1\n"), 2);
    const size_t first = after.find(opened), second = after.find(opened, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(after.find("dorrinDeliverImage", first), std::string::npos);
    EXPECT_LT(after.find("dorrinDeliverImage", first), second);  // the first finished before the second opened
    int editedLow = 0;
    for (const QList<QVariant>& call : edited)
        editedLow += call.at(0).value<LmvImage::ImageTypes>() == LmvImage::EDITED_LOW_RES ? 1 : 0;
    EXPECT_GE(editedLow, 2);
    EXPECT_EQ(raw->RawExposureSlider->value(), -100);
    EXPECT_FLOAT_EQ(copy(0)->rawParams()->fExposure, -1.0f);
}

TEST_F(RawEditor, ACancelledDisplayLoadDoesNotStopLaterPages)
{
    open(3);
    ASSERT_TRUE(ready(0));
    // Every pool thread busy, so that the second image's decode waits and can be stopped.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore gate;
    QAtomicInt busy;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            busy.fetchAndAddOrdered(1);
            gate.acquire();
        });
    ASSERT_TRUE(waitFor([&] { return busy.loadAcquire() == threads; }));
    const SharedLmvImage second = copy(1);
    window->fileManager()->setCurrentFileIndex(1);
    const bool queued = waitFor([&] { return window->loader()->numPendingLoads() > 0; });
    window->loader()->unloadForDisplay(second);  // the display load of the second image ends cancelled
    gate.release(threads);
    ASSERT_TRUE(queued);
    ASSERT_TRUE(waitFor([&] { return window->displayChain().isFinished(); }));
    EXPECT_TRUE(window->displayChain().isCanceled());
    window->fileManager()->setCurrentFileIndex(2);
    EXPECT_TRUE(ready(2));
    EXPECT_EQ(copy(2)->visibilityStatus(), LmvImage::DISPLAYED);
}

// Quick steps display each image in turn, after the previous display request, and leave only
// the last one displayed.
TEST_F(RawEditor, QuickStepsDisplayInOrderAndHideThePrevious)
{
    open(4);
    ASSERT_TRUE(ready(0));
    QList<int> displayed;
    for (int i = 0; i < 4; ++i)
        QObject::connect(copy(i).data(), &LmvImage::requestVisibilityStatusChange, window,
                         [&displayed, i](LmvImage::VisibilityStatus status) {
                             if (status == LmvImage::DISPLAYED)
                                 displayed << i;
                         });
    for (int step = 1; step <= 3; ++step) {
        window->fileManager()->setCurrentFileIndex(step);
        QCoreApplication::processEvents();  // steps in quick succession
    }
    ASSERT_TRUE(ready(3));
    EXPECT_EQ(displayed, (QList<int>{1, 2, 3}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy(i)->visibilityStatus(), LmvImage::HIDDEN) << i;
    EXPECT_EQ(copy(3)->visibilityStatus(), LmvImage::DISPLAYED);
}

// Right and Left need the focus in the page view; Shift and an arrow act anywhere in the window.
TEST_F(RawEditor, ArrowKeysStepThroughTheImages)
{
    open(3);
    ASSERT_TRUE(ready(0));
    QApplication::setActiveWindow(window);
    OpenFileManager* files = window->fileManager();
    ui()->openButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    fireSingleShots();  // a delayed selection included
    EXPECT_EQ(files->currentFileIndex(), 0);
    ui()->pageGridView->setFocus();
    QTest::keyClick(ui()->pageGridView, Qt::Key_Right);
    fireSingleShots();  // a delayed selection included
    EXPECT_EQ(files->currentFileIndex(), 1);
    QTest::keyClick(ui()->pageGridView, Qt::Key_Left);
    fireSingleShots();  // a delayed selection included
    EXPECT_EQ(files->currentFileIndex(), 0);
    ui()->openButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    fireSingleShots();  // a delayed selection included
    EXPECT_EQ(files->currentFileIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ShiftModifier);
    fireSingleShots();  // a delayed selection included
    EXPECT_EQ(files->currentFileIndex(), 0);
    EXPECT_TRUE(ready(0));
}

TEST_F(RawEditor, TabHidesAndShowsBothSidePanels)
{
    open(1);
    ASSERT_TRUE(ready(0));
    QApplication::setActiveWindow(window);
    ui()->filmStripWidget->toggle(true);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(ui()->rightToolBar->isHidden());
    EXPECT_FALSE(ui()->filmStripWidget->toggled());
    EXPECT_EQ(ui()->rightToolBarToggle->arrowType(), Qt::LeftArrow);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(ui()->rightToolBar->isHidden());
    EXPECT_TRUE(ui()->filmStripWidget->toggled());
    EXPECT_TRUE(ui()->rightToolBarToggle->isChecked());
    // Panel hidden, strip shown: Tab hides the strip and keeps the panel hidden.
    ui()->rightToolBarToggle->click();
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_TRUE(ui()->rightToolBar->isHidden());
    EXPECT_FALSE(ui()->filmStripWidget->toggled());
    ui()->filmStripWidget->toggle(true);
}

// Three photographs developed by the test raw library, grabbed for a look (LMV_RAW_EDITOR_SHOTS).
TEST_F(RawEditor, Capture)
{
    open(3, 1);
    window->setStyleSheet(QLatin1String(kAppStyle));
    window->resize(1200, 760);
    ASSERT_TRUE(ready(1));
    drain();  // film-strip thumbnails
    const QPixmap shot = window->grab();
    EXPECT_FALSE(shot.isNull());
    const QString out = qEnvironmentVariable("LMV_RAW_EDITOR_SHOTS");
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(out).filePath("raw-editor.png")));
    }
}

// The main window's RAW panel beside a photograph developed by the test raw library, with the
// background-balancing panel under it (LMV_RAW_EDITOR_SHOTS).
TEST_F(RawEditor, CaptureAdjustmentsPanel)
{
    const QString path = rawFile("astronaut.png", "IMG_9.cr2");
    QLMVPlatform platform;
    LMVRAWParams developed = *LMV::DEFAULT_RAW_PARAMS;
    ASSERT_EQ(platform.loadImageFromFile(path, nullptr, 1200, nullptr, g_raw, &developed, {}), 0);
    bool isRaw = false;
    std::string camera, lens;
    int width = 0, height = 0;
    ASSERT_EQ(platform.getImageProperties(&isRaw, camera, lens, &width, &height), 0);
    EXPECT_TRUE(isRaw);
    QImage picture;
    ASSERT_EQ(platform.getImage(picture, true, false), 0);
    picture = picture.copy();

    QWidget host;
    host.setStyleSheet(QLatin1String(kAppStyle));
    auto* row = new QHBoxLayout(&host);
    auto* view = new QLabel(&host);
    view->setPixmap(QPixmap::fromImage(picture.scaledToWidth(480, Qt::SmoothTransformation)));
    row->addWidget(view, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* rawPanel = new RAWAdjustmentsWidget(&host);
    rawPanel->setObjectName(QStringLiteral("RawAdjustmentsWidget"));
    rawPanel->setRawProperties(isRaw, QString::fromStdString(camera), QString::fromStdString(lens));
    rawPanel->readParamsRaw(QSharedPointer<LMVRAWParams>::create(developed));
    auto* balancing = new JobPostprocessingWidget(&host);
    balancing->setBGBalEnabled(1);
    balancing->postApply(nullptr, nullptr);
    column->addWidget(rawPanel);
    column->addWidget(balancing);
    column->addStretch(1);
    row->addLayout(column);
    host.show();
    drain();
    EXPECT_TRUE(rawPanel->rawSupported());
    const QPixmap shot = host.grab();
    EXPECT_FALSE(shot.isNull());
    const QString out = qEnvironmentVariable("LMV_RAW_EDITOR_SHOTS");
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(out).filePath("raw-adjustments-panel.png")));
    }
}

// Escape in an open drop-down closes the list only; the window and its edits stay, and the
// next Escape closes the window as before.
TEST_F(RawEditor, EscapeInAnOpenDropDownClosesOnlyTheList)
{
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        originals.clear();
        open(2);
        ASSERT_TRUE(ready(0));
        QApplication::setActiveWindow(window);
        int calls = 0;
        RawEditorCopies seen;
        QObject::connect(window, &RawEditorWindow::closed, [&](RawEditorCopies changes) {
            seen = changes;
            ++calls;
        });
        Ui_RAWWidget* raw = ui()->RawWidget->form();
        raw->RawExposureCheckBox->setChecked(true);  // an edit that must survive
        ASSERT_TRUE(copy(0)->rawParams()->bExposure);
        raw->RawWBCheckBox->setChecked(true);
        QComboBox* combo = which == 0 ? raw->RawWBComboBox : ui()->openFileBrowser->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        combo->showPopup();
        drain();
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        drain();
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_TRUE(window->isVisible());

        // Without a list open, Escape still cancels the window.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Escape);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(seen.isEmpty());
        settleDeletes();
    }
}

// "Open" after an Escape in a list hands back the edit made before it.
TEST_F(RawEditor, EditSurvivesEscapeInADropDown)
{
    open(1);
    ASSERT_TRUE(ready(0));
    QApplication::setActiveWindow(window);
    RawEditorCopies seen;
    QObject::connect(window, &RawEditorWindow::closed, [&](RawEditorCopies changes) { seen = changes; });
    Ui_RAWWidget* raw = ui()->RawWidget->form();
    raw->RawExposureCheckBox->setChecked(true);
    raw->RawWBCheckBox->setChecked(true);
    raw->RawWBComboBox->setFocus();
    raw->RawWBComboBox->showPopup();
    drain();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    drain();
    ASSERT_FALSE(window.isNull());
    ui()->openButton->click();
    ASSERT_EQ(seen.size(), 1);
    ASSERT_TRUE(seen.value(originals[0])->rawParams());
    EXPECT_TRUE(seen.value(originals[0])->rawParams()->bExposure);
}

// Choosing a preset shows the temperature the raw development used for it.
TEST_F(RawEditor, TemperatureFollowsTheWhiteBalancePreset)
{
    open(1);
    ASSERT_TRUE(ready(0));
    Ui_RAWWidget* raw = ui()->RawWidget->form();
    raw->RawWBCheckBox->setChecked(true);
    ASSERT_TRUE(quiet(copy(0)));
    const int presets[][2] = {{3, 5200}, {1, 2850}, {5, 7000}};  // row, the test library's kelvin
    for (const auto& p : presets) {
        SCOPED_TRACE(p[0]);
        raw->RawWBComboBox->setCurrentIndex(p[0]);
        ASSERT_TRUE(quiet(copy(0)));
        EXPECT_TRUE(waitFor([&] { return raw->RawTempSpinBox->value() == p[1]; }));
        EXPECT_EQ(raw->RawTempSlider->value(), p[1]);
        EXPECT_EQ(raw->RawWBComboBox->currentIndex(), p[0]) << "the row stays";
    }
}

// The RAW editor develops each photograph at its full size from the start: its picture at the
// photograph's own size is there before any zoom asks for it.
TEST_F(RawEditor, APhotographIsOpenedAtItsFullSize)
{
    open(1);
    ASSERT_TRUE(ready(0));
    const SharedLmvImage image = copy(0);
    EXPECT_TRUE(image->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES));
    EXPECT_EQ(image->image(LmvImage::ORIGINAL_FULL_RES).size(), QImage(photo("rocket.jpg")).size());
}

// The RAW editor shows one photograph at a time: a page step (Shift and an arrow, or the
// browser's page buttons) moves by one photograph, and the page holds only the current one.
TEST_F(RawEditor, EveryPhotographIsAPageOfItsOwn)
{
    open(3);
    ASSERT_TRUE(ready(0));
    OpenFileManager* files = window->fileManager();
    EXPECT_EQ(files->lastPageNumber(), 2);
    QApplication::setActiveWindow(window);
    ui()->openButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return files->currentFileIndex() != 0; }));
    EXPECT_EQ(files->currentFileIndex(), 1);
    ASSERT_TRUE(ready(1));
    EXPECT_EQ(ui()->pageGridView->pageImages(), QList<SharedLmvImage>{copy(1)});
    emit ui()->openFileBrowser->requestNextPage();
    EXPECT_TRUE(waitFor([&] { return files->currentFileIndex() == 2; })) << files->currentFileIndex();
    emit ui()->openFileBrowser->requestPreviousPage();
    EXPECT_TRUE(waitFor([&] { return files->currentFileIndex() == 1; })) << files->currentFileIndex();
    ASSERT_TRUE(ready(1));
}
