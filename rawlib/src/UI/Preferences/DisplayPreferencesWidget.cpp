/*
 * Moves the display settings between the globals object and the page's controls, and tells the
 * windows that depend on them. loadSettings fills the controls, the user edits them, and
 * saveSettings writes them back; until then nothing outside the page changes. The background
 * colour being edited is held only in the palette of m_imageSwatch, which setSwatch writes and
 * doImageColor and saveSettings read. Both transfers do nothing without globals, and saving relies
 * on an earlier load having filled the controls.
 */
#include "UI/Preferences/DisplayPreferencesWidget.h"

#include "UI/Panels/CHudWidget.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "Globals/Globals.h"
#include "UI/Preferences/MainWindowLinks.h"

#include <QApplication>
#include <QColorDialog>

namespace {
QColor chooseColor(const QColor& initial, QWidget* parent)
{
    return QColorDialog::getColor(initial, parent, QStringLiteral("colorpicker"));
}

CIptcDataSetController* dataSets()
{
    return globals && globals->iptcDataManager ? globals->iptcDataManager->setController() : nullptr;
}

// The main window's magnifier heads-up window: a child of the window or a window of its own.
CHudWidget* magnifierWindow(QWidget* mainWindow)
{
    const QString name = QStringLiteral("antKillerTool");
    if (CHudWidget* hud = mainWindow->findChild<CHudWidget*>(name))
        return hud;
    // findChild reaches only descendants of the main window. A heads-up window without a parent is
    // found here among the application's top-level widgets, by type and then by the same object
    // name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* hud = qobject_cast<CHudWidget*>(w))
            if (hud->objectName() == name)
                return hud;
    return nullptr;
}

QString dateHelp()
{
    // Both markers are filled by one arg call, so a percent sign followed by a digit in the first
    // text is not taken for a marker of the second.
    auto row = [](const char* expression, const QString& output) {
        return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(QLatin1String(expression), output);
    };
    auto tr = [](const char* text) { return QCoreApplication::translate("DisplayPreferencesWidget", text); };
    QString html = QStringLiteral("<html><body><p>") + tr("Sets the format for date displays.") +
                   QStringLiteral("</p><table><tr><th>") + tr("Date Expression") + QStringLiteral("</th><th>") +
                   tr("Output") + QStringLiteral("</th></tr>");
    // The expressions are format codes of QDateTime::toString, where case matters: MM is the month
    // and mm the minute. The table is help text only; saveSettings does not check the chosen
    // format against it.
    html += row("d", tr("the day as number without a leading zero (1 to 31)"));
    html += row("dd", tr("the day as number with a leading zero (01 to 31)"));
    html += row("ddd", tr("the abbreviated localized day name (e.g. 'Mon' to 'Sun')."));
    html += row("dddd", tr("the long localized day name (e.g. 'Monday' to 'Sunday')."));
    html += row("M", tr("the month as number without a leading zero (1-12)"));
    html += row("MM", tr("the month as number with a leading zero (01-12)"));
    html += row("MMM", tr("the abbreviated localized month name (e.g. 'Jan' to 'Dec')."));
    html += row("MMMM", tr("the long localized month name (e.g. 'January' to 'December')."));
    html += row("yy", tr("the year as two digit number (00-99)"));
    html += row("yyyy", tr("the year as four digit number"));
    html += QStringLiteral("</table><table><tr><th>") + tr("Time Expression") + QStringLiteral("</th><th>") +
            tr("Output") + QStringLiteral("</th></tr>");
    html += row("h", tr("the hour without a leading zero (0 to 23 or 1 to 12 if AM/PM display)"));
    html += row("hh", tr("the hour with a leading zero (00 to 23 or 01 to 12 if AM/PM display)"));
    html += row("H", tr("the hour without a leading zero (0 to 23, even with AM/PM display)"));
    html += row("HH", tr("the hour with a leading zero (00 to 23, even with AM/PM display)"));
    html += row("m", tr("the minute without a leading zero (0 to 59)"));
    html += row("mm", tr("the minute with a leading zero (00 to 59)"));
    html += row("s", tr("the second without a leading zero (0 to 59)"));
    html += row("ss", tr("the second with a leading zero (00 to 59)"));
    html += row("z", tr("the milliseconds without leading zeroes (0 to 999)"));
    html += row("zzz", tr("the milliseconds with leading zeroes (000 to 999)"));
    html += row("AP or A", tr("interpret as an AM/PM time.") + QStringLiteral(" <i>AP</i> ") +
                               tr("must be either \"AM\" or \"PM\"."));
    html += row("ap or a", tr("Interpret as an AM/PM time.") + QStringLiteral(" <i>ap</i> ") +
                               tr("must be either \"am\" or \"pm\"."));
    return html + QStringLiteral("</table></body></html>");
}
} // namespace

QColor (*DisplayPreferencesWidget::s_chooseColor)(const QColor&, QWidget*) = &chooseColor;

DisplayPreferencesWidget::DisplayPreferencesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
    const QString help = dateHelp();
    label_2->setToolTip(help);
    m_dateFormatCombo->setToolTip(help);
}

void DisplayPreferencesWidget::setSwatch(const QColor& colour)
{
    QPalette palette = m_imageSwatch->palette();
    // A palette keeps separate brushes for each state of a widget. Setting all three keeps the
    // swatch the same colour when the window loses focus or the page is disabled, and lets the
    // readers ask for QPalette::Current whatever the state.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(g, m_imageSwatch->backgroundRole(), QBrush(colour, Qt::SolidPattern));
    m_imageSwatch->setPalette(palette);
}

void DisplayPreferencesWidget::loadSettings()
{
    if (!globals)
        return;
    QColor background = QColor::fromRgb(globals->imageBackground);
    background.setAlpha(255);
    setSwatch(background);
    m_maxImages->setValue(globals->maxMultiviewImages);
    m_shadowWarn->setValue(globals->shadowWarn);
    m_highlightWarn->setValue(globals->highlightWarn);
    m_magRound->setChecked(globals->magRound);
    m_altRowColor->setChecked(globals->altRowColor);
    m_smallUI->setChecked(globals->smallUI);
    m_metadataViewerUpdatesOnMouseOver->setChecked(globals->metadataViewerUpdatesOnMouseOver);
    m_maintainZoomWhenSwitchingImages->setChecked(globals->maintainZoomWhenSwitchingImages);
    m_doImageViewZoomAnimation->setChecked(globals->doImageViewZoomAnimation);
    m_doOnlyShowHighQualityPreviews->setChecked(globals->doOnlyShowHighQualityPreviews);
    m_alwaysDisplayFilename->setChecked(globals->alwaysDisplayFilename);

    if (CIptcDataSetController* sets = dataSets()) {
        for (int i = 0; i < sets->setCount(); ++i)
            if (CIptcDataSet* set = sets->getSet(i))
                m_exifToolIptcDataSetcomboBox->addItem(set->name());
        // Exact, case-sensitive search for the stored name. Without a match the combo keeps the
        // entry it has, and the next saveSettings stores that entry.
        const int found = m_exifToolIptcDataSetcomboBox->findText(QString(globals->exifToolIptcDataSet),
                                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            m_exifToolIptcDataSetcomboBox->setCurrentIndex(found);
    }

    const QString format = QString(globals->dateFormat);
    // Case is compared because dd.MM.yyyy and dd.mm.yyyy are different formats. A stored format
    // missing from the list is appended and selected, so that saving does not replace it: after a
    // list of 3 entries it becomes the fourth, count() is 4 and the index 3.
    int index = m_dateFormatCombo->findText(format, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        m_dateFormatCombo->addItem(format);
        index = m_dateFormatCombo->count() - 1;
    }
    m_dateFormatCombo->setCurrentIndex(index);
}

void DisplayPreferencesWidget::saveSettings()
{
    if (!globals)
        return;
    globals->setMaxMultiviewImages(m_maxImages->value());
    globals->setDateFormat(BString(m_dateFormatCombo->currentText()));
    globals->setShadowWarn(m_shadowWarn->value());
    globals->setHilightWarn(m_highlightWarn->value());
    globals->setMagRound(m_magRound->isChecked());
    globals->setAltRowColor(m_altRowColor->isChecked());
    globals->setSmallUI(m_smallUI->isChecked());
    globals->setMaintainZoomWhenSwitchingImages(m_maintainZoomWhenSwitchingImages->isChecked());
    globals->setDoImageViewZoomAnimation(m_doImageViewZoomAnimation->isChecked());
    globals->setDoOnlyShowHighQualityPreviews(m_doOnlyShowHighQualityPreviews->isChecked());
    globals->setAlwaysDisplayFilename(m_alwaysDisplayFilename->isChecked());

    CIptcDataSetController* sets = dataSets();
    if (m_metadataViewerUpdatesOnMouseOver->isChecked() != globals->metadataViewerUpdatesOnMouseOver) {
        globals->setMetadataViewerUpdatesOnMouseOver(m_metadataViewerUpdatesOnMouseOver->isChecked());
        if (sets)
            sets->preferencesChanged();
    }

    const QColor swatch = m_imageSwatch->palette().brush(QPalette::Current, m_imageSwatch->backgroundRole()).color();
    // The top byte is forced to ff, which makes the colour opaque: red 0x33, green 0x66 and blue
    // 0x99 become 0xff336699. If the stored value is equal, both the setter and the refresh of the
    // image view are skipped.
    const unsigned int colour = 0xff000000u | (swatch.rgb() & 0x00ffffffu);
    if (colour != globals->imageBackground) {
        globals->setImageBackground(colour);
        if (MainWindowLinks::mainWindow())
            MainWindowLinks::refreshImageView();
    }

    if (QWidget* window = MainWindowLinks::mainWindow()) {
        if (CHudWidget* hud = magnifierWindow(window)) {
            unsigned flags = hud->flags();
            // Reads the value set by setMagRound above, so this step must stay after it. Only the
            // kRound bit is set or cleared; the window's other flags are kept.
            flags = globals->magRound ? (flags | CHudWidget::kRound) : (flags & ~unsigned(CHudWidget::kRound));
            hud->setFlags(flags);
        }
    }

    // Without a controller loadSettings adds no set names, so the combo's text is not written over
    // the stored name. The name is set before the notification, so that listeners reading it get
    // the new one.
    if (sets) {
        globals->setExifToolIptcDataSet(BString(m_exifToolIptcDataSetcomboBox->currentText()));
        sets->preferencesChanged();
    }
}

void DisplayPreferencesWidget::doImageColor()
{
    // Starts from the swatch rather than from the stored setting, so a second pick continues from
    // the first even before saving.
    const QColor current = m_imageSwatch->palette().brush(QPalette::Current, m_imageSwatch->backgroundRole()).color();
    const QColor chosen = s_chooseColor(current, globals ? globals->dialogParent() : nullptr);
    if (chosen.isValid())
        setSwatch(chosen);
}
