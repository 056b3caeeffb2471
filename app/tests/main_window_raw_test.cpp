// Camera raw files opened in the correction window: the stored choice or the question decides
// whether the RAW editor opens, and the editor's settings come back for full-resolution
// development. The raw files are developed by the test raw library.
#include "../../platform/tests/fakeraw/FakeDorrin.h"
#include "LoaderTestHelpers.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PresetModelTestHelpers.h"
#include "RawEditorWindow.h"
#include "RawEditorWindowForm.h"
#include "ApplicationFont.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace loadertest;

namespace {

FakeDorrinConfig* g_config = nullptr;
FakeDorrinResetFn g_reset = nullptr;
LMVLIBHANDLE g_raw = nullptr;

struct RawRouting : ::testing::Test {
    static void SetUpTestSuite()
    {
        useStagedEngine();
        const std::wstring support = L"/support", cache = L"/cache";
        g_raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                   reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
        if (void* self = dlopen(FAKE_DORRIN_PATH, RTLD_LAZY | RTLD_NOLOAD)) {
            g_config = static_cast<FakeDorrinConfig*>(dlsym(self, FAKE_DORRIN_CONFIG));
            g_reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
            dlclose(self);
        }
        Environment::setRawLibHandle(g_raw);
    }
    static void TearDownTestSuite()
    {
        // Documents still waiting for deletion hold raw developments of the library: they go
        // before it is unloaded, however long a loaded machine keeps them queued.
        drain();
        QThreadPool::globalInstance()->waitForDone();
        Environment::setRawLibHandle(nullptr);
        LmvPlatformRawTerminate(g_raw);
    }

    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_NE(g_raw, nullptr);
        ASSERT_NE(g_config, nullptr);
        g_reset();
        g_config->model = "FX-1";
        g_config->exifCount = 3;
        Environment::setSupportedFileTypes({"jpg", "cr2"});
        QSettings s;
        for (const char* key : {"ViewMode", "WindowGemetry", "WindowState", "AlwaysOpenRawEditor"})
            s.remove(QLatin1String(key));
    }
    void TearDown() override
    {
        Environment::setSupportedFileTypes({});
        // Documents let go later take their raw developments with them while the library is loaded.
        drain();
    }

    QString rawFile(const char* photoName, const QString& name)
    {
        const QString path = dir.filePath(name);
        QImage(photo(photoName)).convertToFormat(QImage::Format_RGB888).save(path, "PPM");
        return path;
    }

    static MainWindowOptions* options(bool hideRaw = false)
    {
        auto* o = new MainWindowOptions;
        o->hasFileControls = true;
        o->hasMenu = true;
        o->hideToolRaw = hideRaw;
        o->defaultPresetName = QStringLiteral("Zentro '21");
        return o;
    }

    static bool settled(MainWindow& w)
    {
        return waitFor([&w] {
            return !w.pageLoading() && w.currentImage() && w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED &&
                   w.imageLoader()->numPendingLoads() == 0;
        });
    }

    // No load status change for half a second, and loaded.
    // Whether the image is loaded once its loads have settled: nothing is left to run or to deliver.
    static bool quiet(const SharedLmvImage& image)
    {
        drain();
        return image->loadStatus() == LmvImage::EDITED_LOADED;
    }

    // The editor is closed only once its first picture is up, as its own tests do.
    static bool editorReady(RawEditorWindow* editor)
    {
        return waitFor([editor] {
            return editor->currentImage() && editor->displayedImage() == editor->currentImage() &&
                   editor->displayChain().isFinished() && editor->currentImage()->loadStatus() == LmvImage::EDITED_LOADED;
        });
    }

    // Answers the raw question with `button`, ticking the remember box when asked to.
    static void answerRawQuestion(const QString& button, bool remember, QString* asked)
    {
        presetview::answerNextDialog([=](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            if (!box) {
                d->reject();
                return;
            }
            *asked = box->objectName() + ": " + box->informativeText();
            if (box->checkBox())
                box->checkBox()->setChecked(remember);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button)
                    b->click();
        });
    }
};

TEST_F(RawRouting, StoredChoiceOrAnswerDecidesWhetherTheEditorOpens)
{
    struct Case {
        int stored;            // -1: nothing stored
        const char* answer;    // null: no question expected
        bool remember;
        bool editor;
        int storedAfter;       // -1: still nothing stored
    };
    const Case cases[] = {
        {0, nullptr, false, true, 0},
        {1, nullptr, false, false, 1},
        {-1, "Develop", true, true, 0},
        {-1, "Open", true, false, 1},
        {2, "Open", false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored * 10 + (c.answer ? c.answer[0] : '-'));
        QSettings().remove("AlwaysOpenRawEditor");
        if (c.stored >= 0)
            QSettings().setValue("AlwaysOpenRawEditor", c.stored);
        MainWindow w(nullptr, nullptr, options());
        const QString raw = rawFile("rocket.jpg", "IMG_1.cr2");
        QString asked;
        if (c.answer)
            answerRawQuestion(c.answer, c.remember, &asked);
        w.addFiles({raw});
        if (c.answer) {
            EXPECT_EQ(asked, "largeMessageBox: You are opening RAW files. Would you like to develop them in the RAW "
                             "Editor or open them with default settings?");
        }
        EXPECT_EQ(w.rawEditor() != nullptr, c.editor);
        EXPECT_EQ(w.isEnabled(), !c.editor);
        EXPECT_EQ(QSettings().value("AlwaysOpenRawEditor", -1).toInt(), c.storedAfter);
        if (auto* editor = qobject_cast<RawEditorWindow*>(w.rawEditor())) {
            ASSERT_TRUE(editorReady(editor));
            editor->close();
            EXPECT_TRUE(w.isEnabled());
        }
        ASSERT_TRUE(settled(w));
    }
}

TEST_F(RawRouting, EditorSettingsComeBackForFullResolutionDevelopment)
{
    QSettings().setValue("AlwaysOpenRawEditor", 0);
    MainWindow w(nullptr, nullptr, options());
    w.addFiles({rawFile("chelsea.png", "IMG_2.cr2"), rawFile("coffee.png", "IMG_3.cr2"), photo("rocket.jpg")});
    auto* editor = qobject_cast<RawEditorWindow*>(w.rawEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->fileManager()->images().size(), 2);  // the raw files only
    ASSERT_TRUE(editorReady(editor));
    editor->form()->openButton->click();
    EXPECT_TRUE(w.isEnabled());
    const QList<SharedLmvImage> images = w.fileManager()->images();
    ASSERT_EQ(images.size(), 3);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(images[i]->rawParams()) << i;
        EXPECT_FALSE(images[i]->rawParams()->bPreview) << i;
    }
    // The one on the page is developed again with those settings before the window goes.
    ASSERT_TRUE(quiet(images[0]));
    ASSERT_TRUE(settled(w));
}

TEST_F(RawRouting, ClosingTheEditorDuringItsFirstLoadLosesNothing)
{
    QSettings().setValue("AlwaysOpenRawEditor", 0);
    MainWindow w(nullptr, nullptr, options());
    w.addFiles({rawFile("astronaut.png", "IMG_5.cr2")});
    auto* editor = qobject_cast<RawEditorWindow*>(w.rawEditor());
    ASSERT_NE(editor, nullptr);
    editor->close();  // its copy's decode is still running
    EXPECT_TRUE(w.isEnabled());
    ASSERT_TRUE(quiet(w.fileManager()->images().first()));
    ASSERT_TRUE(settled(w));
    QThreadPool::globalInstance()->waitForDone();
}

// The RAW panel's two develop buttons: the current image, or every raw file open with the
// current one selected.
TEST_F(RawRouting, ThePanelsButtonsOpenTheEditorOnTheCurrentOrEveryRawFile)
{
    QSettings().setValue("AlwaysOpenRawEditor", 1);  // opened with default settings
    MainWindow w(nullptr, nullptr, options());
    w.addFiles({photo("rocket.jpg"), rawFile("chelsea.png", "IMG_6.cr2"), rawFile("coffee.png", "IMG_7.cr2")});
    ASSERT_TRUE(settled(w));
    ASSERT_EQ(w.rawEditor(), nullptr);
    w.fileManager()->setCurrentFileIndex(1);
    ASSERT_TRUE(waitFor([&] { return w.currentImage() == w.fileManager()->images().at(1); }));
    ASSERT_TRUE(settled(w));
    struct Case {
        RAWAdjustmentsWidget::EditorMode mode;
        int images;
    };
    for (const Case& c : {Case{RAWAdjustmentsWidget::SingleFile, 1}, Case{RAWAdjustmentsWidget::AllFiles, 2}}) {
        emit w.form()->RawAdjustmentsWidget->requestEditor(c.mode);
        auto* editor = qobject_cast<RawEditorWindow*>(w.rawEditor());
        ASSERT_NE(editor, nullptr) << c.mode;
        EXPECT_EQ(editor->fileManager()->images().size(), c.images) << c.mode;
        EXPECT_FALSE(w.isEnabled());
        ASSERT_TRUE(editorReady(editor));
        editor->close();
        EXPECT_TRUE(w.isEnabled());
        ASSERT_TRUE(settled(w));
    }
}

TEST_F(RawRouting, WithoutTheRawToolNothingIsRouted)
{
    QSettings().setValue("AlwaysOpenRawEditor", 0);
    MainWindow w(nullptr, nullptr, options(true));
    w.addFiles({rawFile("rocket.jpg", "IMG_4.cr2")});
    EXPECT_EQ(w.rawEditor(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    ASSERT_TRUE(settled(w));
}

}  // namespace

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

// The raw question in the application's style: its check box reads light on the dark box, and the
// box is wide enough for the window manager to show its whole title (a box under 210 pixels wide
// had "Lumiva... nis v3" over it).
TEST_F(RawRouting, TheRawQuestionIsLegible)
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
    MainWindow w(nullptr, nullptr, options());
    w.show();
    bool seen = false;
    presetview::answerNextDialog([&seen](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        if (!box || !box->checkBox()) {
            d->reject();
            return;
        }
        seen = true;
        QApplication::processEvents();
        const QImage picture = box->grab().toImage();
        EXPECT_TRUE(shotcheck::notBlank(picture));
        QCheckBox* remember = box->checkBox();
        QStyleOptionButton option;
        option.initFrom(remember);
        option.text = remember->text();
        const QRect text = remember->style()
                               ->subElementRect(QStyle::SE_CheckBoxContents, &option, remember)
                               .translated(remember->mapTo(box, QPoint(0, 0)));
        const auto [ground, ink] = groundAndInk(picture, text);
        EXPECT_GE(shotcheck::contrast(ground, ink), 4.5)
            << "'" << remember->text().toStdString() << "' in " << ink.name().toStdString() << " on "
            << ground.name().toStdString();
        const QString title = box->windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : box->windowTitle();
        ASSERT_FALSE(title.isEmpty());
        // The title bar's buttons and margins take about a hundred pixels of their own.
        EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(title) + 160)
            << box->width() << " for '" << title.toStdString() << "'";
        EXPECT_EQ(shotcheck::cutLabels(box), "");
        picture.save(QDir(shotcheck::folder()).filePath(QStringLiteral("raw-question.png")));
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QLatin1String("Open"))
                b->click();
    });
    w.addFiles({rawFile("rocket.jpg", "IMG_1.cr2")});
    EXPECT_TRUE(seen);
    ASSERT_TRUE(settled(w));
}
