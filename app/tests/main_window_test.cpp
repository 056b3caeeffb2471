// The correction window over real photographs: what each option changes at construction, the
// stored view and geometry, paging with the loads settling, and edits as undoable changes. With
// LMV_CAPTURE_DIR set, the windows are written there for looking at.
#include "MainWindow.h"
#include "MainWindowForm.h"

#include "ApiExport.h"
#include "AppStateManager.h"
#include "ExternalEditorWatcher.h"
#include "FilmStripThumbsCache.h"
#include "FilmStripWidget.h"
#include "FloatingWidget.h"
#include "FloatingWidgetForm.h"
#include "ILMVAIEngine.h"
#include "ImageArea.h"
#include "GraduatedFilterWidget.h"
#include "ImageLoader.h"
#include "JobPostprocessingWidget.h"
#include <QCheckBox>
#include "PageItemWidget.h"
#include "PageItemWidgetForm.h"
#include "SingleImageArea.h"
#include "ToneWidget.h"
#include "PresetCarousel.h"
#include "ApplicationFont.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"
#include "waitingspinnerwidget.h"
#include "Launch.h"
#include "LoaderTestHelpers.h"
#include "MainWindowTestHelpers.h"
#include "OpenFileManager.h"
#include "JobConfiguration.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetModel.h"
#include "PresetModelTestHelpers.h"
#include "PresetWidget.h"
#include "ThumbnailProcessor.h"
#include "PresetManager.h"
#include "PresetWidgetForm.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSpinBox>
#include <QSettings>
#include <QComboBox>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamWriter>
#include <QUndoGroup>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <functional>
#include <cstdio>

#include <unistd.h>
#include "../../rawlib/testsupport/FileDialogAnswer.h"

using namespace loadertest;

// The application bundle's registration (built-in presets, pictograms), made by rcc.
int qInitResources_resources();
int qCleanupResources_resources();

namespace {

void capture(QWidget& window, const QString& name)
{
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("LMV_CAPTURE_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
    }
}

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        useStagedEngine();
        Environment::setSupportedFileTypes({"jpg", "tif", "png"});
        Environment::setIsPhotoshopPlugin(false);  // a plug-in window of an earlier test announced it
        QSettings s;
        for (const char* key : {"ViewMode", "WindowGemetry", "WindowState", "favorite-presets", "PresetPanelView",
                                "ShowWhitesClipping", "ShowBlacksClipping"})
            s.remove(QLatin1String(key));
    }
    void TearDown() override { Environment::setSupportedFileTypes({}); }

};

TEST_F(MainWindowFixture, DefaultOptionsGiveThePlugInWindow)
{
    MainWindow w(nullptr, nullptr, new MainWindowOptions);
    w.show();
    Ui_MainWindow* ui = w.form();
    EXPECT_TRUE(w.canShow());
    EXPECT_FALSE(ui->menubar->isVisible());
    EXPECT_FALSE(ui->RawAdjustmentsWidget->isVisible());
    EXPECT_FALSE(ui->cropWidget->isVisible());
    EXPECT_FALSE(ui->jobPostprocessingWidget->isVisible());
    EXPECT_FALSE(ui->openFileBrowser->isVisible());
    EXPECT_FALSE(ui->filmStripWidget->isVisible());
    EXPECT_FALSE(ui->nUpViewButton->isVisible());
    EXPECT_TRUE(ui->applyButton->isVisible());
    EXPECT_EQ(ui->applyButton->text(), "Apply");  // the form's texts stay in plug-in mode
    EXPECT_EQ(ui->cancelButton->text(), "Cancel");
    EXPECT_TRUE(ui->hwlButtonMainwindow->isVisible());
    EXPECT_TRUE(ui->actionSave->isVisible());
    EXPECT_TRUE(ui->actionSaveAll->isVisible());
    EXPECT_TRUE(ui->actionExport_To_API->isVisible());  // turned on by the window itself
    EXPECT_TRUE(w.options().hasFaceDetectionControls);
    EXPECT_FALSE(ui->actionHelpPartner->isVisible());
    EXPECT_EQ(w.fileManager()->pageSize(), 1);
}

TEST_F(MainWindowFixture, StandaloneOptionsShowTheirControlsAndNameTheSaveButton)
{
    struct Case {
        QStringList files;
        const char* apply;
    };
    for (const Case& c : {Case{{photo("rocket.jpg")}, "Save"}, Case{{photo("rocket.jpg"), photo("coffee.png")}, "Save All"}}) {
        MainWindow w(nullptr, nullptr, standaloneOptions(c.files));
        w.show();
        Ui_MainWindow* ui = w.form();
        EXPECT_EQ(ui->applyButton->text(), c.apply);
        EXPECT_EQ(ui->cancelButton->text(), "Close");
        EXPECT_TRUE(ui->RawAdjustmentsWidget->isVisibleTo(ui->rightToolbarScrollAreaContents));
        EXPECT_TRUE(ui->cropWidget->isVisibleTo(ui->rightToolbarScrollAreaContents));
        EXPECT_TRUE(ui->openFileBrowser->isVisible());
        EXPECT_TRUE(ui->menubar->isVisible());
        EXPECT_EQ(w.fileManager()->files().size(), c.files.size());
        EXPECT_EQ(w.fileManager()->defaultPreset()->name("en"), "Zentro '21");
        ASSERT_TRUE(settled(w));
    }
}

TEST_F(MainWindowFixture, PanelsHiddenAtConstructionLeaveTheLayout)
{
    auto* o = standaloneOptions({});
    o->hideToolEyes = true;
    o->hideToolMakeup = true;
    MainWindow w(nullptr, nullptr, o);
    EXPECT_EQ(w.form()->verticalLayout_5->indexOf(w.form()->eyesWidget), -1);
    EXPECT_EQ(w.form()->verticalLayout_5->indexOf(w.form()->makeupWidget), -1);
    EXPECT_NE(w.form()->verticalLayout_5->indexOf(w.form()->skinWidget), -1);
}

TEST_F(MainWindowFixture, UnsupportedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QString shown;
    auto answer = [&shown](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        shown = box ? box->objectName() + ": " + box->text() : QString();
        d->accept();
    };
    presetview::answerNextDialog(answer);
    MainWindow w(nullptr, nullptr, standaloneOptions({text, photo("rocket.jpg")}));
    EXPECT_TRUE(w.canShow());
    EXPECT_EQ(shown, "largeMessageBox: One or more files are in unsupported format");
    EXPECT_EQ(w.fileManager()->files(), QStringList{photo("rocket.jpg")});

    // A folder: its files are added, not its subfolders; the text file raises the message once.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    ASSERT_TRUE(QFile::copy(photo("coffee.png"), dir.filePath("b.PNG")));
    shown.clear();
    presetview::answerNextDialog(answer);
    w.addFiles({dir.path()});
    EXPECT_EQ(shown, "largeMessageBox: One or more files are in unsupported format");
    EXPECT_EQ(w.fileManager()->files(), (QStringList{photo("rocket.jpg"), dir.filePath("b.PNG")}));
}

TEST_F(MainWindowFixture, StoredViewModeAndMissingGeometry)
{
    QSettings().setValue("ViewMode", 1);
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    EXPECT_TRUE(w.form()->doubleViewButton->isChecked());
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);

    QSettings().setValue("ViewMode", 7);
    MainWindow other(nullptr, nullptr, standaloneOptions({}));
    EXPECT_FALSE(other.form()->singleViewButton->isChecked());
    EXPECT_FALSE(other.form()->doubleViewButton->isChecked());
}

TEST_F(MainWindowFixture, FirstStartDefaultsAndGeometryOnlyWithItsState)
{
    QSettings s;
    for (const char* key : {"leftToolBar", "rightToolBar", "ShowNavigator", "ShowAllQuickCorrect"})
        s.remove(QLatin1String(key));
    QByteArray geometry, state;
    QSize stored;
    {
        MainWindow w(nullptr, nullptr, standaloneOptions({}));
        Ui_MainWindow* ui = w.form();
        w.show();
        EXPECT_TRUE(ui->left_toolbar->isVisible());
        EXPECT_TRUE(ui->right_toolbar->isVisible());
        EXPECT_FALSE(w.findChild<FloatingWidget*>()->isVisible());
        EXPECT_TRUE(ui->showButton->isChecked());
        EXPECT_TRUE(ui->toggleQuickCorrectButton->isChecked());
        EXPECT_TRUE(ui->singleViewButton->isChecked());
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        EXPECT_FALSE(s.value("ShowWhitesClipping").toBool());
        EXPECT_FALSE(s.value("ShowBlacksClipping").toBool());
        w.showNormal();
        w.setGeometry(40, 50, 1300, 800);
        stored = w.size();
        geometry = w.saveGeometry();
        state = w.saveState(0);
    }
    struct Case {
        bool geometry, state, maximised;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{true, true, false}}) {
        s.remove("WindowGemetry");
        s.remove("WindowState");
        if (c.geometry)
            s.setValue("WindowGemetry", geometry);
        if (c.state)
            s.setValue("WindowState", state);
        MainWindow w(nullptr, nullptr, standaloneOptions({}));
        EXPECT_EQ(bool(w.windowState() & Qt::WindowMaximized), c.maximised) << c.geometry << c.state;
        if (!c.maximised) {
            EXPECT_EQ(w.size(), stored);
        }
    }
}

// The preset the window starts with: the named one, else the last-used preset file's, matched to
// the catalogue when its stack is there.
TEST_F(MainWindowFixture, DefaultPresetFromTheNameOrTheLastUsedFile)
{
    QSharedPointer<Preset> first, second;
    {
        MainWindow probe(nullptr, nullptr, standaloneOptions({}));
        first = probe.presetManager()->theVeryFirstPreset();
        second = first->group->presets().value(1);
    }
    ASSERT_TRUE(second);
    auto profile = [](const QSharedPointer<Preset>& preset, int redShift) {
        QSharedPointer<Preset> copy(new Preset);
        copy->copyValues(preset);
        if (redShift) {
            copy->paramsStack()->params(0)->bGroupQuickCorrect = true;
            copy->paramsStack()->params(0)->iDeltaR += redShift;
        }
        QByteArray xml;
        QXmlStreamWriter writer(&xml);
        writer.writeStartDocument();
        copy->toXml(writer);
        writer.writeEndDocument();
        return xml;
    };
    struct Case {
        const char* what;
        QString name;
        QByteArray lastUsed;  // empty: no file
        QString expected;     // the chosen preset's name
        bool inCatalogue;
    };
    const Case cases[] = {
        {"named", second->name(), profile(first, 0), second->name(), true},
        {"named but missing", "No Such Preset", QByteArray(), first->name(), true},
        {"nothing", QString(), QByteArray(), first->name(), true},
        {"last used, stored", QString(), profile(second, 0), second->name(), true},
        {"last used, edited", QString(), profile(second, 7), second->name(), false},
        {"a group file", QString(), "<profiles><profile/></profiles>", first->name(), true},
        {"not well-formed", QString(), "<profile><name>", first->name(), true},
    };
    const QString path = Environment::getLastPresetFilePath();
    for (const Case& c : cases) {
        QFile::remove(path);
        if (!c.lastUsed.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.lastUsed);
        }
        auto* o = standaloneOptions({});
        o->defaultPresetName = c.name;
        MainWindow w(nullptr, nullptr, o);
        QSharedPointer<Preset> chosen = w.fileManager()->defaultPreset();
        ASSERT_TRUE(chosen) << c.what;
        EXPECT_EQ(chosen->name(), c.expected) << c.what;
        EXPECT_EQ(w.presetManager()->findMatchingToParams(chosen->paramsStack()) == chosen, c.inCatalogue) << c.what;
    }
    QFile::remove(path);
}

// A scene classifier of the tests: one category group of one preset.
class SceneClassifier : public ILMVAIEngine {
public:
    bool GetCategoryPresets(int* size, char* buffer) override
    {
        const QByteArray xml = "<?xml version=\"1.0\"?><profiles><group uuid=\"scenes-1\"><names><name lang=\"en\">"
                               "Scenes</name></names><profile><names><name lang=\"en\">Sky</name></names><uid>3</uid>"
                               "</profile></group></profiles>";
        if (!buffer) {
            *size = xml.size() + 1;
            return true;
        }
        std::memcpy(buffer, xml.constData(), size_t(xml.size()));
        return true;
    }
};

TEST_F(MainWindowFixture, MovedScenePresetsAreAnnouncedOnceTheLoopRuns)
{
    QDir presets(Environment::presetsLocation());
    ASSERT_TRUE(presets.mkpath("."));
    QFile old(presets.filePath("Scenes.preset"));  // an older category group holding a preset of the user's
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("<?xml version=\"1.0\"?><profiles><group uuid=\"scenes-0\"><names><name lang=\"en\">Scenes</name>"
              "</names><profile><names><name lang=\"en\">Mine</name></names><uid>9</uid></profile></group>"
              "</profiles>");
    old.close();
    SceneClassifier classifier;
    Environment::setAiEngine(&classifier);
    QString shown;
    {
        MainWindow w(nullptr, nullptr, standaloneOptions({}));
        Environment::setAiEngine(nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // not during construction
        presetview::answerNextDialog([&shown](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            shown = box ? box->objectName() + "|" + box->windowTitle() + "|" + box->text() : QString();
            d->accept();
        });
        ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    }
    EXPECT_TRUE(shown.startsWith("smallMessageBox|New Scene Detection Presets|<p><h3>Scene Detection just got better!"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("<li>Scenes Copy</li>")) << shown.toStdString();
    for (const QString& name : presets.entryList({"*.preset"}, QDir::Files))
        presets.remove(name);
}

TEST_F(MainWindowFixture, TeardownStoresGeometryAndFavourites)
{
    {
        MainWindow w(nullptr, nullptr, standaloneOptions({}));
        auto preset = w.presetManager()->theVeryFirstPreset();
        w.form()->presetWidget->presetFavorited(preset, true);
        QSettings().remove("favorite-presets");
        // two cursors stacked over the window (not the cross, which the face selection takes back as its
        // own): the teardown takes one away, once
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QSettings s;
    EXPECT_FALSE(s.value("WindowGemetry").toByteArray().isEmpty());
    EXPECT_FALSE(s.value("WindowState").toByteArray().isEmpty());
    s.beginGroup("favorite-presets");
    EXPECT_EQ(s.childKeys().size(), 1);
}

TEST_F(MainWindowFixture, PagingThreePhotographsInBothViews)
{
    const QStringList files = {photo("rocket.jpg"), photo("chelsea.png"), photo("coffee.png")};
    MainWindow w(nullptr, nullptr, standaloneOptions(files));
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.currentImage()->filePath(), files.at(0));
    drain();
    capture(w, QStringLiteral("main-single-rocket.png"));

    QSignalSpy loaded(&w, &MainWindow::pageLoaded);
    int stale = 0;
    QObject::connect(&w, &MainWindow::pageLoaded, [&](QList<SharedLmvImage> page) {
        if (page != w.fileManager()->imagesOnCurrentPage())
            ++stale;
    });
    // Rapid paging: the next page is asked for while the one before still loads; the
    // newest page is the one shown in the end, and a page no longer current is never announced.
    // The second page is asked for as the window starts the first one's load, in the same turn of
    // the event loop (a polling wait could look only after a small photograph had loaded).
    bool askedWhileLoading = false;
    QMetaObject::Connection started = QObject::connect(
        w.fileManager(), &OpenFileManager::currentPageChanged, &w,
        [&](QList<SharedLmvImage>) {
            if (askedWhileLoading || w.fileManager()->currentFileIndex() != 1 || !w.pageLoading())
                return;
            askedWhileLoading = true;
            w.form()->actionNextPage->trigger();
        },
        Qt::QueuedConnection);  // queued after the window's own, so the page's load has begun
    w.form()->actionNextPage->trigger();
    ASSERT_TRUE(waitFor([&] { return askedWhileLoading; }));
    QObject::disconnect(started);
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->currentFileIndex() == 2; }));
    ASSERT_TRUE(settled(w));
    ASSERT_FALSE(loaded.isEmpty());
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(loaded.last().at(0).value<QList<SharedLmvImage>>(), w.fileManager()->imagesOnCurrentPage());
    EXPECT_EQ(w.currentImage()->filePath(), files.at(2));
    w.form()->doubleViewButton->click();
    drain();
    capture(w, QStringLiteral("main-before-after-coffee.png"));
    EXPECT_EQ(QSettings().value("ViewMode").toInt(), 1);

    // Preloads follow the page and wrap around the end of the list.
    QList<SharedLmvImage> page{w.fileManager()->images().at(2)};
    EXPECT_EQ(w.getImagesToPreload(page),
              (QList<SharedLmvImage>{w.fileManager()->images().at(0), w.fileManager()->images().at(1)}));

    w.form()->presetWidget->form()->listViewButton->click();
    drain();
    capture(w, QStringLiteral("main-preset-list.png"));
    w.form()->presetWidget->form()->thumbnailViewButton->click();
    drain();
    capture(w, QStringLiteral("main-preset-tiles.png"));
}

TEST_F(MainWindowFixture, SixUpPageWithMultipleMotifs)
{
    const QStringList files = {photo("rocket.jpg"), photo("chelsea.png"), photo("coffee.png"), photo("astronaut.png"),
                               photo("chelsea_orient6.jpg"), photo("rocket_sky.png")};
    auto* o = standaloneOptions(files);
    o->supportsMultipleMotifsOnScreen = true;
    // The largest ratio the record holds: times six it is still a budget, not a negative number.
    o->preloadSizeRatio = std::numeric_limits<qint32>::max();
    MainWindow w(nullptr, nullptr, o);
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(settled(w));
    EXPECT_TRUE(w.form()->nUpViewButton->isVisible());
    w.form()->nUpViewButton->click();
    EXPECT_EQ(w.fileManager()->pageSize(), N_UP_VIEW_PAGE_SIZE);
    ASSERT_TRUE(waitFor([&] { return w.form()->pageGridView->pageImages().size() == 6; }));
    ASSERT_TRUE(settled(w));
    drain();
    capture(w, QStringLiteral("main-6up.png"));
    QSettings().remove("ViewMode");

    w.on_histogramClippingChanged(true, false);  // every item of the page shows it
    for (ImageArea* area : w.form()->pageGridView->imageAreas()) {
        auto* view = qobject_cast<SingleImageArea*>(area->imageArea());
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->showsWhitesClipping());
        EXPECT_FALSE(view->showsBlacksClipping());
    }
    EXPECT_EQ(w.form()->pageGridView->imageAreas().size(), 6);
    // Six to a page: the preload budget is the ratio times six, so the walk from one photograph
    // takes the five others.
    const QList<SharedLmvImage> open = w.fileManager()->images();
    EXPECT_EQ(w.getImagesToPreload({open.at(0)}), open.mid(1));
    EXPECT_EQ(w.getImagesToPreload(w.fileManager()->imagesOnCurrentPage()), open.mid(0, 5));
    EXPECT_TRUE(QSettings().value("ShowWhitesClipping").toBool());
    EXPECT_FALSE(QSettings().value("ShowBlacksClipping").toBool());
}

TEST_F(MainWindowFixture, EditsAreUndoableChanges)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    QUndoStack* stack = image->undoStack();
    ASSERT_EQ(w.undoGroup()->activeStack(), stack);
    const int before = stack->count();

    // A slider drag: moving values merge, the final release records nothing more.
    for (int v : {101, 104, 110})
        w.on_uberChanged(v, true);
    w.on_uberChanged(110, false);
    EXPECT_EQ(stack->count(), before + 1);

    // Exposure +3 then -5 from zero: the finishing exposure carries the negative result.
    w.changeExposure(image, 0, true);
    w.changeExposure(image, 3);
    w.changeExposure(image, -5);
    const LMVParams* main = image->preset()->paramsStack()->params(0);
    EXPECT_EQ(main->strength, 0);
    EXPECT_FALSE(main->exposureOn);
    EXPECT_EQ(main->iFinishExposure, -2);
    EXPECT_TRUE(main->bFinishExposure);
    w.changeExposure(SharedLmvImage(), 5);  // no image: nothing

    // A built-in preset from the carousel, then undone.
    QSharedPointer<Preset> first = w.presetManager()->theVeryFirstPreset();
    const int count = stack->count();
    emit w.form()->presetCarousel->requestActivatePreset(first);
    EXPECT_EQ(image->preset(), first);
    EXPECT_EQ(stack->count(), count + 1);
    drain();
    capture(w, QStringLiteral("main-carousel-preset.png"));
    stack->undo();
    EXPECT_NE(image->preset(), first);
    drain();
    capture(w, QStringLiteral("main-carousel-undone.png"));

    // Pasting a stored preset's stack selects that preset.
    image->setPreset(first, QStringLiteral("x"), IMMEDIATE);
    w.form()->actionCopySettings->trigger();
    EXPECT_TRUE(w.form()->actionPasteSettings->isEnabled());
    w.changeExposure(image, 20, true);
    ASSERT_NE(image->preset(), first);
    w.form()->actionPasteSettings->trigger();
    EXPECT_EQ(image->preset(), w.presetManager()->findMatchingToParams(first->paramsStack()));
}

}  // namespace

namespace {
TEST_F(MainWindowFixture, QuickCorrectClicksPickOneOfSevenActions)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    QList<QAction*> seven;
    QList<QAction*> fired;
    for (int i = 0; i < 7; ++i) {
        auto* a = new QAction(&w);
        QObject::connect(a, &QAction::triggered, [a, &fired]() { fired << a; });
        seven << a;
    }
    enum { Inc, Dec, Increase, Decrease, Min, Max, Reset, None };
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, Increase},   {Qt::RightButton, Qt::NoModifier, Decrease},
        {Qt::LeftButton, Qt::ShiftModifier, Inc},     {Qt::RightButton, Qt::ShiftModifier, Dec},
        {Qt::LeftButton, Qt::AltModifier, Min},       {Qt::RightButton, Qt::AltModifier, Max},
        {Qt::LeftButton, Qt::ControlModifier, Reset}, {Qt::RightButton, Qt::ControlModifier, Reset},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, Inc},
        {Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier, Min},
        {Qt::LeftButton, Qt::MetaModifier, None},     {Qt::MiddleButton, Qt::NoModifier, None},
        {Qt::MiddleButton, Qt::ShiftModifier, None},
    };
    for (const Case& c : cases) {
        fired.clear();
        w.performQuickCorrect(c.button, c.modifiers, seven[0], seven[1], seven[2], seven[3], seven[4], seven[5],
                              seven[6]);
        if (c.expected == None) {
            EXPECT_TRUE(fired.isEmpty()) << int(c.button) << " " << int(c.modifiers);
        } else {
            ASSERT_EQ(fired.size(), 1) << int(c.button) << " " << int(c.modifiers);
            EXPECT_EQ(fired.first(), seven[c.expected]) << int(c.button) << " " << int(c.modifiers);
        }
    }
}

TEST_F(MainWindowFixture, ChannelKeysSaturateAndExposureClicksSetTheBounds)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    auto main = [&image]() { return image->preset()->paramsStack()->params(0); };
    const QList<QAction*> red = w.quickCorrectActions(QC_RED);
    ASSERT_EQ(red.size(), 7);
    EXPECT_EQ(red[2]->shortcut(), QKeySequence(Qt::Key_Comma));

    LMVParams p = *main();
    p.iDeltaR = 253;
    image->setCorrectionParams(p, QStringLiteral("x"), IMMEDIATE);
    red[2]->trigger();  // comma: +5
    EXPECT_EQ(main()->iDeltaR, 255);
    EXPECT_TRUE(main()->bGroupQuickCorrect);
    const int count = image->undoStack()->count();
    red[2]->trigger();
    EXPECT_EQ(main()->iDeltaR, 255);
    EXPECT_EQ(image->undoStack()->count(), count);  // unchanged: no undo entry
    p = *main();
    p.iDeltaR = -252;
    image->setCorrectionParams(p, QStringLiteral("x"), IMMEDIATE);
    red[3]->trigger();  // Shift+comma: -5
    EXPECT_EQ(main()->iDeltaR, -255);

    const QList<QAction*> exposure = w.quickCorrectActions(QC_EXPOSURE);
    w.performQuickCorrect(Qt::RightButton, Qt::AltModifier, exposure[0], exposure[1], exposure[2], exposure[3],
                          exposure[4], exposure[5], exposure[6]);
    EXPECT_EQ(main()->strength, 150);
    w.performQuickCorrect(Qt::LeftButton, Qt::AltModifier, exposure[0], exposure[1], exposure[2], exposure[3],
                          exposure[4], exposure[5], exposure[6]);
    EXPECT_EQ(main()->iFinishExposure, -100);

    const QList<QAction*> strength = w.quickCorrectActions(QC_STRENGTH);
    strength[5]->trigger();
    EXPECT_EQ(image->uber()->uberStrength, 200);
    EXPECT_EQ(w.form()->strengthWidget->value(), 200);
    strength[2]->trigger();  // ] past the top stays at 200
    EXPECT_EQ(image->uber()->uberStrength, 200);
}

// Each channel's seven actions move its own field only: one and five each way, the two bounds and
// zero; each with its key.
TEST_F(MainWindowFixture, EachChannelsSevenActionsAndTheirKeys)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    auto main = [&image]() { return image->preset()->paramsStack()->params(0); };
    struct Channel {
        QuickCorrectAction target;
        int32_t LMVParams::*field;
        Qt::Key key;
    } const channels[] = {{QC_RED, &LMVParams::iDeltaR, Qt::Key_Comma},
                          {QC_GREEN, &LMVParams::iDeltaG, Qt::Key_Period},
                          {QC_BLUE, &LMVParams::iDeltaB, Qt::Key_Slash}};
    const int expected[7] = {11, 9, 15, 5, -255, 255, 0};
    for (const Channel& c : channels) {
        const QList<QAction*> a = w.quickCorrectActions(c.target);
        ASSERT_EQ(a.size(), 7);
        EXPECT_EQ(a[0]->shortcut(), QKeySequence(Qt::ALT + c.key));
        EXPECT_EQ(a[1]->shortcut(), QKeySequence(Qt::ALT + Qt::SHIFT + c.key));
        EXPECT_EQ(a[2]->shortcut(), QKeySequence(c.key));
        EXPECT_EQ(a[3]->shortcut(), QKeySequence(Qt::SHIFT + c.key));
        for (int i = 0; i < 7; ++i) {
            LMVParams p = *main();
            p.iDeltaR = p.iDeltaG = p.iDeltaB = 10;
            p.bGroupQuickCorrect = false;
            image->setCorrectionParams(p, QStringLiteral("x"), IMMEDIATE);
            a[i]->trigger();
            for (const Channel& other : channels)
                EXPECT_EQ(main()->*other.field, &other == &c ? expected[i] : 10)
                    << "action " << i << " of channel " << int(c.target) << ", field of " << int(other.target);
            EXPECT_TRUE(main()->bGroupQuickCorrect) << i;
        }
    }
}

// The strength's seven actions: one and five each way from the shown value, none, most, and the
// default; its keys are the brackets.
TEST_F(MainWindowFixture, TheStrengthsSevenActionsAndTheirKeys)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    const QList<QAction*> a = w.quickCorrectActions(QC_STRENGTH);
    ASSERT_EQ(a.size(), 7);
    EXPECT_EQ(a[0]->shortcut(), QKeySequence(Qt::ALT + Qt::Key_BracketRight));
    EXPECT_EQ(a[1]->shortcut(), QKeySequence(Qt::ALT + Qt::Key_BracketLeft));
    EXPECT_EQ(a[2]->shortcut(), QKeySequence(Qt::Key_BracketRight));
    EXPECT_EQ(a[3]->shortcut(), QKeySequence(Qt::Key_BracketLeft));
    const int expected[7] = {51, 49, 55, 45, 0, 200, 100};
    for (int i = 0; i < 7; ++i) {
        a[6]->trigger();
        a[4]->trigger();
        for (int k = 0; k < 10; ++k)
            a[2]->trigger();  // from none, ten steps of five: 50
        ASSERT_EQ(image->uber()->uberStrength, 50) << i;
        ASSERT_EQ(w.form()->strengthWidget->value(), 50) << i;
        a[i]->trigger();
        EXPECT_EQ(image->uber()->uberStrength, expected[i]) << "action " << i;
        EXPECT_EQ(w.form()->strengthWidget->value(), expected[i]) << "action " << i;
    }
    a[4]->trigger();
    a[3]->trigger();  // [ below none stays at none
    EXPECT_EQ(image->uber()->uberStrength, 0);
}

// With quick-correct buttons, the toggle shows every cell's row or only the active cell's (the
// others keep their room) and is remembered; without them no row and no bar shows.
TEST_F(MainWindowFixture, QuickCorrectRowsFollowTheToggleAndTheOption)
{
    const QStringList files = {photo("rocket.jpg"), photo("chelsea.png"), photo("coffee.png")};
    auto* o = standaloneOptions(files);
    o->hasQuickCorrectButtons = true;
    MainWindow w(nullptr, nullptr, o);
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(settled(w));
    w.form()->nUpViewButton->click();
    PageGridView* grid = w.form()->pageGridView;
    ASSERT_TRUE(waitFor([&] { return grid->pageImages().size() == 3; }));
    ASSERT_TRUE(settled(w));
    QSettings().remove("ViewMode");
    auto rows = [grid] {
        QString out;
        for (int i = 0; i < 3; ++i)
            out += grid->cells().at(i)->form()->quickCorrectButtons->isVisibleTo(grid) ? '1' : '0';
        return out;
    };
    EXPECT_TRUE(w.form()->quickCorrectWidget->isEnabled());
    EXPECT_TRUE(w.form()->quickCorrectWidget->isVisibleTo(&w));
    for (bool all : {false, true, false}) {
        w.form()->toggleQuickCorrectButton->setChecked(all);
        EXPECT_EQ(rows(), all ? "111" : "100") << all;
        EXPECT_EQ(QSettings().value("ShowAllQuickCorrect").toBool(), all);
        if (!all) {
            EXPECT_TRUE(grid->cells().at(1)->form()->quickCorrectButtons->sizePolicy().retainSizeWhenHidden());
        }
    }
    QSettings().remove("ShowAllQuickCorrect");

    MainWindow plain(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    plain.showNormal();
    ASSERT_TRUE(settled(plain));
    EXPECT_FALSE(plain.form()->quickCorrectWidget->isEnabled());
    EXPECT_FALSE(plain.form()->quickCorrectWidget->isVisibleTo(&plain));
    for (bool all : {true, false}) {
        plain.form()->toggleQuickCorrectButton->setChecked(all);
        EXPECT_FALSE(plain.form()->pageGridView->cells().at(0)->form()->quickCorrectButtons->isVisibleTo(
            plain.form()->pageGridView))
            << all;
    }
    QSettings().remove("ShowAllQuickCorrect");
}

TEST_F(MainWindowFixture, ShiftTabCyclesTheToolBars)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    w.show();
    QAction* cycle = w.findChild<QAction*>("toggleRightPanelAction");
    ASSERT_TRUE(cycle);
    auto state = [&w]() {
        return QPair<bool, bool>(w.form()->left_toolbar->isVisible(), w.form()->right_toolbar->isVisible());
    };
    ASSERT_EQ(state(), qMakePair(true, true));
    const QPair<bool, bool> expected[] = {{false, true}, {true, false}, {true, true}, {false, true}};
    for (const auto& e : expected) {
        cycle->trigger();
        EXPECT_EQ(state(), e);
    }
    w.findChild<QAction*>("togglePanelsAction")->trigger();
    w.findChild<QAction*>("togglePanelsAction")->trigger();
    EXPECT_EQ(state(), qMakePair(true, true));
    EXPECT_TRUE(QSettings().value("leftToolBar").toBool());

    // Tab with only the film strip open closes it; the next Tab opens all three.
    QAction* tab = w.findChild<QAction*>("togglePanelsAction");
    w.form()->leftToolBarToggle->click();
    w.form()->rightToolBarToggle->click();
    ASSERT_EQ(state(), qMakePair(false, false));
    w.form()->filmStripWidget->toggle(true);
    ASSERT_TRUE(w.form()->filmStripWidget->toggled());
    tab->trigger();
    EXPECT_EQ(state(), qMakePair(false, false));
    EXPECT_FALSE(w.form()->filmStripWidget->toggled());
    tab->trigger();
    EXPECT_EQ(state(), qMakePair(true, true));
    EXPECT_TRUE(w.form()->filmStripWidget->toggled());
}
}  // namespace

namespace {
// The companion stand-in: records its command line in a file beside it.
TEST_F(MainWindowFixture, CompanionCheckRunsOnceADayWithAnArgumentList)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("lib/lumivant"));
    ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
    const QString record = root.filePath("bin/args.txt");
    QFile script(root.filePath("bin/Hubwell"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args.txt\"; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Environment::setProductId("Lumivant Omnis v3");
    Environment::setBinDirectory(root.filePath("lib/lumivant"));
    QSettings().remove("checkupdate");
    const int starts = FileServices::detachedStarts();
    {
        MainWindow w(nullptr, nullptr, standaloneOptions({}));
        EXPECT_EQ(FileServices::detachedStarts(), starts + 1);
        // The program has written its last argument.
        ASSERT_TRUE(waitFor([&] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(Environment::getLMVProductID().toUtf8() + '\n');
        }));
    }
    {
        MainWindow again(nullptr, nullptr, standaloneOptions({}));  // within the day: no second start
        drain();
        EXPECT_EQ(FileServices::detachedStarts(), starts + 1);
    }
    useStagedEngine();
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"-c", "checkupdate", "-p", Environment::getLMVProductID()}));
    EXPECT_FALSE(QSettings().value("checkupdate").toString().isEmpty());
}

TEST_F(MainWindowFixture, PlugInModeShowsTheHostsPhotographWithTheProductsDefault)
{
    QLMVPlatform platform(QStringLiteral("Lumivant Omnis v3"), QStringLiteral(LMV_STAGE_DIR "/lib/lumivant"),
                          QDir::tempPath(), QString());
    ASSERT_NE(platform.platform(), nullptr);
    ASSERT_EQ(platform.loadImageFromFile(photo("chelsea.png"), nullptr, 1200, nullptr, nullptr, nullptr), 0);
    QLMVParams params(4);
    params.params(0)->lvOpacity = -1;  // not forced: the product's default preset
    {
        MainWindow w(&platform, &params, new MainWindowOptions);
        ASSERT_TRUE(w.canShow());
        ASSERT_EQ(w.fileManager()->images().size(), 1);
        SharedLmvImage image = w.fileManager()->images().first();
        EXPECT_EQ(image->platform(), &platform);
        EXPECT_EQ(image->preset(), w.presetManager()->defaultPresetForProduct(Environment::productId()));
        w.showNormal();
        w.resize(1400, 860);
        ASSERT_TRUE(waitFor([&] { return !w.pageLoading() && w.currentImage(); }));
        drain();
        capture(w, QStringLiteral("main-plugin-chelsea.png"));
        w.form()->actionCloseAll->trigger();
        drain();
    }
    EXPECT_NE(platform.platform(), nullptr);  // the host's platform is still whole
}

// The host's parameters count as forced unless the first layer's opacity is -1: forced, a stored
// preset with the same stack is chosen, else the parameters themselves.
TEST_F(MainWindowFixture, ForcedHostParametersChooseTheirStoredPresetOrStayTheirOwn)
{
    QLMVPlatform platform(QStringLiteral("Lumivant Omnis v3"), QStringLiteral(LMV_STAGE_DIR "/lib/lumivant"),
                          QDir::tempPath(), QString());
    ASSERT_EQ(platform.loadImageFromFile(photo("rocket.jpg"), nullptr, 1200, nullptr, nullptr, nullptr), 0);
    QSharedPointer<Preset> stored;
    {
        MainWindow probe(nullptr, nullptr, standaloneOptions({}));
        const QSharedPointer<Preset> productDefault =
            probe.presetManager()->defaultPresetForProduct(Environment::productId());
        for (const QSharedPointer<Preset>& p : productDefault->group->presets())
            if (p != productDefault && !stored)
                stored = p;
    }
    ASSERT_TRUE(stored);
    ASSERT_NE(stored->paramsStack()->params(0)->lvOpacity, -1);  // a stored stack counts as forced
    enum Expect { Stored, Own, ProductDefault };
    struct Case {
        const char* what;
        bool forced;   // else the first layer's opacity is -1
        int redShift;  // away from the stored stack
        Expect expected;
    };
    const Case cases[] = {
        {"forced, stored", true, 0, Stored},
        {"forced, edited", true, 9, Own},
        {"not forced, stored", false, 0, ProductDefault},
    };
    for (const Case& c : cases) {
        QLMVParams params(stored->paramsStack());
        if (!c.forced)
            params.params(0)->lvOpacity = -1;
        if (c.redShift) {
            params.params(0)->bGroupQuickCorrect = true;
            params.params(0)->iDeltaR += c.redShift;
        }
        MainWindow w(&platform, &params, new MainWindowOptions);
        ASSERT_EQ(w.fileManager()->images().size(), 1) << c.what;
        const QSharedPointer<Preset> chosen = w.fileManager()->images().first()->preset();
        ASSERT_TRUE(chosen) << c.what;
        switch (c.expected) {
        case Stored:
            EXPECT_EQ(chosen->name(), stored->name()) << c.what;
            EXPECT_EQ(w.presetManager()->findMatchingToParams(chosen->paramsStack()), chosen) << c.what;
            break;
        case Own:
            EXPECT_EQ(chosen->paramsStack()->params(0)->iDeltaR, params.params(0)->iDeltaR) << c.what;
            EXPECT_FALSE(w.presetManager()->findMatchingToParams(chosen->paramsStack())) << c.what;
            break;
        case ProductDefault:
            EXPECT_EQ(chosen, w.presetManager()->defaultPresetForProduct(Environment::productId())) << c.what;
            break;
        }
    }
}
}  // namespace

namespace {
TEST_F(MainWindowFixture, ClosingDuringALoadStillShowsTheNextPage)
{
    const QStringList files = {photo("rocket.jpg"), photo("chelsea.png"), photo("coffee.png"), photo("astronaut.png")};
    MainWindow w(nullptr, nullptr, standaloneOptions(files));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    // The close goes in as the window starts the next page's load, in the same turn of the event
    // loop: a small photograph can finish loading before a polling wait would look.
    QWeakPointer<LmvImage> closed;
    bool closedWhileLoading = false;
    int priorityWhileLoading = 0;
    QMetaObject::Connection started = QObject::connect(
        w.fileManager(), &OpenFileManager::currentPageChanged, &w,
        [&](QList<SharedLmvImage>) {
            if (!closed.isNull() || w.fileManager()->currentFileIndex() != 1 || !w.pageLoading())
                return;
            priorityWhileLoading = w.fileManager()->currentImage()->loadPriority();
            closed = w.fileManager()->currentImage();
            closedWhileLoading = true;
            w.form()->actionClose->trigger();  // closes the image whose load is running
        },
        Qt::QueuedConnection);  // queued after the window's own, so the page's load has begun
    w.form()->actionNextPage->trigger();
    ASSERT_TRUE(waitFor([&] { return closedWhileLoading; }));
    QObject::disconnect(started);
    // The page's own loads outrank everything queued before.
    EXPECT_GT(priorityWhileLoading, 1000);
    ASSERT_TRUE(waitFor([&] { return !w.pageLoading() && w.currentImage() &&
                                     w.currentImage()->visibilityStatus() == LmvImage::DISPLAYED; }));
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.fileManager()->files().size(), 3);
    EXPECT_EQ(w.form()->pageGridView->pageImages(), w.fileManager()->imagesOnCurrentPage());
    EXPECT_EQ(w.currentImage(), w.fileManager()->currentImage());
    // The preload pass after the page unloads the closed image. The pass gives way while loads are
    // pending, and under load the settled page's own pass can meet the closed image's load still
    // winding down: once nothing is pending, the page's settling is announced again.
    ASSERT_TRUE(waitFor([&] { return w.imageLoader()->numPendingLoads() == 0 && !w.pageLoading(); }));
    emit w.pageLoaded(w.fileManager()->imagesOnCurrentPage());
    EXPECT_TRUE(waitFor([&] {
        const SharedLmvImage c = closed.toStrongRef();
        return (!c || !w.imageLoader()->imagesInCache().contains(c)) && w.imageLoader()->numPendingLoads() == 0;
    }));
    const SharedLmvImage c = closed.toStrongRef();
    EXPECT_TRUE(!c || !w.imageLoader()->imagesInCache().contains(c));
}

}  // namespace

namespace {
// Copies of one small photograph, each its own open image.
QStringList copiesOf(const QTemporaryDir& dir, const char* name, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << dir.filePath(QStringLiteral("%1.png").arg(i));
        if (!QFile::copy(photo(name), files.last()))
            return {};
    }
    return files;
}

TEST_F(MainWindowFixture, ACacheAboveItsCapIsTrimmedToHalfFromTheStartOfTheList)
{
    QTemporaryDir dir;
    const QStringList files = copiesOf(dir, "rocket_sky.png", 6);
    ASSERT_EQ(files.size(), 6);
    auto* o = standaloneOptions(files);
    o->preloadSizeRatio = 1;  // one image ahead
    o->preloadCacheSize = 4;
    o->preloadCacheSizeFull = 100;
    // Not shown: the film strip then has no visible range, which the trimming would spare.
    MainWindow w(nullptr, nullptr, o);
    const QList<SharedLmvImage> images = w.fileManager()->images();
    auto cached = [&]() {
        QList<int> indices;
        for (const SharedLmvImage& image : w.imageLoader()->imagesInCache())
            indices << images.indexOf(image);
        std::sort(indices.begin(), indices.end());
        return indices;
    };
    auto preloaded = [&](int page) {
        const SharedLmvImage next = images.at((page + 1) % images.size());
        return settled(w) && waitFor([&] {
                   return w.imageLoader()->imagesInCache().contains(next) && w.imageLoader()->numPendingLoads() == 0;
               });
    };
    ASSERT_TRUE(preloaded(0));
    // Five cached at page 4 is above the cap of 4: the first ones in the list go until 2 are
    // left, then the image after the page is preloaded.
    const QList<int> expected[] = {{0, 1}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}, {3, 4, 5}};
    EXPECT_EQ(cached(), expected[0]);
    for (int page = 1; page <= 4; ++page) {
        w.form()->actionNextPage->trigger();
        ASSERT_TRUE(waitFor([&] { return w.fileManager()->currentFileIndex() == page; }));
        ASSERT_TRUE(preloaded(page)) << page;
        EXPECT_EQ(cached(), expected[page]) << page;
    }
}

TEST_F(MainWindowFixture, FullResolutionOriginalsAboveTheirCapAreTrimmedToHalf)
{
    QTemporaryDir dir;
    const QStringList files = copiesOf(dir, "rocket_sky.png", 5);
    ASSERT_EQ(files.size(), 5);
    auto* o = standaloneOptions(files);
    o->preloadSizeRatio = 1;  // the default cap of 2 originals, half of it 1
    MainWindow w(nullptr, nullptr, o);
    const QList<SharedLmvImage> images = w.fileManager()->images();
    auto full = [&]() {
        QList<int> indices;
        for (const SharedLmvImage& image : w.imageLoader()->imagesInCache())
            if (image->availableImages() & LmvImage::ORIGINAL_FULL_RES)
                indices << images.indexOf(image);
        std::sort(indices.begin(), indices.end());
        return indices;
    };
    // Each page's image is looked at in full resolution before the next page comes.
    for (int page = 0; page < 3; ++page) {
        if (page > 0)
            w.form()->actionNextPage->trigger();
        ASSERT_TRUE(waitFor([&] { return w.fileManager()->currentFileIndex() == page; }));
        ASSERT_TRUE(settled(w));
        SharedLmvImage image = w.currentImage();
        image->setShouldComputeFullRes(true);
        ASSERT_TRUE(waitFor([&] {
            return (image->availableImages() & LmvImage::ORIGINAL_FULL_RES) && w.imageLoader()->numPendingLoads() == 0;
        })) << page;
    }
    EXPECT_EQ(full(), (QList<int>{0, 1, 2}));
    // Three originals off the next page, above the cap of 2: the first two in the list go.
    w.form()->actionNextPage->trigger();
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->currentFileIndex() == 3; }));
    ASSERT_TRUE(settled(w));
    ASSERT_TRUE(waitFor([&] {
        return w.imageLoader()->imagesInCache().contains(images.at(4)) && w.imageLoader()->numPendingLoads() == 0;
    }));
    EXPECT_EQ(full(), QList<int>{2});
    EXPECT_FALSE(w.imageLoader()->imagesInCache().contains(images.at(0)));
    EXPECT_FALSE(w.imageLoader()->imagesInCache().contains(images.at(1)));
}

TEST_F(MainWindowFixture, OnlyTheCurrentImageShowsTheGraduatedFiltersMask)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg"), photo("chelsea.png")}));
    ASSERT_TRUE(settled(w));
    const SharedLmvImage first = w.currentImage();
    w.form()->actionNextPage->trigger();
    ASSERT_TRUE(waitFor([&] { return w.currentImage() && w.currentImage() != first; }));
    ASSERT_TRUE(settled(w));
    const SharedLmvImage second = w.currentImage();
    QSignalSpy firstShown(first.data(), &LmvImage::showMask);
    QSignalSpy secondShown(second.data(), &LmvImage::showMask);
    QSignalSpy secondHidden(second.data(), &LmvImage::hideMask);
    emit w.form()->graduatedFilterWidget->maskChanging();
    emit w.form()->graduatedFilterWidget->maskChangeFinished();
    EXPECT_EQ(firstShown.size(), 0);
    EXPECT_EQ(secondShown.size(), 1);
    EXPECT_EQ(secondHidden.size(), 1);

    w.form()->actionPreviousPage->trigger();
    ASSERT_TRUE(waitFor([&] { return w.currentImage() == first; }));
    ASSERT_TRUE(settled(w));
    emit w.form()->graduatedFilterWidget->maskChanging();
    EXPECT_EQ(firstShown.size(), 1);  // bound once, though it was bound before
    EXPECT_EQ(secondShown.size(), 1);
}
}  // namespace

namespace {
// The one event file a window's session leaves in the usage-event folder, taken out of it.
QJsonObject takeEventFile()
{
    QDir folder(Environment::appTrackLocation());
    const QStringList names = folder.entryList({"*.json"}, QDir::Files);
    if (names.size() != 1)
        return QJsonObject{{"files", names.size()}};
    QFile f(folder.filePath(names.first()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
    f.remove();
    return doc;
}

QStringList eventNames(const QJsonObject& doc)
{
    QStringList names;
    for (const QJsonValue& e : doc.value("Events").toArray())
        names << e["category"].toString() + "/" + e["name"].toString() +
                     (e.toObject().contains("value") ? "=" + QString::number(e["value"].toDouble()) : QString());
    return names;
}

TEST_F(MainWindowFixture, ASessionsUsageEventsGoToOneEventFileAtTeardown)
{
    const QByteArray product = Environment::productId() ? QByteArray(Environment::productId()) : QByteArray();
    Environment::setProductId("Lumivant Omnis v3");
    QDir(Environment::appTrackLocation()).removeRecursively();
    struct Case {
        bool plugIn;
        bool menu;
        QStringList files;
        const char* appName;
        QStringList events;  // between the session's start and stop
    };
    const Case cases[] = {
        {false, true, {photo("rocket.jpg"), photo("coffee.png")}, "Lumivant Omnis",
         {"import/image_opened=2", "presets/buy", "looks/browser", "looks/panel"}},
        {false, false, {}, "Lumivant Omnis LR", {"presets/buy", "looks/browser", "looks/panel"}},
        {true, false, {}, "Lumivant Omnis PS", {"import/image_opened=1", "presets/buy", "looks/browser", "looks/panel"}},
    };
    for (const Case& c : cases) {
        {
            MainWindowOptions* o = c.plugIn ? new MainWindowOptions : standaloneOptions(c.files);
            o->hasMenu = c.menu;
            MainWindow w(nullptr, nullptr, o);
            emit w.form()->presetWidget->appEventGenerated("presets", "buy");
            emit w.form()->looksViewWidget->appEventGenerated("looks", "browser");
            emit w.form()->looksWidget->appEventGenerated("looks", "panel");
            if (!c.files.isEmpty()) {
                ASSERT_TRUE(settled(w));
            }
        }
        const QJsonObject doc = takeEventFile();
        EXPECT_EQ(doc["SysInfo"]["AppName"].toString(), c.appName);
        EXPECT_EQ(doc["SysInfo"]["AppBuild"].toString(), "v3");
        EXPECT_EQ(eventNames(doc), QStringList{"session/session_start"} + c.events + QStringList{"session/session_stop"})
            << c.appName;
    }
    Environment::setProductId(product.isNull() ? nullptr : product.constData());
}
}  // namespace

namespace {
TEST_F(MainWindowFixture, HiddenRightToolBarLeavesTheFloatingStrengthAtTheRightEdge)
{
    QSettings().setValue("rightToolBar", true);
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("chelsea.png")}));
    w.showNormal();
    w.resize(1200, 800);
    ASSERT_TRUE(settled(w));
    auto* floating = w.findChild<FloatingWidget*>();
    ASSERT_NE(floating, nullptr);
    EXPECT_FALSE(floating->isVisible());
    w.form()->rightToolBarToggle->click();  // hide
    EXPECT_FALSE(w.form()->right_toolbar->isVisible());
    ASSERT_TRUE(floating->isVisible());
    QWidget* top = w.form()->top_toolbar;
    const int below = top->mapTo(&w, QPoint(0, top->height())).y();
    EXPECT_GE(below, top->height());
    EXPECT_EQ(floating->pos(), QPoint(w.width() - floating->width(), below));
    w.resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(floating->pos(), QPoint(w.width() - floating->width(), below));
    EXPECT_FALSE(QSettings().value("rightToolBar").toBool());
    drain();
    capture(w, QStringLiteral("main-floating-strength.png"));

    // A new window starts as the last one was left.
    MainWindow next(nullptr, nullptr, standaloneOptions({}));
    next.show();
    EXPECT_FALSE(next.form()->right_toolbar->isVisible());
    EXPECT_FALSE(next.form()->rightToolBarToggle->isChecked());
    EXPECT_TRUE(next.findChild<FloatingWidget*>()->isVisible());
    next.form()->rightToolBarToggle->click();
    EXPECT_TRUE(next.form()->right_toolbar->isVisible());
    EXPECT_FALSE(next.findChild<FloatingWidget*>()->isVisible());
}

TEST_F(MainWindowFixture, ZoomReadOutFollowsOnlyTheNewestActiveArea)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    Ui_MainWindow* ui = w.form();
    struct Case {
        float zoom;
        const char* text;
        int slider;
    };
    for (const Case& c : {Case{0.5f, "50%", 50}, Case{0.01f, "1%", 5}, Case{1.234f, "123%", 123},
                          Case{4.0f, "400%", 300}}) {
        QSignalSpy moved(ui->zoomSlider, &QSlider::valueChanged);
        w.on_activeImageArea_zoomChanged(c.zoom);
        EXPECT_EQ(ui->zoomLabel->text(), c.text);
        EXPECT_EQ(ui->zoomIcon->text(), c.text);
        EXPECT_EQ(ui->zoomSlider->value(), c.slider);
        EXPECT_TRUE(moved.isEmpty());  // the slider's own handler does not zoom back
    }
    ImageArea first, second, third;
    const QList<ImageArea*> areas = {&first, &second, &third};
    w.activeImageAreaChanged(1, areas[1], areas[0]);
    w.activeImageAreaChanged(2, areas[2], areas[1]);
    emit areas[0]->zoomChanged(0.25f);
    emit areas[1]->zoomChanged(0.3f);
    EXPECT_NE(ui->zoomLabel->text(), "25%");
    EXPECT_NE(ui->zoomLabel->text(), "30%");
    emit areas[2]->zoomChanged(0.7f);
    EXPECT_EQ(ui->zoomLabel->text(), "70%");
}

TEST_F(MainWindowFixture, HomeScreenOpensOnAPressUnlessItIsLoading)
{
    for (bool menu : {true, false}) {
        auto* o = standaloneOptions({});
        o->hasMenu = menu;
        MainWindow w(nullptr, nullptr, o);
        w.showNormal();
        w.resize(1200, 800);
        QGraphicsView* home = w.form()->homeScreen;
        ASSERT_TRUE(home->isVisible());
        EXPECT_FALSE(w.form()->pageGridView->isVisible());
        // The drop picture only with the menu, and there is one for the language.
        const QList<QGraphicsItem*> items = home->scene()->items();
        ASSERT_EQ(items.size(), menu ? 1 : 0);
        if (menu) {
            EXPECT_FALSE(static_cast<QGraphicsPixmapItem*>(items.first())->pixmap().isNull());
        }
    }
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    w.showNormal();
    w.resize(1200, 800);
    drain();
    capture(w, QStringLiteral("main-home-screen.png"));
    QWidget* viewport = w.form()->homeScreen->viewport();
    auto* spinner = w.findChild<WaitingSpinnerWidget*>();
    ASSERT_NE(spinner, nullptr);
    // The same ring as the image area's spinner.
    EXPECT_EQ(spinner->color(), QColor(70, 210, 242));
    EXPECT_TRUE(spinner->color().isValid());
    EXPECT_DOUBLE_EQ(spinner->revolutionsPersSecond(), 0.75);
    EXPECT_EQ(spinner->innerRadius(), 20);
    EXPECT_EQ(spinner->lineLength(), 20);
    EXPECT_EQ(spinner->lineWidth(), 4);
    spinner->start();
    QString shown;
    auto noteDialog = [&shown](QDialog* d) {
        shown = d->metaObject()->className();
        d->reject();
    };
    presetview::answerNextDialog(noteDialog);  // answers the first dialog that comes up
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
    drain();
    EXPECT_TRUE(shown.isEmpty());
    spinner->stop();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
    EXPECT_EQ(shown, "QFileDialog");
}

TEST_F(MainWindowFixture, APickedFaceIsShownWithRoomAroundIt)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("astronaut.png")}));
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(settled(w));
    ImageArea* area = w.form()->pageGridView->activeCell()->area();
    const QRectF whole = area->shownRegion();
    // 101 wide at left 30: the region starts at 0 (30 - 50 kept inside the picture), 202 by 160.
    const QRect face(30, 60, 101, 80);
    emit w.form()->faceSelectionWidget->faceSelected(face);
    const QRectF shown = area->shownRegion();
    EXPECT_LT(shown.width(), whole.width());  // zoomed in
    EXPECT_TRUE(shown.contains(QRectF(face).center()));
    EXPECT_LE(shown.left(), 30.0);
    EXPECT_GE(shown.left(), 0.0);
}

TEST_F(MainWindowFixture, SpaceBarShowsTheOriginalWhileHeld)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    ImageArea* area = w.form()->pageGridView->activeCell()->area();
    ASSERT_EQ(area->displayMode(), AbstractImageArea::PreviewSlider);
    QTest::keyPress(w.form()->pageGridView, Qt::Key_Space);
    EXPECT_EQ(area->displayMode(), AbstractImageArea::OriginalImageOnly);
    QTest::keyRelease(w.form()->pageGridView, Qt::Key_Space);
    EXPECT_EQ(area->displayMode(), AbstractImageArea::PreviewSlider);
}

TEST_F(MainWindowFixture, FaceDetectionMenuAndStateAgree)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    QAction* action = w.form()->actionShow_Face_Detection;
    action->trigger();
    EXPECT_EQ(AppStateManager::instance()->faceDetectionOn(), action->isChecked());
    AppStateManager::instance()->setFaceDetectionOn(!action->isChecked());
    EXPECT_EQ(AppStateManager::instance()->faceDetectionOn(), action->isChecked());
}

TEST_F(MainWindowFixture, CropModeLocksTheViewAndReturnsToTheGrid)
{
    auto* o = standaloneOptions({});
    o->supportsMultipleMotifsOnScreen = true;
    MainWindow w(nullptr, nullptr, o);
    Ui_MainWindow* ui = w.form();
    ui->nUpViewButton->click();
    ASSERT_EQ(w.fileManager()->pageSize(), 6);
    emit ui->cropWidget->requestCropModeChange(true, true);
    EXPECT_TRUE(ui->singleViewButton->isChecked());
    EXPECT_EQ(w.fileManager()->pageSize(), 1);
    EXPECT_FALSE(ui->zoomSlider->isEnabled());
    EXPECT_FALSE(ui->actionDualView->isEnabled());
    EXPECT_FALSE(w.findChild<QAction*>("zoomInAction")->isEnabled());
    emit ui->cropWidget->requestCropModeChange(false, true);
    EXPECT_TRUE(ui->nUpViewButton->isChecked());
    EXPECT_EQ(w.fileManager()->pageSize(), 6);
    EXPECT_TRUE(ui->zoomSlider->isEnabled());
    EXPECT_TRUE(w.findChild<QAction*>("zoomInAction")->isEnabled());

    // Entered by the program: leaving keeps the view it is in.
    emit ui->cropWidget->requestCropModeChange(true, false);
    emit ui->cropWidget->requestCropModeChange(false, false);
    EXPECT_EQ(w.fileManager()->pageSize(), 1);
}

TEST_F(MainWindowFixture, BackgroundSyncProgressCountsDownThePendingImages)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << QStringLiteral("/nonexistent/%1.jpg").arg(i);
    w.fileManager()->addFiles(files, false, false);
    ASSERT_EQ(w.fileManager()->images().size(), 10);
    QLabel* label = w.form()->progressLabel;
    w.initLongProgressIndication();
    EXPECT_EQ(label->text(), "Syncing: 0%");
    struct Step {
        int pending;
        const char* text;
    };
    // 1 is not below a tenth of 10, so the display goes on; 0 ends it for good.
    for (const Step& s : {Step{9, "Syncing: 10%"}, Step{1, "Syncing: 90%"}, Step{0, ""}, Step{5, "saved"}}) {
        emit w.imageLoader()->lowResApplicationCountChanged(s.pending);
        QCoreApplication::processEvents();
        EXPECT_EQ(label->text(), s.text) << s.pending;
        if (s.pending == 0)
            label->setText("saved");  // anything later must not be overwritten by the ended display
    }
}

// Sync forward hands the current photo's corrections to the photos after it: it is offered on
// every photo but the last, Sync All on every photo; with none open, neither is, nor the file and
// paging actions.
TEST_F(MainWindowFixture, SyncIsOfferedOnlyWhereThereArePhotosToHandTo)
{
    const QStringList files = {photo("rocket.jpg"), photo("chelsea.png"), photo("coffee.png")};
    MainWindow w(nullptr, nullptr, standaloneOptions(files));
    ASSERT_TRUE(settled(w));
    Ui_MainWindow* ui = w.form();
    const auto offered = [ui] {
        return QString("%1%2%3%4").arg(ui->actionSync->isEnabled() ? "F" : "-", ui->syncButton->isEnabled() ? "F" : "-",
                                       ui->actionSyncAll->isEnabled() ? "A" : "-",
                                       ui->syncAllButton->isEnabled() ? "A" : "-");
    };
    for (const int i : {2, 0, 1, 2}) {
        SCOPED_TRACE(i);
        w.fileManager()->setCurrentFileIndex(i);
        ASSERT_TRUE(waitFor([&] { return w.fileManager()->currentFileIndex() == i; }));
        EXPECT_EQ(offered(), i < 2 ? "FFAA" : "--AA");
        for (QAction* a : {ui->actionSave, ui->actionCloseAll, ui->actionNextPage, ui->actionLastImage})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(ui->applyButton->isEnabled());
    }
    ui->actionCloseAll->trigger();
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().isEmpty(); }));
    EXPECT_EQ(offered(), "----");
    for (QAction* a : {ui->actionSave, ui->actionCloseAll, ui->actionNextPage, ui->actionLastImage})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(ui->applyButton->isEnabled());
    // One photo alone has none after it.
    w.addFiles({photo("rocket.jpg")}, true);
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->currentFileIndex() == 0; }));
    EXPECT_EQ(offered(), "--AA");
}

TEST_F(MainWindowFixture, BackgroundActionsWithNothingToSyncChangeNothing)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    ASSERT_TRUE(settled(w));
    const int undo = w.currentImage()->undoStack()->count();
    emit w.form()->jobPostprocessingWidget->jobPostprocessingAction(JobPostprocessingWidget::syncAllToAverage);
    EXPECT_TRUE(w.form()->progressLabel->text().isEmpty());  // one measured image: no average
    EXPECT_EQ(w.currentImage()->undoStack()->count(), undo);
}
}  // namespace

namespace {
TEST(MainWindowJobFolder, ShortensTheFirstFoldersTextUntilEveryPathStartsWithIt)
{
    struct Case {
        QStringList paths;
        const char* folder;
    };
    for (const Case& c : {Case{{"/pics/a/1.jpg", "/pics/b/2.jpg"}, "/pics"},
                          Case{{"/pics/ab/1.jpg", "/pics/a/2.jpg"}, "/pics"},
                          Case{{"/pics/a/2.jpg", "/pics/ab/1.jpg"}, "/pics/a"},  // a text prefix
                          Case{{"/pics/a/1.jpg"}, "/pics/a"},
                          Case{{"/x/1.jpg", "/y/2.jpg"}, "/"},
                          // A relative or empty path (a dropped link to no local file) is under no
                          // folder: the search stops at the root and keeps the first folder.
                          Case{{"/pics/a/1.jpg", "b.jpg"}, "/pics/a"},
                          Case{{"/pics/a/1.jpg", ""}, "/pics/a"}})
        EXPECT_EQ(MainWindow::jobFolderOf(c.paths), c.folder) << c.paths.join(' ').toStdString();
}

struct JobFixture : MainWindowFixture {
    // A manifest naming the first preset of the first built-in group.
    static JobConfiguration manifest(const MainWindow& w, const QStringList& files)
    {
        JobConfiguration job;
        QSharedPointer<Preset> preset = w.presetManager()->theVeryFirstPreset();
        job.presetGroupName = preset->group->name();
        job.presetName = preset->name();
        job.outputMode = JobConfiguration::OutputMode::Relative;
        job.backupMode = JobConfiguration::BackupMode::Leave;
        job.sourceFolder = QDir(QFileInfo(files.first()).absolutePath());
        job.sourceFiles = files;
        return job;
    }
    static MainWindowOptions* jobOptions()
    {
        auto* o = standaloneOptions({});
        o->hasJobs = true;
        o->defaultPresetName.clear();
        return o;
    }
};

// A folder job through its dialog: one level of subfolders when asked, and the panel's balancing
// state from the dialog's choice.
TEST_F(JobFixture, AFolderJobReadsOneLevelOfSubfoldersAndSetsThePanelFromTheDialog)
{
    QTemporaryDir dir;
    for (const char* name : {"a.jpg", "sub/b.jpg", "sub/deeper/c.jpg"}) {
        const QString path = dir.filePath(QLatin1String(name));
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), path));
    }
    const struct {
        bool subfolders, balancing;
        QStringList files;
        int state;
    } cases[] = {{true, true, {dir.filePath("a.jpg"), dir.filePath("sub/b.jpg")}, 1},
                 {false, false, {dir.filePath("a.jpg")}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subfolders);
        auto* o = jobOptions();
        o->hasBackgroundBalancing = true;
        o->hideToolJobPostprocess = false;
        MainWindow w(nullptr, nullptr, o);
        bool asked = false;
        presetview::answerNextDialog([&](QDialog* d) {
            auto* sub = d->findChild<QCheckBox*>(QStringLiteral("includeSubfoldersCheckBox"));
            auto* bg = d->findChild<QCheckBox*>(QStringLiteral("calcBGCheckBox"));
            asked = sub && bg;
            if (sub && bg) {
                sub->setChecked(c.subfolders);
                bg->setChecked(c.balancing);
            }
            d->accept();
        });
        w.configureJob(dir.path());
        ASSERT_TRUE(asked);
        EXPECT_EQ(w.jobConfiguration().includeSubfolders, c.subfolders);
        QStringList files = w.fileManager()->files();
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(w.form()->jobPostprocessingWidget->balancingState(), c.state);
        ASSERT_TRUE(settled(w));
    }
}

TEST_F(JobFixture, AManifestWithWhatItNamesMissingIsRefusedWithTheReason)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    QTemporaryDir dir;
    struct Case {
        std::function<void(JobConfiguration&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {[](JobConfiguration& j) { j.presetGroupName = "No Such Group"; },
         "Preset group requested in job manifest does not exist. "},
        {[](JobConfiguration& j) { j.presetName = "No Such Preset"; }, "Preset requested in job manifest does not exist. "},
        {[](JobConfiguration& j) {
             j.outputMode = JobConfiguration::OutputMode::Absolute;
             j.outputFolder = "/nonexistent/deep/out";
             j.backupMode = JobConfiguration::BackupMode::Absolute;
             j.backupFolder = "/nonexistent/deep/backup";
         },
         "Output folder requested in job manifest is not writable. "},
        {[&dir](JobConfiguration& j) {
             j.outputMode = JobConfiguration::OutputMode::Absolute;
             j.outputFolder = dir.filePath("out");  // its parent is writable
             j.backupMode = JobConfiguration::BackupMode::Absolute;
             j.backupFolder = "/nonexistent/deep/backup";
         },
         "Backup folder requested in job manifest is not writable. "},
    };
    for (const Case& c : cases) {
        JobConfiguration job = manifest(w, {photo("rocket.jpg")});
        c.change(job);
        QString shown;
        presetview::answerNextDialog([&shown](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            shown = box ? box->text() + "|" + box->informativeText() : QString();
            d->accept();
        });
        w.configureJob(job);
        EXPECT_EQ(shown, QString("Failed to load job manifest:|") + c.reason);
        EXPECT_TRUE(w.fileManager()->files().isEmpty());
        EXPECT_TRUE(w.jobConfiguration().presetName.isEmpty());
    }
}

TEST_F(JobFixture, AManifestAtStartOpensItsFilesWithItsPresetAndLaterDropsJoinTheJob)
{
    QTemporaryDir dir;
    const QString trigger = dir.filePath("job.trigger");
    QFile t(trigger);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    QSharedPointer<Preset> chosen;
    auto* o = jobOptions();
    {
        MainWindow probe(nullptr, nullptr, standaloneOptions({}));
        o->jobConfiguration = manifest(probe, {photo("rocket.jpg")});
        o->jobConfiguration.triggerFilePath = trigger;
    }
    MainWindow w(nullptr, nullptr, o);
    ASSERT_EQ(w.fileManager()->files(), QStringList{photo("rocket.jpg")});
    chosen = w.jobConfiguration().chosenPreset;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name(), o->jobConfiguration.presetName);
    EXPECT_FALSE(QFile::exists(trigger));
    EXPECT_TRUE(w.form()->syncAllButton->isEnabled());
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.currentImage()->preset(), chosen);
    EXPECT_EQ(w.currentImage()->undoStack()->count(), 0);  // not an undoable change

    // A file under the job's folder joins it without the job dialog; another manifest while
    // images are open is asked about first, and No keeps everything.
    QString dialog;
    presetview::answerNextDialog([&dialog](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        dialog = box ? box->text() : QString(d->metaObject()->className());
        if (box)
            box->button(QMessageBox::No)->click();
        else
            d->reject();
    });
    w.handleJobOpening({photo("chelsea.png")});
    EXPECT_TRUE(dialog.isEmpty());
    ASSERT_EQ(w.fileManager()->images().size(), 2);
    for (const SharedLmvImage& image : w.fileManager()->images())
        EXPECT_EQ(image->preset(), chosen);

    w.configureJob(manifest(w, {photo("coffee.png")}));
    EXPECT_EQ(dialog, "Lumivant Omnis was asked to start a new job.");
    EXPECT_EQ(w.fileManager()->images().size(), 2);
    ASSERT_TRUE(settled(w));
}
}  // namespace

namespace {
TEST_F(MainWindowFixture, CompiledInTranslationsNameTheMenusAndActions)
{
    struct Case {
        const char* locale;
        const char* file;
        const char* open;
        const char* close;   // the window's own text for the cancel button
        const char* pages;   // next-page action with six images a page
    };
    for (const Case& c : {Case{"de", "&Datei", "Ö&ffnen...", "Schließen", "Nächste Bilder"},
                          Case{"fr", "&Fichier", "&Ouvrir...", "Fermer", "Images suivantes"},
                          Case{"es", "&Archivo", "&Abrir...", "Cerrar", "Imágenes siguientes"},
                          Case{"ru", "&Файл", "&Открыть...", "Закрыть", "Следующие снимки"},
                          Case{"zh", "文件(&F)", "打开(&O)...", "关闭", "下一张图像"},
                          Case{"en", "&File", "&Open...", "Close", "Next Images"}}) {
        std::unique_ptr<QTranslator> translator(Environment::loadTranslation(QLocale(c.locale)));
        ASSERT_TRUE(translator) << c.locale;
        QCoreApplication::installTranslator(translator.get());
        auto* o = standaloneOptions({});
        o->supportsMultipleMotifsOnScreen = true;
        MainWindow w(nullptr, nullptr, o);
        EXPECT_EQ(w.form()->menuFile->title(), QString::fromUtf8(c.file));
        EXPECT_EQ(w.form()->actionOpen->text(), QString::fromUtf8(c.open));
        EXPECT_EQ(w.form()->cancelButton->text(), QString::fromUtf8(c.close));
        w.form()->nUpViewButton->click();
        EXPECT_EQ(w.form()->actionNextPage->text(), QString::fromUtf8(c.pages));
        QCoreApplication::removeTranslator(translator.get());
    }
    QSettings().remove("ViewMode");
}
}  // namespace

namespace {
TEST_F(MainWindowFixture, ExportToApiWritesTheCurrentStackAsSourceText)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    ASSERT_TRUE(settled(w));
    QTemporaryDir dir;
    struct Case {
        bool image;
        const char* message;
    };
    QString earlier;
    for (const Case& c : {Case{true, "API parameters successfully exported to:\napi.txt"},
                          Case{false, "Failed to export API to:\napi.txt"}}) {
        if (!c.image)
        w.form()->actionCloseAll->trigger();
        QString shown;
        presetview::answerNextDialog([&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            presetview::answerNextDialog([&shown](QDialog* box) {
                shown = box->objectName() + ": " + static_cast<QMessageBox*>(box)->text();
                box->accept();
            });
            // The folder is read on the dialog's own thread, which can clear the selection, and
            // selectFile() leaves the name field alone once it has the focus: the name is typed too.
            files->selectFile(dir.filePath("api"));  // ".txt" is added
            testsupport::typeIntoFileDialog(files, dir.filePath("api"), "the export dialog");
        });
        w.form()->actionExport_To_API->trigger();
        EXPECT_EQ(shown, QString("largeMessageBox: ") + c.message);
        QFile written(dir.filePath("api.txt"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(written.readAll());
        if (c.image) {
            EXPECT_TRUE(text.startsWith(getAPIStringV7(w.currentImage()->preset()->paramsStack(), false) + "\n"));
            earlier = text;
        } else {
            EXPECT_EQ(text, earlier);  // a failed export leaves the earlier file as it was
        }
    }
}
}  // namespace

namespace {
// Runs `make` inside the application's own loop, as a shell's start does, and returns the code
// the loop ended with: an exit requested while the window is built ends it with that code. The
// loop's own end clears the request, so event loops of later tests run as usual.
int runInApplicationLoop(const std::function<void()>& make)
{
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&start, &make] {
        make();
        QTimer::singleShot(0, &start, [] { QCoreApplication::exit(0); });
    });
    start.start(0);
    return QCoreApplication::exec();
}

QStringList g_debugLines;
void keepDebugLine(QtMsgType, const QMessageLogContext&, const QString& text) { g_debugLines << text; }

TEST_F(MainWindowFixture, AnEmptyCatalogueKeepsTheWindowHiddenInBothModes)
{
    QLMVPlatform platform(QStringLiteral("Lumivant Omnis v3"), QStringLiteral(LMV_STAGE_DIR "/lib/lumivant"),
                          QDir::tempPath(), QString());
    ASSERT_EQ(platform.loadImageFromFile(photo("chelsea.png"), nullptr, 1200, nullptr, nullptr, nullptr), 0);
    QLMVParams params(4);
    params.params(0)->lvOpacity = -1;
    qCleanupResources_resources();  // the built-in preset files go with the bundle
    for (bool plugIn : {false, true}) {
        std::unique_ptr<MainWindow> w;
        g_debugLines.clear();
        QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
        const int code = runInApplicationLoop([&] {
            w.reset(plugIn ? new MainWindow(&platform, &params, new MainWindowOptions)
                           : new MainWindow(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")})));
        });
        qInstallMessageHandler(previous);
        ASSERT_TRUE(w);
        EXPECT_EQ(code, 2) << plugIn;
        EXPECT_FALSE(w->canShow()) << plugIn;
        EXPECT_TRUE(g_debugLines.contains("No presets loaded")) << g_debugLines.join('|').toStdString();
        EXPECT_FALSE(w->fileManager()->defaultPreset());
        EXPECT_TRUE(w->fileManager()->images().isEmpty());  // nothing is opened with a null preset
    }
    qInitResources_resources();
    EXPECT_NE(platform.platform(), nullptr);
}

// A folder named on the command line opens its photographs as a folder dropped later does; one
// with nothing supported in it closes the application like a list of unsupported files.
TEST_F(MainWindowFixture, AFolderAtStartOpensItsPhotographs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), dir.filePath("b.jpg")));
    ASSERT_TRUE(QFile::copy(photo("coffee.png"), dir.filePath("A.png")));
    ASSERT_TRUE(QFile::copy(photo("coffee.png"), dir.filePath("sub/c.png")));
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    QString shown;
    auto answer = [&shown](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        shown = box ? box->text() : QString();
        d->accept();
    };
    presetview::answerNextDialog(answer);
    std::unique_ptr<MainWindow> w;
    EXPECT_EQ(runInApplicationLoop([&] { w.reset(new MainWindow(nullptr, nullptr, standaloneOptions({dir.path()}))); }),
              0);
    EXPECT_TRUE(w->canShow());
    EXPECT_EQ(shown, "One or more files are in unsupported format");
    EXPECT_EQ(w->fileManager()->files(), (QStringList{dir.filePath("A.png"), dir.filePath("b.jpg")}));
    ASSERT_TRUE(settled(*w));

    QTemporaryDir empty;
    shown.clear();
    presetview::answerNextDialog(answer);
    EXPECT_EQ(runInApplicationLoop([&] { w.reset(new MainWindow(nullptr, nullptr, standaloneOptions({empty.path()}))); }),
              2);
    EXPECT_FALSE(w->canShow());
    EXPECT_EQ(shown, "Files are in unsupported format, the application will close");
}

TEST_F(MainWindowFixture, OnlyUnsupportedFilesCloseTheApplication)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QString shown;
    presetview::answerNextDialog([&shown](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        shown = box ? box->objectName() + ": " + box->text() : QString();
        d->accept();
    });
    std::unique_ptr<MainWindow> w;
    EXPECT_EQ(runInApplicationLoop([&] { w.reset(new MainWindow(nullptr, nullptr, standaloneOptions({text}))); }), 2);
    EXPECT_FALSE(w->canShow());
    EXPECT_EQ(shown, "largeMessageBox: Files are in unsupported format, the application will close");
    EXPECT_TRUE(w->fileManager()->files().isEmpty());

    // One supported file among them: the window shows and no exit is asked for.
    presetview::answerNextDialog([](QDialog* d) { d->accept(); });
    EXPECT_EQ(runInApplicationLoop([&] {
                  w.reset(new MainWindow(nullptr, nullptr, standaloneOptions({text, photo("rocket.jpg")})));
              }),
              0);
    EXPECT_TRUE(w->canShow());
    ASSERT_TRUE(settled(*w));
}
}  // namespace

namespace {
// Where a click on a slider's track lands: a point of the groove beside the handle, towards the
// maximum.
QPoint trackRightOfHandle(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    return QPoint(qMin(groove.right() - 2, handle.right() + 20), groove.center().y());
}
}  // namespace

// A click on a slider's track (a page step) is an edit like a drag: one undo step, which Undo
// takes back to the value before the click.
TEST_F(MainWindowFixture, AClickOnASlidersTrackIsOneUndoStep)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    QUndoStack* stack = image->undoStack();
    auto* slider = w.form()->toneWidget->findChild<QSlider*>(QStringLiteral("exposureToneSlider"));
    ASSERT_NE(slider, nullptr);
    // The default correction: exposure on, at 50, with a level of automatic strength chosen (the
    // strength then does not count until the user picks one).
    const LMVParams* main = image->preset()->paramsStack()->params(0);
    ASSERT_TRUE(main->exposureOn);
    ASSERT_TRUE(main->ASSOn);
    ASSERT_EQ(main->strength, 50);
    ASSERT_EQ(slider->value(), 50);
    for (QWidget* p = slider->parentWidget(); p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            scroll->ensureWidgetVisible(slider);
            break;
        }
    QApplication::processEvents();
    const int before = stack->count();
    QAction* undo = w.form()->undoButton->defaultAction();
    ASSERT_NE(undo, nullptr);

    slider->parentWidget()->window()->activateWindow();
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, trackRightOfHandle(slider));
    drain();  // the click has changed the value
    main = image->preset()->paramsStack()->params(0);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(main->strength, 60);
    EXPECT_FALSE(main->ASSOn);  // the chosen value, not the automatic one
    EXPECT_EQ(stack->count(), before + 1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(w.form()->undoButton->isEnabled());

    undo->trigger();
    QApplication::processEvents();
    main = image->preset()->paramsStack()->params(0);
    EXPECT_EQ(main->strength, 50);
    EXPECT_TRUE(main->ASSOn);
    EXPECT_EQ(slider->value(), 50);
}

namespace {
// The visible widgets below `root` that reach past their parent's right edge (the parent cuts
// them there): each named with by how much.
std::string cutAtTheRight(QWidget* root)
{
    std::string cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (!parent || w->isWindow() || !w->isVisibleTo(root) || w->width() <= 0)
            continue;
        if (qobject_cast<QScrollArea*>(parent->parentWidget()) && parent->objectName() == "qt_scrollarea_viewport")
            continue;  // a scrolled page is cut by its viewport on purpose
        const int over = w->geometry().right() - (parent->width() - 1);
        if (over > 0)
            cut += (cut.empty() ? "" : ", ") + std::string(w->metaObject()->className()) + " " +
                   w->objectName().toStdString() + " by " + std::to_string(over) + " (in " + parent->objectName().toStdString() + ")";
    }
    return cut;
}
}  // namespace

// The tool column as a photographer meets it, on a portrait (the face panels show): every panel's
// controls lie inside it (drop-downs held wider than the room were cut at the right edge) and
// every caption shows its whole text.
TEST_F(MainWindowFixture, EveryPanelOfTheToolColumnFitsItsWidth)
{
    // The font and style the application starts with.
    const QFont font = QApplication::font();
    ASSERT_TRUE(useWindowFont());
    QFile css(QStringLiteral(":/Style/stylesheet.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    auto restore = qScopeGuard([font] {
        qApp->setStyleSheet(QString());
        QApplication::setFont(font);
    });
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("astronaut.png")}));
    w.showNormal();
    w.resize(1600, 1000);
    ASSERT_TRUE(settled(w));
    drain();
    int checked = 0;
    for (QWidget* panel :
         w.form()->rightToolbarScrollAreaContents->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!panel->isVisible())
            continue;
        SCOPED_TRACE(panel->objectName().toStdString());
        EXPECT_EQ(cutAtTheRight(panel), "");
        EXPECT_EQ(shotcheck::cutLabels(panel), "");
        ++checked;
    }
    EXPECT_GE(checked, 10);
    for (QComboBox* box : w.form()->colorWidget->findChildren<QComboBox*>())
        EXPECT_GE(box->width(), 140) << box->objectName().toStdString();  // still a drop-down's width
    const QImage column = w.form()->rightToolbarScrollAreaContents->grab().toImage();
    EXPECT_TRUE(shotcheck::notBlank(column));
    column.save(QDir(shotcheck::folder()).filePath(QStringLiteral("tool-column.png")));
}

namespace {
// The colour that covers most of `area`, and the one farthest from it in grey level.
std::pair<QColor, QColor> groundAndInk(const QImage& picture, QRect area)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    area &= img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++count[img.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    QRgb ink = ground;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (qAbs(qGray(it.key()) - qGray(ground)) > qAbs(qGray(ink) - qGray(ground)))
            ink = it.key();
    return {QColor(ground), QColor(ink)};
}
}  // namespace

// The quick presets above the photograph show their names whole and readable, in the window as
// it is and while the RAW editor has it disabled (their lower part was cut off by the bar, and
// the names were black on black until the window was disabled).
TEST_F(MainWindowFixture, QuickPresetCaptionsAreWholeAndReadable)
{
    const QFont font = QApplication::font();
    ASSERT_TRUE(useWindowFont());
    QFile css(QStringLiteral(":/Style/stylesheet.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    auto restore = qScopeGuard([font] {
        qApp->setStyleSheet(QString());
        QApplication::setFont(font);
    });
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    w.resize(1600, 1000);
    ASSERT_TRUE(settled(w));
    auto* scroll = w.form()->presetCarousel->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(scroll, nullptr);
    QList<QToolButton*> buttons;
    for (QToolButton* b : scroll->widget()->findChildren<QToolButton*>())
        if (b->property("presetButton").toBool())
            buttons << b;
    ASSERT_GE(buttons.size(), 2);
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled by the RAW editor");
        w.setEnabled(enabled);
        QApplication::processEvents();
        const QImage shot = scroll->viewport()->grab().toImage();
        for (QToolButton* b : buttons.mid(0, 2)) {
            SCOPED_TRACE(b->text().toStdString());
            const QRect inView(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            EXPECT_GE(inView.top(), 0);
            EXPECT_LE(inView.bottom(), scroll->viewport()->height() - 1) << "the caption is cut off";
            EXPECT_EQ(b->text(), b->fontMetrics().elidedText(b->text(), Qt::ElideRight, b->width()));
            // The caption: the button's lower part, under the icon.
            const QRect caption(inView.left() + 4, inView.top() + 32, inView.width() - 8, inView.height() - 34);
            const auto [ground, ink] = groundAndInk(shot, caption);
            EXPECT_GE(shotcheck::contrast(ground, ink), 4.5)
                << ink.name().toStdString() << " on " << ground.name().toStdString();
        }
        shot.save(QDir(shotcheck::folder()).filePath(QStringLiteral("quick-presets-%1.png").arg(enabled ? "on" : "off")));
    }
}

// The home screen's drop picture reads against what is behind it: its light words on the dark
// ground of the photo views (they were light grey on white).
TEST_F(MainWindowFixture, TheDropPictureIsReadableOnTheHomeScreen)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({}));
    w.showNormal();
    w.resize(1200, 800);
    drain();
    QGraphicsView* home = w.form()->homeScreen;
    ASSERT_TRUE(home->isVisible());
    const QList<QGraphicsItem*> items = home->scene()->items();
    ASSERT_EQ(items.size(), 1);
    const QImage shot = home->viewport()->grab().toImage();
    // The first line of words: the band below the picture of a photograph, across the middle.
    const QRectF item = home->mapFromScene(items.first()->sceneBoundingRect()).boundingRect();
    const QRect words(int(item.left() + item.width() * 0.2), int(item.top() + item.height() * 0.55),
                      int(item.width() * 0.6), int(item.height() * 0.12));
    const auto [ground, ink] = groundAndInk(shot, words);
    EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
    shot.save(QDir(shotcheck::folder()).filePath(QStringLiteral("home-screen.png")));
}

namespace {

// The first 40000 bytes of a JPEG photograph: its first part still decodes into a thumbnail.
QString cutOffJpeg(const QTemporaryDir& dir)
{
    QFile whole(photo("rocket.jpg"));
    if (!whole.open(QIODevice::ReadOnly))
        return QString();
    const QString path = dir.filePath("truncated.jpg");
    QFile part(path);
    if (!part.open(QIODevice::WriteOnly) || part.write(whole.read(40000)) != 40000)
        return QString();
    return path;
}

// A copy of a test photograph at `path`.
bool copied(const char* name, const QString& path) { return QFile::copy(photo(name), path); }

}  // namespace

// Every folder given stands for its photographs, in its place among the files: at the first
// start and in a later hand-off of names (the same call as a second start's).
TEST_F(MainWindowFixture, TwoFoldersAndAFileOpenEveryPhotographInOneCall)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    for (const char* sub : {"f1/sub", "f2", "f3", "f4", "loose"})
        ASSERT_TRUE(root.mkpath(sub));
    ASSERT_TRUE(copied("rocket.jpg", root.filePath("f1/b.jpg")));
    ASSERT_TRUE(copied("coffee.png", root.filePath("f1/A.png")));
    ASSERT_TRUE(copied("coffee.png", root.filePath("f1/sub/c.png")));  // a subfolder is not read
    ASSERT_TRUE(copied("chelsea.png", root.filePath("f2/d.png")));
    ASSERT_TRUE(copied("chelsea.png", root.filePath("loose/e.png")));
    ASSERT_TRUE(copied("rocket.jpg", root.filePath("f3/g.jpg")));
    ASSERT_TRUE(copied("coffee.png", root.filePath("f4/h.png")));
    ASSERT_TRUE(copied("chelsea.png", root.filePath("f4/i.png")));
    ASSERT_TRUE(copied("rocket.jpg", root.filePath("loose/j.jpg")));
    QString shown;
    presetview::answerNextDialog([&shown](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        shown = box ? box->text() : QString();
        d->accept();
    });
    std::unique_ptr<MainWindow> w;
    EXPECT_EQ(runInApplicationLoop([&] {
                  w.reset(new MainWindow(nullptr, nullptr,
                                         standaloneOptions({root.filePath("f1"), root.filePath("loose/e.png"),
                                                            root.filePath("f2")})));
              }),
              0);
    ASSERT_TRUE(w->canShow());
    const QStringList atStart = {root.filePath("f1/A.png"), root.filePath("f1/b.jpg"), root.filePath("loose/e.png"),
                                 root.filePath("f2/d.png")};
    EXPECT_EQ(w->fileManager()->files(), atStart);
    ASSERT_TRUE(settled(*w));

    w->addFiles({root.filePath("f3"), root.filePath("f4"), root.filePath("loose/j.jpg")}, true);
    const QStringList handedOff = {root.filePath("f3/g.jpg"), root.filePath("f4/h.png"), root.filePath("f4/i.png"),
                                   root.filePath("loose/j.jpg")};
    EXPECT_EQ(w->fileManager()->files(), atStart + handedOff);
    drain();
    EXPECT_EQ(shown, QString());  // every name given was opened: no word of unsupported files
    presetview::cancelDialogAnswers();
    ASSERT_TRUE(settled(*w));
}

// Photos added while the first one is current leave its preset thumbnails alone: only a window
// without a current photo stops them.
TEST_F(MainWindowFixture, AddingPhotosKeepsThePresetThumbnailsOfTheFirst)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("chelsea.png")}));
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(settled(w));
    const SharedLmvImage first = w.currentImage();
    ASSERT_EQ(w.fileManager()->currentFileIndex(), 0);
    const auto presetsFrom = [&w] {
        const QSharedPointer<ThumbnailProcessor> processor = w.form()->presetWidget->model()->thumbnailProcessor();
        return processor ? processor->thumbnailFilePath() : QStringLiteral("<none>");
    };
    ASSERT_TRUE(waitFor([&] { return presetsFrom() == first->filePath(); }));
    w.fileManager()->addFiles({photo("coffee.png")}, false, false);
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().size() == 2; }));
    fireSingleShots();  // a delayed selection armed by the addition has run
    EXPECT_EQ(w.fileManager()->currentFileIndex(), 0);
    EXPECT_EQ(w.currentImage(), first);
    EXPECT_EQ(presetsFrom(), first->filePath());
}

// A photo the view cannot open (a cut-off JPEG) gets the broken-file tile, and the side panels
// show nothing of the photo shown before it: no navigator picture, no preset thumbnails made
// from it, no crop size or raw data of it, no tool panels, strength or zoom, and Undo works on the
// broken photo's own history.
TEST_F(MainWindowFixture, APhotoThatCannotBeOpenedShowsNothingOfThePhotoBefore)
{
    QTemporaryDir dir;
    const QString truncated = cutOffJpeg(dir);
    ASSERT_FALSE(truncated.isEmpty());
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("chelsea.png"), truncated}));
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(settled(w));
    const SharedLmvImage before = w.currentImage();
    const auto presetsFrom = [&w] {
        const QSharedPointer<ThumbnailProcessor> processor = w.form()->presetWidget->model()->thumbnailProcessor();
        return processor ? processor->thumbnailFilePath() : QStringLiteral("<none>");
    };
    ASSERT_TRUE(waitFor([&] { return presetsFrom() == before->filePath(); }));
    ASSERT_EQ(w.form()->navigator->lmvImage(), before);
    ASSERT_EQ(w.form()->cropWidget->transformedImageSize(), QSizeF(451, 300));
    ASSERT_TRUE(w.form()->toneWidget->isVisible());
    const QString zoomBefore = w.form()->zoomLabel->text();
    ASSERT_TRUE(zoomBefore.endsWith('%')) << zoomBefore.toStdString();
    // The photo before has a strength of its own, which the strength boxes show.
    const auto shownStrengths = [&w] {
        QStringList shown;
        for (QWidget* strength : {static_cast<QWidget*>(w.form()->strengthWidget),
                                  static_cast<QWidget*>(w.findChild<FloatingWidget*>()->form()->uberStrength)})
            shown << strength->findChild<QSpinBox*>("strengthSpinBox")->text();
        return shown;
    };
    before->setUberValue(80, IMMEDIATE, true);
    ASSERT_TRUE(waitFor([&] { return shownStrengths() == QStringList({"80", "80"}); }))
        << shownStrengths().join(' ').toStdString();

    w.form()->actionNextPage->trigger();
    SharedLmvImage broken;
    ASSERT_TRUE(waitFor([&] {
        broken = w.fileManager()->currentImage();
        return broken != before && !w.pageLoading() && broken->loadStatus() == LmvImage::LOAD_FAILED &&
               broken->visibilityStatus() == LmvImage::DISPLAYED;
    }));
    drain();
    capture(w, QStringLiteral("main-broken-photo.png"));
    EXPECT_EQ(w.form()->navigator->lmvImage(), SharedLmvImage());
    EXPECT_EQ(w.form()->navigator->imageModel(), nullptr);
    const QImage navigator = w.form()->navigator->grab().toImage();
    const QColor ground(navigator.pixel(0, 0));
    int drawn = 0;
    for (int y = 0; y < navigator.height(); ++y)
        for (int x = 0; x < navigator.width(); ++x)
            drawn += QColor(navigator.pixel(x, y)) != ground;
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(presetsFrom(), QString());
    EXPECT_NE(w.form()->cropWidget->transformedImageSize(), QSizeF(451, 300));
    EXPECT_EQ(w.undoGroup()->activeStack(), broken->undoStack());
    // No tool panel, strength or zoom of the photo before (its exposure and its zoom stayed).
    for (QWidget* panel : {static_cast<QWidget*>(w.form()->toneWidget), static_cast<QWidget*>(w.form()->colorWidget),
                           static_cast<QWidget*>(w.form()->detailsWidget), static_cast<QWidget*>(w.form()->looksWidget),
                           static_cast<QWidget*>(w.form()->finishingToolsWidget)})
        EXPECT_FALSE(panel->isVisible()) << panel->objectName().toStdString();
    EXPECT_FALSE(w.form()->strengthWidget->isEnabled());
    EXPECT_FALSE(w.findChild<FloatingWidget*>()->isEnabled());
    EXPECT_EQ(shownStrengths(), QStringList({"", ""}));
    EXPECT_EQ(w.form()->zoomLabel->text(), QString());
    EXPECT_EQ(w.form()->zoomIcon->text(), QString());
    EXPECT_FALSE(w.form()->zoomSlider->isEnabled());
    const QString key = QDir::toNativeSeparators(truncated);
    ASSERT_TRUE(waitFor([&] {
        return w.form()->filmStripWidget->cache()->mark(key) == FilmStripThumbsCache::Mark::CannotBeOpened;
    }));
    const QString tip = w.form()->filmStripWidget->model()->item(1)->data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("cannot be opened")) << tip.toStdString();

    // Back to the good photo: everything is its own again.
    w.form()->actionPreviousPage->trigger();
    ASSERT_TRUE(waitFor([&] { return w.currentImage() == before && !w.pageLoading(); }));
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.form()->navigator->lmvImage(), before);
    EXPECT_EQ(w.form()->cropWidget->transformedImageSize(), QSizeF(451, 300));
    EXPECT_TRUE(w.form()->toneWidget->isVisible());
    EXPECT_TRUE(w.form()->strengthWidget->isEnabled());
    EXPECT_TRUE(w.findChild<FloatingWidget*>()->isEnabled());
    EXPECT_TRUE(waitFor([&] { return shownStrengths() == QStringList({"80", "80"}); }))
        << shownStrengths().join(' ').toStdString();
    EXPECT_TRUE(w.form()->zoomSlider->isEnabled());
    EXPECT_EQ(w.form()->zoomLabel->text(), zoomBefore);
}

// After Close All, the photographs handed over next open fitted in every view, whatever the zoom of
// the photograph before them (in the before-and-after view it had been carried over).
TEST_F(MainWindowFixture, PhotosOpenedAfterCloseAllStartFitted)
{
    for (const char* view : {"single", "double"}) {
        SCOPED_TRACE(view);
        MainWindow w(nullptr, nullptr, standaloneOptions({photo("chelsea.png")}));
        w.showNormal();
        w.resize(1280, 720);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(settled(w));
        if (std::string(view) == "double")
            w.form()->doubleViewButton->click();
        else
            w.form()->singleViewButton->click();
        ASSERT_TRUE(settled(w));
        drain();
        const auto activeArea = [&w]() -> ImageArea* {
            PageItemWidget* cell = w.form()->pageGridView->activeCell();
            return cell ? qobject_cast<ImageArea*>(cell->imageArea()) : nullptr;
        };
        ImageArea* area = activeArea();
        ASSERT_NE(area, nullptr);
        const QString fitted = w.form()->zoomLabel->text();
        area->setZoom(2.5f);
        ASSERT_TRUE(waitFor([&] { return w.form()->zoomLabel->text() == "250%"; }))
            << fitted.toStdString() << " then " << w.form()->zoomLabel->text().toStdString() << " "
            << area->zoom();

        w.form()->actionCloseAll->trigger();
        ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().isEmpty(); }));
        w.addFiles({photo("rocket.jpg"), photo("coffee.png")}, true);
        ASSERT_TRUE(waitFor([&] { return w.currentImage() && w.currentImage()->filePath() == photo("rocket.jpg"); }));
        ASSERT_TRUE(settled(w));
        drain();
        capture(w, QStringLiteral("main-after-close-all-%1.png").arg(view));
        area = activeArea();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->zoomMode(), AbstractImageArea::Fit);
        EXPECT_NE(w.form()->zoomLabel->text(), "250%");
        // Fitted: the whole photo is in view.
        const QRectF shown = area->shownRegion();
        const QSizeF full = w.currentImage()->sizeFullRes();
        EXPECT_GE(shown.width(), full.width() - 1.5) << shown.width() << " of " << full.width();
        EXPECT_GE(shown.height(), full.height() - 1.5) << shown.height() << " of " << full.height();
    }
}

// A cut-off JPEG's tile gives the reader's reason in its tool tip before the photo was ever shown,
// as a greyscale file's does (it said only that the photo could not be opened until it was shown).
TEST_F(MainWindowFixture, ACutOffJpegsTileGivesItsReasonBeforeItIsShown)
{
    QTemporaryDir dir;
    const QString truncated = cutOffJpeg(dir);
    ASSERT_FALSE(truncated.isEmpty());
    // Past the photos the window preloads, still in the strip's view.
    QStringList files;
    for (int i = 0; i < 11; ++i) {
        files << dir.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(copied("chelsea.png", files.last()));
    }
    files.insert(9, truncated);
    MainWindow w(nullptr, nullptr, standaloneOptions(files));
    w.showNormal();
    w.resize(1920, 1100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(settled(w));
    const QString key = QDir::toNativeSeparators(truncated);
    const int row = 9;
    const auto tip = [&w, row] {
        return w.form()->filmStripWidget->model()->item(row)->data(Qt::ToolTipRole).toString();
    };
    EXPECT_TRUE(waitFor([&] {
        return w.form()->filmStripWidget->cache()->mark(key) == FilmStripThumbsCache::Mark::CannotBeOpened &&
               tip().contains("cannot be opened: ") && tip().contains("truncated");
    })) << tip().toStdString();
    EXPECT_EQ(w.fileManager()->currentFileIndex(), 0);  // never shown
}

namespace {

// Writes the prepared next version ("<file>.next") over the file through a temporary file and a
// rename, as editors save.
const char kStandInEditor[] = "#!/bin/sh\ncp \"$1.next\" \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n";

double meanRed(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            sum += qRed(rgb.pixel(x, y)) - (qGreen(rgb.pixel(x, y)) + qBlue(rgb.pixel(x, y))) / 2.0;
    return sum / (rgb.width() * rgb.height());
}

}  // namespace

// Edit, "Edit Original in Photoshop" (Ctrl+E), offered when the user has named an editor: the
// editor rewrites the file, the document is reloaded from it with the user's corrections kept,
// and the crop panel is given the new size; the watcher goes when the photo is closed.
TEST_F(MainWindowFixture, EditOriginalReloadsTheEditedFileWithItsCorrectionsKept)
{
    QTemporaryDir dir;
    const QString editor = dir.filePath("editor.sh");
    {
        QFile script(editor);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kStandInEditor);
    }
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = dir.filePath("cat.png");
    ASSERT_TRUE(copied("chelsea.png", file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QImage turned = QImage(file).transformed(QTransform().rotate(90));
    ASSERT_TRUE(turned.save(file + ".next", "PNG"));

    QSettings().remove(QStringLiteral("ExternalEditorPath"));
    const auto forget = qScopeGuard([] { QSettings().remove(QStringLiteral("ExternalEditorPath")); });
    {
        MainWindow none(nullptr, nullptr, standaloneOptions({}));
        ASSERT_NE(none.editOriginalAction(), nullptr);
        EXPECT_FALSE(none.editOriginalAction()->isVisible());
    }
    QSettings().setValue(QStringLiteral("ExternalEditorPath"), editor);
    MainWindow w(nullptr, nullptr, standaloneOptions({file}));
    w.showNormal();
    w.resize(1400, 860);
    ASSERT_TRUE(settled(w));
    QAction* edit = w.editOriginalAction();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), "Edit Original in Photoshop");
    EXPECT_EQ(edit->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_E));
    EXPECT_TRUE(w.form()->menuEdit->actions().contains(edit));

    // The user's correction: a clear red shift.
    const SharedLmvImage image = w.currentImage();
    LMVParams block = *image->preset()->paramsStack()->params(0);
    block.bGroupQuickCorrect = true;
    block.iDeltaR = 80;
    image->setCorrectionParams(block, QStringLiteral("settings"), IMMEDIATE);
    ASSERT_TRUE(waitFor([&] { return w.imageLoader()->numPendingLoads() == 0 && image->loadStatus() == LmvImage::EDITED_LOADED; }));
    ASSERT_EQ(image->sizeFullRes(), QSize(451, 300));

    std::vector<LmvImage::LoadStatus> seen;
    QObject::connect(image.data(), &LmvImage::requestLoadStatusChange, [&](LmvImage::LoadStatus s) { seen.push_back(s); });
    edit->trigger();
    ASSERT_TRUE(waitFor([&] {
        return !seen.empty() && seen.back() == LmvImage::EDITED_LOADED && image->sizeFullRes() == QSize(300, 451);
    }));
    ASSERT_TRUE(waitFor([&] { return w.form()->cropWidget->transformedImageSize() == QSizeF(300, 451); }));
    // The new pixels, corrected as before.
    EXPECT_EQ(image->preset()->paramsStack()->params(0)->iDeltaR, 80);
    ASSERT_TRUE(waitFor([&] { return image->image(LmvImage::EDITED_LOW_RES).size() == QSize(300, 451); }));
    const QImage original = image->image(LmvImage::ORIGINAL_LOW_RES);
    ASSERT_EQ(original.size(), QSize(300, 451));
    EXPECT_GE(psnr(original, turned), 30.0);
    EXPECT_GT(meanRed(image->image(LmvImage::EDITED_LOW_RES)), meanRed(original) + 10.0);
    EXPECT_EQ(w.findChildren<ExternalEditorWatcher*>().size(), 1);

    // Closed: its watcher goes with it.
    w.form()->actionClose->trigger();
    drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.findChildren<ExternalEditorWatcher*>().isEmpty());
}

// At 1280 x 720 nothing is cut off: the window takes that size, the bars end inside it, and every
// quick preset can be reached through the carousel's arrows, which show (two of four could not be
// reached: the arrow buttons drew nothing).
TEST_F(MainWindowFixture, AtTheSmallestScreenEveryQuickPresetCanBeReached)
{
    const QFont font = QApplication::font();
    ASSERT_TRUE(useWindowFont());
    QFile css(QStringLiteral(":/Style/stylesheet.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    auto restore = qScopeGuard([font] {
        qApp->setStyleSheet(QString());
        QApplication::setFont(font);
    });
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    w.resize(1280, 720);
    ASSERT_TRUE(settled(w));
    drain();
    EXPECT_EQ(w.size(), QSize(1280, 720));
    for (QWidget* bar : {static_cast<QWidget*>(w.form()->top_toolbar), static_cast<QWidget*>(w.form()->statusFrame)}) {
        const QRect inWindow(bar->mapTo(&w, QPoint(0, 0)), bar->size());
        EXPECT_TRUE(w.rect().contains(inWindow)) << bar->objectName().toStdString();
    }
    PresetCarousel* carousel = w.form()->presetCarousel;
    EXPECT_LE(carousel->geometry().right(), w.form()->groupBox->geometry().left()) << "the carousel runs under the buttons";
    auto* scroll = carousel->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    auto* next = carousel->findChild<QPushButton*>(QStringLiteral("nextButton"));
    ASSERT_TRUE(scroll && next);
    QList<QToolButton*> buttons;
    for (QToolButton* b : scroll->widget()->findChildren<QToolButton*>())
        if (b->property("presetButton").toBool())
            buttons << b;
    ASSERT_GE(buttons.size(), 4);
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    const auto inView = [scroll](QToolButton* b) {
        const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
        return scroll->viewport()->rect().contains(r);
    };
    EXPECT_FALSE(inView(buttons.last())) << "the test needs a carousel narrower than its presets";
    ASSERT_TRUE(next->isVisible());
    const auto [ground, ink] = groundAndInk(next->grab().toImage(), next->rect());
    EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << "the arrow: " << ink.name().toStdString() << " on "
                                                     << ground.name().toStdString();
    capture(w, QStringLiteral("main-1280x720.png"));
    for (QToolButton* b : buttons) {
        SCOPED_TRACE(b->text().toStdString());
        for (int press = 0; press < buttons.size() && !inView(b); ++press) {
            ASSERT_TRUE(next->isVisible()) << "no way further along";
            QTest::mouseClick(next, Qt::LeftButton);
            QApplication::processEvents();
        }
        EXPECT_TRUE(inView(b));
    }
}

// A stage without its look tables (a build that did not make them): the window names the folder
// once on standard error, however many windows it makes, instead of offering fewer looks in silence.
TEST_F(MainWindowFixture, AStageWithoutLookTablesSaysSoOnce)
{
    QTemporaryDir stage;
    for (const QFileInfo& f : QDir(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant")).entryInfoList({"*.so"}, QDir::Files))
        ASSERT_TRUE(QFile::link(f.absoluteFilePath(), stage.filePath(f.fileName())));
    const QString saved = Environment::binDirectory();
    Environment::setBinDirectory(stage.path());
    auto restore = qScopeGuard([saved] { Environment::setBinDirectory(saved); });
    QTemporaryFile err;
    ASSERT_TRUE(err.open());
    std::fflush(stderr);
    const int kept = ::dup(2);
    ASSERT_GE(kept, 0);
    ::dup2(err.handle(), 2);
    for (int i = 0; i < 2; ++i)
        MainWindow(nullptr, nullptr, standaloneOptions({}));
    std::fflush(stderr);
    ::dup2(kept, 2);
    ::close(kept);
    QFile said(err.fileName());
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(said.readAll());
    EXPECT_EQ(text.count(QStringLiteral("'%1/lut' is missing: ").arg(stage.path())), 1) << text.toStdString();
}

// Only a build that should have the look tables and lacks them is told so: a product without a
// folder of its own (no look tables by design) and a stage that has them say nothing.
TEST_F(MainWindowFixture, LookTablesPresentOrNotExpectedAreNotReportedMissing)
{
    const QString saved = Environment::binDirectory();
    auto restore = qScopeGuard([saved] { Environment::setBinDirectory(saved); });
    ASSERT_TRUE(QFileInfo(saved + QStringLiteral("/lut")).isDir()) << "the stage has its look tables";
    for (const QString& bin : {QString(), saved}) {
        Environment::setBinDirectory(bin);
        QTemporaryFile err;
        ASSERT_TRUE(err.open());
        std::fflush(stderr);
        const int kept = ::dup(2);
        ASSERT_GE(kept, 0);
        ::dup2(err.handle(), 2);
        { MainWindow w(nullptr, nullptr, standaloneOptions({})); }
        std::fflush(stderr);
        ::dup2(kept, 2);
        ::close(kept);
        QFile said(err.fileName());
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(said.readAll());
        EXPECT_FALSE(text.contains(QStringLiteral("look tables are not there"))) << "bin directory '"
                                                                                 << bin.toStdString() << "': "
                                                                                 << text.toStdString();
    }
}

// The film strip's visible range is preloaded as it stands: exactly the photos in view, not the
// photos that would follow them as a page's preload does.
TEST_F(MainWindowFixture, TheFilmStripsRangeIsPreloadedItselfNotThePhotosAfterIt)
{
    QTemporaryDir dir;
    const QStringList files = copiesOf(dir, "rocket_sky.png", 8);
    ASSERT_EQ(files.size(), 8);
    auto* o = standaloneOptions(files);
    o->preloadSizeRatio = 1;  // a page's preload: the one photo after it
    o->preloadCacheSize = 100;
    o->preloadCacheSizeFull = 100;
    MainWindow w(nullptr, nullptr, o);
    const QList<SharedLmvImage> images = w.fileManager()->images();
    auto cached = [&](int i) { return w.imageLoader()->imagesInCache().contains(images.at(i)); };
    ASSERT_TRUE(settled(w));
    ASSERT_TRUE(waitFor([&] { return cached(1) && w.imageLoader()->numPendingLoads() == 0; }));

    w.fileManager()->setFilmstripVisibleRange(4, 6);  // photos 4 and 5 in view
    ASSERT_TRUE(waitFor([&] {
        return ((cached(4) && cached(5)) || cached(6)) && w.imageLoader()->numPendingLoads() == 0;
    }));
    EXPECT_TRUE(cached(4));
    EXPECT_TRUE(cached(5));
    EXPECT_FALSE(cached(6));
    EXPECT_FALSE(cached(3));
}

// An exposure change bounded to -100..150: above 0 the exposure correction carries it (the
// finishing exposure put back to 0), at 0 and below the finishing exposure does (the correction
// off). A relative step adds to the exposure strength the photograph has.
TEST_F(MainWindowFixture, AnExposureChangeIsCarriedByTheCorrectionOrTheFinishingExposure)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    ASSERT_TRUE(image && image->preset());
    const struct {
        int start;  // set absolute first
        int value;
        bool abs;
        int strength;  // 0: the finishing exposure carries `finish`
        int finish;
    } cases[] = {{-30, 20, true, 20, 0},  {-30, 1, true, 1, 0},     {40, 0, true, 0, 0},
                 {40, -1, true, 0, -1},   {40, -40, true, 0, -40},  {0, 400, true, 150, 0},
                 {0, -400, true, 0, -100}, {20, 5, false, 25, 0},   {20, -25, false, 0, -5},
                 {148, 5, false, 150, 0}, {-60, -50, false, 0, -50}, {-60, 7, false, 7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " then " + std::to_string(c.value) + (c.abs ? " absolute" : ""));
        w.changeExposure(image, c.start, true);
        w.changeExposure(image, c.value, c.abs);
        const LMVParams* main = image->preset()->paramsStack()->params(0);
        EXPECT_EQ(main->strength, c.strength);
        EXPECT_EQ(main->exposureOn, c.strength > 0);
        EXPECT_FALSE(main->ASSOn);
        EXPECT_EQ(main->bGroupFinishing, c.strength == 0);
        EXPECT_EQ(main->iFinishExposure, c.finish);
        if (c.strength > 0)
            EXPECT_TRUE(main->bGroupTone);
        else
            EXPECT_TRUE(main->bFinishExposure);
    }
}

// The window's histogram is the corrected photograph's, not the original's: a strong exposure
// change shows in it, as the platform counts the corrected picture.
#include "Histogram.h"
#include "HistogramWidget.h"

TEST_F(MainWindowFixture, TheHistogramCountsTheCorrectedPhotograph)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    ASSERT_TRUE(image && image->platform());
    ASSERT_FALSE(image->cropSettings().enabled);
    w.changeExposure(image, -100, true);
    const auto shows = [&](bool original) {
        LMV_HISTOGRAM expected;
        if (image->platform()->getHistogram(&expected, nullptr, original) != 0)
            return false;
        return std::memcmp(&expected, &w.form()->histogram->view()->record(), sizeof expected) == 0;
    };
    ASSERT_TRUE(waitFor([&] { return image->loadStatus() == LmvImage::EDITED_LOADED && shows(false); }))
        << "the histogram never showed the corrected photograph";
    EXPECT_FALSE(shows(true)) << "the darkened photograph counts as its original";

    // Cropped: the corrected photograph inside the crop.
    CropSettings crop;
    crop.enabled = true;
    crop.cropRect = QRectF(0.0, 0.0, 0.3, 0.4);
    image->setCropSettings(crop, IMMEDIATE);
    LMVCropSettings inside = crop.toLMVSettings();
    const auto showsCropped = [&](bool original) {
        LMV_HISTOGRAM expected;
        if (image->platform()->getHistogram(&expected, &inside, original) != 0)
            return false;
        return std::memcmp(&expected, &w.form()->histogram->view()->record(), sizeof expected) == 0;
    };
    ASSERT_TRUE(waitFor([&] { return image->loadStatus() == LmvImage::EDITED_LOADED && showsCropped(false); }))
        << "the histogram never showed the cropped corrected photograph";
    EXPECT_FALSE(showsCropped(true));
    EXPECT_FALSE(shows(false)) << "the crop left the histogram as it was";
}

#include "QuickCorrectWidget.h"
#include "QuickCorrectWidgetForm.h"

// A document's strength set past the strength's range (the window's own controls never ask for
// one) is shown at the range's end by the quick-correct button too, which holds any value.
TEST_F(MainWindowFixture, AStrengthBeyondItsRangeIsShownAtTheRangesEnd)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    ModifierButton* button = w.form()->quickCorrectWidget->form()->strengthBigButton;
    const struct {
        int set, shown;
    } cases[] = {{-40, 0}, {-1, 0}, {0, 0}, {140, 140}, {200, 200}, {201, 200}, {260, 200}};
    for (const auto& c : cases) {
        image->setUberValue(100, IMMEDIATE, false);  // from the default, so each value is a change
        image->setUberValue(c.set, IMMEDIATE, false);
        ASSERT_EQ(image->uber()->uberStrength, c.set);
        EXPECT_EQ(button->value().toInt(), c.shown) << c.set;
        EXPECT_EQ(w.form()->strengthWidget->value(), c.shown) << c.set;
    }
}

// A step of the strength that would pass an end of its range stops on that end.
TEST_F(MainWindowFixture, AStrengthStepPastAnEndStopsOnIt)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    const QList<QAction*> a = w.quickCorrectActions(QC_STRENGTH);
    ASSERT_EQ(a.size(), 7);
    // 0: one up, 1: one down, 2: five up, 3: five down, 4: none, 5: most
    const struct {
        int from, oneSteps, fiveStep, expected;
    } cases[] = {{4, 0, 3, 0}, {5, -2, 2, 200}, {4, 2, 3, 0}, {5, -4, 2, 200}, {4, 5, 3, 0}};
    for (const auto& c : cases) {
        a[c.from]->trigger();
        for (int k = 0; k < std::abs(c.oneSteps); ++k)
            a[c.oneSteps > 0 ? 0 : 1]->trigger();
        const int before = image->uber()->uberStrength;
        a[c.fiveStep]->trigger();
        EXPECT_EQ(image->uber()->uberStrength, c.expected) << "from " << before;
        EXPECT_EQ(w.form()->strengthWidget->value(), c.expected) << "from " << before;
    }
}

// Each of the exposure's quick actions is one edit: it moves the exposure where it says (one and
// five each way, the two bounds), adds one undo step, and one undo brings the exposure back.
TEST_F(MainWindowFixture, EachExposureActionIsOneUndoStep)
{
    MainWindow w(nullptr, nullptr, standaloneOptions({photo("rocket.jpg")}));
    w.showNormal();
    ASSERT_TRUE(settled(w));
    SharedLmvImage image = w.currentImage();
    ASSERT_TRUE(image && image->preset());
    const QList<QAction*> a = w.quickCorrectActions(QC_EXPOSURE);
    ASSERT_EQ(a.size(), 7);
    const int expected[6] = {41, 39, 45, 35, -100, 150};
    QUndoStack* stack = image->undoStack();
    // at or below 0 the finishing exposure carries it
    const auto exposure = [&image] {
        const LMVParams* main = image->preset()->paramsStack()->params(0);
        return main->strength > 0 ? main->strength : main->iFinishExposure;
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(a[i]->objectName().toStdString());
        w.changeExposure(image, 40, true);
        ASSERT_EQ(exposure(), 40);
        const int before = stack->index();
        a[i]->trigger();
        EXPECT_EQ(exposure(), expected[i]);
        EXPECT_EQ(stack->index(), before + 1);
        stack->undo();
        EXPECT_EQ(exposure(), 40);
    }
}

// The full-screen key goes to full screen and back whatever state the window was in before,
// maximised (the first start's) or not.
TEST_F(MainWindowFixture, TheFullScreenKeyGoesToFullScreenAndBackFromEveryState)
{
    const struct {
        const char* what;
        Qt::WindowState before;
    } cases[] = {{"normal", Qt::WindowNoState}, {"maximised", Qt::WindowMaximized}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow w(nullptr, nullptr, standaloneOptions({}));
        w.show();
        w.setWindowState(c.before);
        auto* key = w.findChild<QAction*>(QStringLiteral("toggleFullScreenAction"));
        ASSERT_NE(key, nullptr);
        key->trigger();
        EXPECT_TRUE(w.isFullScreen());
        key->trigger();
        EXPECT_FALSE(w.isFullScreen());
        EXPECT_FALSE(w.isMinimized());
        key->trigger();
        EXPECT_TRUE(w.isFullScreen()) << "and again";
    }
}

