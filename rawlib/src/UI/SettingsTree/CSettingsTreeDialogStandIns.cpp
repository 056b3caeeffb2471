// The least dialog until the panels of the library's own interface (issue 95) bring its views:
// it owns a controller on the hot version, and the caller's choice is the controller's default.
#include "CSettingsTreeController.h"
#include "CSettingsTreeDialog.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK CSettingsTreeDialog::CSettingsTreeDialog(QWidget* parent, bool nameMode)
    : QDialog(parent), m_controller(new CSettingsTreeController(nullptr)), m_nameMode(nameMode)
{
}

LMV_WEAK CSettingsTreeDialog::~CSettingsTreeDialog()
{
    delete m_controller;
}

LMV_WEAK void CSettingsTreeDialog::doShowLayerSelection(bool show)
{
    m_showLayers = show;
}

LMV_WEAK bool CSettingsTreeDialog::setImportSettings(Settings* reference)
{
    return m_controller->setImportSettings(reference);
}

LMV_WEAK Settings* CSettingsTreeDialog::copyEnabledSettings()
{
    return m_controller->copyEnabledSettings();
}

LMV_WEAK void CSettingsTreeDialog::copyEnabledLayers(Settings* settings)
{
    m_controller->copyEnabledLayers(settings);
}
