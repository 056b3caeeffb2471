// The lens correction panel over a catalogued version of a real photograph: a DNG whose camera the
// shipped lens data hold and whose EXIF names a lens; its form, its lists and buttons, control
// edits and Reload EXIF as undo steps, and the user profile buttons with their dialogs answered.
#include "../../UI/Settings/tests/SettingsPanelFixture.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "lens/LensCorrectionForm.h"
#include "lens/LensCorrectionWidget.h"
#include "lens/LensDB.h"
#include "lens/LensProfile.h"
#include "Commands/SettingsLayerCommands.h"
#include "Settings/XmpOptions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocumentFragment>

#include <exiv2/exiv2.hpp>

namespace {
// importLensDng() writes this model into the file, and the tests expect the same text back in the
// profile options.
const QString kCamera = QStringLiteral("Canon EOS 550D");
// This is the database's spelling with f/. The file itself carries the F spelling, so finding this
// text in the options proves that the name was converted on the way.
const QString kLens = QStringLiteral("EF-S 18-55mm f/3.5-5.6 IS");

// The two bracketed words keep a missing list and a missing option apart in a failure message, and
// neither can be mistaken for a real option text.
QString textOf(const OptionList* list, const char* name)
{
    if (!list)
        return QStringLiteral("<no list>");
    const int id = list->idFromName(QString::fromLatin1(name), 0);
    bool found = false;
    return list->contains(id, 0) ? list->getString(id, 0, found).toQString() : QStringLiteral("<absent>");
}

// Only a missing list gives -999. The found flag is not passed on, so a caller cannot tell an
// absent option from its value here; boolOf() and textOf() can.
double doubleOf(const OptionList* list, const char* name)
{
    bool found = false;
    return list ? list->getDouble(list->idFromName(QString::fromLatin1(name), 0), 0, found) : -999;
}

// Text instead of a bool gives room for a third answer: a test can show that a change does not
// contain an option at all, which differs from setting it to false.
QString boolOf(const OptionList* list, const char* name)
{
    if (!list)
        return QStringLiteral("<no list>");
    const int id = list->idFromName(QString::fromLatin1(name), 0);
    bool found = false;
    return list->contains(id, 0) ? (list->getBool(id, 0, found) ? QStringLiteral("true") : QStringLiteral("false"))
                                 : QStringLiteral("<absent>");
}

// Any number, bool or int option as a double.
double numberOf(const OptionList* list, const char* name)
{
    if (!list)
        return -999;
    const int id = list->idFromName(QString::fromLatin1(name), 0);
    bool found = false;
    // The getter has to fit the stored type. In the edit test the radius is stored as an int, the
    // switch as a bool and the coefficients as doubles, and one table compares them all.
    switch (list->getType(id, 0, found)) {
    case OptionTable::IntType:
        return list->getInt(id, 0, found);
    case OptionTable::BoolType:
        return list->getBool(id, 0, found) ? 1 : 0;
    default:
        return list->getDouble(id, 0, found);
    }
}

// Posted events handled and background reads done (a loaded machine may take seconds).
void settle()
{
    // Background work can post further events when it ends. The second round delivers those and
    // waits for work that they start in turn.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        waitForBackgroundWork();
    }
}

int intOf(const OptionList* list, const char* name)
{
    bool found = false;
    return list ? list->getInt(list->idFromName(QString::fromLatin1(name), 0), 0, found) : -999;
}

// A file that cannot be opened reads as an empty text, so two missing files would compare equal.
// Check that the file exists before comparing contents.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The folder must exist already, as opening a file does not create it. The file is closed when f
// goes out of scope, so the bytes are there for the code under test once this returns.
bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

// The form alone: object names, classes, texts, cells and ranges.
TEST(LensCorrectionForm, WidgetTreeMatchesTheForm)
{
    SettingsWidget panel;
    Ui_LensCorrection ui;
    ui.setupUi(&panel);
    // The panel had no name, so setupUi() gave it this one; the end of the test covers a panel
    // that brings its own.
    EXPECT_EQ(panel.objectName(), QStringLiteral("LensCorrection"));
    EXPECT_EQ(panel.size(), QSize(364, 363));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Lens Correction"));

    // A null text means that the text is not compared, which suits widgets without one and labels
    // whose text is checked separately below.
    struct Row { const char* name; const char* kind; const char* text; };
    const Row rows[] = {
        {"warpon_check", "QCheckBox", "Enable correction"},
        {"warpresize_check", "QCheckBox", "Resize image"},
        {"tabWidget", "QTabWidget", nullptr},
        {"ProfileDB", "QWidget", nullptr},
        {"profilemake_combo", "QComboBox", nullptr},
        {"profilemodel_combo", "QComboBox", nullptr},
        {"profilelens_combo", "QComboBox", nullptr},
        {"uncalibrated", "QLabel", nullptr},
        {"Manual", "QWidget", nullptr},
        {"warpc_label", "QLabel", "1st Order (c)"},
        {"warpb_label", "QLabel", "2nd Order (b)"},
        {"warpa_label", "QLabel", "3rd Order (a)"},
        {"warpc_edit", "QDoubleSpinBox", nullptr},
        {"warpb_edit", "QDoubleSpinBox", nullptr},
        {"warpa_edit", "QDoubleSpinBox", nullptr},
        {"warpfocal_label", "QLabel", "Focal Length"},
        {"warpfocal_edit", "QDoubleSpinBox", nullptr},
        {"BPTLreadEXIF_button", "QPushButton", "Reload EXIF"},
        {"groupBox", "QGroupBox", nullptr},
        {"warpcaon_check", "QCheckBox", "Chromatic Aberration Correction"},
        {"warpcarc_label", "QLabel", "R / C"},
        {"warpcaby_label", "QLabel", "B / Y"},
        {"warpcarc_slider", "QSlider", nullptr},
        {"warpcaby_slider", "QSlider", nullptr},
        {"warpcarc_edit", "QDoubleSpinBox", nullptr},
        {"warpcaby_edit", "QDoubleSpinBox", nullptr},
        {"groupBox_2", "QGroupBox", nullptr},
        {"vignetteon_check", "QCheckBox", "Enable vignette correction"},
        {"vignetteamt_label", "QLabel", "Strength"},
        {"vignetterad_label", "QLabel", "Radius"},
        {"vignetteamt_slider", "QSlider", nullptr},
        {"vignetterad_slider", "QSlider", nullptr},
        {"vignetteamt_edit", "QDoubleSpinBox", nullptr},
        {"vignetterad_edit", "QSpinBox", nullptr},
        {"editButton", "QPushButton", "Edit"},
        {"loadButton", "QPushButton", "Load"},
        {"saveButton", "QPushButton", "Save"},
        {"resetButton", "QPushButton", "Reset"},
    };
    for (const Row& r : rows) {
        // The search goes through all levels below the panel and uses the object name, so a
        // control that was renamed or left unnamed fails here even if its pointer in ui is set.
        QWidget* w = panel.findChild<QWidget*>(QLatin1String(r.name));
        ASSERT_NE(w, nullptr) << r.name;
        // This is the exact class name, so a subclass would fail as well.
        EXPECT_STREQ(w->metaObject()->className(), r.kind) << r.name;
        if (!r.text)
            continue;
        // Text is read from buttons and labels only. A row that gives a text for another kind of
        // widget would be compared with an empty string.
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        EXPECT_EQ(text, QString::fromLatin1(r.text)) << r.name;
    }
    EXPECT_TRUE(ui.groupBox->title().isEmpty());
    EXPECT_TRUE(ui.groupBox_2->title().isEmpty());
    EXPECT_EQ(ui.tabWidget->tabText(0), QStringLiteral("Database"));
    EXPECT_EQ(ui.tabWidget->tabText(1), QStringLiteral("Manual"));
    EXPECT_EQ(ui.tabWidget->widget(0), ui.ProfileDB);
    EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
    // The panel is never shown, so isVisible() would be false for each widget in it. isHidden()
    // asks for the widget's own state.
    EXPECT_TRUE(ui.uncalibrated->isHidden());
    EXPECT_TRUE(ui.uncalibrated->text().contains(QStringLiteral("<em>Uncalibrated Lens</em> <a href=")));
    EXPECT_TRUE(ui.uncalibrated->text().contains(QStringLiteral(">Learn More</a>")));
    // The label must not open the link by itself; a click is left to whoever listens to its
    // signal.
    EXPECT_FALSE(ui.uncalibrated->openExternalLinks());
    EXPECT_EQ(ui.uncalibrated->maximumWidth(), 200);

    // Cells: layout, widget, row, column, row span, column span.
    struct Cell { QGridLayout* grid; QWidget* w; int row, column, rowSpan, columnSpan; };
    const Cell cells[] = {
        {ui.gridLayout_4, ui.warpon_check, 0, 0, 1, 2},     {ui.gridLayout_4, ui.warpresize_check, 0, 2, 1, 1},
        {ui.gridLayout_4, ui.tabWidget, 1, 0, 1, 3},        {ui.gridLayout_4, ui.warpfocal_label, 2, 0, 1, 1},
        {ui.gridLayout_4, ui.warpfocal_edit, 2, 1, 1, 1},   {ui.gridLayout_4, ui.BPTLreadEXIF_button, 2, 2, 1, 1},
        {ui.gridLayout_4, ui.groupBox, 3, 0, 1, 3},         {ui.gridLayout_4, ui.groupBox_2, 4, 0, 1, 3},
        {ui.gridLayout_3, ui.warpc_label, 0, 0, 1, 1},      {ui.gridLayout_3, ui.warpc_edit, 0, 1, 1, 1},
        {ui.gridLayout_3, ui.warpb_label, 1, 0, 1, 1},      {ui.gridLayout_3, ui.warpb_edit, 1, 1, 1, 1},
        {ui.gridLayout_3, ui.warpa_label, 2, 0, 1, 1},      {ui.gridLayout_3, ui.warpa_edit, 2, 1, 1, 1},
        {ui.gridLayout, ui.warpcaon_check, 0, 0, 1, 3},     {ui.gridLayout, ui.warpcarc_label, 1, 0, 1, 1},
        {ui.gridLayout, ui.warpcarc_slider, 1, 1, 1, 1},    {ui.gridLayout, ui.warpcarc_edit, 1, 2, 1, 1},
        {ui.gridLayout, ui.warpcaby_label, 2, 0, 1, 1},     {ui.gridLayout, ui.warpcaby_slider, 2, 1, 1, 1},
        {ui.gridLayout, ui.warpcaby_edit, 2, 2, 1, 1},      {ui.gridLayout_2, ui.vignetteon_check, 0, 0, 1, 3},
        {ui.gridLayout_2, ui.vignetteamt_label, 1, 0, 1, 1}, {ui.gridLayout_2, ui.vignetteamt_slider, 1, 1, 1, 1},
        {ui.gridLayout_2, ui.vignetteamt_edit, 1, 2, 1, 1}, {ui.gridLayout_2, ui.vignetterad_label, 2, 0, 1, 1},
        {ui.gridLayout_2, ui.vignetterad_slider, 2, 1, 1, 1}, {ui.gridLayout_2, ui.vignetterad_edit, 2, 2, 1, 1},
    };
    for (const Cell& c : cells) {
        // The index is -1 when the widget sits in another layout. The check has to come first,
        // because getItemPosition() leaves its four outputs unset for a bad index.
        const int index = c.grid->indexOf(c.w);
        ASSERT_GE(index, 0) << c.w->objectName().toStdString();
        int row, column, rowSpan, columnSpan;
        c.grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // Comparing the four numbers as lists shows the whole position in one failure message.
        EXPECT_EQ(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({c.row, c.column, c.rowSpan, c.columnSpan}))
            << c.w->objectName().toStdString();
    }
    // The bottom spacer and the button row.
    int row, column, rowSpan, columnSpan;
    ui.gridLayout_4->getItemPosition(ui.gridLayout_4->indexOf(ui.bottomSpacer), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({5, 0, 1, 3}));
    EXPECT_EQ(ui.bottomSpacer->sizeHint(), QSize(20, 20));
    // The button row is a nested layout and not a widget, so it is found through the layout() of
    // each grid item.
    for (int i = 0; i < ui.gridLayout_4->count(); ++i)
        if (ui.gridLayout_4->itemAt(i)->layout() == ui.horizontalLayout) {
            ui.gridLayout_4->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            EXPECT_EQ(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({6, 0, 1, 3}));
        }
    const QList<QWidget*> buttons{ui.editButton, ui.loadButton, ui.saveButton, ui.resetButton};
    // The position in the row is the order on screen, left to right.
    for (int i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(ui.horizontalLayout->itemAt(i)->widget(), buttons[i]);
    ui.gridLayout_3->getItemPosition(ui.gridLayout_3->indexOf(ui.manualSpacer), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QList<int>({row, column}), QList<int>({3, 1}));
    EXPECT_EQ(ui.manualSpacer->sizeHint(), QSize(20, 26));
    const QList<QWidget*> combos{ui.profilemake_combo, ui.profilemodel_combo, ui.profilelens_combo, ui.uncalibrated};
    for (int i = 0; i < combos.size(); ++i)
        EXPECT_EQ(ui.verticalLayout->itemAt(i)->widget(), combos[i]);
    EXPECT_EQ(ui.verticalLayout->spacing(), 3);
    EXPECT_EQ(ui.gridLayout_4->spacing(), 2);
    EXPECT_EQ(ui.gridLayout_4->contentsMargins(), QMargins(2, 2, 2, 2));
    EXPECT_EQ(ui.gridLayout->contentsMargins(), QMargins(2, 0, 2, 0));
    EXPECT_EQ(ui.gridLayout_2->horizontalSpacing(), 4);
    EXPECT_EQ(ui.gridLayout_3->horizontalSpacing(), 0);
    EXPECT_EQ(ui.profilemake_combo->maxVisibleItems(), 25);
    EXPECT_EQ(ui.profilelens_combo->maxVisibleItems(), 35);

    // Ranges, steps and decimals: the slider and the edit of one option cover the same values.
    struct Range { QAbstractSpinBox* box; double min, max, step; int decimals; };
    // The coefficients need six decimals, because real values are as small as 0.002 and the step
    // is 0.001. The focal length is a plain number of millimetres with two decimals.
    const Range ranges[] = {
        {ui.warpc_edit, -1, 1, 0.001, 6},          {ui.warpb_edit, -1, 1, 0.001, 6},
        {ui.warpa_edit, -1, 1, 0.001, 6},          {ui.warpfocal_edit, 0, 100000, 1, 2},
        {ui.warpcarc_edit, -0.5, 0.5, 0.01, 3},    {ui.warpcaby_edit, -0.5, 0.5, 0.01, 3},
        {ui.vignetteamt_edit, -1.5, 1.5, 0.01, 2},
    };
    for (const Range& r : ranges) {
        auto* d = qobject_cast<QDoubleSpinBox*>(r.box);
        EXPECT_EQ(QList<double>({d->minimum(), d->maximum(), d->singleStep(), double(d->decimals())}),
                  QList<double>({r.min, r.max, r.step, double(r.decimals)}))
            << d->objectName().toStdString();
        EXPECT_EQ(d->cursor().shape(), Qt::IBeamCursor);
        EXPECT_TRUE(d->acceptDrops());
    }
    EXPECT_EQ(ui.warpa_edit->buttonSymbols(), QAbstractSpinBox::PlusMinus);
    EXPECT_EQ(ui.warpcarc_edit->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(ui.warpcarc_edit->size(), QSize(48, 20));
    EXPECT_EQ(ui.vignetterad_edit->minimumSize(), QSize(48, 20));
    EXPECT_EQ(QList<int>({ui.vignetterad_edit->minimum(), ui.vignetterad_edit->maximum(), ui.vignetterad_edit->value()}),
              QList<int>({0, 100, 0}));
    // A typed value outside the range falls back to the last valid one instead of the nearest
    // limit. The edit test below relies on this when it types 101.
    EXPECT_EQ(ui.vignetterad_edit->correctionMode(), QAbstractSpinBox::CorrectToPreviousValue);
    struct SliderRange { QSlider* s; int min, max, page, tick, value; };
    // Sliders hold whole numbers, so the fractional options are scaled by 100: -50 to 50 stands
    // for -0.5 to 0.5, and -150 to 150 for -1.5 to 1.5. The radius is not scaled. Its slider
    // starts at 50 while its box starts at 0, as the bare form does not keep the pair in step.
    const SliderRange sliders[] = {
        {ui.warpcarc_slider, -50, 50, 10, 20, 0},
        {ui.warpcaby_slider, -50, 50, 10, 20, 0}, // the toolkit's own page step is 10 as well
        {ui.vignetteamt_slider, -150, 150, 5, 20, 0},
        {ui.vignetterad_slider, 0, 100, 10, 10, 50},
    };
    for (const SliderRange& s : sliders) {
        EXPECT_EQ(QList<int>({s.s->minimum(), s.s->maximum(), s.s->pageStep(), s.s->tickInterval(), s.s->value()}),
                  QList<int>({s.min, s.max, s.page, s.tick, s.value}))
            << s.s->objectName().toStdString();
        EXPECT_EQ(s.s->orientation(), Qt::Horizontal);
        EXPECT_EQ(s.s->maximumSize(), QSize(32767, 18));
    }

    // Tab order, from the first control through the chain.
    const QList<QWidget*> order{ui.warpon_check, ui.warpresize_check, ui.tabWidget, ui.profilemake_combo,
                                ui.profilemodel_combo, ui.profilelens_combo, ui.warpfocal_edit,
                                ui.BPTLreadEXIF_button, ui.warpcaon_check, ui.warpcarc_slider, ui.warpcarc_edit,
                                ui.warpcaby_slider, ui.warpcaby_edit, ui.vignetteon_check, ui.vignetteamt_slider,
                                ui.vignetteamt_edit, ui.vignetterad_slider, ui.vignetterad_edit, ui.warpc_edit,
                                ui.warpb_edit, ui.warpa_edit};
    QList<QWidget*> chain;
    // The focus chain is a ring that also holds widgets not listed above, such as the tab pages,
    // so those are passed over and the first visit of each listed one counts. The limit of 500
    // steps ends the walk if a listed widget is not in the ring.
    QWidget* w = order.first();
    for (int i = 0; i < 500 && chain.size() < order.size(); ++i, w = w->nextInFocusChain())
        if (order.contains(w) && !chain.contains(w))
            chain << w;
    EXPECT_EQ(chain, order);

    // A panel that has a name keeps it.
    SettingsWidget named;
    // The name has to be set before setupUi(), which fills in its own only when it finds none.
    named.setObjectName(QStringLiteral("Mine"));
    Ui_LensCorrection other;
    other.setupUi(&named);
    EXPECT_EQ(named.objectName(), QStringLiteral("Mine"));
}

// Each test gets its own lens database made from the staged support files. The two hooks answer
// the dialogs in place of a user and record what was asked, so no test waits for input.
class LensPanel : public SettingsPanels
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the lines after it already write to globals.
        SettingsPanels::SetUp();
        // The home has to point to the staged files before initLensProfileDb() reads the shipped
        // profiles from there.
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        // Kept so that TearDown() can put the former pointer back before this test's database is
        // deleted.
        saved = globals->lensDb;
        lensDb = new LensDB;
        ASSERT_TRUE(lensDb->initLensProfileDb());
        globals->lensDb = lensDb;
        // The settings could hold a folder from an earlier test, and one test checks that the key
        // is still absent after a failed copy.
        globals->settings.remove(LensCorrectionWidget::lastDirSettingsKey());
        // Texts are recorded without their markup and with a prefix for the kind of dialog, so
        // tests can compare whole lists. A notice is always confirmed, while a question gets
        // shareAnswer.
        LensCorrectionWidget::s_dialogHook = [this](CWarningDialog& d, bool inform) {
            dialogs << (inform ? QStringLiteral("inform: ") : QStringLiteral("ask: ")) + QTextDocumentFragment::fromHtml(d.lblText->text()).toPlainText();
            // This runs before the answer is given, so a test can change files while the question
            // counts as open.
            if (onQuestion && !inform)
                onQuestion();
            return inform || shareAnswer;
        };
        // The four parts are joined by bars, in the order kind, caption, folder and filter; tests
        // pick the folder out by its position. The returned path is fileAnswer, whatever the
        // dialog asked for.
        LensCorrectionWidget::s_fileDialogHook = [this](bool save, const QString& caption, const QString& folder,
                                                        const QString& filter) {
            fileDialogs << QStringLiteral("%1|%2|%3|%4").arg(save ? "save" : "open", caption, folder, filter);
            return fileAnswer;
        };
    }

    void TearDown() override
    {
        // The hooks are static and capture this fixture, so they must be gone before the fixture
        // is.
        LensCorrectionWidget::s_dialogHook = nullptr;
        LensCorrectionWidget::s_fileDialogHook = nullptr;
        // The form goes before the base class takes its surroundings down and before the database
        // is deleted. For a test that opened no form, or has deleted it already, the pointer is
        // null and nothing happens.
        delete form;
        form = nullptr;
        SettingsPanels::TearDown();
        // The global pointer is put back first, so that it never refers to the deleted database.
        globals->lensDb = saved;
        delete lensDb;
    }

    // A DNG of the photograph from a camera the shipped lens data know, its EXIF naming a lens at
    // 35 mm, imported by the folder import job.
    void importLensDng()
    {
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
        ASSERT_FALSE(o.photo.isNull());
        // The crop is smaller than the sensor area, and the imported version is looked up below by
        // the crop size of 120 by 88.
        o.width = 128;
        o.height = 96;
        o.cropWidth = 120;
        o.cropHeight = 88;
        o.make = QStringLiteral("Canon");
        o.model = kCamera;
        DngFixture::Result r;
        const QString path = source + QStringLiteral("/lens.dng");
        ASSERT_TRUE(DngFixture::write(path, o, r));
        {
            // The inner block ends the life of the Exiv2 image before the import opens the same
            // file.
            auto image = Exiv2::ImageFactory::open(path.toStdString());
            image->readMetadata();
            // This is a reference to the image's own data, so the assignments below are what
            // writeMetadata() stores.
            Exiv2::ExifData& exif = image->exifData();
            exif["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
            Exiv2::URationalValue spec;
            // The four fractions are the shortest and longest focal length and the widest aperture
            // at each: 18 mm, 55 mm, f/3.5 and f/5.6.
            spec.read("18/1 55/1 35/10 56/10");
            exif["Exif.Photo.LensSpecification"] = spec;
            // EXIF gives this aperture as an APEX value, twice the base-2 logarithm of the
            // f-number: for 3.5 that is about 3.6147.
            exif["Exif.Photo.MaxApertureValue"] = Exiv2::URational(36147, 10000); // f/3.5
            // As the camera writes it; the lens id table maps it to the database's name.
            exif["Exif.Photo.LensModel"] = "EF-S 18-55mm F3.5-5.6 IS";
            image->writeMetadata();
        }
        const unsigned long long container = containerFor(library, db);
        ASSERT_NE(container, 0u);
        // The object has to live through runJob(), so that a problem during the import is answered
        // with Abort and shows up as a failed job.
        importfixture::PresetAnswer abortQuestions(ImportProblemMessage::Abort);
        ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
        // Results that the job posted are delivered here, before the version is looked up.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        dng = versionOf(QStringLiteral("lens.dng"), QSize(o.cropWidth, o.cropHeight));
        ASSERT_FALSE(dng.isNull());
    }

    // The fixture keeps the form so that TearDown() can delete it, and the returned panel must not
    // be used after that. The result is null if the content is of another class.
    LensCorrectionWidget* openPanel()
    {
        form = LensCorrectionWidget::createToolForm(nullptr);
        form->resize(364, 400);
        return qobject_cast<LensCorrectionWidget*>(form->contentWidget);
    }

    // Owned by the fixture; globals only borrows it between SetUp() and TearDown().
    LensDB* lensDb = nullptr;
    LensDB* saved = nullptr;
    SettingsForm* form = nullptr;
    QStringList dialogs, fileDialogs;
    // The share question is answered with yes unless a test changes this.
    bool shareAnswer = true;
    QString fileAnswer;
    // Left empty by default, in which case questions are only recorded and answered.
    std::function<void()> onQuestion;
};

TEST_F(LensPanel, WithoutAHotVersionThePanelIsDisabledWithPlaceholders)
{
    LensCorrectionWidget* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isEnabled());
    // The panel was disabled before any version was set; passing a null version must leave it that
    // way and still fill the lists with their placeholders.
    makeHot(AssetPtr<VersionAsset>());
    Ui_LensCorrection& ui = *panel->form();
    EXPECT_FALSE(panel->isEnabled());
    QStringList makers;
    lensDb->getMenuMakers(makers);
    // One more than the makers, for the placeholder at index 0.
    ASSERT_EQ(ui.profilemake_combo->count(), makers.size() + 1);
    EXPECT_EQ(ui.profilemake_combo->itemText(0), QStringLiteral("Manufacturer"));
    EXPECT_EQ(ui.profilemodel_combo->count(), 1);
    EXPECT_EQ(ui.profilemodel_combo->itemText(0), QStringLiteral("Model"));
    EXPECT_EQ(ui.profilelens_combo->count(), 1);
    EXPECT_EQ(ui.profilelens_combo->itemText(0), QStringLiteral("Lens"));
    // The panel is disabled as a whole, which would make isEnabled() false for all its buttons.
    // isEnabledTo(panel) leaves the panel out and gives the button's own state. Load stays
    // available because it needs no chosen lens.
    EXPECT_FALSE(ui.editButton->isEnabledTo(panel));
    EXPECT_FALSE(ui.saveButton->isEnabledTo(panel));
    EXPECT_FALSE(ui.resetButton->isEnabledTo(panel));
    EXPECT_TRUE(ui.loadButton->isEnabledTo(panel));
    EXPECT_TRUE(ui.uncalibrated->isHidden());

    // Save and Reset without an image: the one warning, nothing written.
    const int commands = stack()->count();
    // The slots are called by name because click() does nothing on a disabled button. They have to
    // refuse by themselves when there is no lens.
    QMetaObject::invokeMethod(panel, "saveProfile");
    QMetaObject::invokeMethod(panel, "resetUserProfileToDefault");
    EXPECT_EQ(dialogs, QStringList({QStringLiteral("inform: Invalid lens profile"),
                                    QStringLiteral("inform: Invalid lens profile")}));
    EXPECT_EQ(stack()->count(), commands);
    EXPECT_TRUE(LensProfile::userDefinedFilePaths().isEmpty());
}

TEST_F(LensPanel, ListsFollowTheVersionAndReloadExifIsOneUndoStep)
{
    importLensDng();
    LensCorrectionWidget* panel = openPanel();
    Ui_LensCorrection& ui = *panel->form();
    // The version becomes hot after the panel exists, so the panel has to react to the change and
    // not just read the state when it is built.
    makeHot(dng);
    EXPECT_TRUE(panel->isEnabled());

    // Reload EXIF: one step, with the camera and lens of the file and their 35 mm values.
    const int before = stack()->count();
    ui.BPTLreadEXIF_button->click();
    ASSERT_EQ(stack()->count(), before + 1);
    EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("Reload Lens Parameters from EXIF"));
    // changeOf() shows what the step itself wrote and mainOf() the resulting options of the
    // version. An option that is absent from the step was not touched by it.
    EXPECT_EQ(boolOf(changeOf(), "optionchanged"), QStringLiteral("true"));
    EXPECT_EQ(boolOf(changeOf(), "hasSettings"), QStringLiteral("true"));
    EXPECT_EQ(boolOf(changeOf(), "warpon"), QStringLiteral("<absent>")) << "Reload EXIF leaves the switches";
    OptionList* main = mainOf(dng);
    EXPECT_EQ(textOf(main, "profilemodel"), kCamera);
    EXPECT_EQ(textOf(main, "profilelens"), kLens);
    // The focal length comes from the fraction 35/1 in the file, and the three coefficients belong
    // to this lens at that length.
    EXPECT_DOUBLE_EQ(doubleOf(main, "warpfocal"), 35.0);
    EXPECT_DOUBLE_EQ(doubleOf(main, "warpa"), 0.004);
    EXPECT_DOUBLE_EQ(doubleOf(main, "warpb"), -0.009);
    EXPECT_DOUBLE_EQ(doubleOf(main, "warpc"), 0.002);
    // The maker is read back instead of assumed, since the menu name can differ from the EXIF
    // name. getExifMaker() turns it into the latter for the lens list below.
    const QString maker = textOf(main, "profilemake");

    // The lists: all makers, the maker's models, the camera's lenses, each after its placeholder.
    QStringList makers, models, lenses;
    lensDb->getMenuMakers(makers);
    lensDb->getModelsForMenuMaker(models, BString(maker));
    lensDb->getLensesForExifCamera(lenses, BString(lensDb->getExifMaker(maker, kCamera)), BString(kCamera));
    ASSERT_FALSE(lenses.isEmpty());
    auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    EXPECT_EQ(items(ui.profilemake_combo), QStringList(QStringLiteral("Manufacturer")) + makers);
    EXPECT_EQ(items(ui.profilemodel_combo), QStringList(QStringLiteral("Model")) + models);
    EXPECT_EQ(items(ui.profilelens_combo), QStringList(QStringLiteral("Lens")) + lenses);
    // A calibrated lens: no warning label; Edit, Save and Reset follow the lens.
    EXPECT_FALSE(ui.uncalibrated->isVisibleTo(panel));
    // A direct refresh, so that the chosen lens and the button states can be read without waiting
    // for queued notices.
    form->hotnessChanged(dng);
    EXPECT_EQ(ui.profilelens_combo->currentText(), kLens);
    EXPECT_TRUE(ui.editButton->isEnabledTo(panel));
    EXPECT_TRUE(ui.saveButton->isEnabledTo(panel));
    EXPECT_TRUE(ui.resetButton->isEnabledTo(panel));
    // Edit opens the second tab, where the coefficients can be changed by hand.
    ui.editButton->click();
    EXPECT_EQ(ui.tabWidget->currentIndex(), 1);

    // Undo takes the whole reload back in one step.
    stack()->undo();
    EXPECT_NE(textOf(mainOf(dng), "warpfocal"), QStringLiteral("35"));
    stack()->redo();
    EXPECT_EQ(textOf(mainOf(dng), "profilelens"), kLens);

    // The placeholder, an empty text and the untranslated word disable the three buttons.
    for (const QString& text : {QStringLiteral("Lens"), QString(), kLens, QStringLiteral("Lens")}) {
        // The real lens stands between texts that disable the buttons, so they must go on and then
        // off again; a state that merely stuck would fail. Load is not affected by the lens.
        QMetaObject::invokeMethod(panel, "currentLensChanged", Q_ARG(QString, text));
        EXPECT_EQ(ui.saveButton->isEnabledTo(panel), text == kLens) << text.toStdString();
        EXPECT_EQ(ui.editButton->isEnabledTo(panel), text == kLens);
        EXPECT_EQ(ui.resetButton->isEnabledTo(panel), text == kLens);
        EXPECT_TRUE(ui.loadButton->isEnabledTo(panel));
    }
}

// The label is checked in both directions: hidden for the calibrated lens, shown for another, and
// hidden again once the first lens is back.
TEST_F(LensPanel, UncalibratedIsShownOnlyForAnUncalibratedLens)
{
    importLensDng();
    LensCorrectionWidget* panel = openPanel();
    Ui_LensCorrection& ui = *panel->form();
    makeHot(dng);
    ui.BPTLreadEXIF_button->click();
    EXPECT_FALSE(ui.uncalibrated->isVisibleTo(panel));
    // A lens of the database without calibration data.
    QStringList lenses;
    const QString maker = textOf(mainOf(dng), "profilemake");
    lensDb->getLensesForExifCamera(lenses, BString(lensDb->getExifMaker(maker, kCamera)), BString(kCamera));
    QString bare;
    for (const QString& l : lenses) {
        // A fresh object for each lens keeps the calibrated flag of one from reaching the next.
        LensCorrectionInfo info;
        info.maker = lensDb->getExifMaker(maker, kCamera);
        info.model = kCamera;
        info.lens = l;
        lensDb->getCoefficients(35, info);
        // The last lens without data wins. If the database has none, bare stays empty and the
        // placeholder is used below, which must show the label too.
        if (!info.calibrated)
            bare = l;
    }
    // This writes the option directly and not as a command, so the panel is told about it by the
    // explicit call that follows.
    XmpOptions::Helper(dng.get(), 0).setOptions(QStringLiteral("lens"), [&](OptionList& l) {
        l.setString(QStringLiteral("profilelens"), 0, bare.isEmpty() ? QStringLiteral("Lens") : bare);
        return true;
    });
    panel->onHotnessChanged();
    // The form is not shown, so visibility is asked relative to the panel.
    EXPECT_TRUE(ui.uncalibrated->isVisibleTo(panel));
    XmpOptions::Helper(dng.get(), 0).setOptions(QStringLiteral("lens"), [&](OptionList& l) {
        l.setString(QStringLiteral("profilelens"), 0, kLens);
        return true;
    });
    panel->onHotnessChanged();
    EXPECT_FALSE(ui.uncalibrated->isVisibleTo(panel));
}

TEST_F(LensPanel, AnAdjustmentLayerLeavesThePanelDisabled)
{
    importLensDng();
    LensCorrectionWidget* panel = openPanel();
    makeHot(dng);
    ASSERT_TRUE(panel->isEnabled());
    auto* add = new AddSettingsLayer;
    add->versions = {dng->dbId()};
    ASSERT_TRUE(stack()->push(add));
    // The new layer's id is not known beforehand. It is the one that is neither 0, the main layer,
    // nor the layer for heal and clone.
    int added = -1;
    for (int id : dng->settingsAsset()->settings.layers.keys())
        if (id != 0 && id != Settings::kHealCloneLayerId)
            added = id;
    ASSERT_GT(added, 0);
    // Selecting the layer is a command of its own, so that the undo below can take back the
    // selection alone.
    auto* select = new SelectSettingsLayer;
    select->versions = {dng->dbId()};
    select->targetLayer = added;
    ASSERT_TRUE(stack()->push(select));
    settle();
    form->hotnessChanged(dng);
    // This makes sure that the new layer really is current; otherwise the check after it would
    // test the wrong state.
    ASSERT_EQ(dng->settingsAsset()->settings.curLayer, added);
    EXPECT_FALSE(panel->isEnabled());
    // Only the selection is undone. The added layer still exists, so it is the current layer, and
    // not the mere presence of others, that decides whether the panel is enabled.
    stack()->undo();
    settle();
    form->hotnessChanged(dng);
    EXPECT_TRUE(panel->isEnabled());
}

TEST_F(LensPanel, ControlEditsAreOneUndoableChangeOfTheHotVersion)
{
    importLensDng();
    LensCorrectionWidget* panel = openPanel();
    Ui_LensCorrection& ui = *panel->form();
    makeHot(dng);
    ASSERT_TRUE(panel->isEnabled());

    // An expected value of -1 is a marker: the result is then taken from the check box after the
    // click. A row that really expects -1 therefore cannot be written here.
    struct Edit { const char* option; std::function<void()> act; double expected; };
    // Rows with a slider check the scaling: 25 becomes 0.25 for the colour shift and -120 becomes
    // -1.2 for the strength, while the radius stays 25. Rows with a box use all the decimals that
    // it has, so a value rounded too early would fail.
    const Edit edits[] = {
        {"warpcarc", [&] { ui.warpcarc_slider->setValue(25); }, 0.25},
        {"vignetterad", [&] { ui.vignetterad_slider->setValue(25); }, 25},
        {"vignetteamt", [&] { ui.vignetteamt_slider->setValue(-120); }, -1.2},
        {"warpcaby", [&] { ui.warpcaby_edit->setValue(-0.125); }, -0.125},
        {"warpa", [&] { ui.warpa_edit->setValue(0.012345); }, 0.012345},
        {"warpon", [&] { ui.warpon_check->setChecked(!ui.warpon_check->isChecked()); }, -1},
    };
    // Each edit must add exactly one step, although slider and box show the same option and could
    // trigger each other. The redo at the end leaves the edit in place, so the radius is still 25
    // after the loop.
    for (const Edit& e : edits) {
        const int before = stack()->count();
        // The former value is read before the edit, as it depends on the version's defaults and is
        // what undo has to bring back.
        const double old = numberOf(mainOf(dng), e.option);
        e.act();
        ASSERT_EQ(stack()->count(), before + 1) << e.option;
        const double expected = e.expected == -1 ? double(ui.warpon_check->isChecked()) : e.expected;
        EXPECT_NEAR(numberOf(changeOf(), e.option), expected, 1e-12) << e.option;
        EXPECT_NEAR(numberOf(mainOf(dng), e.option), expected, 1e-12) << e.option;
        EXPECT_EQ(boolOf(changeOf(), "optionchanged"), QStringLiteral("true"));
        stack()->undo();
        EXPECT_NEAR(numberOf(mainOf(dng), e.option), old, 1e-12) << e.option;
        stack()->redo();
    }
    // numberOf() would turn a double into the same 25, so the stored type is checked here with the
    // int getter.
    EXPECT_EQ(intOf(mainOf(dng), "vignetterad"), 25);

    // The radius box refuses 101 and keeps a value it took before.
    QLineEdit* line = ui.vignetterad_edit->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // With the old text selected, the first digit replaces it. Without this the digits would be
    // added to the 25.
    line->selectAll();
    for (const char* key : {"1", "0", "1"}) {
        // The events go straight to the line edit inside the spin box, so the test needs neither a
        // shown window nor focus. The digit keys follow each other in Qt, hence the sum.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (key[0] - '0'), Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(line, &press);
    }
    // Return ends the editing, which is when the box settles on a valid value.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &enter);
    settle();
    // "1" and "10" are valid on the way to 101, so the exact value is left open. What counts is
    // that it stays within the range and that the version's option agrees with the box.
    EXPECT_NE(ui.vignetterad_edit->value(), 101);
    EXPECT_LE(ui.vignetterad_edit->value(), 100);
    EXPECT_EQ(intOf(mainOf(dng), "vignetterad"), ui.vignetterad_edit->value());
}

TEST_F(LensPanel, SaveLoadAndResetUseTheUserProfileFolder)
{
    importLensDng();
    LensCorrectionWidget* panel = openPanel();
    Ui_LensCorrection& ui = *panel->form();
    makeHot(dng);
    ui.BPTLreadEXIF_button->click();
    settle();
    ASSERT_EQ(textOf(mainOf(dng), "profilelens"), kLens);
    ASSERT_EQ(ui.profilelens_combo->currentText(), kLens) << "the framework shows the reloaded lens";
    ASSERT_TRUE(ui.saveButton->isEnabledTo(panel));

    // Save, share a copy named without an ending; then one ending in capitals.
    const QString share = dir.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(share));
    // The chosen name has no ending, so the copy must appear as "mine.xml".
    fileAnswer = share + QStringLiteral("/mine");
    // One click stores the profile in the user folder, asks about sharing, asks for a file and
    // copies the stored profile there.
    ui.saveButton->click();
    const QStringList stored = LensProfile::userDefinedFilePaths();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(dialogs, QStringList(QStringLiteral("ask: Your profile is saved. Do you want to save a copy to share?")));
    ASSERT_EQ(fileDialogs.size(), 1);
    EXPECT_TRUE(fileDialogs[0].startsWith(QStringLiteral("save|Save|")));
    EXPECT_TRUE(fileDialogs[0].endsWith(QStringLiteral("|XML files (*.xml);;")));
    // This must hold before the contents are compared, since readAll() returns the same empty text
    // for files that do not exist.
    ASSERT_TRUE(QFileInfo::exists(fileAnswer + QStringLiteral(".xml")));
    EXPECT_EQ(readAll(fileAnswer + QStringLiteral(".xml")), readAll(stored[0]));
    EXPECT_TRUE(readAll(stored[0]).contains(kLens));
    // The folder is remembered, not the file, and the next file dialog starts there.
    EXPECT_EQ(globals->settings.value(LensCorrectionWidget::lastDirSettingsKey()).toString(), share);
    // The ending is compared with its case, so ".XML" does not count and ".xml" is added: the file
    // becomes "CAPS.XML.xml".
    fileAnswer = share + QStringLiteral("/CAPS.XML");
    ui.saveButton->click();
    EXPECT_TRUE(QFileInfo::exists(share + QStringLiteral("/CAPS.XML.xml")));
    // Part 2 of the recorded text, counted from 0, is the folder.
    EXPECT_EQ(fileDialogs.last().section(QLatin1Char('|'), 2, 2), share) << "the last-used folder";

    // "No" to the share question keeps the profile and asks for no file.
    shareAnswer = false;
    // The number of file dialogs must not grow when the question is answered with no.
    const int asked = fileDialogs.size();
    ui.saveButton->click();
    EXPECT_EQ(fileDialogs.size(), asked);
    shareAnswer = true;

    // Load a profile: the version's lens options are read again as one step (after another
    // change, so that it cannot merge into the reload before).
    ui.warpcaon_check->setChecked(!ui.warpcaon_check->isChecked());
    // This is the copy saved above, so a valid profile is loaded.
    fileAnswer = fileAnswer + QStringLiteral(".xml");
    const int before = stack()->count();
    ui.loadButton->click();
    EXPECT_TRUE(fileDialogs.last().startsWith(QStringLiteral("open|Open|")));
    ASSERT_EQ(stack()->count(), before + 1);
    EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("Reload Lens Parameters from EXIF"));

    // A file that is no profile: the warning, the folder remembered all the same.
    const QString other = dir.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    fileAnswer = other + QStringLiteral("/broken.xml");
    // The text is well-formed XML, so it is the missing profile content that has to be noticed.
    ASSERT_TRUE(writeText(fileAnswer, "<nothing/>"));
    dialogs.clear();
    ui.loadButton->click();
    EXPECT_EQ(dialogs, QStringList(QStringLiteral("inform: Invalid lens profile")));
    // Still the count after the good load: the rejected file added no step.
    EXPECT_EQ(stack()->count(), before + 1);
    EXPECT_EQ(globals->settings.value(LensCorrectionWidget::lastDirSettingsKey()).toString(), other);

    // Reset: the user profile goes back to the shipped one and the switches to their defaults.
    ui.warpon_check->setChecked(true);
    // Both switches are set against their defaults, on for the correction and off for resizing, so
    // that the reset has something to change.
    ui.warpresize_check->setChecked(false);
    ASSERT_EQ(boolOf(mainOf(dng), "warpon"), QStringLiteral("true"));
    // Counted after these two edits, so that the one new step is the reset itself.
    const int beforeReset = stack()->count();
    dialogs.clear();
    ui.resetButton->click();
    EXPECT_TRUE(dialogs.isEmpty()) << "no confirmation";
    ASSERT_EQ(stack()->count(), beforeReset + 1);
    OptionList* main = mainOf(dng);
    EXPECT_EQ(boolOf(main, "warpon"), QStringLiteral("false"));
    EXPECT_EQ(boolOf(main, "warpresize"), QStringLiteral("true"));
    EXPECT_EQ(boolOf(main, "warpcaon"), QStringLiteral("false"));
    EXPECT_EQ(boolOf(main, "vignetteon"), QStringLiteral("false"));
    // The reset clears the switches but keeps the lens that was chosen.
    EXPECT_EQ(textOf(main, "profilelens"), kLens);
    stack()->undo();
    EXPECT_EQ(boolOf(mainOf(dng), "warpon"), QStringLiteral("true"));
}

TEST_F(LensPanel, AFailingShareCopyKeepsTheOldFile)
{
    importLensDng();
    LensCorrectionWidget* panel = openPanel();
    Ui_LensCorrection& ui = *panel->form();
    makeHot(dng);
    ui.BPTLreadEXIF_button->click();
    settle();
    ASSERT_TRUE(ui.saveButton->isEnabledTo(panel));
    const QString share = dir.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(share));
    fileAnswer = share + QStringLiteral("/old.xml");
    // The target already has content, so a copy that emptied or removed it before reading its
    // source would be noticed.
    ASSERT_TRUE(writeText(fileAnswer, "the old copy"));
    // The stored profile goes away while the question is open, so the copy has nothing to read.
    onQuestion = [] {
        // The hook runs after the profile was stored and before the copy starts, which is the only
        // moment when this failure can be brought about.
        for (const QString& f : LensProfile::userDefinedFilePaths())
            QFile::remove(f);
    };
    // The capture has to exist before the click that writes the message.
    LogCapture log;
    ui.saveButton->click();
    EXPECT_EQ(readAll(fileAnswer), QStringLiteral("the old copy"));
    // Hidden files are listed as well, so a temporary file left behind by the failed copy would
    // show.
    EXPECT_EQ(QDir(share).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("old.xml")));
    ASSERT_FALSE(dialogs.isEmpty());
    // The share question comes first in the list, so the warning is looked for at its end.
    EXPECT_EQ(dialogs.last(), QStringLiteral("inform: Invalid lens profile"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Lens Correction - \"Failed to store file old.xml in %1. Probably "
                                                    "insufficient filesystem permissions or not enough disk space.\"")
                                         .arg(share)));
    // A folder is remembered only when the copy succeeded; SetUp() had removed the key.
    EXPECT_FALSE(globals->settings.contains(LensCorrectionWidget::lastDirSettingsKey()));
}

// With LMV_SCREENSHOT_DIR naming a folder, the panel over the version is kept there as a picture.
TEST_F(LensPanel, Screenshot)
{
    importLensDng();
    // The library's own style, in which the framework's marks of changed values are meant to be seen.
    KitResources::ensureRegistered();
    // The pointer in globals is only borrowed. This object must outlive the widgets drawn with it,
    // which decides the order at the end of the test.
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    globals->style = style.get();
    LensCorrectionWidget* panel = openPanel();
    makeHot(dng);
    panel->form()->BPTLreadEXIF_button->click();
    form->hotnessChanged(dng);
    // The form is really shown here, so isVisible() further down is a fair check.
    form->show();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(panel->form()->warpfocal_edit->value(), 35.0);
    EXPECT_EQ(panel->form()->warpfocal_edit->text(), QStringLiteral("35.00"));
    const QImage shot = form->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Without the variable the form is still drawn and checked, and only the saving is left out.
    const QByteArray folder = qgetenv("LMV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/lens_panel.png"));
    // The same over the placeholder lens, with its warning.
    XmpOptions::Helper(dng.get(), 0).setOptions(QStringLiteral("lens"), [&](OptionList& l) {
        // Set past the command stack, so the form has to be refreshed by hand before the second
        // picture.
        l.setString(QStringLiteral("profilelens"), 0, QStringLiteral("Lens"));
        return true;
    });
    form->hotnessChanged(dng);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->form()->uncalibrated->isVisible());
    if (!folder.isEmpty())
        form->grab().toImage().save(QString::fromLocal8Bit(folder) + QStringLiteral("/lens_panel_uncalibrated.png"));
    // The style is a local of this test and is gone before TearDown() runs, so the form must be
    // deleted here. Setting the pointer to null keeps TearDown() from deleting it again.
    delete form;
    form = nullptr;
    globals->style = nullptr;
}

// The tests in a widget application, offscreen unless told otherwise; the workers' last notices
// are delivered before the program ends (no task runs any longer once the tests are done).
int main(int argc, char** argv)
{
    // This must happen before the application object is made, because its constructor picks the
    // platform plugin. A value set from outside is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a QApplication, and it must exist before the first of them is built.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept, so that the last events can be delivered while the application object
    // still exists.
    const int result = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return result;
}
