// The batch output settings dialog and its pages: pages per output type, list clicks, the
// defaults of new and added outputs, loading and storing file, gallery and copy records, the
// tab summaries, and the pages' own rules (sizes, templates, colour spaces, presets, keywords).
#include "UI/Output/AdditionalImageWidget.h"
#include "DbManager/DbManager.h"
#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"
#include "UI/Output/GallerySettingsWidget.h"
#include "Globals/Globals.h"
#include "UI/Output/ImageTypeWidget.h"
#include "UI/Output/ImportWidget.h"
#include "UI/Output/MetadataWidget.h"
#include "UI/Output/OutputNameWidget.h"
#include "UI/Output/PostProcessingWidget.h"
#include "Rename/RenameFormats.h"
#include "UI/Output/SettingsDialog.h"
#include "UI/Queues/OutputSharpeningDialog.h"

#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Dialogs/tests/PresetsTreeOnDisk.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringListModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include "../../../../testsupport/FileDialogAnswer.h"

namespace {

// Base of the tests below. The Globals object outlives each test, so a setting that one test
// writes is still there for the next unless it is removed; the rename formats are rebuilt for each
// test.
struct Output : ::testing::Test {
    void SetUp() override
    {
        // Created by the first test only and kept for the rest of the process, which is why the
        // paths and settings below are put right again each time.
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(sandboxPath("user").toUtf8().constData());
        globals->systemHome = BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        QDir().mkpath(sandboxPath("user"));
        // Tests here write these keys, and they decide the default quality and viewer. Clearing
        // them first makes expectations such as a quality of 80 hold in whatever order the tests
        // run.
        for (const char* key : {"/Preferences/jpeglevel", "/Preferences/externalviewer", "/Preferences/externalviewerArgs"})
            globals->settings.remove(QString::fromLatin1(key));
        // A fresh object keeps shortcuts that another test added out of this test's rename combo.
        // On the first run the pointer may be null, which delete accepts.
        delete globals->renameFormats;
        globals->renameFormats = new RenameFormats;
    }
    void TearDown() override
    {
        delete globals->renameFormats;
        // The next SetUp deletes this pointer again, so leaving the old address here would free
        // the object twice.
        globals->renameFormats = nullptr;
    }

    // A dialog held in a tab, as the batch settings dialog holds it.
    SettingsDialog* inTab(OutputFormat::types type)
    {
        // Replacing the tab widget destroys the previous one together with the dialog in it.
        // Pointers from an earlier inTab() call, and to that dialog's forms, must not be used
        // after a new call; it also means the current dialog is always tab 0.
        tabs.reset(new QTabWidget);
        // The tab widget is the parent and so the owner; callers never delete the returned dialog.
        auto* d = new SettingsDialog(type, tabs.get());
        tabs->addTab(d, QStringLiteral("new"));
        return d;
    }
    QString tabText() const { return tabs->tabText(0); }
    QString tabTip() const { return tabs->tabToolTip(0); }

    // An executable file in the sandbox.
    static QString executable(const char* name)
    {
        const QString path = sandboxPath(QString::fromLatin1(name));
        QFile f(path);
        // Opening for writing truncates, so a file left from an earlier run is replaced. EXPECT is
        // used rather than ASSERT because ASSERT cannot return from a function that gives back a
        // value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // Adds the execute bit to the permissions the file was created with instead of replacing
        // them, so it stays readable and writable.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // Destroyed with the fixture, which happens after TearDown() has deleted the rename formats
    // and set the pointer to null. A dialog still held here must therefore not use them in its
    // destructor.
    std::unique_ptr<QTabWidget> tabs;
};

QStringList listed(SettingsDialog& d)
{
    // The cast is unchecked: it holds only while the page list is backed by a QStringListModel.
    return static_cast<QStringListModel*>(d.pageList()->model())->stringList();
}

// The catalogue slot named "cachedb" (0 when there is none), unmounted again when done if it was
// not mounted at the start.
struct CacheCatalogue {
    // Looks the slot up by its local name and notes whether it is mounted before the test changes
    // anything. Without a manager it returns early, so cache stays 0 and the destructor has
    // nothing to do.
    CacheCatalogue()
    {
        if (!manager)
            return;
        // Slots are counted from 1 because 0 stands for "not found". The loop does not stop at a
        // match, so the last of several equal names would win.
        for (DbIndex i = 1; i < manager->slotCount(); ++i)
            if (QString(manager->spec(i).localName) == QLatin1String("cachedb"))
                cache = i;
        wasMounted = cache != 0 && manager->mounted().contains(cache);
    }
    // Runs on an early return from a failed ASSERT too, so a mounted catalogue does not leak into
    // later tests. The tests declare this object first, so it is destroyed last, after the dialogs
    // and pages that may use the catalogue.
    ~CacheCatalogue()
    {
        if (cache != 0 && !wasMounted)
            manager->unmount(cache);
    }

    // Initialised before the constructor body runs, which relies on it. It may be null, so the
    // tests check it before use.
    DbManager* const manager = DbManager::instance();
    DbIndex cache = 0;
    bool wasMounted = false;
};

} // namespace

TEST_F(Output, PagesPerOutputType)
{
    // The order of the names matters: row i of the list belongs to page(i), so the copy dialog has
    // "Import" in slot 1 and no "Image type and size" at all.
    const struct {
        OutputFormat::types type;
        QStringList names;
    } cases[] = {
        {OutputFormat::file,
         {"Image type and size", "Output Name and Location", "Additional Image Settings", "Metadata", "Post Processing"}},
        {OutputFormat::gallery,
         {"Image type and size", "Output Name and Location", "Gallery Settings", "Additional Image Settings", "Metadata",
          "Post Processing"}},
        {OutputFormat::copy, {"Output Name and Location", "Import", "Additional Image Settings"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        SettingsDialog d(c.type, nullptr);
        EXPECT_EQ(d.ExportMode(), int(c.type));
        EXPECT_EQ(listed(d), c.names);
        EXPECT_EQ(d.pageList()->currentIndex().row(), 0);
        // Probes all eight slots although the longest list has six names, so the slots past the
        // end must give null. For a copy, slots 0 to 2 have pages and 3 to 7 have none.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(d.page(i) != nullptr, i < c.names.size()) << i;
            if (d.page(i)) {
                EXPECT_EQ(d.page(i)->dialog, &d);
                EXPECT_EQ(d.page(i)->type, c.type);
                // isHidden() reads the widget's own hidden flag, so it tells the pages apart even
                // though the dialog is never shown; isVisible() would be false for all of them.
                EXPECT_EQ(d.page(i)->isHidden(), i != 0) << i;
            }
        }
        // The typed accessors return null where the output type lacks that page, so callers may
        // dereference them only for a fitting type.
        EXPECT_EQ(d.imageTypePage() != nullptr, c.type != OutputFormat::copy);
        EXPECT_EQ(d.galleryPage() != nullptr, c.type == OutputFormat::gallery);
        EXPECT_EQ(d.importPage() != nullptr, c.type == OutputFormat::copy);
        // Two controls sit on shared pages but suit only some types: removing the originals is
        // offered for copies alone, while the colour space is hidden for copies.
        EXPECT_EQ(d.outputNamePage()->form()->m_removeCheck->isHidden(), c.type != OutputFormat::copy);
        EXPECT_EQ(d.additionalImagePage()->form()->m_settingColor->isHidden(), c.type == OutputFormat::copy);
        EXPECT_FALSE(d.outputNamePage()->form()->m_addRenameButton->icon().isNull());
        EXPECT_FALSE(d.additionalImagePage()->form()->m_addPresetButton->icon().isNull());
        EXPECT_FALSE(d.additionalImagePage()->form()->m_removePresetButton->icon().isNull());
    }
}

TEST_F(Output, ListClicksShowOnePage)
{
    SettingsDialog d(OutputFormat::copy, nullptr);
    // The dialog must be shown so that the list is laid out and visualRect() yields a real
    // rectangle to click in.
    d.show();
    QListView* list = d.pageList();
    // visualRect() is in viewport coordinates, and the viewport is what receives the mouse events
    // of an item view, so the click goes there and not to the list itself.
    auto click = [&](int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    };
    click(2);
    EXPECT_TRUE(d.outputNamePage()->isHidden());
    EXPECT_FALSE(d.additionalImagePage()->isHidden());
    EXPECT_EQ(d.currentSlot(), 2);
    // A second click on the current row must leave its page visible. A handler that showed the new
    // page and then hid the old one would blank the dialog here, as both are the same page.
    click(2);
    EXPECT_FALSE(d.additionalImagePage()->isHidden());
    click(1);
    EXPECT_TRUE(d.additionalImagePage()->isHidden());
    EXPECT_FALSE(d.importPage()->isHidden());
    // A row without a page is ignored.
    d.onSettingOptionChange(list->model()->index(5, 0));
    // An invalid index has row -1, so this covers the lower bound, as row 5 of a three-row list
    // covers the upper one. The check that follows is for both calls.
    d.onSettingOptionChange(QModelIndex());
    EXPECT_EQ(d.currentSlot(), 1);
    // Rows of a longer list: past the copy dialog's three pages, up to the last slot (7) and the
    // first past every slot (8), none is a page; the current page stays shown.
    QStringList rows;
    for (int i = 0; i < 9; ++i)
        rows << QString::number(i);
    // The indexes come from a model other than the list's own, so the handler has to go by the row
    // alone. That lets the test offer rows the real list does not have.
    QStringListModel longer(rows);
    for (int row : {3, 7, 8}) {
        d.onSettingOptionChange(longer.index(row, 0));
        EXPECT_EQ(d.currentSlot(), 1) << row;
        EXPECT_FALSE(d.importPage()->isHidden()) << row;
    }
    // After the ignored rows a valid one still switches pages and hides the page that had stayed
    // current.
    d.onSettingOptionChange(longer.index(0, 0));
    EXPECT_EQ(d.currentSlot(), 0);
    EXPECT_FALSE(d.outputNamePage()->isHidden());
    EXPECT_TRUE(d.importPage()->isHidden());
}

TEST_F(Output, DefaultsOfNewAndAddedOutputs)
{
    // 70 differs from the 80 that applies without this setting, so the quality check below shows
    // that the preference was really read.
    globals->settings.setValue(QStringLiteral("/Preferences/jpeglevel"), 70);
    {
        SettingsDialog d(OutputFormat::file, nullptr);
        Ui_ImageType* it = d.imageTypePage()->form();
        // The controls are moved away from their defaults first; otherwise the checks after
        // DoNew() could pass merely on what the constructor had set.
        it->m_formatCombo->setCurrentIndex(2);
        d.metadataPage()->form()->m_DPI->setValue(600);
        d.metadataPage()->form()->m_profileCheck->setChecked(false);
        d.outputNamePage()->form()->m_allowOverwrite->setChecked(true);
        d.DoNew();
        EXPECT_EQ(it->m_formatCombo->currentIndex(), 0);
        EXPECT_EQ(it->m_qualitySpin->value(), 70);
        EXPECT_TRUE(it->m_qualitySpin->isEnabled());
        EXPECT_TRUE(d.metadataPage()->form()->m_profileCheck->isChecked());
        EXPECT_TRUE(it->m_fullRadio->isChecked());
        // With the full size chosen the size fields are disabled but still hold 640 x 480, ready
        // for a switch to resizing.
        EXPECT_FALSE(it->m_widthEdit->isEnabled());
        EXPECT_EQ(it->m_widthEdit->value(), 640);
        EXPECT_EQ(it->m_heightEdit->value(), 480);
        EXPECT_EQ(d.metadataPage()->form()->m_DPI->value(), 150);
        EXPECT_TRUE(d.outputNamePage()->form()->m_allowOverwrite->isChecked()); // not DoNew's
        EXPECT_FALSE(d.postProcessingPage()->form()->m_viewerCheck->isChecked());
        int amount, threshold;
        float radius;
        bool on;
        d.postProcessingPage()->getOutputSharpen(amount, radius, threshold, on);
        EXPECT_EQ(amount, 100);
        EXPECT_FLOAT_EQ(radius, 0.8f);
        EXPECT_EQ(threshold, 0);
        EXPECT_FALSE(on);
    }
    // With the preference gone, the block below must see the built-in quality of 80.
    globals->settings.remove(QStringLiteral("/Preferences/jpeglevel"));
    {
        SettingsDialog d(OutputFormat::file, nullptr);
        Ui_ImageType* it = d.imageTypePage()->form();
        Ui_OutputName* on = d.outputNamePage()->form();
        // Entry 0 is "custom". DoAdd() has to select the "default" shortcut again, and with it the
        // template "[vname]".
        on->m_renameCombo->setCurrentIndex(0);
        on->m_saveinEdit->setText(QStringLiteral("sub"));
        on->m_allowOverwrite->setChecked(true);
        d.metadataPage()->form()->m_DPI->setValue(600);
        // Moves the colour space off sRGB, to entry 0, so that finding entry 1 after DoAdd()
        // proves a reset.
        d.additionalImagePage()->setColorIndex(QStringLiteral("Adobe RGB (1998)"), QStringLiteral("x"));
        d.DoAdd();
        EXPECT_EQ(on->m_renameCombo->currentText(), QStringLiteral("default"));
        EXPECT_EQ(on->m_renameEdit->text(), QStringLiteral("[vname]"));
        EXPECT_TRUE(on->m_saveinEdit->text().isEmpty());
        EXPECT_FALSE(on->m_allowOverwrite->isChecked());
        EXPECT_EQ(it->m_formatCombo->currentIndex(), 0);
        EXPECT_TRUE(it->m_formatCombo->isEnabled());
        EXPECT_TRUE(it->m_qualitySpin->isEnabled());
        EXPECT_EQ(it->m_qualitySpin->value(), 80);
        EXPECT_TRUE(it->m_fullRadio->isChecked());
        EXPECT_EQ(it->m_widthEdit->value(), 640);
        EXPECT_EQ(it->m_heightEdit->value(), 480);
        EXPECT_EQ(d.metadataPage()->form()->m_DPI->value(), 600); // not DoAddFile's
        EXPECT_EQ(d.additionalImagePage()->colorSpaceName(), QStringLiteral("sRGB"));
        EXPECT_EQ(d.additionalImagePage()->profileFile(), QStringLiteral("srgb.icm"));
        EXPECT_EQ(d.additionalImagePage()->form()->m_settingColor->currentIndex(), 1);
    }
    {
        SettingsDialog d(OutputFormat::gallery, nullptr);
        // A gallery differs from a file output in two ways checked here: its format is fixed to
        // entry 0 with the combo disabled, and it starts with resizing on, so the width field is
        // enabled.
        Ui_ImageType* it = d.imageTypePage()->form();
        Ui_GallerySettings* g = d.galleryPage()->form();
        d.DoAdd();
        EXPECT_EQ(it->m_formatCombo->currentIndex(), 0);
        EXPECT_FALSE(it->m_formatCombo->isEnabled());
        EXPECT_TRUE(it->m_resizeWH->isChecked());
        EXPECT_TRUE(it->m_widthEdit->isEnabled());
        EXPECT_EQ(g->m_thumbWidth->value(), 64);
        EXPECT_EQ(g->m_thumbHeight->value(), 64);
        EXPECT_EQ(g->m_previewWidth->value(), 320);
        EXPECT_EQ(g->m_previewHeight->value(), 240);
        EXPECT_EQ(g->m_galleryHeadingLineEdit->text(), QStringLiteral("Gallery of Photographs"));
        // The start of the title is not fixed, so only the ending is compared. The size check then
        // requires something in front of it: " Web Gallery" has 12 characters, so the title needs
        // at least 13.
        EXPECT_TRUE(g->m_galleryTitleLineEdit->text().endsWith(QStringLiteral(" Web Gallery")));
        EXPECT_GT(g->m_galleryTitleLineEdit->text().size(), int(strlen(" Web Gallery")));
        EXPECT_TRUE(g->m_showThumbNameCheckBox->isChecked());
        EXPECT_EQ(d.outputNamePage()->form()->m_renameCombo->currentText(), QStringLiteral("default"));
    }
    {
        SettingsDialog d(OutputFormat::copy, nullptr);
        Ui_OutputName* on = d.outputNamePage()->form();
        Ui_Import* im = d.importPage()->form();
        // Fills every field that DoAdd() is expected to clear, for the same reason as above: a
        // fresh dialog might already be empty.
        on->m_removeCheck->setChecked(true);
        im->importCheckBox->setChecked(true);
        im->locationLabel->setText(QStringLiteral("Main"));
        im->keywordEdit->setPlainText(QStringLiteral("a"));
        d.DoAdd();
        EXPECT_FALSE(on->m_removeCheck->isChecked());
        EXPECT_FALSE(on->m_allowOverwrite->isChecked());
        EXPECT_EQ(on->m_renameEdit->text(), QStringLiteral("[vname]"));
        EXPECT_FALSE(im->importCheckBox->isChecked());
        EXPECT_TRUE(im->locationLabel->text().isEmpty());
        EXPECT_TRUE(im->keywordEdit->toPlainText().isEmpty());
        // For a copy the additional settings page follows the import check box: it is disabled
        // while the import is off and enabled as soon as it is switched on.
        EXPECT_FALSE(d.additionalImagePage()->isEnabled());
        im->importCheckBox->setChecked(true);
        EXPECT_TRUE(d.additionalImagePage()->isEnabled());
    }
}

TEST_F(Output, ExternalViewerFromThePreferences)
{
    // No file exists at this path. A viewer that cannot be found is dropped together with its
    // arguments, so the page falls back to "%1" even though the preference says "-v %1".
    globals->settings.setValue(QStringLiteral("/Preferences/externalviewer"), sandboxPath("missing-viewer"));
    globals->settings.setValue(QStringLiteral("/Preferences/externalviewerArgs"), QStringLiteral("-v %1"));
    {
        SettingsDialog d(OutputFormat::file, nullptr);
        d.DoAddFile();
        EXPECT_TRUE(d.postProcessingPage()->appPath.isEmpty());
        EXPECT_EQ(d.postProcessingPage()->appArgs, QStringLiteral("%1"));
        EXPECT_EQ(d.postProcessingPage()->form()->m_viewerLabel->text(), QStringLiteral("<none selected>"));
    }
    // Now the viewer exists and is executable, so path and arguments are both taken. The label
    // shows only the file name, while appPath keeps the whole path.
    const QString viewer = executable("viewer.sh");
    globals->settings.setValue(QStringLiteral("/Preferences/externalviewer"), viewer);
    SettingsDialog d(OutputFormat::file, nullptr);
    // DoNew() is used here and DoAddFile() above, so both ways of filling the dialog are seen to
    // read the viewer preference.
    d.DoNew();
    EXPECT_EQ(d.postProcessingPage()->appPath, viewer);
    EXPECT_EQ(d.postProcessingPage()->appArgs, QStringLiteral("-v %1"));
    EXPECT_EQ(d.postProcessingPage()->form()->m_viewerLabel->text(), QStringLiteral("viewer.sh"));
}

TEST_F(Output, TabTextsOfFileAndGalleryOutputs)
{
    SettingsDialog* d = inTab(OutputFormat::file);
    d->DoAddFile();
    EXPECT_EQ(tabText(), QStringLiteral("JPEG (80%)"));
    EXPECT_EQ(tabTip(), QStringLiteral(" - Rename: default"));
    Ui_ImageType* it = d->imageTypePage()->form();
    // No call to SetTabText() follows: changing a control must refresh the tab by itself.
    it->m_qualitySpin->setValue(90);
    EXPECT_EQ(tabText(), QStringLiteral("JPEG (90%)"));
    it->m_formatCombo->setCurrentIndex(1);
    EXPECT_EQ(tabText(), QStringLiteral("TIFF(8 bit)"));
    // Quality applies to the JPEG entry but not to this one, so the field and its label are
    // disabled together and the percentage leaves the tab text.
    EXPECT_FALSE(it->m_qualitySpin->isEnabled());
    EXPECT_FALSE(it->m_qualityLabel->isEnabled());
    it->m_widthEdit->setValue(800);
    it->m_heightEdit->setValue(600);
    // click() acts like a user and emits clicked(), which setChecked() does not. The size is
    // already in place, so the tip shows 800x600 at once.
    it->m_resizeWH->click();
    EXPECT_EQ(tabTip(), QStringLiteral(" - Rename: default\nResize: 800x600"));
    // setText() emits textChanged() but not textEdited(), so the combo has to follow the former to
    // turn to "custom". The tip then shows the template itself, since there is no shortcut name to
    // show.
    d->outputNamePage()->form()->m_renameEdit->setText(QStringLiteral("[vname]_web"));
    EXPECT_EQ(d->outputNamePage()->form()->m_renameCombo->currentIndex(), 0); // typing makes it custom
    // Going back to full size removes the resize line from the tip.
    it->m_fullRadio->click();
    EXPECT_EQ(tabTip(), QStringLiteral(" - Rename: [vname]_web"));

    // This destroys the file dialog, so d and it are dangling from here on.
    SettingsDialog* g = inTab(OutputFormat::gallery);
    g->DoAddGellary();
    EXPECT_EQ(tabText(), QStringLiteral("Gallery (80%)"));
    // The resize line is present without a click because a gallery starts with resizing on.
    EXPECT_EQ(tabTip(), QStringLiteral(" - Rename: default\nResize: 640x480"));
}

TEST_F(Output, TabTextsOfCopyOutputs)
{
    // The four combinations of moving and importing. Copy tips are rich text with <br> between the
    // parts, unlike the plain line breaks of file and gallery tips, and the location appears only
    // when importing.
    const struct {
        bool move, import;
        const char* label;
        const char* tip;
    } cases[] = {
        {true, true, "Move and Import", "<b>Move Files</b><br>Import into: Main"},
        {true, false, "Move", "<b>Move Files</b>"},
        {false, true, "Copy and Import", "<b>Copy Files</b><br>Import into: Main"},
        {false, false, "Copy", "<b>Copy Files</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingsDialog* d = inTab(OutputFormat::copy);
        // Has to come before the settings below, because it clears the import and remove check
        // boxes.
        d->DoAddCopy();
        d->importPage()->form()->locationLabel->setText(QStringLiteral("Main"));
        d->importPage()->form()->importCheckBox->setChecked(c.import);
        d->outputNamePage()->form()->m_removeCheck->setChecked(c.move);
        // A QLabel sends no signal when its text changes, so the location set above is only sure
        // to reach the tab after an explicit refresh.
        d->SetTabText();
        EXPECT_EQ(tabText(), QString::fromLatin1(c.label));
        EXPECT_EQ(tabTip(), QString::fromLatin1(c.tip) + QStringLiteral("<br>Filename Format: [vname]"));
    }
    SettingsDialog* d = inTab(OutputFormat::copy);
    // setText() leaves the cursor at the end, so the typed "x" is appended and the folder format
    // becomes "[date]x". The typing must refresh the tab without a call to SetTabText().
    d->outputNamePage()->form()->m_saveinEdit->setText(QStringLiteral("[date]"));
    QTest::keyClicks(d->outputNamePage()->form()->m_saveinEdit, QStringLiteral("x"));
    EXPECT_EQ(tabTip(), QStringLiteral("<b>Copy Files</b><br>Filename Format: [vname]<br>Folder name Format: [date]x"));
}

TEST_F(Output, AnOwnerThatIsNoTabWidgetGetsNothing)
{
    QWidget owner;
    // The dialog is declared after its parent, so it is destroyed first and takes itself off the
    // parent's list of children. In the opposite order the parent would delete an object on the
    // stack.
    SettingsDialog d(OutputFormat::file, &owner);
    d.DoAddFile();
    // There is no tab to label, so the call must simply do nothing; getting past it is the main
    // point of the test.
    d.SetTabText();
    EXPECT_EQ(d.parentWidget(), &owner);
}

TEST_F(Output, AskForJobParity)
{
    SettingsDialog d(OutputFormat::file, nullptr);
    QCheckBox* ask = d.outputNamePage()->form()->askForJob;
    // The changed flag tells whether the box ended in another state than it began, not whether it
    // was touched: one or three clicks give true, while two clicks cancel out and give false.
    for (int clicks : {1, 2, 3}) {
        SettingsDialog fresh(OutputFormat::file, nullptr);
        QCheckBox* box = fresh.outputNamePage()->form()->askForJob;
        for (int i = 0; i < clicks; ++i)
            box->click();
        FileOutputFormat out;
        fresh.SaveConfig(&out);
        EXPECT_EQ(fresh.askForJobChanged, clicks % 2 == 1) << clicks;
        EXPECT_EQ(out.askForJob, clicks % 2 == 1) << clicks;
    }
    // setChecked() emits toggled() but not clicked(). The new value is therefore saved, while the
    // changed flag stays false.
    ask->setChecked(true); // not a click
    FileOutputFormat out;
    d.SaveConfig(&out);
    EXPECT_FALSE(d.askForJobChanged);
    EXPECT_TRUE(out.askForJob);
}

TEST_F(Output, FileRecordsRoundTrip)
{
    // The presets named below must exist on disk before a record is loaded, because the page drops
    // preset names it cannot find.
    writePresetsTree();
    const QString viewer = executable("open.sh");
    FileOutputFormat changed;
    changed.fileformat = 2;
    changed.quality = 70;
    changed.mipQuality = 1;
    changed.width1 = 800;
    changed.height1 = 600;
    changed.newscalemode = 2;
    changed.dontenlarge = true;
    changed.rename = BString("[vname]_x");
    changed.subdir = BString("out");
    changed.allowoverwrite = true;
    changed.askForJob = true;
    changed.outputProfileName = BString("Adobe RGB (1998)");
    changed.outputProfilePath = BString("anything.icc");
    changed.presets = QStringList({"Presets/Warm", "Presets/Portrait/Soft"});
    changed.dpi = 240;
    changed.m_embedProfile = false;
    changed.m_embedExif = false;
    changed.m_embedXMP = false;
    changed.m_embedIPTC = true;
    changed.m_embedCopyright = false;
    changed.outputSharpenAmt = 150;
    changed.outputSharpRad = 1.2f;
    changed.outputSharpThresh = 4;
    changed.m_outputSharpOn = true;
    changed.openexternal = true;
    changed.externalviewer = BString(viewer);
    changed.externalviewerArgs = BString("-x %1");

    // The sizes are set because saving limits them; 640 and 480 lie within the limits and so come
    // back unchanged.
    FileOutputFormat plain;
    plain.width1 = 640;
    plain.height1 = 480;
    for (const FileOutputFormat* in : {&plain, &changed}) {
        SettingsDialog d(OutputFormat::file, nullptr);
        d.SetConfig(in);
        FileOutputFormat out;
        // Starts with the opposite of the expected value, so the check below can pass only if
        // SaveConfig() writes the field. With m_embedProfile false it begins as true and must end
        // as false; it has no input of its own but follows m_embedProfile.
        out.saveprofile = !in->m_embedProfile;
        d.SaveConfig(&out);
        EXPECT_EQ(out.fileformat, in->fileformat);
        EXPECT_EQ(out.quality, in->quality);
        EXPECT_EQ(out.mipQuality, in->mipQuality);
        EXPECT_EQ(out.width1, in->width1);
        EXPECT_EQ(out.height1, in->height1);
        EXPECT_EQ(out.newscalemode, in->newscalemode);
        EXPECT_EQ(out.dontenlarge, in->dontenlarge);
        EXPECT_EQ(out.rename.toQString(), in->rename.toQString());
        EXPECT_EQ(out.subdir.toQString(), in->subdir.toQString());
        EXPECT_EQ(out.allowoverwrite, in->allowoverwrite);
        EXPECT_EQ(out.askForJob, in->askForJob);
        EXPECT_EQ(out.dpi, in->dpi);
        EXPECT_EQ(out.saveprofile, in->m_embedProfile);
        EXPECT_EQ(out.m_embedProfile, in->m_embedProfile);
        EXPECT_EQ(out.m_embedExif, in->m_embedExif);
        EXPECT_EQ(out.m_embedXMP, in->m_embedXMP);
        EXPECT_EQ(out.m_embedIPTC, in->m_embedIPTC);
        EXPECT_EQ(out.m_embedCopyright, in->m_embedCopyright);
        EXPECT_EQ(out.outputSharpenAmt, in->outputSharpenAmt);
        EXPECT_FLOAT_EQ(out.outputSharpRad, in->outputSharpRad);
        EXPECT_EQ(out.outputSharpThresh, in->outputSharpThresh);
        EXPECT_EQ(out.m_outputSharpOn, in->m_outputSharpOn);
        EXPECT_EQ(out.openexternal, in->openexternal);
    }
    SettingsDialog d(OutputFormat::file, nullptr);
    d.SetConfig(&changed);
    // The label reads amount / radius / threshold, and turns to "None" when sharpening is off, as
    // checked at the end of this test.
    EXPECT_EQ(d.postProcessingPage()->form()->m_outputSharpeningLabel->text(), QStringLiteral("150 / 1.2 / 4"));
    // Scale mode 2 limits the long and the short side, so the size labels change their wording
    // with the mode.
    EXPECT_EQ(d.imageTypePage()->form()->m_widthLabel->text(), QStringLiteral("Long"));
    EXPECT_EQ(d.imageTypePage()->form()->m_heightLabel->text(), QStringLiteral("Short"));
    // Format 2 has no use for the quality and disables the field, yet the loop above shows that
    // its value of 70 is still stored.
    EXPECT_FALSE(d.imageTypePage()->form()->m_qualitySpin->isEnabled());
    FileOutputFormat out;
    d.SaveConfig(&out);
    // A built-in name takes its own file, whatever the record said.
    EXPECT_EQ(out.outputProfileName.toQString(), QStringLiteral("Adobe RGB (1998)"));
    EXPECT_EQ(out.outputProfilePath.toQString(), QStringLiteral("Adobe.icm"));
    EXPECT_EQ(out.presets, QStringList({"Presets/Warm", "Presets/Portrait/Soft"}));
    EXPECT_EQ(out.externalviewer.toQString(), viewer);
    EXPECT_EQ(out.externalviewerArgs.toQString(), QStringLiteral("-x %1"));

    // Defaults: sRGB, no presets stored as one empty entry, no viewer.
    SettingsDialog e(OutputFormat::file, nullptr);
    e.SetConfig(&plain);
    FileOutputFormat empty;
    e.SaveConfig(&empty);
    EXPECT_EQ(empty.outputProfileName.toQString(), QStringLiteral("sRGB"));
    EXPECT_EQ(empty.outputProfilePath.toQString(), QStringLiteral("srgb.icm"));
    EXPECT_EQ(empty.presets, QStringList({""}));
    EXPECT_TRUE(empty.externalviewer.toQString().isEmpty());
    EXPECT_EQ(empty.externalviewerArgs.toQString(), QStringLiteral("%1"));
    EXPECT_EQ(e.postProcessingPage()->form()->m_outputSharpeningLabel->text(), QStringLiteral("None"));
}

TEST_F(Output, SizesAreFilledAndClamped)
{
    // Each side is limited by itself, without regard to the proportions: 10240 x 20 is stored as
    // 9999 x 32, and 800 x 600 passes unchanged.
    const struct {
        const char* w;
        const char* h;
        int outW, outH;
    } cases[] = {{"10240", "20", 9999, 32}, {"800", "600", 800, 600}};
    for (const auto& c : cases) {
        SettingsDialog d(OutputFormat::file, nullptr);
        Ui_ImageType* it = d.imageTypePage()->form();
        it->m_widthEdit->setValue(QString::fromLatin1(c.w).toInt());
        it->m_heightEdit->setValue(QString::fromLatin1(c.h).toInt());
        FileOutputFormat out;
        d.SaveConfig(&out);
        EXPECT_EQ(out.width1, c.outW) << c.w;
        EXPECT_EQ(out.height1, c.outH) << c.h;
    }
    // Given sizes come first and stored sizes second. Thumbnail sides are cut at 512 and preview
    // sides raised to 32, again one by one: 64 x 700 becomes 64 x 512 and is not scaled down. The
    // last row shows that previews do not share the cap of 512.
    const struct {
        int tw, th, pw, ph;
        int otw, oth, opw, oph;
    } gallery[] = {{64, 700, 20, 20, 64, 512, 32, 32},
                   {700, 64, 20, 20, 512, 64, 32, 32},
                   {100, 100, 4000, 3000, 100, 100, 4000, 3000}};
    for (const auto& c : gallery) {
        SettingsDialog d(OutputFormat::gallery, nullptr);
        Ui_GallerySettings* g = d.galleryPage()->form();
        g->m_thumbWidth->setValue(c.tw);
        g->m_thumbHeight->setValue(c.th);
        g->m_previewWidth->setValue(c.pw);
        g->m_previewHeight->setValue(c.ph);
        GalleryOutputFormat out;
        d.SaveConfig(&out);
        EXPECT_EQ(out.thumbWidth, c.otw) << c.tw << "x" << c.th;
        EXPECT_EQ(out.thumbHeight, c.oth) << c.tw << "x" << c.th;
        EXPECT_EQ(out.previewWidth, c.opw);
        EXPECT_EQ(out.previewHeight, c.oph);
    }
}

TEST_F(Output, GalleryRecordsRoundTrip)
{
    GalleryOutputFormat in;
    in.fileformat = 1; // a gallery shows JPEG whatever the record says
    in.quality = 75;
    in.width1 = 1024;
    in.height1 = 768;
    in.gallerystyle = 2;
    in.thumbWidth = 120;
    in.thumbHeight = 90;
    in.previewWidth = 900;
    in.previewHeight = 700;
    in.galleryOutputMetaData = false;
    in.showThumbnailName = true;
    in.galleryTitle = BString("Title");
    in.galleryHeading = BString("Heading");
    SettingsDialog d(OutputFormat::gallery, nullptr);
    d.SetConfig(&in);
    Ui_ImageType* it = d.imageTypePage()->form();
    EXPECT_EQ(it->m_formatCombo->currentIndex(), 0);
    EXPECT_FALSE(it->m_formatCombo->isEnabled());
    // The choice of a metadata set is usable only while metadata output is on, so loading the
    // record must disable it.
    EXPECT_FALSE(d.galleryPage()->form()->m_metaDataSetComboBox->isEnabled());
    GalleryOutputFormat out;
    d.SaveConfig(&out);
    EXPECT_EQ(out.fileformat, 0);
    EXPECT_EQ(out.quality, 75);
    EXPECT_EQ(out.width1, 1024);
    EXPECT_EQ(out.height1, 768);
    EXPECT_EQ(out.newscalemode, 1);
    EXPECT_EQ(out.gallerystyle, 2);
    EXPECT_EQ(out.thumbWidth, 120);
    EXPECT_EQ(out.thumbHeight, 90);
    EXPECT_EQ(out.previewWidth, 900);
    EXPECT_EQ(out.previewHeight, 700);
    EXPECT_FALSE(out.galleryOutputMetaData);
    EXPECT_TRUE(out.showThumbnailName);
    EXPECT_EQ(out.galleryTitle.toQString(), QStringLiteral("Title"));
    EXPECT_EQ(out.galleryHeading.toQString(), QStringLiteral("Heading"));
    // The input record names no profile, and sRGB is stored in its place.
    EXPECT_EQ(out.outputProfileName.toQString(), QStringLiteral("sRGB"));
    // Loading into the same dialog again checks that the combo is enabled once more; code that
    // only ever disabled it would pass the first half.
    in.galleryOutputMetaData = true;
    d.SetConfig(&in);
    EXPECT_TRUE(d.galleryPage()->form()->m_metaDataSetComboBox->isEnabled());
}

TEST_F(Output, CopyRecordsRoundTrip)
{
    writePresetsTree();
    // A copy stores the original's extension, so "[ext]" is saved as "[oext]" and "[>EXT]" as
    // "[>oext]". An empty template becomes "[oname][oext]", but "[vname]" is kept as it is, with
    // no extension added. "[ofullname]" shows that other fields beginning with "o" are not
    // touched.
    const struct {
        const char* rename;
        const char* stored;
    } templates[] = {{"[vname][ext]", "[vname][oext]"}, {"", "[oname][oext]"}, {"[vname]", "[vname]"},
                     {"[vname][>EXT]", "[vname][>oext]"}, {"[vname][ofullname]", "[vname][ofullname]"}};
    for (const auto& t : templates) {
        SCOPED_TRACE(t.rename);
        CopyOutputFormat in;
        in.rename = BString(t.rename);
        in.subdir = BString("sub");
        in.removeoriginal = true;
        in.importaftercopy = true;
        in.promptforlibrary = false;
        // Blanks around the separators are removed, but the separators stay as typed: "Weddings ;
        // Bride ,  party" is stored as "Weddings;Bride,party", with both the semicolon and the
        // comma.
        in.importSettings.keywordList = QStringLiteral("Weddings ; Bride ,  party");
        in.importSettings.libraryLoc = QStringLiteral("/Main/2026");
        in.presets = QStringList({"Presets/Portrait/Cool"});
        SettingsDialog d(OutputFormat::copy, nullptr);
        d.SetConfig(&in);
        // The record has the import on, so loading it must enable the catalogue part of the import
        // page and also the page with the presets.
        EXPECT_TRUE(d.importPage()->form()->importCatalogWidget->isEnabled());
        EXPECT_TRUE(d.additionalImagePage()->isEnabled());
        CopyOutputFormat out;
        d.SaveConfig(&out);
        EXPECT_EQ(out.rename.toQString(), QString::fromLatin1(t.stored));
        EXPECT_EQ(out.subdir.toQString(), QStringLiteral("sub"));
        EXPECT_TRUE(out.removeoriginal);
        EXPECT_TRUE(out.importaftercopy);
        EXPECT_EQ(out.importSettings.keywordList, QStringLiteral("Weddings;Bride,party"));
        EXPECT_EQ(out.presets, QStringList({"Presets/Portrait/Cool"}));
    }
    // A record left at its defaults has the import off, and both parts are disabled.
    CopyOutputFormat none;
    SettingsDialog d(OutputFormat::copy, nullptr);
    d.SetConfig(&none);
    EXPECT_FALSE(d.importPage()->form()->importCatalogWidget->isEnabled());
    EXPECT_FALSE(d.additionalImagePage()->isEnabled());
    CopyOutputFormat out;
    d.SaveConfig(&out);
    // With the import off a copy stores an empty preset list, unlike a file output, which stores a
    // list holding one empty entry.
    EXPECT_TRUE(out.presets.isEmpty());
}

TEST_F(Output, ImportPageWithoutALocationAsks)
{
    SettingsDialog d(OutputFormat::copy, nullptr);
    Ui_Import* im = d.importPage()->form();
    CopyOutputFormat in;
    in.importaftercopy = true;
    // The record says not to ask, but it has no location either, so the page overrides it and
    // ticks the prompt.
    in.promptforlibrary = false;
    d.SetConfig(&in);
    EXPECT_EQ(im->locationLabel->text(), QStringLiteral("<Ask>"));
    EXPECT_TRUE(im->askForLibrary->isChecked());
    EXPECT_FALSE(im->locationLabel->isEnabled());
    EXPECT_FALSE(im->locationButton->isEnabled());
    // Clearing the prompt gives the label and button back, so that the user can choose a location
    // instead.
    im->askForLibrary->setChecked(false);
    EXPECT_TRUE(im->locationLabel->isEnabled());
    EXPECT_TRUE(im->locationButton->isEnabled());
}

// Without a catalogue any location, and with one an empty location, shows "<Ask>" and forces the
// prompt; a named location in a library with a catalogue is shown.
TEST_F(Output, ImportPageWithACatalogueButNoLocationAsks)
{
    const CacheCatalogue catalogue;
    DbManager* manager = catalogue.manager;
    ASSERT_NE(manager, nullptr);
    const DbIndex cache = catalogue.cache;
    // A missing slot fails the test instead of skipping it, since nothing below could be checked
    // without it.
    ASSERT_NE(cache, 0u);
    // This half can run only if no catalogue is mounted yet, so it must come before the mount()
    // below. If one was already mounted at the start, the half is left out.
    if (manager->firstSpec() == DbSpec::Invalid) {
        // No catalogue at all: even a named location is asked for.
        SettingsDialog d(OutputFormat::copy, nullptr);
        CopyOutputFormat in;
        in.importSettings.libraryLoc = QStringLiteral("Main/2026");
        d.SetConfig(&in);
        EXPECT_EQ(d.importPage()->form()->locationLabel->text(), QStringLiteral("<Ask>"));
        EXPECT_TRUE(d.importPage()->form()->askForLibrary->isChecked());
    }
    manager->mount(cache);
    ASSERT_NE(manager->firstSpec(), DbSpec::Invalid);
    {
        SettingsDialog d(OutputFormat::copy, nullptr);
        Ui_Import* im = d.importPage()->form();
        CopyOutputFormat in;
        in.importaftercopy = true;
        in.promptforlibrary = false;
        d.SetConfig(&in);
        EXPECT_EQ(im->locationLabel->text(), QStringLiteral("<Ask>"));
        EXPECT_TRUE(im->askForLibrary->isChecked());
        in.importSettings.libraryLoc = QStringLiteral("Main/2026");
        // A second dialog is used so that the prompt forced on in the first cannot influence the
        // result. Here the record's own "do not ask" is respected.
        SettingsDialog named(OutputFormat::copy, nullptr);
        named.SetConfig(&in);
        EXPECT_EQ(named.importPage()->form()->locationLabel->text(), QStringLiteral("Main/2026"));
        EXPECT_FALSE(named.importPage()->form()->askForLibrary->isChecked());
    }
}

// Switching the import on forces the location prompt only when the library has no catalogue to
// import into; with one the user's choice stays, and switching off never touches it.
TEST_F(Output, TheImportSwitchForcesThePromptOnlyWithoutACatalogue)
{
    const CacheCatalogue catalogue;
    DbManager* manager = catalogue.manager;
    ASSERT_NE(manager, nullptr);
    const DbIndex cache = catalogue.cache;
    ASSERT_NE(cache, 0u);
    const auto check = [](bool catalogue) {
        SCOPED_TRACE(catalogue ? "a catalogue" : "no catalogue");
        ImportWidget page(OutputFormat::copy, nullptr);
        Ui_Import* im = page.form();
        // Each step changes the box, assuming it starts unticked, so toggled() is emitted each
        // time; the final true shows that switching on works again after switching off.
        for (bool on : {true, false, true}) {
            // Must come before the import switch: it plays the user's choice, and done afterwards
            // it would wipe out the forced prompt that is being checked.
            im->askForLibrary->setChecked(false);
            im->importCheckBox->setChecked(on);
            EXPECT_EQ(im->importCatalogWidget->isEnabled(), on);
            EXPECT_EQ(im->askForLibrary->isChecked(), on && !catalogue) << "import " << on;
        }
    };
    if (manager->firstSpec() == DbSpec::Invalid)
        check(false);
    // Mounting comes after the check without a catalogue, since that state cannot be had again
    // within this test.
    manager->mount(cache);
    ASSERT_NE(manager->firstSpec(), DbSpec::Invalid);
    check(true);
}

TEST_F(Output, ChoosingAnImportLocation)
{
    // Settings survive from test to test, so old keys are removed first; otherwise contains()
    // below could find them after a cancelled dialog.
    for (const char* key : {"LibraryUuid", "LibraryID", "LibraryLoc"})
        globals->settings.remove(QStringLiteral("/Dialogs/CopyOutput/") + QLatin1String(key));
    SettingsDialog* d = inTab(OutputFormat::copy);
    d->DoAddCopy();
    Ui_Import* im = d->importPage()->form();
    im->importCheckBox->setChecked(true);
    // Cancelling is tried first, while the label is still empty and no key is stored. After an
    // accepted round there would be no telling whether the cancel had kept its hands off.
    for (bool accept : {false, true}) {
        QString title;
        // The slot blocks in the chooser until it closes, so the answer is queued beforehand and
        // runs in the chooser's own event loop. A failed ASSERT in here leaves only the lambda,
        // not the test.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<DBDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            title = chooser->windowTitle();
            // The choice is written straight into the view's fields, as no tree has to contain it.
            // In DbID(77, 5) the first number is the catalogue and the second the folder.
            chooser->view->selectedPath = BString("Main/2026");
            chooser->view->selectedContainerId = DbID(77, 5);
            if (accept)
                chooser->accept();
            else
                chooser->reject();
        });
        // The slot is found by its name at run time, so renaming it would not break the build; the
        // call would simply fail. It runs directly in this thread, so the title is filled in when
        // it returns.
        QMetaObject::invokeMethod(d->importPage(), "on_locationButton_clicked");
        EXPECT_EQ(title, QStringLiteral("Choose Library import location"));
        EXPECT_EQ(im->locationLabel->text(), accept ? QStringLiteral("Main/2026") : QString()) << accept;
        EXPECT_EQ(globals->settings.contains(QStringLiteral("/Dialogs/CopyOutput/LibraryLoc")), accept);
    }
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Dialogs/CopyOutput/LibraryLoc")).toString(), QStringLiteral("Main/2026"));
    // Only the folder part, 5, is stored as the ID. The catalogue part is not stored as a number:
    // its place is taken by the identifier checked below.
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Dialogs/CopyOutput/LibraryID")).toULongLong(), 5u);
    // A catalogue the library does not know gives no identifier.
    EXPECT_TRUE(globals->settings.value(QStringLiteral("/Dialogs/CopyOutput/LibraryUuid")).toString().isEmpty());
    EXPECT_EQ(d->importPage()->locationId(), DbID(77, 5));
    EXPECT_EQ(d->importPage()->importSettings().libraryID, 5u);
    EXPECT_EQ(tabText(), QStringLiteral("Copy and Import"));
    // Only the start is compared, because the filename format follows the location.
    EXPECT_TRUE(tabTip().startsWith(QStringLiteral("<b>Copy Files</b><br>Import into: Main/2026")));
}

TEST_F(Output, TemplateRules)
{
    OutputNameWidget page(OutputFormat::file, nullptr);
    Ui_OutputName* f = page.form();
    // For a file output the conversion runs opposite to that of a copy: "[oext]" becomes "[ext]"
    // and "[<OEXT]" becomes "[<ext]". A plain "[EXT]" is kept, an empty template becomes
    // "[vname]", and blanks are trimmed and squeezed, so "  a   b " gives "a b".
    const struct {
        const char* typed;
        const char* after;
    } finished[] = {{"[vname][oext]", "[vname][ext]"}, {"", "[vname]"}, {"[vname][EXT]", "[vname][EXT]"},
                    {"[vname][<OEXT]", "[vname][<ext]"}, {"  a   b ", "a b"}};
    for (const auto& c : finished) {
        f->m_renameEdit->setText(QString::fromLatin1(c.typed));
        // setText() does not emit editingFinished(), so the slot is called by hand.
        QMetaObject::invokeMethod(&page, "on_m_renameEdit_editingFinished");
        EXPECT_EQ(f->m_renameEdit->text(), QString::fromLatin1(c.after)) << c.typed;
    }

    // Shortcuts: sorted, "[rseq" ones left out, a loaded template selects its shortcut.
    globals->renameFormats->add(QStringLiteral("b-name"), QStringLiteral("[vname]_b"), false);
    globals->renameFormats->add(QStringLiteral("a-name"), QStringLiteral("[vname]_a"), false);
    globals->renameFormats->add(QStringLiteral("numbered"), QStringLiteral("[vname][rseq]"), false);
    // A new page is needed because it has to be built after the shortcuts were added.
    OutputNameWidget withShortcuts(OutputFormat::file, nullptr);
    Ui_OutputName* s = withShortcuts.form();
    QStringList names;
    for (int i = 0; i < s->m_renameCombo->count(); ++i)
        names << s->m_renameCombo->itemText(i);
    // "custom" and "default" lead the list and only the shortcuts after them are sorted; they were
    // added as b, then a. "numbered" is missing because its template contains "[rseq".
    EXPECT_EQ(names, QStringList({"custom", "default", "a-name", "b-name"}));
    EXPECT_EQ(s->m_renameCombo->currentText(), QStringLiteral("default"));
    EXPECT_EQ(s->m_renameEdit->text(), QStringLiteral("[vname]"));
    FileOutputFormat in;
    in.rename = BString("[vname]_b");
    withShortcuts.SetConfig(&in);
    EXPECT_EQ(s->m_renameCombo->currentText(), QStringLiteral("b-name"));
    // One typed character makes the template differ from the shortcut's, so the combo leaves
    // "b-name" for "custom" while the text is kept.
    QTest::keyClicks(s->m_renameEdit, QStringLiteral("z"));
    EXPECT_EQ(s->m_renameCombo->currentText(), QStringLiteral("custom"));
    EXPECT_EQ(s->m_renameEdit->text(), QStringLiteral("[vname]_bz"));
    s->m_renameCombo->setCurrentText(QStringLiteral("a-name"));
    EXPECT_EQ(s->m_renameEdit->text(), QStringLiteral("[vname]_a"));
    in.rename = BString("[vname]_none");
    withShortcuts.SetConfig(&in);
    EXPECT_EQ(s->m_renameCombo->currentText(), QStringLiteral("custom"));
    EXPECT_EQ(s->m_renameEdit->text(), QStringLiteral("[vname]_none"));
    // After SetConfig the validators refuse the excluded characters.
    QTest::keyClicks(s->m_renameEdit, QStringLiteral("a/b"));
    EXPECT_EQ(s->m_renameEdit->text(), QStringLiteral("[vname]_noneab"));
    QTest::keyClicks(s->m_saveinEdit, QStringLiteral("x/y:z"));
    EXPECT_EQ(s->m_saveinEdit->text(), QStringLiteral("x/yz"));

    // Saving a new shortcut through the name prompt.
    QTimer::singleShot(0, [] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(input);
        EXPECT_EQ(input->textValue(), QStringLiteral("new shortcut"));
        input->setTextValue(QStringLiteral("mine"));
        input->accept();
    });
    // Blocks in the name prompt, which the queued lambda above answers. The template in the edit
    // field is then stored under the new name, and the combo selects it.
    s->m_addRenameButton->click();
    EXPECT_EQ(globals->renameFormats->format(QStringLiteral("mine")), QStringLiteral("[vname]_noneab"));
    EXPECT_EQ(s->m_renameCombo->currentText(), QStringLiteral("mine"));
}

TEST_F(Output, ColourSpaces)
{
    AdditionalImageWidget page(OutputFormat::file, nullptr);
    QComboBox* combo = page.form()->m_settingColor;
    // Fourteen built-in colour spaces and "Browse..." as the last entry.
    ASSERT_EQ(combo->count(), 15);
    EXPECT_EQ(combo->itemText(12), QStringLiteral("Ekta Space PS 5"));
    // The profiles table runs parallel to the combo rows, so entry 12 must be the file for row 12.
    // Inserting a row in one without the other would pair names with wrong files.
    EXPECT_EQ(QString::fromLatin1(profiles[12]), QStringLiteral("Ekta Space PS 5, Ardelin.icc"));
    EXPECT_EQ(combo->itemText(14), QStringLiteral("Browse..."));
    EXPECT_EQ(combo->currentIndex(), 1);
    const char* const files[] = {"Adobe.icm", "srgb.icm", "ProPhotoRGB.icm", "LStar-RGB.icc", "Apple.icm",
                                 "CIE.icm", "ColorMatch.icm", "NTSC.icm", "PAL.icm", "SMPTE-C.icm",
                                 "WideGamut.icm", "bruce.icm", "Ekta Space PS 5, Ardelin.icc", "rimm.icm"};
    for (int i = 0; i < 14; ++i) {
        combo->setCurrentIndex(i);
        EXPECT_EQ(page.profileFile(), QString::fromLatin1(files[i])) << i;
        EXPECT_EQ(page.colorSpaceName(), combo->itemText(i));
    }
    EXPECT_EQ(profiles[14][0], '\0');
    // The table ends with a null pointer after the entry for "Browse...", so code can walk it
    // without knowing its length.
    EXPECT_EQ(profiles[15], nullptr);

    // A name that is not built in gets a row of its own just before "Browse...", which moves from
    // 14 to 15.
    page.setColorIndex(QStringLiteral("MyPrinter"), QStringLiteral("/profiles/MyPrinter.icc"));
    ASSERT_EQ(combo->count(), 16);
    EXPECT_EQ(combo->itemText(14), QStringLiteral("MyPrinter"));
    EXPECT_EQ(combo->currentIndex(), 14);
    // A second such profile replaces the first in row 14 instead of adding another, so the count
    // stays at 16.
    page.setColorIndex(QStringLiteral("Other"), QStringLiteral("/profiles/Other.icc"));
    ASSERT_EQ(combo->count(), 16);
    EXPECT_EQ(combo->itemText(14), QStringLiteral("Other"));
    // Leaving the row and coming back must still give the path, so it has to be remembered beyond
    // the moment of selection.
    combo->setCurrentIndex(0);
    combo->setCurrentIndex(14);
    EXPECT_EQ(page.profileFile(), QStringLiteral("/profiles/Other.icc"));
    // Without a name the page falls back to sRGB and ignores the path it was given.
    page.setColorIndex(QString(), QStringLiteral("x"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(page.profileFile(), QStringLiteral("srgb.icm"));

    // "Browse..." cancelled returns to the entry before.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    // Selecting the last row opens the chooser inside this very call, so the timer that closes it
    // had to be set before. The entry before was 1, from the fallback above.
    combo->setCurrentIndex(combo->count() - 1);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(page.colorSpaceName(), QStringLiteral("sRGB"));
}

TEST_F(Output, BrowsingForAProfile)
{
    const QString folder = sandboxPath("profiles");
    QDir().mkpath(folder);
    const QString good = folder + QStringLiteral("/Mine.icm");
    // QFile::copy() does not overwrite, so a copy left from an earlier run would make it fail.
    QFile::remove(good);
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/Profiles/Adobe.icm"), good));
    // The extension is right and only the content is wrong, so the page has to read the file to
    // refuse it.
    const QString bad = folder + QStringLiteral("/NotAProfile.icc");
    QFile text(bad);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a profile");
    text.close();
    globals->settings.setValue(QStringLiteral("/LastPrompt/ProfileFolder"), folder);

    AdditionalImageWidget page(OutputFormat::file, nullptr);
    QComboBox* combo = page.form()->m_settingColor;
    // Starts from an entry other than the default 1, so a return to the previous entry cannot be
    // confused with a fallback to sRGB.
    combo->setCurrentIndex(2);
    // Answers the profile chooser with the given file. A non-null informed means that a message
    // box is expected after it, whose texts are collected there.
    auto pick = [&](const QString& file, QString* informed) {
        QTimer::singleShot(0, [=] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Please choose an ICC output profile for this batch."));
            EXPECT_EQ(chooser->directory().absolutePath(), QDir(folder).absolutePath());
            // Has to be queued before the file name is typed: accepting the chooser leads to the
            // message box, whose event loop then runs this second step.
            if (informed)
                QTimer::singleShot(0, [=] {
                    QWidget* box = QApplication::activeModalWidget();
                    ASSERT_TRUE(box);
                    *informed = box->windowTitle() + QLatin1Char('|') + box->findChildren<QLabel*>().value(0)->text();
                    // Gathers the text of every label, so the checks need not know which of the
                    // box's labels carries the message.
                    for (QLabel* l : box->findChildren<QLabel*>())
                        *informed += QLatin1Char('|') + l->text();
                    box->close();
                });
            // Typed, not selectFile(): the shown dialog's focused name field ignores selectFile(),
            // and accept() would then have no profile to open and stay open.
            testsupport::typeIntoFileDialog(chooser, file, "the profile chooser");
        });
        // Returns only when the chooser, and the message box if there is one, has been closed, so
        // callers can check the result at once.
        combo->setCurrentIndex(combo->count() - 1);
    };
    QString informed;
    pick(bad, &informed);
    EXPECT_TRUE(informed.contains(QStringLiteral("Not a valid output profile."))) << informed.toStdString();
    EXPECT_TRUE(informed.contains(QStringLiteral("only supports RGB color profiles."))) << informed.toStdString();
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(page.colorSpaceName(), QStringLiteral("Pro Photo RGB"));

    // The valid file gets its own row 14 before "Browse...", named after the file without its
    // extension.
    pick(good, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Mine"));
    EXPECT_EQ(combo->currentIndex(), 14);
    EXPECT_EQ(page.profileFile(), good);
    EXPECT_EQ(combo->itemText(combo->count() - 1), QStringLiteral("Browse..."));
    // Both sides go through QDir, so differences in how the folder was written, such as a trailing
    // slash, do not matter.
    EXPECT_EQ(QDir(globals->settings.value(QStringLiteral("/LastPrompt/ProfileFolder")).toString()).absolutePath(),
              QDir(folder).absolutePath());
    FileOutputFormat out;
    // The page fills its own part of the record, without a dialog around it.
    page.SaveConfig(&out);
    EXPECT_EQ(out.outputProfileName.toQString(), QStringLiteral("Mine"));
    EXPECT_EQ(out.outputProfilePath.toQString(), good);
}

TEST_F(Output, PresetsText)
{
    writePresetsTree();
    AdditionalImageWidget page(OutputFormat::file, nullptr);
    // The names are separated by commas and empty pieces are dropped, so "A,,B" gives two entries
    // and getPresets() joins them with a single comma.
    page.setPresets(QStringLiteral("Presets/Warm,,Presets/Portrait/Soft"));
    EXPECT_EQ(page.getPresetsList(), QStringList({"Presets/Warm", "Presets/Portrait/Soft"}));
    EXPECT_EQ(page.getPresets(), QStringLiteral("Presets/Warm,Presets/Portrait/Soft"));
    QListWidget* list = page.form()->m_presetList;
    // A double click removes the entry. The argument type is part of the lookup by name, so it
    // must match the slot's signature.
    QMetaObject::invokeMethod(&page, "on_m_presetList_itemDoubleClicked", Q_ARG(QListWidgetItem*, list->item(0)));
    EXPECT_EQ(page.getPresetsList(), QStringList({"Presets/Portrait/Soft"}));
    AdditionalImageWidget missing(OutputFormat::file, nullptr);
    // "Presets/Gone" is not in the tree on disk and is left out silently, while the preset after
    // it is still added.
    missing.setPresets(QStringLiteral("Presets/Gone,,Presets/Portrait/Soft"));
    EXPECT_EQ(missing.getPresetsList(), QStringList({"Presets/Portrait/Soft"}));
    // The remove button works on the selected rows, so the row must be selected first.
    missing.form()->m_presetList->item(0)->setSelected(true);
    missing.form()->m_removePresetButton->click();
    EXPECT_EQ(missing.form()->m_presetList->count(), 0);
}

TEST_F(Output, CancelledSharpeningKeepsTheValues)
{
    PostProcessingWidget page(OutputFormat::file, nullptr);
    page.setOutputSharpen(150, 1.2f, 4, true);
    EXPECT_EQ(page.form()->m_outputSharpeningLabel->text(), QStringLiteral("150 / 1.2 / 4"));
    // The dialog is reached through the page and changed in two places before the cancel, so both
    // the amount and the switch must prove unaffected.
    QTimer::singleShot(0, [&] {
        OutputSharpeningDialog* s = page.sharpeningDialog();
        s->m_amountSlider->setValue(300);
        s->m_enableCheck->setChecked(false);
        s->reject();
    });
    // Blocks until the queued lambda has closed the dialog.
    page.on_m_outputSharpeningAdjust_pressed();
    int amount, threshold;
    float radius;
    bool on;
    page.getOutputSharpen(amount, radius, threshold, on);
    EXPECT_EQ(amount, 150);
    EXPECT_TRUE(on);
    EXPECT_EQ(page.form()->m_outputSharpeningLabel->text(), QStringLiteral("150 / 1.2 / 4"));
    // The same change accepted does take effect, which shows that the first round was kept out by
    // the cancel and not by a broken connection.
    QTimer::singleShot(0, [&] {
        page.sharpeningDialog()->m_enableCheck->setChecked(false);
        page.sharpeningDialog()->accept();
    });
    page.on_m_outputSharpeningAdjust_pressed();
    EXPECT_EQ(page.form()->m_outputSharpeningLabel->text(), QStringLiteral("None"));
}

// A chosen location names its library by the catalogue's identifier only when it is a folder of a
// mounted catalogue: a catalogue without a folder, or a folder of no catalogue, names none.
TEST_F(Output, OnlyAFolderOfAMountedCatalogueNamesItsLibrary)
{
    const CacheCatalogue catalogue;
    DbManager* manager = catalogue.manager;
    ASSERT_NE(manager, nullptr);
    const DbIndex cache = catalogue.cache;
    ASSERT_NE(cache, 0u);
    manager->mount(cache);
    const QString guid = manager->spec(cache).guid.toString();
    // Without a real identifier the row that expects one would prove nothing.
    ASSERT_FALSE(QUuid(guid).isNull());
    const struct {
        const char* what;
        DbID chosen;
        bool named;
    } cases[] = {
        {"a folder of the catalogue", DbID(cache, 5), true},
        {"the catalogue without a folder", DbID(cache, 0), false},
        {"a folder of no catalogue", DbID(0, 5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first row stores an identifier, so it is removed each time; otherwise the rows that
        // expect none could find the old one.
        globals->settings.remove(QStringLiteral("/Dialogs/CopyOutput/LibraryUuid"));
        ImportWidget page(OutputFormat::copy, nullptr);
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<DBDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            asked = true;
            chooser->view->selectedPath = BString("Main/2026");
            chooser->view->selectedContainerId = c.chosen;
            chooser->accept();
        });
        QMetaObject::invokeMethod(&page, "on_locationButton_clicked");
        // The ASSERT inside the lambda cannot stop this function, so the flag tells whether the
        // chooser really came up and was answered.
        ASSERT_TRUE(asked);
        EXPECT_EQ(page.importSettings().libraryUuid, c.named ? guid : QString());
        EXPECT_EQ(globals->settings.value(QStringLiteral("/Dialogs/CopyOutput/LibraryUuid")).toString(),
                  c.named ? guid : QString());
        // The chosen ID is kept as it is in every case; only the library's identifier depends on
        // its being a folder of a mounted catalogue.
        EXPECT_EQ(page.locationId(), c.chosen);
    }
}

LMV_XDG_SANDBOX_MAIN
