/*
 * Builds the slideshow's settings panel: four docked pages in a scroll area, with the full screen
 * box and the play button beneath. The constructor fills the controls from the controller's
 * settings and only then connects them, so from that point an edit flows from control to slot to
 * settings setter. Sliders and number boxes come in pairs that share one slot, and the slot uses
 * sender() to find out which of the two was moved. The button's caption follows the controller's
 * started and stopped signals instead of the click.
 */
#include "UI/Slideshow/CSlideshowSettingsView.h"

#include "UI/Panels/CColorWell.h"
#include "UI/Dialogs/CExifDialog.h"
#include "UI/Panels/CPositionGrid.h"
#include "UI/Slideshow/CSlideshowController.h"
#include "UI/Panels/DWidget.h"
#include "Globals/Globals.h"
#include "Keywords/IptcDataDisplay.h"
#include "UI/Kit/KestravonStyle.h"

#include <QDebug>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>

namespace {
// Longest time the duration sliders cover, in seconds; it equals the limit that holdToRanges
// applies.
const double kDurationMax = 30.0;
// 3000 steps over 30 seconds make one slider step 0.01 seconds.
const int kDurationSlider = 3000;

// Does nothing while the globals or their style do not exist, which leaves the widget with its
// ordinary look.
void applyStyle(QWidget* w)
{
    if (globals && globals->style)
        globals->style->applyTo(w);
}
} // namespace

// The check box and the button are members that have this widget as parent. They are destroyed
// before the QWidget base and remove themselves from its children, so the parent does not delete
// them a second time.
CSlideshowSettingsView::CSlideshowSettingsView(QWidget* parent, CSlideshowController* controller, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_controller(controller), m_fullScreen(this), m_play(this)
{
    m_fullScreen.setText(tr("Full Screen"));
    m_play.setText(tr("Play"));
    applyStyle(this);

    // Created without a parent; the scroll area takes ownership in setWidget.
    auto* container = new QWidget;
    applyStyle(container);
    auto* pages = new QVBoxLayout(container);
    // The order must match the case numbers in the switch below. The texts are translated and also
    // serve as object names, so a lookup by the English name would fail in another language.
    const QString names[] = {tr("Playback"), tr("Layout"), tr("Title"), tr("EXIF")};
    for (int i = 0; i < 4; ++i) {
        auto* dock = new DWidget(container);
        dock->setObjectName(names[i]);
        auto* content = new QWidget(dock);
        content->setObjectName(names[i]);
        dock->hidePin(true);
        dock->setWidget(content);
        switch (i) {
        // Each form fills the dock's content widget, so that widget must already have been handed
        // to the dock.
        case 0: m_playback.setupUi(dock->widget()); break;
        case 1: m_layout.setupUi(dock->widget()); break;
        case 2: m_title.setupUi(dock->widget()); break;
        default: m_exif.setupUi(dock->widget()); break;
        }
        pages->addWidget(dock);
    }
    // Takes up the spare height, which keeps the pages together at the top.
    pages->addStretch(10);
    pages->setSpacing(0);
    pages->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the container follow the width of the scroll area instead of keeping its own size.
    scroll->setWidgetResizable(true);
    applyStyle(scroll);
    scroll->setWidget(container);
    // Leaves 20 pixels beyond the container's width. Horizontal scrolling has no bar here, so the
    // width has to be secured in this way.
    scroll->setMinimumWidth(container->width() + 20);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* main = new QVBoxLayout(this);
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(scroll);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(7, 7, 7, 7);
    // Playing in full screen is the starting choice; it is not read from the settings.
    m_fullScreen.setChecked(true);
    row->addWidget(&m_fullScreen);
    row->addStretch(10);
    row->addWidget(&m_play);
    main->addLayout(row);

    // Has to run before the connections. Once they exist, ticking a master box would store true in
    // the settings, and the following line would read that back instead of the saved value.
    updateLayout();

    // Made last, so that filling the controls writes nothing back.
    connect(m_playback.chkAutoAdvance, &QCheckBox::toggled, this, &CSlideshowSettingsView::doAutoAdvance);
    connect(m_playback.sldrSlideDuration, &QSlider::valueChanged, this, &CSlideshowSettingsView::slideDurationAction);
    connect(m_playback.txtSlideDuration, &QDoubleSpinBox::textChanged, this,
            &CSlideshowSettingsView::slideDurationAction);
    connect(m_playback.chkTransitionEffect, &QCheckBox::toggled, this, &CSlideshowSettingsView::doTransitionEffect);
    connect(m_playback.sldrTransitionDuration, &QSlider::valueChanged, this,
            &CSlideshowSettingsView::transitionDurationAction);
    connect(m_playback.txtTransitionDuration, &QDoubleSpinBox::textChanged, this,
            &CSlideshowSettingsView::transitionDurationAction);
    connect(m_layout.chkFrame, &QCheckBox::toggled, this, &CSlideshowSettingsView::showFrame);
    // Each row joins a slider, its number box and the slot serving both. The slots take no
    // arguments, so they fit signals that carry an int as well as ones that carry a text.
    const struct {
        QSlider* slider;
        QSpinBox* box;
        void (CSlideshowSettingsView::*slot)();
    } pairs[] = {
        {m_layout.sldrFrameWidth, m_layout.txtFrameWidth, &CSlideshowSettingsView::frameWidthAction},
        {m_layout.sldrFrameHeight, m_layout.txtFrameHeight, &CSlideshowSettingsView::frameHeightAction},
        {m_layout.sldrBackgroundLeft, m_layout.txtBackgroundLeft, &CSlideshowSettingsView::backgroundLeftAction},
        {m_layout.sldrBackgroundRight, m_layout.txtBackgroundRight, &CSlideshowSettingsView::backgroundRightAction},
        {m_layout.sldrBackgroundTop, m_layout.txtBackgroundTop, &CSlideshowSettingsView::backgroundTopAction},
        {m_layout.sldrBackgroundBottom, m_layout.txtBackgroundBottom, &CSlideshowSettingsView::backgroundBottomAction},
    };
    for (const auto& p : pairs) {
        connect(p.slider, &QSlider::valueChanged, this, p.slot);
        // Fires while the user is typing, so the settings follow each change of the text.
        connect(p.box, &QSpinBox::textChanged, this, p.slot);
    }
    connect(m_layout.chkShowGuides, &QCheckBox::toggled, this, &CSlideshowSettingsView::showGuides);
    // colorChanged is overloaded, so the variant taking a QColor has to be picked explicitly.
    connect(m_layout.clrFrame, QOverload<QColor>::of(&CColorWell::colorChanged), this,
            &CSlideshowSettingsView::setFrameColor);
    connect(m_layout.clrBackground, QOverload<QColor>::of(&CColorWell::colorChanged), this,
            &CSlideshowSettingsView::setBackgroundColor);
    connect(m_title.chkTitle, &QCheckBox::toggled, this, &CSlideshowSettingsView::showTitle);
    connect(m_title.chkInset, &QCheckBox::toggled, this, &CSlideshowSettingsView::setTitleInset);
    connect(m_title.clrColor, QOverload<QColor>::of(&CColorWell::colorChanged), this,
            &CSlideshowSettingsView::setTitleColor);
    connect(m_title.btnFont, &QPushButton::clicked, this, &CSlideshowSettingsView::titleFontAction);
    // Fires on Return or when the field loses focus, so a title is stored once and not for each
    // letter.
    connect(m_title.txtTitle, &QLineEdit::editingFinished, this, &CSlideshowSettingsView::setTitle);
    connect(m_title.positionGrid, &CPositionGrid::positionChanged, this, &CSlideshowSettingsView::setTitlePosition);
    connect(m_exif.chkExif, &QCheckBox::toggled, this, &CSlideshowSettingsView::showExif);
    connect(m_exif.chkInset, &QCheckBox::toggled, this, &CSlideshowSettingsView::setExifInset);
    connect(m_exif.clrColor, QOverload<QColor>::of(&CColorWell::colorChanged), this,
            &CSlideshowSettingsView::setExifColor);
    connect(m_exif.btnFont, &QPushButton::clicked, this, &CSlideshowSettingsView::exifFontAction);
    connect(m_exif.btnAdd, &QPushButton::clicked, this, &CSlideshowSettingsView::addExifAction);
    connect(m_exif.btnRemove, &QPushButton::clicked, this, &CSlideshowSettingsView::removeExifAction);
    connect(m_exif.positionGrid, &CPositionGrid::positionChanged, this, &CSlideshowSettingsView::setExifPosition);
    connect(&m_play, &QPushButton::clicked, this, &CSlideshowSettingsView::playAction);
    // These two keep the button's caption right even when the show is started or stopped by
    // something other than the button.
    connect(m_controller, &CSlideshowController::slideShowStarted, this, &CSlideshowSettingsView::slideShowStarted);
    connect(m_controller, &CSlideshowController::slideShowStopped, this, &CSlideshowSettingsView::slideShowStopped);
}

// Maps a value linearly to a slider position and drops the fraction: 15 seconds of 30 on a slider
// of 0 to 3000 gives 0.5 * 3000 = 1500. min and max must differ, as their difference is the
// divisor.
int CSlideshowSettingsView::sliderValue(double value, double min, double max, int sliderMin, int sliderMax)
{
    return int(sliderMin + (sliderMax - sliderMin) * ((value - min) / (max - min)));
}

// The inverse of sliderValue: position 1500 of 3000 gives 0.5 * 30 = 15 seconds. The casts to
// double come before the division, which would otherwise be done in integers and lose the
// fraction.
double CSlideshowSettingsView::valueFromSlider(int position, double min, double max, int sliderMin, int sliderMax)
{
    return double(position - sliderMin) / double(sliderMax - sliderMin) * (max - min) + min;
}

void CSlideshowSettingsView::updateLayout()
{
    CSlideshowSettings* s = m_controller->settings();
    // Checking each master box first runs the form's enabling connections also for false.
    m_playback.chkAutoAdvance->setChecked(true);
    m_playback.chkAutoAdvance->setChecked(s->doesAutoAdvance());
    // The range must be set before the value: a slider starts with 0 to 99, and 15 seconds,
    // position 1500, would be cut to 99.
    m_playback.sldrSlideDuration->setRange(0, kDurationSlider);
    m_playback.sldrSlideDuration->setValue(sliderValue(s->slideTime(), 0, kDurationMax, 0, kDurationSlider));
    // Set from the setting itself and not from the slider, whose position has lost anything finer
    // than 0.01 seconds.
    m_playback.txtSlideDuration->setValue(s->slideTime());
    m_playback.chkTransitionEffect->setChecked(true);
    m_playback.chkTransitionEffect->setChecked(s->isDoingTransitions());
    m_playback.sldrTransitionDuration->setRange(0, kDurationSlider);
    m_playback.sldrTransitionDuration->setValue(sliderValue(s->transitionTime(), 0, kDurationMax, 0, kDurationSlider));
    m_playback.txtTransitionDuration->setValue(s->transitionTime());

    m_layout.chkFrame->setChecked(true);
    m_layout.chkFrame->setChecked(s->isFrameVisible());
    m_layout.sldrFrameWidth->setValue(s->frameWidth());
    m_layout.sldrFrameHeight->setValue(s->frameHeight());
    m_layout.txtFrameWidth->setValue(s->frameWidth());
    m_layout.txtFrameHeight->setValue(s->frameHeight());
    m_layout.clrFrame->setColor(s->frameColor());
    m_layout.sldrBackgroundLeft->setValue(s->leftPad());
    m_layout.sldrBackgroundRight->setValue(s->rightPad());
    m_layout.sldrBackgroundTop->setValue(s->topPad());
    m_layout.sldrBackgroundBottom->setValue(s->bottomPad());
    m_layout.txtBackgroundLeft->setValue(s->leftPad());
    m_layout.txtBackgroundRight->setValue(s->rightPad());
    m_layout.txtBackgroundTop->setValue(s->topPad());
    m_layout.txtBackgroundBottom->setValue(s->bottomPad());
    m_layout.chkShowGuides->setChecked(s->isGuidesVisible());
    m_layout.clrBackground->setColor(s->backgroundColor());

    m_title.chkTitle->setChecked(true);
    m_title.chkTitle->setChecked(s->isTitleVisible());
    m_title.chkInset->setChecked(s->doesTitleInset());
    m_title.txtTitle->setText(s->title());
    m_title.positionGrid->setPosition(s->titlePosition());
    m_title.clrColor->setColor(s->titleColor());

    m_exif.chkExif->setChecked(true);
    m_exif.chkExif->setChecked(s->isExifVisible());
    m_exif.chkInset->setChecked(s->doesExifInset());
    m_exif.positionGrid->setPosition(s->exifPosition());
    m_exif.clrColor->setColor(s->exifColor());
    // A view does not take ownership of its model, so the panel is made its parent. It must be in
    // place before updateExifList, which looks the model up from the view.
    m_exif.listView->setModel(new QStringListModel(this));
    updateExifList();
}

// Shows the display names in the order of the stored keys. removeExifAction relies on this, since
// it uses a row number of the list as an index into the keys.
void CSlideshowSettingsView::updateExifList()
{
    IptcDataDisplay display;
    QStringList names;
    for (const QString& key : m_controller->settings()->exifProperties())
        names << display.getDisplayName(key);
    // Without a string list model on the view nothing is updated.
    if (auto* model = qobject_cast<QStringListModel*>(m_exif.listView->model()))
        model->setStringList(names);
}

// Either partner of a pair sets the other; the chain ends once the slider no longer moves.
void CSlideshowSettingsView::durationPair(QSlider* slider, QDoubleSpinBox* box,
                                          void (CSlideshowSettings::*setter)(double))
{
    double value;
    // sender() is only set while a signal is being delivered; a direct call reaches the last
    // branch and changes nothing.
    if (sender() == slider) {
        value = valueFromSlider(slider->value(), 0, kDurationMax, 0, kDurationSlider);
        // If this changes the box's text, the slot runs again inside this call with the box as
        // sender. It finds the slider already in place, so it ends there. The setter has then run
        // once inside and runs once more here, with the slider's value.
        box->setValue(value);
    } else if (sender() == box) {
        value = box->value();
        slider->setValue(sliderValue(value, 0, kDurationMax, 0, kDurationSlider));
    } else {
        return;
    }
    (m_controller->settings()->*setter)(value);
}

// Works like durationPair, but slider and box use the same unit, so no conversion is needed.
void CSlideshowSettingsView::pixelPair(QSlider* slider, QSpinBox* box, void (CSlideshowSettings::*setter)(int))
{
    int value;
    if (sender() == slider) {
        value = slider->value();
        box->setValue(value);
    } else if (sender() == box) {
        // The text must be a bare number: "50" gives 50, while an empty box or a text with a unit
        // behind the number gives 0, and that 0 goes on to the slider and the settings.
        value = box->text().toInt(); // not a number: 0
        slider->setValue(value);
    } else {
        return;
    }
    (m_controller->settings()->*setter)(value);
}

// The slots from here to backgroundBottomAction just name the pair and the setter, and leave the
// work to the shared helpers.
void CSlideshowSettingsView::slideDurationAction()
{
    durationPair(m_playback.sldrSlideDuration, m_playback.txtSlideDuration, &CSlideshowSettings::setSlideTime);
}

void CSlideshowSettingsView::transitionDurationAction()
{
    durationPair(m_playback.sldrTransitionDuration, m_playback.txtTransitionDuration,
                 &CSlideshowSettings::setTransitionTime);
}

void CSlideshowSettingsView::frameWidthAction()
{
    pixelPair(m_layout.sldrFrameWidth, m_layout.txtFrameWidth, &CSlideshowSettings::setFrameWidth);
}

void CSlideshowSettingsView::frameHeightAction()
{
    pixelPair(m_layout.sldrFrameHeight, m_layout.txtFrameHeight, &CSlideshowSettings::setFrameHeight);
}

void CSlideshowSettingsView::backgroundLeftAction()
{
    pixelPair(m_layout.sldrBackgroundLeft, m_layout.txtBackgroundLeft, &CSlideshowSettings::setLeftPad);
}

void CSlideshowSettingsView::backgroundRightAction()
{
    pixelPair(m_layout.sldrBackgroundRight, m_layout.txtBackgroundRight, &CSlideshowSettings::setRightPad);
}

void CSlideshowSettingsView::backgroundTopAction()
{
    pixelPair(m_layout.sldrBackgroundTop, m_layout.txtBackgroundTop, &CSlideshowSettings::setTopPad);
}

void CSlideshowSettingsView::backgroundBottomAction()
{
    pixelPair(m_layout.sldrBackgroundBottom, m_layout.txtBackgroundBottom, &CSlideshowSettings::setBottomPad);
}

// Only logs the new state; showFrame is what stores it.
void CSlideshowSettingsView::on_chkFrame_toggled(bool bChecked)
{
    qDebug().noquote() << "chkFrame::toggled( " + QString::fromLatin1(bChecked ? "true" : "false") + ")";
}

void CSlideshowSettingsView::on_chkFrame_clicked()
{
    qDebug("chkFrame::clicked()");
}

// This setter sends no signal, unlike those used by the slots below.
void CSlideshowSettingsView::doAutoAdvance(bool b) { m_controller->settings()->setDoAutoAdvance(b); }
void CSlideshowSettingsView::doTransitionEffect(bool b) { m_controller->settings()->setDoTransitions(b); }
void CSlideshowSettingsView::setFrameColor(QColor clr) { m_controller->settings()->setFrameColor(clr); }
void CSlideshowSettingsView::showFrame(bool b) { m_controller->settings()->setFrameVisible(b); }
void CSlideshowSettingsView::setBackgroundColor(QColor clr) { m_controller->settings()->setBackgroundColor(clr); }
void CSlideshowSettingsView::showGuides(bool b) { m_controller->settings()->setGuidesVisible(b); }
void CSlideshowSettingsView::showTitle(bool b) { m_controller->settings()->setTitleVisible(b); }
void CSlideshowSettingsView::setTitleInset(bool b) { m_controller->settings()->setTitleInset(b); }
void CSlideshowSettingsView::setTitleColor(QColor clr) { m_controller->settings()->setTitleColor(clr); }
void CSlideshowSettingsView::setTitle() { m_controller->settings()->setTitle(m_title.txtTitle->text()); }
void CSlideshowSettingsView::showExif(bool b) { m_controller->settings()->setExifVisible(b); }
void CSlideshowSettingsView::setExifInset(bool b) { m_controller->settings()->setExifInset(b); }
void CSlideshowSettingsView::setExifColor(QColor clr) { m_controller->settings()->setExifColor(clr); }

// The grid delivers a plain integer that is cast without a check, so it has to use the numbers of
// ePosition, for example 36 for bottom right.
void CSlideshowSettingsView::setTitlePosition(int pos)
{
    m_controller->settings()->setTitlePosition(CSlideshowSettings::ePosition(pos));
}

void CSlideshowSettingsView::setExifPosition(int pos)
{
    m_controller->settings()->setExifPosition(CSlideshowSettings::ePosition(pos));
}

// The dialog opens with the current font. On cancel, ok is false and nothing is stored or
// signalled.
void CSlideshowSettingsView::titleFontAction()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_controller->settings()->titleFont(), nullptr, QString());
    if (ok)
        m_controller->settings()->setTitleFont(font);
}

void CSlideshowSettingsView::exifFontAction()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_controller->settings()->exifFont(), nullptr, QString());
    if (ok)
        m_controller->settings()->setExifFont(font);
}

// Appends the chosen keys behind the existing ones and skips those already listed, so no key is
// added twice. Chosen keys A and B with B already present add just A. If nothing new was chosen,
// the list is still stored again and signals.
void CSlideshowSettingsView::addExifAction()
{
    CExifDialog dialog(nullptr, Qt::WindowFlags());
    const QStringList chosen = dialog.getExifProperties();
    // A copy, although the getter returns a reference; the settings change in one step at the
    // setter below.
    QStringList keys = m_controller->settings()->exifProperties();
    for (const QString& key : chosen)
        if (!keys.contains(key, Qt::CaseSensitive))
            keys << key;
    m_controller->settings()->setExifProperties(keys);
    updateExifList();
}

void CSlideshowSettingsView::removeExifAction()
{
    QStringList keys = m_controller->settings()->exifProperties();
    // A view without a selection model counts as one with nothing selected.
    QModelIndexList rows = m_exif.listView->selectionModel() ? m_exif.listView->selectionModel()->selectedIndexes()
                                                             : QModelIndexList();
    // Selected indexes come in no particular order. Sorting them and walking from the last to the
    // first keeps the remaining row numbers valid: for rows 1 and 3, removing 1 first would turn
    // row 3 into row 2.
    std::sort(rows.begin(), rows.end());
    for (int i = rows.size() - 1; i >= 0; --i) {
        const int row = rows[i].row();
        qDebug() << "row: " << row;
        // Guards against a row that no longer has a key, should list and settings differ in
        // length.
        if (row >= 0 && row < keys.size())
            keys.removeAt(row);
    }
    m_controller->settings()->setExifProperties(keys);
    // Brings the visible rows back in step with the keys, so the next removal hits the right ones.
    updateExifList();
}

// Serves as both play and stop. Stopping leaves full screen whatever the box says; starting with
// the box unticked does not touch the screen state.
void CSlideshowSettingsView::playAction()
{
    const bool full = m_fullScreen.isChecked();
    if (m_controller->isPlaying()) {
        m_controller->stopShow();
        m_controller->setFullScreen(false);
        return;
    }
    // Switched before the show starts, so that it begins in full screen.
    if (full)
        m_controller->setFullScreen(true);
    m_controller->startShow();
}

// Runs on the controller's signal, so the caption shows what the show is really doing.
void CSlideshowSettingsView::slideShowStarted() { m_play.setText(tr("Stop")); }
void CSlideshowSettingsView::slideShowStopped() { m_play.setText(tr("Play")); }
