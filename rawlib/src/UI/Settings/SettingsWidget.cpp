/*
 * Forwards the slots to the form's receiver, adding sender() so that the receiver can tell which
 * control was used. Every slot looks the receiver up afresh and does nothing when there is none.
 * The four watermark slots pass no control; they first make sure the receiver knows its settings
 * window and only then call it.
 */
#include "UI/Settings/SettingsWidget.h"

#include "UI/Settings/SettingsBinding.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Settings/SettingsReceiver.h"

SettingsWidget::SettingsWidget(QWidget* parent) : QWidget(parent) {}

SettingsReceiver* SettingsWidget::receiver() const
{
    // Only the direct parent: the form places the root of its tree right under itself.
    auto* form = qobject_cast<SettingsForm*>(parent());
    // Null when the parent is missing or is no SettingsForm, which is why each slot tests the
    // result.
    return form ? form->receiver : nullptr;
}

// The watermark slots find the recent list in the receiver's settings window, which only an
// option edit records: a click on the tab's buttons before any edit records it here.
void SettingsWidget::rememberWindow(SettingsReceiver* r)
{
    // A window already recorded stays; the walk from this root runs only while the receiver has
    // none.
    if (!r->settingsWindow)
        r->settingsWindow = SettingsBinding::walk(this).settingsWindow;
}

void SettingsWidget::buttonClick()
{
    // sender() names the control only while a signal is being delivered, so a direct call of this
    // slot hands on null.
    if (SettingsReceiver* r = receiver())
        r->buttonClick(sender());
}

void SettingsWidget::buttonClickWhite()
{
    if (SettingsReceiver* r = receiver())
        r->buttonClickWhite(sender());
}

void SettingsWidget::setOption(int i)
{
    // The last argument is preClose, which is false in all four setOption forwards.
    if (SettingsReceiver* r = receiver())
        r->setOption(i, sender(), false);
}

void SettingsWidget::setOption(QString s)
{
    if (SettingsReceiver* r = receiver())
        r->setOption(s, sender(), false);
}

void SettingsWidget::setOption(bool b)
{
    if (SettingsReceiver* r = receiver())
        r->setOption(b, sender(), false);
}

void SettingsWidget::setOption(QColor c)
{
    if (SettingsReceiver* r = receiver())
        r->setOption(c, sender(), false);
}

void SettingsWidget::clearOption()
{
    if (SettingsReceiver* r = receiver())
        r->clearOption(sender());
}

void SettingsWidget::slotPickProfile()
{
    if (SettingsReceiver* r = receiver())
        r->slotPickProfile(sender());
}

void SettingsWidget::slotBrowseForNinjaProfile()
{
    if (SettingsReceiver* r = receiver())
        r->slotBrowseForNinjaProfile(sender());
}

void SettingsWidget::slotGenerateNinjaProfile()
{
    if (SettingsReceiver* r = receiver())
        r->slotGenerateNinjaProfile(sender());
}

void SettingsWidget::addNewWatermark()
{
    if (SettingsReceiver* r = receiver()) {
        rememberWindow(r);
        r->saveCurrentWatermark();
    }
}

void SettingsWidget::resetWatermark()
{
    if (SettingsReceiver* r = receiver()) {
        rememberWindow(r);
        r->resetWatermark();
    }
}

void SettingsWidget::createWatermarkPreset()
{
    if (SettingsReceiver* r = receiver()) {
        rememberWindow(r);
        r->createWatermarkPreset();
    }
}

void SettingsWidget::switchWatermarkTo(QString name)
{
    if (SettingsReceiver* r = receiver()) {
        rememberWindow(r);
        r->switchWatermarkTo(name);
    }
}
