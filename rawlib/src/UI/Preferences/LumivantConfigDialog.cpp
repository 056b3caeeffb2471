/*
 * Lets the user edit a set of tint, strength, contrast, sharpening, vibrancy and black values that
 * are kept between sessions. The constructor loads the controls from one group of the global
 * settings, reset puts fixed values into them, and accepting copies them first into m_variables
 * and from there to the settings. Closing the dialog in another way leaves both untouched. Without
 * globals the dialog still opens, but nothing is loaded or stored.
 */
#include "UI/Preferences/LumivantConfigDialog.h"

#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QPushButton>
#include <QSettings>

const char* LumivantConfigDialog::settingsGroup()
{
    return "/Dialogs/LumivantConfig";
}

LumivantConfigDialog::LumivantConfigDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setModal(modal);
    setupUi(this);
    if (globals) {
        QSettings& s = globals->settings;
        // The QSettings object is shared through globals, and keys are relative to the open group:
        // tinton is read as Dialogs/LumivantConfig/tinton. beginGroup needs its endGroup, or later
        // users of the object would read and write inside this group.
        s.beginGroup(QLatin1String(settingsGroup()));
        // Each held to its control's range; a choice outside a list selects none of it.
        tint_checkbox->setChecked(lmv::readFlag(s, QStringLiteral("tinton"), false));
        // The accepted range follows the number of entries in the list: with 4 entries it is 0 to
        // 3. An index of -1 clears a combo box's selection.
        tint_comboBox->setCurrentIndex(
            lmv::readEnum(s, QStringLiteral("tinttype"), 2, 0, tint_comboBox->count() - 1, -1));
        tintscale_doubleSpinBox->setValue(lmv::readReal(s, QStringLiteral("tintscale"), 1.0,
                                                        tintscale_doubleSpinBox->minimum(),
                                                        tintscale_doubleSpinBox->maximum()));
        strength_combo->setCurrentIndex(
            lmv::readEnum(s, QStringLiteral("aggressiveness"), 1, 0, strength_combo->count() - 1, -1));
        autostrceil_spinBox->setValue(lmv::readWhole(s, QStringLiteral("autostrceil"), 65,
                                                     autostrceil_spinBox->minimum(), autostrceil_spinBox->maximum()));
        autostr_checkBox->setChecked(lmv::readFlag(s, QStringLiteral("autostr"), true));
        contrast_checkBox->setChecked(lmv::readFlag(s, QStringLiteral("contrast"), true));
        contrast_doubleSpinBox->setValue(lmv::readReal(s, QStringLiteral("contrastdeg"), 0.95,
                                                       contrast_doubleSpinBox->minimum(),
                                                       contrast_doubleSpinBox->maximum()));
        sharpen_checkBox->setChecked(lmv::readFlag(s, QStringLiteral("sharpen"), false));
        vibrancy_checkBox->setChecked(lmv::readFlag(s, QStringLiteral("vibrancy"), true));
        vibrancy_spinBox->setValue(lmv::readWhole(s, QStringLiteral("vibrancyval"), 5, vibrancy_spinBox->minimum(),
                                                  vibrancy_spinBox->maximum()));
        blackenhance_spinBox->setValue(lmv::readWhole(s, QStringLiteral("blackenhance"), 12,
                                                      blackenhance_spinBox->minimum(),
                                                      blackenhance_spinBox->maximum()));
        s.endGroup();
    }
    // A Reset button of QDialogButtonBox neither accepts nor rejects the dialog, so it needs a
    // connection of its own; button() returns null if the form has no such button.
    if (QPushButton* resetButton = buttonBox->button(QDialogButtonBox::Reset))
        connect(resetButton, &QPushButton::clicked, this, &LumivantConfigDialog::reset);
}

void LumivantConfigDialog::reset()
{
    // Only the controls change here; the stored values and m_variables stay as they are until the
    // dialog is accepted.
    tint_checkbox->setChecked(false);
    tint_comboBox->setCurrentIndex(0);
    tintscale_doubleSpinBox->setValue(1.0);
    strength_combo->setCurrentIndex(1);
    autostrceil_spinBox->setValue(65);
    autostr_checkBox->setChecked(true);
    contrast_checkBox->setChecked(true);
    contrast_doubleSpinBox->setValue(0.95);
    sharpen_checkBox->setChecked(false);
    vibrancy_checkBox->setChecked(true);
    vibrancy_spinBox->setValue(5);
    blackenhance_spinBox->setValue(12);
}

void LumivantConfigDialog::on_buttonBox_accepted()
{
    // Filled before the check for globals, so the accepted values are held even when they cannot
    // be stored.
    LumivantVariables& v = m_variables;
    v.tintOn = tint_checkbox->isChecked();
    v.tintType = tint_comboBox->currentIndex();
    v.tintScale = float(tintscale_doubleSpinBox->value());
    v.autoStrengthTarget = strength_combo->currentIndex();
    v.autoStrengthCeiling = autostrceil_spinBox->value();
    v.autoStrengthOn = autostr_checkBox->isChecked();
    v.contrastOn = contrast_checkBox->isChecked();
    v.contrastDegree = float(contrast_doubleSpinBox->value());
    v.sharpenOn = sharpen_checkBox->isChecked();
    v.vibrancyOn = vibrancy_checkBox->isChecked();
    v.vibrancyLevel = vibrancy_spinBox->value();
    v.blackEnhance = blackenhance_spinBox->value();
    if (!globals)
        return;
    QSettings& s = globals->settings;
    s.beginGroup(QLatin1String(settingsGroup()));
    s.setValue(QStringLiteral("tinton"), v.tintOn);
    s.setValue(QStringLiteral("tinttype"), v.tintType);
    s.setValue(QStringLiteral("tintscale"), double(v.tintScale));
    s.setValue(QStringLiteral("aggressiveness"), v.autoStrengthTarget);
    s.setValue(QStringLiteral("autostrceil"), v.autoStrengthCeiling);
    s.setValue(QStringLiteral("autostr"), v.autoStrengthOn);
    s.setValue(QStringLiteral("contrast"), v.contrastOn);
    // Widened back from float, so 0.95 is stored as about 0.949999988; the spin box rounds it to
    // its own number of decimals when it is loaded again.
    s.setValue(QStringLiteral("contrastdeg"), double(v.contrastDegree));
    s.setValue(QStringLiteral("sharpen"), v.sharpenOn);
    s.setValue(QStringLiteral("vibrancy"), v.vibrancyOn);
    s.setValue(QStringLiteral("vibrancyval"), v.vibrancyLevel);
    s.setValue(QStringLiteral("blackenhance"), v.blackEnhance);
    s.endGroup();
}
