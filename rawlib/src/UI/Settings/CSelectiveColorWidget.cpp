/*
 * Edits twelve colour ranges, held together in one data object that travels as a single text. A
 * slider, spin box, check box, colour well or the dropper calls a setParam overload, which changes
 * the data and emits the complete text. Text that comes in replaces the data through setDataText,
 * and updateControls then rewrites the controls with their signals blocked, so a refresh never
 * counts as an edit. Swatch, page, form and range share one index, and edits to the values go to
 * the range of the page on show.
 */
#include "UI/Settings/CSelectiveColorWidget.h"

#include "UI/Panels/CColorDropper.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CIconButton.h"
#include "Utilities/ColourMaths.h"
#include "Globals/Globals.h"
#include "UI/Settings/SettingsServices.h"
#include "UI/Settings/SettingsWidget.h"
#include "lmv/BoundedSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Read once, in the constructor, with false as the default. The pages are built to match, so a
// change to this setting shows only in a widget created afterwards.
const char kAdvancedKey[] = "/Preferences/SelectiveColorWidget/showAdvancedControls";

// Cuts the last underscore and what follows, so that a slider, spin box and label of one parameter
// share a key: "sc_satFalloff_slider" and "sc_satFalloff_edit" both give "sc_satFalloff". A name
// without an underscore comes back whole.
QString controlName(const QString& objectName)
{
    const int cut = objectName.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? objectName : objectName.left(cut);
}

// RGBtoHSV is given channels scaled from 0..255 to 0..1. Saturation and value are computed too but
// dropped, as ranges are looked up by hue alone.
double hueOf(const QColor& c)
{
    double h = 0, s = 0, v = 0;
    RGBtoHSV(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, &h, &s, &v);
    return h;
}

// White text marks a value that differs from its neutral one; the empty style sheet gives the box
// its inherited colour back. It reads the box, so call it after the value has been set.
void markSpin(QSpinBox* box, int neutral)
{
    box->setStyleSheet(box->value() != neutral ? QStringLiteral("color:#FFFFFF") : QString());
}
} // namespace

namespace SettingsServices {
// Lets a caller that holds only a QWidget pass the text on. A null pointer or a widget of another
// class is ignored.
void setSelectiveColorText(QWidget* widget, const QString& text)
{
    if (auto* panel = qobject_cast<CSelectiveColorWidget*>(widget))
        panel->setDataText(text);
}
} // namespace SettingsServices

CSelectiveColorWidget::CSelectiveColorWidget(QWidget* parent) : QWidget(parent)
{
    // 1. Data, setting, name, the one dropper and the swatch group.
    if (globals)
        m_showAdvanced = lmv::readFlag(globals->settings, QLatin1String(kAdvancedKey), false);
    setObjectName(QStringLiteral("selective_color_widget"));
    // The dropper has no parent, so Qt will not delete it with this widget; the destructor does.
    m_dropper = new CColorDropper(nullptr);
    m_swatches = new QButtonGroup(this);
    connect(m_dropper, &CColorDropper::closed, this, &CSelectiveColorWidget::colorDropperClosed);

    // 2. The settings widget that stores the option.
    m_settingsWidget = qobject_cast<SettingsWidget*>(parent);
    // Without a SettingsWidget as parent the panel still works and emits dataChanged, but the
    // connections to setOption further down are left out.
    if (!m_settingsWidget)
        qDebug() << "CSelectiveColorWidget error getting SettingsWidget.";

    // 3. The form and the reset values.
    m_form.setupUi(this);
    // These are in the units of the controls, not of the data: 50 and 15 for the falloffs are
    // stored as 0.5 and 0.15. Keep them in step with isDefault and with the neutral values in
    // updateControls.
    m_resetValues = {{QStringLiteral("sc_hue"), 0},   {QStringLiteral("sc_sat"), 0},
                     {QStringLiteral("sc_lum"), 0},   {QStringLiteral("sc_range"), 20},
                     {QStringLiteral("sc_dist"), 30}, {QStringLiteral("sc_satFalloff"), 50},
                     {QStringLiteral("sc_valFalloff"), 15}};

    // 4. The twelve swatches, exclusive, red first.
    m_swatches->setExclusive(true);
    // The button id is the range index, so idClicked can drive changeColor without any mapping.
    for (int i = 0; i < 12; ++i)
        m_swatches->addButton(m_form.well(i), i);
    m_form.btnRed->setChecked(true);
    connect(m_swatches, &QButtonGroup::idClicked, this, &CSelectiveColorWidget::changeColor);
    // The widget lists itself as well, so blocking the controls also holds back its own
    // dataChanged.
    m_controls << m_swatches << this;

    // 5. One page per range on the inner panel.
    if (layout())
        layout()->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedLayout();
    m_pages->setContentsMargins(0, 0, 0, 0);
    const QIcon dropperIcon(QString(globals ? QString(globals->systemHome) : QString()) +
                            QStringLiteral("/images/colorDropper.svg"));
    for (int i = 0; i < 12; ++i) {
        auto* page = new QWidget(m_form.innerPanel);
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(0, 0, 0, 0);
        auto* rangeHolder = new QWidget(page);
        Ui_ColorPanel& r = m_rangeForms[i];
        r.setupUi(rangeHolder);
        r.btnColorDropper->setIcon(dropperIcon);
        // The fixed ranges have no colour to choose, so their colour well and dropper button are
        // hidden.
        if (i < CSelectiveColorData::kFixedRanges) {
            r.btnColor->hide();
            r.btnColorDropper->hide();
        }
        box->addWidget(rangeHolder);
        // The advanced forms are set up only under this flag, so any other use of their controls
        // must test it too, as updateControls does.
        if (m_showAdvanced) {
            auto* line = new QFrame(page);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            box->addWidget(line);
            auto* advancedHolder = new QWidget(page);
            m_advancedForms[i].setupUi(advancedHolder);
            box->addWidget(advancedHolder);
        }
        m_pages->addWidget(page);

        // Sliders and spin boxes of all pages share the setParam slots, which tell them apart by
        // the sender's object name. A new control needs a name of the form key_suffix and a place
        // in m_controls.
        for (QSlider* s : {r.sc_hue_slider, r.sc_sat_slider, r.sc_lum_slider, r.sc_range_slider}) {
            connect(s, &QSlider::valueChanged, this, QOverload<int>::of(&CSelectiveColorWidget::setParam));
            m_controls << s;
        }
        for (QSpinBox* e : {r.sc_hue_edit, r.sc_sat_edit, r.sc_lum_edit, r.sc_range_edit}) {
            connect(e, &QSpinBox::textChanged, this,
                    QOverload<QString>::of(&CSelectiveColorWidget::setParam));
            m_controls << e;
        }
        connect(r.btnColor, QOverload<QColor>::of(&CColorWell::colorChanged), this,
                QOverload<QColor>::of(&CSelectiveColorWidget::setParam));
        connect(r.btnColorDropper, &QAbstractButton::clicked, this, &CSelectiveColorWidget::runColorDropper);
        m_controls << r.btnColor << r.btnColorDropper << m_dropper;
        if (m_showAdvanced) {
            Ui_AdvancedColorPanel& a = m_advancedForms[i];
            for (QSlider* s : {a.sc_dist_slider, a.sc_satFalloff_slider, a.sc_valFalloff_slider}) {
                connect(s, &QSlider::valueChanged, this, QOverload<int>::of(&CSelectiveColorWidget::setParam));
                m_controls << s;
            }
            connect(a.sc_showMask_check, &QCheckBox::toggled, this, QOverload<bool>::of(&CSelectiveColorWidget::setParam));
            m_controls << a.sc_showMask_check;
            for (QSpinBox* e : {a.sc_dist_edit, a.sc_satFalloff_edit, a.sc_valFalloff_edit}) {
                connect(e, &QSpinBox::textChanged, this,
                        QOverload<QString>::of(&CSelectiveColorWidget::setParam));
                m_controls << e;
            }
        }
    }

    // 7. The pages on the inner panel, the controls from the data.
    m_form.innerPanel->setLayout(m_pages);
    // Runs before the settings widget is connected, so filling in the first values cannot store
    // anything.
    updateControls();

    // 8. The hidden text field and the edits reach the settings widget.
    if (m_settingsWidget) {
        connect(m_form.selective_color_edit, &QLineEdit::textChanged, m_settingsWidget,
                QOverload<QString>::of(&SettingsWidget::setOption));
        m_controls << m_form.selective_color_edit;
        connect(this, &CSelectiveColorWidget::dataChanged, m_settingsWidget,
                QOverload<QString>::of(&SettingsWidget::setOption));
    }
    m_form.selective_color_edit->hide();

    // 9. Double-click resets on labels and slider handles.
    for (QLabel* l : findChildren<QLabel*>())
        l->installEventFilter(this);
    // findChildren sees only what exists now, so this has to come after all pages are built.
    for (QSlider* s : findChildren<QSlider*>())
        s->installEventFilter(this);
}

CSelectiveColorWidget::~CSelectiveColorWidget()
{
    delete m_dropper;
}

int CSelectiveColorWidget::shownPage() const
{
    return m_pages ? m_pages->currentIndex() : -1;
}

// Tells whether a range is untouched, in data units: falloffs of 0.5 and 0.15, a window of 20, a
// distance of 30 and a white colour. One differing field is enough to mark the swatch as modified.
bool CSelectiveColorWidget::isDefault(int i) const
{
    const CSelectiveColorData::Range& r = m_data.range(i);
    return r.hue == 0 && r.saturation == 0 && r.lightness == 0 && r.window == 20 && r.distance == 30 &&
           r.saturationFalloff == 0.5 && r.valueFalloff == 0.15 && r.red == 255 && r.green == 255 &&
           r.blue == 255 && !r.showMask && !std::isnan(r.degree);
}

// Blocking is a plain switch, not a count: after nested calls, the first unblock releases every
// control.
void CSelectiveColorWidget::blockControlSignals(bool block)
{
    for (QObject* o : qAsConst(m_controls))
        o->blockSignals(block);
}

void CSelectiveColorWidget::updateControls()
{
    // setValue writes to the range of the page on show. If signals ran here, filling the controls
    // of a hidden page would overwrite the shown range and emit text halfway through the refresh.
    blockControlSignals(true);
    for (int i = 0; i < 12; ++i) {
        const CSelectiveColorData::Range& d = m_data.range(i);
        CColorWell* swatch = m_form.well(i);
        // The window-modified property serves here as a flag on the swatch for a range that
        // differs from its defaults.
        swatch->setWindowModified(!isDefault(i));
        swatch->update();
        // A degree of 0 marks a user range that has no colour yet. Its controls stay disabled
        // until setParam(QColor) gives it one.
        const bool enabled = i < CSelectiveColorData::kFixedRanges || d.degree != 0;
        Ui_ColorPanel& r = m_rangeForms[i];
        const struct {
            QSlider* slider;
            QSpinBox* edit;
            double value;
            int neutral;
        } rows[] = {{r.sc_hue_slider, r.sc_hue_edit, d.hue, 0},
                    {r.sc_sat_slider, r.sc_sat_edit, d.saturation, 0},
                    {r.sc_lum_slider, r.sc_lum_edit, d.lightness, 0},
                    {r.sc_range_slider, r.sc_range_edit, d.window, 20}};
        for (const auto& row : rows) {
            row.slider->setValue(int(row.value));
            row.edit->setValue(int(row.value));
            markSpin(row.edit, row.neutral);
            row.slider->setEnabled(enabled);
            row.edit->setEnabled(enabled);
        }
        r.sc_hue_label->setEnabled(enabled);
        r.sc_sat_label->setEnabled(enabled);
        r.sc_lum_label->setEnabled(enabled);
        r.sc_range_label->setEnabled(enabled);
        const QColor colour(d.red, d.green, d.blue);
        r.btnColor->setColor(colour);
        // Only the user ranges take their swatch colour from the data; the fixed swatches keep
        // their own.
        if (i >= CSelectiveColorData::kFixedRanges)
            swatch->setColor(colour);
        if (m_showAdvanced) {
            Ui_AdvancedColorPanel& a = m_advancedForms[i];
            a.sc_dist_slider->setValue(int(d.distance));
            a.sc_dist_edit->setValue(int(d.distance));
            a.sc_satFalloff_slider->setValue(int(d.saturationFalloff * 100));
            a.sc_satFalloff_edit->setValue(int(d.saturationFalloff * 100));
            a.sc_valFalloff_slider->setValue(int(d.valueFalloff * 100));
            a.sc_valFalloff_edit->setValue(int(d.valueFalloff * 100));
            a.sc_showMask_check->setChecked(d.showMask);
            for (QWidget* w : std::initializer_list<QWidget*>{a.sc_dist_label, a.sc_dist_slider, a.sc_dist_edit,
                                                              a.sc_satFalloff_label, a.sc_satFalloff_slider,
                                                              a.sc_satFalloff_edit, a.sc_valFalloff_label,
                                                              a.sc_valFalloff_slider, a.sc_valFalloff_edit,
                                                              a.sc_showMask_check})
                w->setEnabled(enabled);
        }
    }
    blockControlSignals(false);
}

void CSelectiveColorWidget::emitData()
{
    emit dataChanged(m_data.data());
}

// Replaces the data and refreshes the controls without emitting, so loading a text does not send
// it back as an edit.
void CSelectiveColorWidget::setDataText(QString s)
{
    m_data.setData(s);
    updateControls();
}

void CSelectiveColorWidget::optionChanged(QString s)
{
    // Skips a text this widget emitted itself, whose data is already held. On a direct call
    // sender() is null, so the text is applied.
    if (sender() == this)
        return;
    setDataText(s);
}

void CSelectiveColorWidget::changeColor(int n)
{
    if (n >= 0 && n < 12)
        m_pages->setCurrentIndex(n);
}

// Takes the value in control units and stores it in the shown range: 50 for a falloff becomes 0.5,
// and a distance of 0 or less becomes 1.0. An unknown name changes nothing, yet the text is still
// emitted. The controls are not touched here; updateControls brings slider and spin box together.
void CSelectiveColorWidget::setValue(const QString& name, int value)
{
    const int page = shownPage();
    if (page >= 0 && page < 12) {
        CSelectiveColorData::Range& r = m_data.range(page);
        if (name == QLatin1String("sc_hue"))
            r.hue = value;
        else if (name == QLatin1String("sc_sat"))
            r.saturation = value;
        else if (name == QLatin1String("sc_lum"))
            r.lightness = value;
        else if (name == QLatin1String("sc_range"))
            r.window = value;
        else if (name == QLatin1String("sc_dist"))
            r.distance = value <= 0 ? 1.0 : value;
        else if (name == QLatin1String("sc_satFalloff"))
            r.saturationFalloff = value * 0.01;
        else if (name == QLatin1String("sc_valFalloff"))
            r.valueFalloff = value * 0.01;
    }
    emitData();
}

void CSelectiveColorWidget::setParam(int n)
{
    if (sender())
        setValue(controlName(sender()->objectName()), n);
}

void CSelectiveColorWidget::setParam(QString s)
{
    // toInt gives 0 for an empty text or one that is not a number, so such input is stored as 0,
    // or as 1.0 for the distance.
    if (sender())
        setValue(controlName(sender()->objectName()), s.toInt(nullptr, 10));
}

void CSelectiveColorWidget::setParam(bool b)
{
    const int page = shownPage();
    if (page >= 0 && page < 12)
        m_data.range(page).showMask = b;
    emitData();
}

// Handles a colour from a well or the dropper. If indexForHue finds a range for its hue, that
// swatch is checked and the data stays as it is. Otherwise a fixed page ignores the colour, a user
// range that has one is recoloured, and an empty one leads to the search below.
void CSelectiveColorWidget::setParam(QColor c)
{
    const double h = hueOf(c);
    const int found = m_data.indexForHue(h);
    if (found >= 0) {
        m_form.well(found)->setChecked(true);
        return;
    }
    const int page = shownPage();
    if (page < CSelectiveColorData::kFixedRanges || page >= 12)
        return;
    if (m_data.range(page).degree != 0) {
        m_data.setColor(page, c);
    } else {
        // The first empty user range is filled, not necessarily the one on show: with 6 and 7 in
        // use and page 9 open, the colour goes to 8. The click then makes changeColor turn to that
        // page, so the next edits reach the new range.
        int target = page;
        for (int i = CSelectiveColorData::kFixedRanges; i < 12; ++i)
            if (m_data.range(i).degree == 0) {
                target = i;
                break;
            }
        m_data.setColor(target, c);
        m_form.well(target)->click();
    }
    emitData();
}

// Only opens the dropper; the result arrives later through its closed signal.
void CSelectiveColorWidget::runColorDropper()
{
    m_dropper->show();
}

void CSelectiveColorWidget::colorDropperClosed()
{
    const QColor picked = m_dropper->pickedColor;
    // An invalid colour means there is nothing to apply, so the data stays unchanged.
    if (picked.isValid())
        setParam(picked);
}

// The label or slider supplies the key, so "sc_range_label" resets the window to 20. The value
// goes through setValue and is therefore emitted like any edit.
void CSelectiveColorWidget::resetValue(QObject* control)
{
    if (!control)
        return;
    const QString name = controlName(control->objectName());
    setValue(name, m_resetValues.value(name, 0));
}

bool CSelectiveColorWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    // A disabled control, such as one of a user range without a colour, must not be reset by a
    // double-click.
    if (!w || !w->isEnabled())
        return QWidget::eventFilter(watched, event);
    if (qobject_cast<QLabel*>(w)) {
        resetValue(w);
        return true;
    }
    if (auto* slider = qobject_cast<QSlider*>(w)) {
        // QSlider's own initStyleOption is protected, so the option is filled by hand. The style
        // works out the handle's position from these values.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.tickPosition = slider->tickPosition();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.singleStep = slider->singleStep();
        option.pageStep = slider->pageStep();
        option.upsideDown = slider->invertedAppearance();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        // Only a double-click on the handle resets and is consumed; one on the groove goes on to
        // the slider as usual.
        if (handle.contains(static_cast<QMouseEvent*>(event)->pos())) {
            resetValue(w);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
