// How a settings form puts one option value into one control, the raw-only controls, the
// library's combo look, tool tips, and the form's event filter and roll-up.
#include "UI/Settings/SettingsForm.h"

#include "UI/Settings/SettingsBinding.h"
#include "UI/Settings/SettingsReceiver.h"
#include "UI/Settings/SettingsServices.h"

#include "Metadata/BModulator.h"
#include "UI/Panels/CColorWell.h"
#include "Commands/Commander.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "lens/LensDB.h"
#include "UI/Panels/OptionBot.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {
// White text marks a box whose value differs from the reference. The empty string replaces the
// box's whole style sheet and so removes the colour again.
void mark(QWidget* box, bool differs)
{
    box->setStyleSheet(differs ? QStringLiteral("color:#FFFFFF") : QString());
}

QString exifText(QVariant value, const QString& option)
{
    if (globals && globals->modulator)
        return QString(globals->modulator->displayString(value, option));
    return value.toString();
}
} // namespace

// Walks a widget tree and shows in it the options of layer curlay, or of el for widgets whose
// isEXIF property is set. A widget is matched to an option by object name and owner, enabled or
// disabled for the layer, then filled by pushValue. The children follow by recursion. plugOwn 0
// means the owner is still to be found from the widgets.
void SettingsForm::settingsChanged(int plugOwn, Settings* set, const QObjectList& widgets, int curlay, ExifList* el,
                                   AssetPtr<SettingsAsset> sa)
{
    if (!set)
        return;
    // onLayer follows set->curLayer and is updated before any widget is visited, because the
    // enabling below reads it. Main layer 0 clears it, a positive id sets it, and a negative id
    // leaves it as it was.
    if (onLayer && set->curLayer == 0)
        onLayer = false;
    else if (!onLayer && set->curLayer > 0)
        onLayer = true;
    SettingsLayer* layer = set->layers.value(curlay, nullptr);
    if (set->layers.isEmpty() || !layer || (!layer->options && !el) || widgets.isEmpty())
        return;
    int owner = plugOwn;
    for (QObject* object : widgets) {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w)
            continue;
        // The property is read only while the owner is 0. Once a nonzero owner turns up it holds
        // for the later siblings too, and it is handed down to the children.
        if (owner == 0)
            owner = SettingsBinding::ownerOfProperty(w);
        if (owner < 0)
            continue; // a group that is not loaded: this widget and the rest of the list
        // Drops the part after the last underscore: "rn_limit_edit" gives "rn_limit". A name
        // without an underscore gives an empty string, so such a widget is not filled, though its
        // children are still visited.
        const QString option = w->objectName().section(QLatin1Char('_'), 0, -2);
        if (!option.isEmpty()) {
            const bool fromExif = el && w->property("isEXIF").toBool();
            BaseOptionList* list = fromExif ? static_cast<BaseOptionList*>(el) : layer->options;
            if (option == QLatin1String("BPTLreadEXIF")) {
                if (onLayer && w->isEnabled())
                    w->setEnabled(false);
                else if (!onLayer && !w->isEnabled())
                    w->setEnabled(true);
            }
            const int id = list ? list->idFromName(option, owner) : -1;
            if (id != -1) {
                if (!fromExif) {
                    // On a layer, a control is disabled when its option is neither layered nor
                    // global. Nothing in this branch enables a control; that happens in the other
                    // branch, once onLayer is false again.
                    if (onLayer) {
                        if (w->isEnabled() && !list->layered(id, owner) && !list->global(id, owner))
                            w->setDisabled(true);
                    } else if (!w->isEnabled()) {
                        w->setEnabled(true);
                    }
                }
                if (list->contains(id, owner)) {
                    BaseOptionList* source = list;
                    bool keep = false;
                    if (!fromExif && list->global(id, owner)) {
                        // A global option always shows the main layer's value.
                        SettingsLayer* main = set->layers.value(0, nullptr);
                        if (main && main->options && main->options->contains(id, owner)) {
                            source = main->options;
                        } else {
                            // The given set may hold no main layer, or one without this option.
                            // The hot version's main layer is then asked instead, and if that has
                            // no options either, keep leaves the widget's present value alone.
                            const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
                            AssetPtr<SettingsAsset> hotSettings = hot.isNull() ? AssetPtr<SettingsAsset>() : hot->settingsAsset();
                            SettingsLayer* hotMain = nullptr;
                            if (!hotSettings.isNull()) {
                                AutoUser user;
                                hotSettings->waitBlock(user);
                                hotMain = hotSettings->settings.layerByID(0);
                            }
                            if (hotMain && hotMain->options)
                                source = hotMain->options;
                            else
                                keep = true;
                        }
                    }
                    if (!keep)
                        pushValue(w, option, id, owner, source, fromExif);
                }
            }
        }
        if (!w->children().isEmpty())
            settingsChanged(owner, set, w->children(), curlay, el, sa);
    }
}

// Reads one option in its stored type and converts it to what the widget shows. Kinds are compared
// by exact class name, so a subclass with its own meta-object matches no branch and stays
// unchanged.
void SettingsForm::pushValue(QWidget* w, const QString& option, int id, int owner, BaseOptionList* list, bool fromExif)
{
    // Setting a value emits the widget's change signals, which could pass the program's own update
    // off as a user's edit. The earlier state is kept and put back at the end, so a widget that
    // was already blocked stays blocked.
    const bool wasBlocked = w->blockSignals(true);
    bool found = false;
    const int type = list->getType(id, owner, found);
    const QByteArray kind = w->metaObject()->className();
    if (!found) {
        qDebug("settingsChanged() - couldn't get the type of option %d,%d", id, owner);
    } else if (type == OptionTable::IntType) {
        int v = list->getInt(id, owner, found);
        // The widget shows display units. setOption(int) in SettingsReceiver runs the opposite
        // conversion, xformFromDisplay, so both must use the same transformer.
        if (OptionBot::instance().contains(option))
            v = OptionBot::instance().transformer(option).xformFromOption(v);
        if (kind == "QSlider") {
            static_cast<QSlider*>(w)->setValue(v);
        } else if (kind == "QLineEdit") {
            static_cast<QLineEdit*>(w)->setText(QString::number(v));
        } else if (kind == "QComboBox") {
            auto* box = static_cast<QComboBox*>(w);
            box->setCurrentIndex(v < 0 ? 0 : v >= box->count() ? box->count() : v);
        } else if (kind == "QSpinBox") {
            static_cast<QSpinBox*>(w)->setValue(v);
            mark(w, v != reference->getInt(id, owner, found));
        } else if (kind == "QTabWidget") {
            static_cast<QTabWidget*>(w)->setCurrentIndex(v);
        } else if (kind == "CColorWell") {
            // The int is an RGB word, and fromRgb ignores its top byte: -65536 is 0xFFFF0000 and
            // shows as opaque red.
            static_cast<CColorWell*>(w)->setColor(QColor::fromRgb(QRgb(v)));
        } else if (kind == "QProgressBar") {
            static_cast<QProgressBar*>(w)->setValue(v);
        }
    } else if (type == OptionTable::DoubleType) {
        const double v = list->getDouble(id, owner, found);
        if (kind == "QSlider") {
            // The slider counts in hundredths: 1.25 is shown as 125, and setOption(int) divides by
            // 100 on the way back. Rounding matters because 0.29 * 100 comes out just below 29,
            // and a plain cast would give 28.
            static_cast<QSlider*>(w)->setValue(qRound(v * 100));
        } else if (kind == "QLineEdit") {
            auto* edit = static_cast<QLineEdit*>(w);
            const QString text = fromExif ? exifText(QVariant(v), option) : QString::number(v, 'g', 6);
            bool shownOk = false, newOk = false;
            const double shown = QLocale::system().toDouble(edit->text(), &shownOk);
            const double next = QLocale::system().toDouble(text, &newOk);
            // If both texts parse to the same number the field is left alone. Where the point is
            // the decimal sign, a typed "1.50" is thus not replaced by "1.5" under the user's
            // cursor. If either text does not parse, the new one is written.
            if (!shownOk || !newOk || shown != next)
                edit->setText(text);
        } else if (kind == "QSpinBox") {
            // An integer box shows the value cut toward zero, 2.9 as 2 and -2.9 as -2. The
            // reference is cut in the same way before the comparison, so 2.9 against a reference
            // of 2.1 is not marked.
            const int t = int(std::trunc(v));
            static_cast<QSpinBox*>(w)->setValue(t);
            mark(w, t != int(std::trunc(reference->getDouble(id, owner, found))));
        } else if (kind == "QDoubleSpinBox") {
            auto* box = static_cast<QDoubleSpinBox*>(w);
            mark(w, v != reference->getDouble(id, owner, found));
            if (box->value() != v)
                box->setValue(v);
        }
    } else if (type == OptionTable::BoolType) {
        const bool b = list->getBool(id, owner, found);
        if (kind == "QCheckBox" || kind == "QRadioButton") {
            static_cast<QAbstractButton*>(w)->setChecked(b);
        } else if (kind == "QGroupBox") {
            static_cast<QGroupBox*>(w)->setChecked(b);
        } else if (kind == "QLineEdit") {
            static_cast<QLineEdit*>(w)->setText(b ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (kind == "QToolButton") {
            auto* button = static_cast<QToolButton*>(w);
            button->setDown(b);
            button->setChecked(b);
        }
    } else if (type == OptionTable::StringType) {
        QString s = list->getString(id, owner, found);
        if (fromExif)
            s = exifText(QVariant(s), option);
        if (kind == "QLineEdit") {
            auto* edit = static_cast<QLineEdit*>(w);
            // setText moves the cursor to the end, so its position is put back. If the new text is
            // shorter than that position, the cursor stays at the end.
            const int cursor = edit->cursorPosition();
            edit->setText(s);
            edit->setCursorPosition(cursor);
        } else if (kind == "QComboBox") {
            // For owner 0, options 108 to 110 are first offered to the lens database, which gets
            // the list itself. When it reports the option as fixed, the text is read from the list
            // again, so that the box shows what the list holds after that call.
            if (owner == 0 && id >= 108 && id <= 110 && globals && globals->lensDb &&
                globals->lensDb->isOptionFixed(id, *list)) {
                s = list->getString(id, 0, found);
                qDebug() << "Xmp text option for Lens combo was fixed to:" << s;
            }
            static_cast<QComboBox*>(w)->setCurrentText(s);
        } else if (kind == "QFontComboBox") {
            static_cast<QFontComboBox*>(w)->setCurrentText(s);
        } else if (kind == "CColorWell") {
            QColor colour;
            // Reads colour names and hex forms, including the "#AARRGGBB" that setOption(QColor)
            // writes for text options. Text it cannot parse leaves an invalid QColor, which is
            // passed on to the well.
            colour.setNamedColor(s);
            static_cast<CColorWell*>(w)->setColor(colour);
        } else if (kind == "CSelectiveColorWidget") {
            SettingsServices::setSelectiveColorText(w, s);
        }
    }
    w->blockSignals(wasBlocked);
}

// Sets the enabled state of the listed controls for the kind of image at hand. For example, isRaw
// true with mosaic false enables kelvin_edit and disables rn_limit_edit. Controls that this form
// does not have are skipped.
void SettingsForm::setupRawControls(bool isRaw, bool mosaic)
{
    if (!contentWidget)
        return;
    enum Rule { Raw, Always, RawMosaic };
    struct Entry {
        const char* name;
        const QMetaObject* kind;
        Rule rule;
    };
    static const Entry entries[] = {
        {"whitetype_combo", &QComboBox::staticMetaObject, Raw},
        {"newTone_combo", &QComboBox::staticMetaObject, Raw},
        {"highlightrecval_edit", &QSpinBox::staticMetaObject, Always},
        {"highlightrange_edit", &QSpinBox::staticMetaObject, Always},
        {"kelvin_edit", &QSpinBox::staticMetaObject, Raw},
        {"tint_edit", &QSpinBox::staticMetaObject, Raw},
        {"rn_limit_edit", &QSpinBox::staticMetaObject, RawMosaic},
        {"rn_threshold_edit", &QSpinBox::staticMetaObject, RawMosaic},
        {"highlightrecval_slider", &QSlider::staticMetaObject, Always},
        {"highlightrange_slider", &QSlider::staticMetaObject, Always},
        {"kelvin_slider", &QSlider::staticMetaObject, Raw},
        {"tint_slider", &QSlider::staticMetaObject, Raw},
        {"rn_limit_slider", &QSlider::staticMetaObject, RawMosaic},
        {"rn_threshold_slider", &QSlider::staticMetaObject, RawMosaic},
        {"highlightrecmono_checkbox", &QCheckBox::staticMetaObject, Raw},
        {"rn_smooth_enabled_check", &QCheckBox::staticMetaObject, RawMosaic},
        {"rn_enabled_check", &QCheckBox::staticMetaObject, RawMosaic},
        {"highlightrecval_label", &QLabel::staticMetaObject, Always},
        {"highlightrange_label", &QLabel::staticMetaObject, Always},
        {"newTone_label", &QLabel::staticMetaObject, Raw},
        {"kelvin_label", &QLabel::staticMetaObject, Raw},
        {"tint_label", &QLabel::staticMetaObject, Raw},
        {"rn_limit_label", &QLabel::staticMetaObject, RawMosaic},
        {"rn_threshold_label", &QLabel::staticMetaObject, RawMosaic},
        {"rn_enabled_label", &QLabel::staticMetaObject, RawMosaic},
    };
    for (const Entry& e : entries) {
        QWidget* w = nullptr;
        for (QWidget* c : contentWidget->findChildren<QWidget*>(QLatin1String(e.name)))
            if (e.kind->cast(c)) {
                w = c;
                break;
            }
        if (!w)
            continue;
        switch (e.rule) {
        case Raw:
            w->setEnabled(isRaw);
            break;
        case Always:
            w->setEnabled(true);
            break;
        case RawMosaic:
            // Can disable such a control, never enables one.
            w->setEnabled(isRaw && mosaic && w->isEnabled());
            break;
        }
    }
}

// Gives the listed combo boxes the library's list view. A combo box takes ownership of the view
// set on it, so two boxes must not share one.
void SettingsForm::SetCombobox()
{
    if (!contentWidget || !globals)
        return;
    static const char* const names[] = {"profilemake_combo", "profilemodel_combo", "profilelens_combo",
                                        "whitetype_combo",   "lvtintmeta_combo",   "newTone_combo",
                                        "colormode_combo",   "mode_combobox",      "histogramType_combo",
                                        "LVNPreset_comboBox"};
    for (const char* name : names)
        if (auto* box = contentWidget->findChild<QComboBox*>(QLatin1String(name)))
            box->setView(globals->getComboListView(box));
}

// Takes tool tips from the descriptions in the default options. One owner, read from the content
// widget, serves all its descendants, unlike in settingsChanged. Widgets whose option the defaults
// lack keep their present tip.
void SettingsForm::setupToolTips()
{
    if (!contentWidget)
        return;
    const int owner = SettingsBinding::ownerOfProperty(contentWidget);
    OptionList* defaults = globals ? globals->defaultOptions : nullptr;
    if (owner < 0 || !defaults)
        return;
    for (QWidget* w : contentWidget->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.contains(QLatin1Char('_')))
            continue;
        const QString option = SettingsBinding::optionName(name);
        if (!defaults->contains(option, owner))
            continue;
        bool found = false;
        w->setToolTip(defaults->getDescription(option, owner, found));
    }
}

// Adds hover, wheel and double-click behaviour to labels, line edits and sliders. Returning true
// stops the event from reaching the watched widget; false lets it go on.
bool SettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* slider = qobject_cast<QSlider*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        if (!label && !edit)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        const bool enter = event->type() == QEvent::Enter;
        if (w->isEnabled()) {
            if (label && globals && globals->style) {
                const QPalette style = globals->style->palette();
                const QColor colour = enter ? style.color(QPalette::Text) : style.color(QPalette::WindowText);
                QPalette p = label->palette();
                for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                    p.setBrush(g, QPalette::WindowText, QBrush(colour, Qt::SolidPattern));
                label->setPalette(p);
            }
            w->update();
        }
        w->setProperty("MouseIn", enter);
        return false;
    }
    case QEvent::Wheel: {
        if ((!label && !edit) || !static_cast<QWidget*>(watched)->isEnabled())
            return false;
        // The wheel over a label or field drives the slider of the same option, found by name. The
        // event is consumed even if there is no such slider.
        const QString target = SettingsBinding::optionName(watched->objectName()) + QStringLiteral("_slider");
        if (auto* s = findChild<QSlider*>(target))
            static_cast<QObject*>(s)->event(event);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        if (label && label->isEnabled())
            return receiver ? receiver->clearOption(label) : false;
        if (!slider || !slider->isEnabled())
            return false;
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
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const int span = slider->maximum() - slider->minimum();
        // The style's rectangle supplies only the handle's size; the centre is worked out here. It
        // runs from 9 to width - 9: a slider 218 wide with range 0 to 100 at 50 gives 0.5 * 200 +
        // 9 = 109. An empty range would divide by zero, so it uses 9.
        const int cx = span ? int(double(slider->value() - slider->minimum()) / span * (slider->width() - 18) + 9) : 9;
        const int cy = slider->height() / 2;
        const QRect rect(cx - (handle.width() - 1) / 2, cy - (handle.height() - 1) / 2, handle.width(), handle.height());
        const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        if (!rect.contains(at) || !receiver)
            return false;
        return receiver->clearOption(slider);
    }
    default:
        return false;
    }
}

// Toggles the contents of form between shown and hidden. The frame, margins and size that change
// along with them are those of this object, while rolledDown is kept in form.
void SettingsForm::rollUp(SettingsForm* form)
{
    if (!form || !form->contentWidget)
        return;
    // isHidden asks about the contents themselves; isVisible would also be false whenever a parent
    // is hidden.
    if (form->contentWidget->isHidden()) {
        form->contentWidget->show();
        setFrameShape(QFrame::WinPanel);
        setFrameShadow(QFrame::Sunken);
        if (layout)
            layout->setContentsMargins(2, 2, 2, 2);
        form->rolledDown = true;
    } else {
        form->contentWidget->hide();
        form->rolledDown = false;
        setFrameShape(QFrame::NoFrame);
        setFrameShadow(QFrame::Plain);
        if (layout)
            layout->setContentsMargins(0, 0, 0, 0);
        // Handles the layout requests posted by the changes above right away, so that height()
        // below is current when it is read.
        QApplication::sendPostedEvents(this, QEvent::LayoutRequest);
        // The hidden contents keep their last height: a form 405 high with contents of 300 becomes
        // 405 - 300 - 5 = 100.
        resize(width(), height() - form->contentWidget->height() - 5);
        if (QWidget* parent = form->parentWidget()) {
            QApplication::sendPostedEvents(parent, QEvent::LayoutRequest);
            parent->resize(1, 1);
        }
    }
}

void SettingsForm::slotClicked()
{
    // The clicked object must be a direct child of the form to roll. A direct call has no sender,
    // and then rollUp gets null and does nothing.
    QObject* from = sender();
    rollUp(from ? qobject_cast<SettingsForm*>(from->parent()) : nullptr);
}
