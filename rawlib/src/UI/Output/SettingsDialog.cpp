// The batch output settings: pages by output type, the defaults of a new output and the
// summary written into the owner's tab.
#include "UI/Output/SettingsDialog.h"

#include "UI/Output/AdditionalImageWidget.h"
#include "UI/Output/GallerySettingsWidget.h"
#include "Globals/Globals.h"
#include "UI/Output/ImageTypeWidget.h"
#include "UI/Output/ImportWidget.h"
#include "UI/Output/MetadataWidget.h"
#include "UI/Output/OutputNameWidget.h"
#include "UI/Output/PostProcessingWidget.h"
#include "Utilities/Product.h"
#include "lmv/BoundedSetting.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStringListModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

// Builds the settings pages for one output type and drives them as a set. The constructor fills
// m_pages and the list of names in step, so a list row is also the index of its page, and the type
// fixes m_exportMode, on which DoAdd and SetTabText branch. SetConfig and SaveConfig pass a record
// through the pages, while DoNew and DoAdd write defaults straight into the pages' controls.
// Pointers such as m_imageType or m_import are set for the types that have that page, so the
// default-setting methods test one before using the group created with it.
SettingsDialog::SettingsDialog(OutputFormat::types type, QWidget* owner) : QWidget(owner)
{
    setupUi(this);
    m_owner = owner;

    m_pageNames[imageType] = tr("Image type and size");
    m_pageNames[outputName] = tr("Output Name and Location");
    m_pageNames[gallery] = tr("Gallery Settings");
    m_pageNames[additionalImage] = tr("Additional Image Settings");
    m_pageNames[metadata] = tr("Metadata");
    m_pageNames[postProcessing] = tr("Post Processing");
    m_pageNames[import] = tr("Import");

    QStringList names;
    int slot = 0;
    // Page and name must be appended together, because onSettingOptionChange uses the clicked row
    // as the slot. For a copy output, row 1 is Import and m_pages[1] is m_import.
    auto add = [&](SettingsBase* page, settingOptions kind) {
        m_pages[slot++] = page;
        names << m_pageNames.value(kind);
    };
    switch (type) {
    case OutputFormat::file:
        m_exportMode = 1;
        add(m_imageType = new ImageTypeWidget(type, widget), imageType);
        add(m_outputName = new OutputNameWidget(type, widget), outputName);
        add(m_additionalImage = new AdditionalImageWidget(type, widget), additionalImage);
        add(m_metadata = new MetadataWidget(type, widget), metadata);
        add(m_postProcessing = new PostProcessingWidget(type, widget), postProcessing);
        break;
    case OutputFormat::gallery:
        m_exportMode = 2;
        add(m_imageType = new ImageTypeWidget(type, widget), imageType);
        add(m_outputName = new OutputNameWidget(type, widget), outputName);
        add(m_gallery = new GallerySettingsWidget(type, widget), gallery);
        add(m_additionalImage = new AdditionalImageWidget(type, widget), additionalImage);
        add(m_metadata = new MetadataWidget(type, widget), metadata);
        add(m_postProcessing = new PostProcessingWidget(type, widget), postProcessing);
        break;
    case OutputFormat::copy:
        m_exportMode = 3;
        add(m_outputName = new OutputNameWidget(type, widget), outputName);
        add(m_import = new ImportWidget(type, widget), import);
        add(m_additionalImage = new AdditionalImageWidget(type, widget), additionalImage);
        // In copy outputs the additional image page is usable while the import box is ticked.
        connect(m_import->importCheckBox, SIGNAL(toggled(bool)), this, SLOT(enableAdditionalImage(bool)));
        break;
    default:
        m_exportMode = int(type);
        break;
    }

    // Both cases that create m_imageType also create m_additionalImage, so this one test covers
    // the two.
    if (m_imageType) {
        ComboboxStyle(m_imageType->m_formatCombo);
        ComboboxStyle(m_imageType->m_mipQuality);
        ComboboxStyle(m_additionalImage->m_settingColor);
    }
    if (m_gallery) {
        ComboboxStyle(m_gallery->m_galleryTypeComboBox);
        ComboboxStyle(m_gallery->m_metaDataSetComboBox);
    }
    if (m_outputName)
        ComboboxStyle(m_outputName->m_renameCombo);

    // Slots the type did not fill are passed over. The pages share one layout, and the first stays
    // visible until onSettingOptionChange swaps it.
    for (int i = 0; i < 8; ++i) {
        if (!m_pages[i])
            continue;
        gridLayout_2->addWidget(m_pages[i]);
        m_pages[i]->dialog = this;
        if (i != 0)
            m_pages[i]->hide();
    }

    m_listModel = new QStringListModel(names, this);
    listView->setModel(m_listModel);
    listView->setCurrentIndex(m_listModel->index(0, 0));
    connect(listView, SIGNAL(clicked(QModelIndex)), this, SLOT(onSettingOptionChange(QModelIndex)));
}

// The pages are children of an inner widget; deleting them here detaches them from it, so Qt's own
// child cleanup does not reach them again.
SettingsDialog::~SettingsDialog()
{
    for (SettingsBase*& page : m_pages) {
        delete page;
        page = nullptr;
    }
}

void SettingsDialog::SetConfig(const OutputFormat* format)
{
    for (SettingsBase* page : m_pages)
        if (page)
            page->SetConfig(format);
}

void SettingsDialog::SaveConfig(OutputFormat* format)
{
    for (SettingsBase* page : m_pages) {
        if (!page)
            continue;
        page->SaveConfig(format);
        // Read after that page has saved, so the caller finds its state in askForJobChanged once
        // SaveConfig returns.
        if (page == m_outputName)
            askForJobChanged = m_outputName->askForJobToggled;
    }
}

namespace {
// Gives null while globals is null; the readers below then use their fixed fallbacks, such as 80
// for the JPEG quality.
QSettings* preferences() { return globals ? &globals->settings : nullptr; }

int preferredJpegQuality()
{
    QSettings* store = preferences();
    return store ? lmv::readWhole(*store, QStringLiteral("/Preferences/jpeglevel"), 80, 0, 100) : 80;
}
} // namespace

// Fills in the preferred application but leaves its check box off, so it is ready without being in
// use. The sharpening values 100, 0.8 and 0 are likewise stored with the on flag false: the label
// reads "None", yet the sharpening dialog holds them. m_postProcessing is not tested here, so
// callers first check m_imageType, which is created for the same types.
void SettingsDialog::applyViewerPreference()
{
    QSettings* store = preferences();
    const QString path = store ? lmv::readText(*store, QStringLiteral("/Preferences/externalviewer")) : QString();
    const QString args = store ? lmv::readText(*store, QStringLiteral("/Preferences/externalviewerArgs"),
                                               QStringLiteral("%1"))
                               : QStringLiteral("%1");
    m_postProcessing->m_viewerCheck->setChecked(false);
    m_postProcessing->setApplication(path, args);
    m_postProcessing->setOutputSharpen(100, 0.8f, 0, false);
}

// What DoAddFile and DoAddGellary share before their scale mode.
void SettingsDialog::applyOutputDefaults()
{
    // On a box that is not editable, setCurrentText selects the entry with this text and does
    // nothing if none matches, so the translation has to equal the entry's.
    m_outputName->m_renameCombo->setCurrentText(tr("default"));
    m_outputName->m_saveinEdit->setText(QString());
    m_imageType->m_qualitySpin->setValue(preferredJpegQuality());
    m_metadata->m_profileCheck->setChecked(true);
    m_imageType->m_widthEdit->setValue(640);
    m_imageType->m_heightEdit->setValue(480);
    m_outputName->m_allowOverwrite->setChecked(false);
    applyViewerPreference();
    m_additionalImage->setColorIndex(QStringLiteral("sRGB"), QStringLiteral("srgb.icm"));
}

// Unlike DoAdd, this leaves the naming and additional image pages as they are, and it sets m_DPI
// to 150. Copy outputs have no image type page, so nothing happens for them.
void SettingsDialog::DoNew()
{
    if (!m_imageType)
        return;
    m_imageType->m_formatCombo->setCurrentIndex(0);
    m_imageType->m_qualitySpin->setValue(preferredJpegQuality());
    m_metadata->m_profileCheck->setChecked(true);
    m_imageType->m_fullRadio->setChecked(true);
    m_imageType->setScaleMode(0);
    m_imageType->m_widthEdit->setValue(640);
    m_imageType->m_heightEdit->setValue(480);
    m_metadata->m_DPI->setValue(150);
    applyViewerPreference();
}

void SettingsDialog::DoAdd()
{
    switch (m_exportMode) {
    case 1: DoAddFile(); break;
    case 2: DoAddGellary(); break;
    case 3: DoAddCopy(); break;
    default: break;
    }
}

void SettingsDialog::DoAddFile()
{
    if (!m_imageType)
        return;
    // Through TIFF and back, so the format handler leaves the quality controls enabled.
    m_imageType->m_formatCombo->setCurrentIndex(1);
    // Setting the index a combo box already has emits no change signal, so the detour over 1 makes
    // this step a real change.
    m_imageType->m_formatCombo->setCurrentIndex(0);
    applyOutputDefaults();
    m_imageType->m_fullRadio->setChecked(true);
    m_imageType->setScaleMode(0);
}

void SettingsDialog::DoAddGellary()
{
    if (!m_imageType || !m_gallery)
        return;
    m_imageType->m_formatCombo->setCurrentIndex(0);
    m_imageType->m_formatCombo->setEnabled(false);
    // Runs before the gallery's own values; the 640 by 480 it sets stays in place as the size that
    // goes with m_resizeWH below.
    applyOutputDefaults();
    m_gallery->m_thumbWidth->setValue(64);
    m_gallery->m_thumbHeight->setValue(64);
    m_gallery->m_previewWidth->setValue(320);
    m_gallery->m_previewHeight->setValue(240);
    m_gallery->m_galleryHeadingLineEdit->setText(tr("Gallery of Photographs"));
    m_gallery->m_galleryTitleLineEdit->setText(tr("%1 Web Gallery").arg(Product::applicationNameShortWithVersion()));
    m_imageType->m_resizeWH->setChecked(true);
    m_imageType->setScaleMode(1);
}

void SettingsDialog::DoAddCopy()
{
    if (!m_import)
        return;
    m_outputName->m_renameCombo->setCurrentText(tr("default"));
    m_outputName->m_saveinEdit->setText(QString());
    m_outputName->m_allowOverwrite->setChecked(false);
    m_outputName->m_removeCheck->setChecked(false);
    // Disabled directly, since an import box that is already unchecked emits no toggled signal and
    // enableAdditionalImage would not run.
    m_additionalImage->setEnabled(false);
    m_import->importCheckBox->setChecked(false);
    m_import->locationLabel->setText(QString());
    m_import->keywordEdit->setPlainText(QString());
}

// Describes the output from the controls' current values, not from a record, so it has to run
// after SetConfig or DoAdd has filled them.
void SettingsDialog::SetTabText()
{
    // The owner is kept from construction because a QTabWidget moves its pages into an inner
    // stack, after which parentWidget() no longer gives the tab widget.
    auto* tabs = qobject_cast<QTabWidget*>(m_owner);
    if (!tabs)
        return;
    const int tab = tabs->indexOf(this);
    QString label;
    QString tip;
    if (m_exportMode == 1 || m_exportMode == 2) {
        label = m_exportMode == 1 ? m_imageType->m_formatCombo->currentText() : tr("Gallery");
        // The quality is added for the first format: a gallery at quality 80 reads "Gallery (80)".
        if (m_imageType->m_formatCombo->currentIndex() == 0)
            label += QStringLiteral(" (%1)").arg(m_imageType->m_qualitySpin->text());
        // Index 0 takes the text from the edit field, a higher one shows the chosen entry, and -1,
        // no selection, adds nothing. arg() fills the lowest-numbered marker, so a lone %2 works.
        const int rename = m_outputName->m_renameCombo->currentIndex();
        if (rename == 0)
            tip += tr(" - Rename: %2").arg(m_outputName->m_renameEdit->text());
        else if (rename > 0)
            tip += tr(" - Rename: %2").arg(m_outputName->m_renameCombo->currentText());
        if (!m_imageType->m_fullRadio->isChecked())
            tip += QLatin1Char('\n')
                   + tr("Resize: %1x%2").arg(m_imageType->m_widthEdit->text(), m_imageType->m_heightEdit->text());
    } else if (m_exportMode == 3) {
        // The two boxes give four cases. This tip is rich text, so its parts are joined with break
        // tags, where the branch above uses a newline.
        const bool move = m_outputName->m_removeCheck->isChecked();
        const bool import = m_import->importCheckBox->isChecked();
        const QString location = m_import->locationLabel->text();
        if (move && import) {
            label = tr("Move and Import");
            tip = tr("<b>Move Files</b><br>Import into: %1").arg(location);
        } else if (move) {
            label = tr("Move");
            tip = tr("<b>Move Files</b>");
        } else if (import) {
            label = tr("Copy and Import");
            tip = tr("<b>Copy Files</b><br>Import into: %1").arg(location);
        } else {
            label = tr("Copy");
            tip = tr("<b>Copy Files</b>");
        }
        tip += tr("<br>Filename Format: ") + m_outputName->m_renameEdit->text();
        if (!m_outputName->m_saveinEdit->text().isEmpty())
            tip += tr("<br>Folder name Format: ") + m_outputName->m_saveinEdit->text();
    }
    tabs->setTabText(tab, label);
    tabs->setTabToolTip(tab, tip);
}

void SettingsDialog::ComboboxStyle(QComboBox* box)
{
    if (!box)
        return;
    // Without the style or the font the platform's own stays in place.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // setStyle does not take ownership, so the box is made the parent and the style is freed
        // with it.
        style->setParent(box);
        box->setStyle(style);
    }
    QFont font(QStringLiteral("Lucida Grande"), 12);
    // QFont accepts a family that is not installed and silently substitutes another, hence the
    // lookup; without a match the box keeps its own family at 12 points.
    if (!QFontDatabase().families().contains(QStringLiteral("Lucida Grande")))
        font = QFont(box->font().family(), 12);
    box->setFont(font);
}

void SettingsDialog::onSettingOptionChange(QModelIndex index)
{
    const int row = index.row();
    // Checked before anything is hidden, so a row without a page leaves the present one on view.
    if (row < 0 || row >= 8 || !m_pages[row])
        return;
    // Hiding comes before showing so that clicking the current row again ends with its page
    // visible; the other order would leave it hidden.
    if (m_current >= 0 && m_current < 8 && m_pages[m_current])
        m_pages[m_current]->hide();
    m_pages[row]->show();
    m_current = row;
}

void SettingsDialog::enableAdditionalImage(bool on)
{
    if (m_additionalImage)
        m_additionalImage->setEnabled(on);
}
