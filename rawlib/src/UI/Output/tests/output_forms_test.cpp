// The hand-written forms of the output settings pages, the settings dialog and the export files
// dialog, walked against a table of object names, classes, texts and grid cells.
#include "UI/Output/AdditionalImageWidget.h"
#include "UI/Presets/SimplePresetsView.h"
#include "UI/Dialogs/ExportFilesDialog.h"
#include "UI/Output/GallerySettingsWidget.h"
#include "Globals/Globals.h"
#include "UI/Output/ImageTypeWidget.h"
#include "UI/Output/ImportWidget.h"
#include "UI/Output/MetadataWidget.h"
#include "UI/Output/OutputNameWidget.h"
#include "UI/Output/PostProcessingWidget.h"
#include "UI/Output/SettingsDialog.h"

#include "../../../Globals/tests/XdgSandbox.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One expected widget of a form. A null text or tip skips that comparison, while an empty text
// demands that the widget really shows nothing.
struct Cell {
    const char* name;
    const char* cls;
    const char* text; // text, title or nullptr when not checked
    // Position and span within the grid of the widget's own parent. A negative row means the
    // widget has no grid cell, and the other three numbers are then ignored.
    int row, col, rows, cols;
    const char* tip = nullptr;
};

// Reads the text through Qt's property system, so labels, buttons, check boxes and line edits need
// no cast of their own. Widgets that have neither a text property nor a group box title give an
// empty string.
QString textOf(QWidget* w)
{
    const QVariant t = w->property("text");
    // The variant is invalid when the class has no such property. An existing but empty text is
    // still valid and returns here.
    if (t.isValid())
        return t.toString();
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return box->title();
    return QString();
}

// Each cell's widget exists once under `form`, has the class, the text and sits in its cell of
// the layout of its parent (or of `layout` when given).
void walk(QWidget* form, const std::vector<Cell>& cells, QGridLayout* inner = nullptr, const char* innerParent = nullptr)
{
    // The ASSERT macros below leave this function at the first cell that fails them, so later
    // cells go unchecked, but the calling test carries on after walk. The EXPECT macros record a
    // failure and continue.
    for (const Cell& c : cells) {
        // Adds the widget's name to each failure message, since the line numbers are the same for
        // all cells.
        SCOPED_TRACE(c.name);
        // Dialogs the page owns are windows of their own and hold forms of their own.
        QList<QWidget*> found;
        for (QWidget* w : form->findChildren<QWidget*>(QString::fromLatin1(c.name)))
            if (w->window() == form->window())
                found << w;
        // Catches a missing widget as well as a name used twice, and guards the call to first(),
        // which needs a non-empty list.
        ASSERT_EQ(found.size(), 1);
        QWidget* w = found.first();
        // Compares by meta-object class name, so a subclass of the expected class passes too.
        EXPECT_TRUE(w->inherits(c.cls)) << w->metaObject()->className();
        if (c.text) {
            EXPECT_EQ(textOf(w), QString::fromUtf8(c.text));
        }
        if (c.tip) {
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tip));
        }
        if (c.row < 0)
            continue; // placed by geometry
        QGridLayout* grid = (inner && innerParent && w->parentWidget()->objectName() == QLatin1String(innerParent))
                                ? inner
                                : qobject_cast<QGridLayout*>(w->parentWidget()->layout());
        // The cast gives null when the parent has no layout or one that is not a grid. Stopping
        // here keeps the next line from using a null pointer.
        ASSERT_TRUE(grid);
        const int index = grid->indexOf(w);
        // indexOf gives -1 for a widget that is not a direct item of this grid. getItemPosition
        // would then leave the four integers below unset.
        ASSERT_GE(index, 0);
        int r, col, rs, cs;
        grid->getItemPosition(index, &r, &col, &rs, &cs);
        EXPECT_EQ(r, c.row);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(rs, c.rows);
        EXPECT_EQ(cs, c.cols);
    }
}

// Collects the entries in index order, so a comparison also fixes which index stands for which
// entry. Slots such as on_m_formatCombo_currentIndexChanged(int) receive that index.
QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Checks what the page forms have in common: object name, initial size, window title and a 10
// point font. A negative weight skips the font weight, as the image type and gallery tests do.
void expectPage(QWidget* page, const char* name, QSize size, int weight)
{
    EXPECT_EQ(page->objectName(), QString::fromLatin1(name));
    EXPECT_EQ(page->size(), size);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(page->font().pointSize(), 10);
    if (weight >= 0) {
        EXPECT_EQ(page->font().weight(), weight);
    }
}

// Prepares the global state before each test body constructs its pages. The Globals object is made
// by the first test that finds none and is then shared by the later ones, so changes a test makes
// to it carry over.
struct OutputForms : ::testing::Test {
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        // Set again for each test, so the user directory points into the sandbox even if an
        // earlier test changed it.
        globals->userHome = BString(sandboxPath("user").toUtf8().constData());
    }
};

} // namespace

TEST_F(OutputForms, ImageTypeForm)
{
    ImageTypeWidget page(OutputFormat::file, nullptr);
    expectPage(&page, "ImageType", QSize(600, 330), -1);
    // Texts are compared character by character, including spelling and leading spaces, so a
    // wording change in the form needs the same change here. The group box starts at row 4 and
    // spans three rows, 4 to 6, which puts it beside the enlarge check box and the width and
    // height rows.
    walk(&page, {{"m_widthLabel", "QLabel", "Width", 5, 2, 1, 1},
                 {"m_heightLabel", "QLabel", "Hight", 6, 2, 1, 1},
                 {"label_2", "QLabel", "Image Type", 0, 0, 1, 1},
                 {"m_widthEdit", "QSpinBox", nullptr, 5, 3, 1, 1},
                 {"label_4", "QLabel", "Image size", 2, 0, 1, 1},
                 {"m_mipQuality", "QComboBox", nullptr, 3, 0, 1, 4},
                 {"m_heightEdit", "QSpinBox", nullptr, 6, 3, 1, 1},
                 {"m_qualityLabel", "QLabel", "                   Quality:", 1, 1, 1, 1},
                 {"m_doNotEnlarge", "QCheckBox", "Do not enlarge", 4, 2, 1, 2},
                 {"m_qualitySpin", "QSpinBox", nullptr, 1, 2, 1, 2},
                 {"m_formatCombo", "QComboBox", nullptr, 1, 0, 1, 1},
                 {"groupBox", "QGroupBox", "", 4, 0, 3, 1},
                 {"m_resizeWH", "QRadioButton", "Resize Width/Height", -1, 0, 0, 0},
                 {"m_fullRadio", "QRadioButton", "Do not Resize", -1, 0, 0, 0},
                 {"m_resizeLS", "QRadioButton", "Resize Long/Short", -1, 0, 0, 0}});
    Ui_ImageType* f = page.form();
    // The order matters as much as the names: index 0 is JPEG and index 2 is the 16 bit TIFF, the
    // index that SlotsConnectByName selects.
    EXPECT_EQ(items(f->m_formatCombo), QStringList({"JPEG", "TIFF(8 bit)", "TIFF(16 bit)"}));
    EXPECT_EQ(items(f->m_mipQuality), QStringList({"Normal", "Proof"}));
    EXPECT_EQ(f->m_qualitySpin->minimum(), 0);
    EXPECT_EQ(f->m_qualitySpin->maximum(), 100);
    EXPECT_EQ(f->m_qualitySpin->value(), 90);
    EXPECT_EQ(f->m_qualitySpin->suffix(), QStringLiteral("%"));
    // Both edges share one range, so a size below 16 or above 10240 cannot be entered in either
    // field.
    for (QSpinBox* s : {f->m_widthEdit, f->m_heightEdit}) {
        EXPECT_EQ(s->minimum(), 16);
        EXPECT_EQ(s->maximum(), 10240);
        EXPECT_EQ(s->singleStep(), 10);
    }
    // The radio buttons had row -1 in the table, so their places are checked here. Each is 20 high
    // and starts 26 below the one before (10, 36, 62), which leaves a gap of 6.
    EXPECT_EQ(f->m_fullRadio->geometry(), QRect(10, 10, 181, 20));
    EXPECT_EQ(f->m_resizeWH->geometry(), QRect(10, 36, 181, 20));
    EXPECT_EQ(f->m_resizeLS->geometry(), QRect(10, 62, 181, 20));
    // Radio buttons exclude each other among siblings of the same parent, so the group box has to
    // be the parent for the clicks below to work as expected.
    EXPECT_EQ(f->m_resizeWH->parentWidget(), f->groupBox);
    // A new page has no resize mode chosen until something selects one.
    for (QRadioButton* r : {f->m_fullRadio, f->m_resizeWH, f->m_resizeLS})
        EXPECT_FALSE(r->isChecked());
    // click() also emits clicked(), so the page's own slots run here, not just the change of check
    // mark. The second click must clear the first button through the exclusion within the group.
    f->m_resizeWH->click();
    f->m_resizeLS->click();
    EXPECT_FALSE(f->m_resizeWH->isChecked());
    EXPECT_TRUE(f->m_resizeLS->isChecked());
}

TEST_F(OutputForms, AFormKeepsANameGivenBefore)
{
    struct Named : ImageTypeWidget {
        Named() : ImageTypeWidget(OutputFormat::file, nullptr) {}
    };
    // Covers both branches of the naming rule in setupUi: a host that already has a name keeps it,
    // and an unnamed one gets the form's default.
    QWidget host;
    host.setObjectName(QStringLiteral("given"));
    Ui_OutputName form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("given"));
    QWidget bare;
    // The same form object is used again. Its pointers now refer to the widgets under bare, while
    // the first set stays with host and is deleted with it.
    form.setupUi(&bare);
    EXPECT_EQ(bare.objectName(), QStringLiteral("OutputName"));
}

TEST_F(OutputForms, OutputNameForm)
{
    OutputNameWidget page(OutputFormat::copy, nullptr);
    expectPage(&page, "OutputName", QSize(600, 330), 50);
    // The rename combo and its icon button share row 3, and the edit field below spans both
    // columns. The fifth string in a row is the expected tool tip.
    walk(&page, {{"label_3", "QLabel", "Output name", 0, 0, 1, 1},
                 {"m_allowOverwrite", "QCheckBox", "Overwrite existing output files", 7, 0, 1, 1},
                 {"m_saveinLabel", "QLabel", "Save in subfolder", 5, 0, 1, 1},
                 {"askForJob", "QCheckBox", "Ask for job name each time", 9, 0, 1, 1},
                 {"m_addRenameButton", "CIconButton", nullptr, 3, 1, 1, 1, "Save Format"},
                 {"m_renameEdit", "QLineEdit", nullptr, 4, 0, 1, 2},
                 {"m_renameCombo", "QComboBox", nullptr, 3, 0, 1, 1},
                 {"m_saveinEdit", "QLineEdit", "", 6, 0, 1, 2},
                 {"m_removeCheck", "QCheckBox", "Delete original files", 8, 0, 1, 1}});
    Ui_OutputName* f = page.form();
    // Equal minimum and maximum fix the heading's height at 31, whatever space the layout has to
    // give.
    EXPECT_EQ(f->label_3->minimumHeight(), 31);
    EXPECT_EQ(f->label_3->maximumHeight(), 31);
    // The cast makes the call use QWidget's own maximumSize(), regardless of what the button class
    // declares under that name.
    EXPECT_EQ(static_cast<QWidget*>(f->m_addRenameButton)->maximumSize(), QSize(16, 16));

    // Bare form: the combo and both fields stay empty.
    QWidget bare;
    // Runs setupUi without the page class, which separates what the form itself creates from what
    // the page's constructor adds.
    Ui_OutputName plain;
    plain.setupUi(&bare);
    EXPECT_EQ(plain.m_renameCombo->count(), 0);
    EXPECT_TRUE(plain.m_renameEdit->text().isEmpty());
}

TEST_F(OutputForms, AdditionalImageForm)
{
    AdditionalImageWidget page(OutputFormat::file, nullptr);
    expectPage(&page, "AdditionalImage", QSize(600, 330), 50);
    // Row 0 holds the heading across columns 0 and 1 and the two icon buttons in columns 2 and 3.
    // The preset list below therefore needs a span of four columns to match the full width.
    walk(&page, {{"m_addPresetButton", "CIconButton", nullptr, 0, 2, 1, 1, "Add Preset"},
                 {"label_3", "QLabel", "Apply Presets", 0, 0, 1, 2},
                 {"m_settingColor", "QComboBox", nullptr, 2, 1, 1, 3, "Convert to the selected color space."},
                 {"label_2", "QLabel", "Output Color Space", 2, 0, 1, 1,
                  "Convert to the selected color space or leave the image in its working color space"},
                 {"m_presetList", "QListWidget", nullptr, 1, 0, 1, 4,
                  "Lists all presets in order they will be applied. Double-click to remove a preset."},
                 {"m_removePresetButton", "CIconButton", nullptr, 0, 3, 1, 1, "Remove Selected Preset"}});
    Ui_AdditionalImage* f = page.form();
    // The label offers the same help in both places, so the two strings have to be changed
    // together.
    EXPECT_EQ(f->label_2->whatsThis(), f->label_2->toolTip());
    EXPECT_EQ(f->m_settingColor->maxVisibleItems(), 20);
    // InternalMove lets the user reorder entries by dragging within the list. The order counts,
    // because the list's tool tip promises that presets are applied in the order shown.
    EXPECT_EQ(f->m_presetList->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_TRUE(f->m_presetList->dragEnabled());
    // The list may grow between 50 and 90 pixels, and its vertical stretch of 1 lets it claim
    // spare height up to that limit.
    EXPECT_EQ(f->m_presetList->minimumHeight(), 50);
    EXPECT_EQ(f->m_presetList->maximumHeight(), 90);
    EXPECT_EQ(f->m_presetList->sizePolicy().verticalStretch(), 1);
    EXPECT_EQ(static_cast<QWidget*>(f->m_removePresetButton)->minimumSize(), QSize(16, 16));
    EXPECT_EQ(static_cast<QWidget*>(f->m_removePresetButton)->maximumSize(), QSize(16, 16));
    // The preset picker shows the names only.
    ASSERT_NE(page.presetView(), nullptr);
    EXPECT_FALSE(page.presetView()->isColumnHidden(0));
    EXPECT_TRUE(page.presetView()->isColumnHidden(1));

    QWidget bare;
    Ui_AdditionalImage plain;
    plain.setupUi(&bare);
    // The form brings no color spaces of its own, so entries seen on a real page were added after
    // setupUi.
    EXPECT_EQ(plain.m_settingColor->count(), 0);
}

TEST_F(OutputForms, MetadataForm)
{
    MetadataWidget page(OutputFormat::file, nullptr);
    expectPage(&page, "Metadata", QSize(600, 330), 50);
    // The check boxes sit in columns 0 and 2, and the DPI label in column 1 stands right before
    // its spin box in column 2.
    walk(&page, {{"m_settingsEmbedCopyright", "QCheckBox", "Embed copyright", 1, 2, 1, 1},
                 {"m_profileCheck", "QCheckBox", "Embed color profile", 2, 0, 1, 1, "Embed the color profile in the output image"},
                 {"m_DPI", "QSpinBox", nullptr, 2, 2, 1, 1},
                 {"m_dpiLabel", "QLabel", "              DPI", 2, 1, 1, 1},
                 {"m_settingsEmbedEXIF", "QCheckBox", "Embed EXIF", 0, 0, 1, 1, "Embed EXIF photo information in the output image"},
                 {"m_settingsEmbedIPTC", "QCheckBox", "Embed IPTC", 1, 0, 1, 1},
                 {"m_settingsEmbedXMP", "QCheckBox", "Embed XMP", 0, 2, 1, 1, "Embed XMP metadata in the output image"}});
    Ui_Metadata* f = page.form();
    // The lower bound of 1 rules out a resolution of zero, and 300 is the value shown before a
    // configuration is loaded.
    EXPECT_EQ(f->m_DPI->minimum(), 1);
    EXPECT_EQ(f->m_DPI->maximum(), 3000);
    EXPECT_EQ(f->m_DPI->value(), 300);
    EXPECT_EQ(f->m_dpiLabel->indent(), 19);
    EXPECT_EQ(f->m_dpiLabel->minimumSize(), QSize(100, 31));
    // Searches the page by type instead of by name, so a check box added later is covered as well.
    // The object name in the message tells which box was found checked.
    for (QCheckBox* b : page.findChildren<QCheckBox*>())
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
}

TEST_F(OutputForms, PostProcessingForm)
{
    PostProcessingWidget page(OutputFormat::file, nullptr);
    expectPage(&page, "PostProcessing", QSize(600, 330), 50);
    walk(&page, {{"m_outputSharpeningAdjust", "QPushButton", "Adjust", 0, 2, 1, 1, "Click to adjust sharpening settings"},
                 {"m_outputSharpeningLabel", "QLabel", "none", 0, 1, 1, 1, "Output Sharpening"},
                 {"label_3", "QLabel", "Output sharpening", 0, 0, 1, 1, "Apply additional sharpening after resizing"},
                 {"m_selectButton", "QPushButton", "Select", 1, 2, 1, 1, "Select application"},
                 {"m_viewerLabel", "QLabel", "<none selected>", 1, 1, 1, 1},
                 {"m_viewerCheck", "QCheckBox", "Open with", 1, 0, 1, 1,
                  "Open each image in another application after the image is saved"}});
    Ui_PostProcessing* f = page.form();
    EXPECT_EQ(f->m_outputSharpeningAdjust->maximumWidth(), 65);
    EXPECT_EQ(f->m_outputSharpeningAdjust->iconSize(), QSize(0, 16));
    // With word wrap a long text breaks into several lines instead of asking the layout for more
    // width.
    EXPECT_TRUE(f->m_viewerLabel->wordWrap());
    // The user can neither select the label's text nor follow links in it.
    EXPECT_EQ(f->m_viewerLabel->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(f->m_viewerLabel->frameShadow(), QFrame::Sunken);
}

// This form is taller than the other pages, 357 instead of 330.
TEST_F(OutputForms, GalleryForm)
{
    GallerySettingsWidget page(OutputFormat::gallery, nullptr);
    expectPage(&page, "GallerySettings", QSize(600, 357), -1);
    // Rows 5 and 6 hold the width and height of the thumbnail, rows 7 and 8 those of the preview.
    // In each of these rows the caption in column 1 and the spin box in column 2 carry the same
    // tool tip.
    walk(&page, {{"label_4", "QLabel", "Thumbnail image size", 5, 0, 1, 1},
                 {"m_thumbHeight", "QSpinBox", nullptr, 6, 2, 1, 1, "Maximum height of the thumbnail image (pixels)"},
                 {"m_metaDataSetComboBox", "QComboBox", nullptr, 3, 1, 1, 2},
                 {"m_thumbWidth", "QSpinBox", nullptr, 5, 2, 1, 1, "Maximum width of the thumbnail image (pixels)"},
                 {"m_previewHeight", "QSpinBox", nullptr, 8, 2, 1, 1, "Maximum height of the preview image (pixels)"},
                 {"m_galleryHeadingLineEdit", "QLineEdit", "", 1, 1, 1, 2},
                 {"label_2", "QLabel", "Gallery Heading", 1, 0, 1, 1},
                 {"m_galleryTitleLineEdit", "QLineEdit", "", 2, 1, 1, 2},
                 {"m_displayMetaDataCheckBox", "QCheckBox", "Display MetaData", 3, 0, 1, 1},
                 {"label_8", "QLabel", "height", 8, 1, 1, 1, "Maximum height of the preview image (pixels)"},
                 {"label_5", "QLabel", "height", 6, 1, 1, 1, "Maximum height of the thumbnail image (pixels)"},
                 {"label_14", "QLabel", "Gallery Type", 0, 0, 1, 1},
                 {"label_7", "QLabel", "width", 7, 1, 1, 1, "Maximum width of the preview image (pixels)"},
                 {"m_galleryTypeComboBox", "QComboBox", nullptr, 0, 1, 1, 2},
                 {"m_showThumbNameCheckBox", "QCheckBox", "Show thumbnail name", 4, 0, 1, 2},
                 {"label_3", "QLabel", "width", 5, 1, 1, 1, "Maximum width of the thumbnail image (pixels)"},
                 {"label", "QLabel", "Gallery Title", 2, 0, 1, 1},
                 {"m_previewWidth", "QSpinBox", nullptr, 7, 2, 1, 1, "Maximum width of the preview image (pixels)"},
                 {"label_6", "QLabel", "Preview image size", 7, 0, 1, 1}});
    Ui_GallerySettings* f = page.form();
    EXPECT_EQ(items(f->m_galleryTypeComboBox), QStringList({"Columns", "Single Row", "Grid"}));
    // Unlike the check boxes of the metadata page, these two start checked.
    EXPECT_TRUE(f->m_displayMetaDataCheckBox->isChecked());
    EXPECT_TRUE(f->m_showThumbNameCheckBox->isChecked());
    for (QSpinBox* s : {f->m_thumbWidth, f->m_thumbHeight, f->m_previewWidth, f->m_previewHeight}) {
        EXPECT_EQ(s->minimum(), 16);
        EXPECT_EQ(s->maximum(), 10240);
        EXPECT_EQ(s->singleStep(), 10);
        // A spin box starts at 0, and raising its minimum to 16 lifts the value with it. Reading
        // 16 here thus shows that the new page has not been given another size.
        EXPECT_EQ(s->value(), 16);
        // Tests the one flag, so a vertical alignment combined with it does not matter.
        EXPECT_TRUE(s->alignment() & Qt::AlignRight);
        EXPECT_EQ(s->maximumWidth(), 66);
    }
    QWidget bare;
    Ui_GallerySettings plain;
    plain.setupUi(&bare);
    // The metadata sets are not part of the form, in contrast to the three gallery types checked
    // above.
    EXPECT_EQ(plain.m_metaDataSetComboBox->count(), 0);
}

TEST_F(OutputForms, ImportForm)
{
    // Works on the bare form, so the results come from setupUi alone and no constructor of the
    // import page can alter them.
    QWidget bare;
    Ui_Import f;
    f.setupUi(&bare);
    expectPage(&bare, "Import", QSize(600, 330), 50);
    // Cells count within each widget's own parent. The frame is at row 1, column 0 of its parent's
    // grid, while the location label is at row 1, column 1 of the grid inside that frame.
    walk(&bare,
         {{"importCatalogWidget", "QFrame", nullptr, 1, 0, 1, 1},
          {"label_2", "QLabel", "Import Location", 0, 0, 1, 1},
          {"askForLibrary", "QCheckBox", "Prompt", 1, 0, 1, 1, "Prompt for catalog location"},
          {"locationLabel", "QLabel", "< Prompt >", 1, 1, 1, 1, "Catalog for imported files"},
          {"locationButton", "QPushButton", "Browse", 1, 2, 1, 1},
          {"label_5", "QLabel", "Keywords:", 2, 0, 1, 1},
          {"keywordEdit", "QTextEdit", nullptr, 3, 0, 1, 3,
           "<p>Keywords to apply to your images after importing them</p>\n<p>Use a semicolon \";\" to separate levels of "
           "keyword heirarchies, like \"Weddings;Bride\"</p>"},
          {"importCheckBox", "QCheckBox", "Import into Catalog", 0, 0, 1, 1}});
    // The longer help text differs from the short tool tip in the table, so both are checked.
    EXPECT_EQ(f.askForLibrary->whatsThis(), QStringLiteral("Prompt for the import location when files are sent to the queue"));
    EXPECT_EQ(f.importCatalogWidget->frameShape(), QFrame::Box);
    EXPECT_EQ(f.importCatalogWidget->frameShadow(), QFrame::Sunken);
    // Anything that disables or hides the frame also affects this label, because it is a child of
    // the frame.
    EXPECT_EQ(f.locationLabel->parentWidget(), f.importCatalogWidget);
    EXPECT_EQ(f.locationLabel->minimumHeight(), 24);
    EXPECT_EQ(f.locationLabel->maximumHeight(), 24);
    EXPECT_FALSE(f.askForLibrary->isChecked());
    EXPECT_FALSE(f.importCheckBox->isChecked());
}

TEST_F(OutputForms, SettingsDialogAndExportDialogForms)
{
    // The settings form is also set up on a plain widget, so no pages are loaded and the
    // right-hand frame stays empty.
    QWidget host;
    Ui_SettingsDialog s;
    s.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("SettingsDialog"));
    EXPECT_EQ(host.size(), QSize(875, 374));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Form"));
    walk(&host, {{"label", "QLabel", "Settings:", 0, 0, 1, 1},
                 {"listView", "QListView", nullptr, 1, 0, 1, 1},
                 {"widget", "QFrame", nullptr, 1, 1, 1, 1}});
    EXPECT_EQ(s.label->font().pointSize(), 11);
    // A fixed width shows up as equal minimum and maximum, hence the two checks for one call in
    // the form.
    EXPECT_EQ(s.listView->minimumWidth(), 251);
    EXPECT_EQ(s.listView->maximumWidth(), 251);
    EXPECT_EQ(s.listView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(s.widget->frameShadow(), QFrame::Raised);
    // walk looks for widgets and cannot reach a layout, so the inner grid's name is checked
    // directly.
    EXPECT_EQ(s.gridLayout_2->objectName(), QStringLiteral("gridLayout_2"));

    ExportFilesDialog dialog(nullptr);
    Ui_ExportFilesDialog* e = dialog.form();
    EXPECT_EQ(dialog.objectName(), QStringLiteral("ExportFilesDialog"));
    EXPECT_EQ(dialog.size(), QSize(893, 516));
    // The minimum equals the initial size, so the user can enlarge the dialog but not shrink it.
    EXPECT_EQ(dialog.minimumSize(), QSize(893, 516));
    EXPECT_EQ(dialog.font().pointSize(), 11);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    // Checks that the title bar asks for no context help button.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // The frame spans all four columns, and the button box takes the right half, columns 2 and 3.
    walk(&dialog, {{"label", "QLabel", "Export To:", 0, 0, 1, 1},
                   {"m_exportCombo", "QComboBox", nullptr, 0, 1, 1, 1},
                   {"m_exportPathEdit", "QLineEdit", "", 0, 2, 1, 1},
                   {"m_browseButton", "QPushButton", "Browse", 0, 3, 1, 1},
                   {"widget", "QFrame", nullptr, 1, 0, 1, 4},
                   {"buttonBox", "QDialogButtonBox", nullptr, 2, 2, 1, 2}});
    EXPECT_EQ(items(e->m_exportCombo), QStringList({"Source Folder", "Choose Folder"}));
    EXPECT_EQ(e->buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The combo's own font size of 12 overrides the 11 points it would inherit from the dialog.
    EXPECT_EQ(e->m_exportCombo->font().pointSize(), 12);
}

// Each page's meta-object sits right on QWidget's and declares its slots only, in order.
TEST_F(OutputForms, PageMetaObjects)
{
    ImageTypeWidget image(OutputFormat::file, nullptr);
    OutputNameWidget name(OutputFormat::file, nullptr);
    MetadataWidget meta(OutputFormat::file, nullptr);
    ImportWidget import(OutputFormat::copy, nullptr);
    SettingsDialog dialog(OutputFormat::file, nullptr);
    ExportFilesDialog exportDialog(nullptr);
    // One row per class: its meta-object, the expected parent meta-object and the expected
    // methods. Signatures are in Qt's normalized form, so a const QString& parameter is written as
    // QString.
    const struct {
        const QMetaObject* meta;
        const QMetaObject* super;
        QStringList slotList;
    } cases[] = {
        {image.metaObject(), &QWidget::staticMetaObject,
         {"on_m_formatCombo_currentIndexChanged(int)", "on_m_fullRadio_clicked()", "on_m_resizeWH_clicked()",
          "on_m_resizeLS_clicked()", "on_m_qualitySpin_valueChanged(QString)"}},
        {name.metaObject(), &QWidget::staticMetaObject,
         {"on_m_addRenameButton_clicked()", "on_askForJob_clicked()", "on_m_renameCombo_currentIndexChanged(QString)",
          "on_m_renameEdit_editingFinished()", "on_m_renameEdit_textChanged()", "on_m_saveinEdit_textEdited(QString)",
          "on_m_removeCheck_toggled(bool)"}},
        {meta.metaObject(), &QWidget::staticMetaObject, {}},
        {import.metaObject(), &QWidget::staticMetaObject,
         {"on_locationButton_clicked()", "on_askForLibrary_toggled(bool)", "on_keywordEdit_textChanged()",
          "on_importCheckBox_toggled(bool)"}},
        {dialog.metaObject(), &QWidget::staticMetaObject, {"onSettingOptionChange(QModelIndex)", "enableAdditionalImage(bool)"}},
        {exportDialog.metaObject(), &QDialog::staticMetaObject,
         {"on_m_exportCombo_currentIndexChanged(int)", "on_m_browseButton_pressed()", "on_m_exportPathEdit_textChanged()",
          "on_m_exportPathEdit_editingFinished()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta->className());
        // A base class without Q_OBJECT does not appear in this chain. Giving one between the page
        // and QWidget its own Q_OBJECT would make this check fail.
        EXPECT_EQ(c.meta->superClass(), c.super);
        QStringList own;
        // methodCount() includes inherited methods, and methodOffset() is the index of the first
        // one the class adds itself. The loop therefore also picks up signals and invokable
        // methods, so a new one must be entered in the table. For the metadata page both numbers
        // are equal and the list stays empty.
        for (int i = c.meta->methodOffset(); i < c.meta->methodCount(); ++i)
            own << QString::fromLatin1(c.meta->method(i).methodSignature());
        EXPECT_EQ(own, c.slotList);
        EXPECT_EQ(c.meta->propertyCount(), c.meta->propertyOffset());
        // A plain C++ enum is not counted. SettingsDialog::settingOptions passes because it is not
        // registered with Q_ENUM.
        EXPECT_EQ(c.meta->enumeratorCount(), c.meta->enumeratorOffset());
    }
}

// Slots reached by name: pressing (not releasing) the post-processing buttons, the import check
// box reaching the dialog, typing in the keyword field.
TEST_F(OutputForms, SlotsConnectByName)
{
    // The local classes need no Q_OBJECT. The connection belongs to the base page, whose meta-call
    // invokes the virtual slot, and so the override runs once the object is fully constructed.
    struct Probe : PostProcessingWidget {
        Probe() : PostProcessingWidget(OutputFormat::file, nullptr) {}
        void on_m_outputSharpeningAdjust_pressed() override { ++adjust; }
        void on_m_selectButton_pressed() override { ++select; }
        int adjust = 0, select = 0;
    } probe;
    QTest::mousePress(probe.form()->m_outputSharpeningAdjust, Qt::LeftButton);
    // The press alone must reach the slot. The same count after the release shows that the slot is
    // not called a second time.
    EXPECT_EQ(probe.adjust, 1);
    QTest::mouseRelease(probe.form()->m_outputSharpeningAdjust, Qt::LeftButton);
    EXPECT_EQ(probe.adjust, 1);
    QTest::mousePress(probe.form()->m_selectButton, Qt::LeftButton);
    EXPECT_EQ(probe.select, 1);

    struct Keys : ImportWidget {
        Keys() : ImportWidget(OutputFormat::copy, nullptr) {}
        void on_keywordEdit_textChanged() override { ++typed; }
        int typed = 0;
    } keys;
    // Disabling a frame disables its children too, and a disabled widget accepts no typing, so the
    // frame is enabled first.
    keys.form()->importCatalogWidget->setEnabled(true);
    QTest::keyClicks(keys.form()->keywordEdit, QStringLiteral("ab"));
    // The text changes once per typed character, so two letters give two calls.
    EXPECT_EQ(keys.typed, 2);

    // These overrides replace the page's own reactions and just record the arguments. Signals sent
    // while the base constructor runs do not arrive here, so both lists start empty.
    struct Quality : ImageTypeWidget {
        Quality() : ImageTypeWidget(OutputFormat::file, nullptr) {}
        void on_m_qualitySpin_valueChanged(const QString& t) override { seen << t; }
        void on_m_formatCombo_currentIndexChanged(int i) override { formats << i; }
        QStringList seen;
        QList<int> formats;
    } quality;
    quality.form()->m_qualitySpin->setValue(55);
    // The string version of valueChanged carries the suffix, so a slot that needs the number has
    // to allow for the percent sign. Moving from 90 to 55 is a single change and gives one entry.
    EXPECT_EQ(quality.seen, QStringList({"55%"}));
    quality.form()->m_formatCombo->setCurrentIndex(2);
    // One selection must give exactly one call; a second entry would point to a duplicate
    // connection.
    EXPECT_EQ(quality.formats, QList<int>({2}));
}

LMV_XDG_SANDBOX_MAIN
