/*
 * Hands the layer and check-mark requests of a settings view to its controller, which may be
 * shared with other views or made here.
 */
#include "UI/Panels/CBaseSettingsWidget.h"

#include "UI/SettingsTree/CSettingsTreeController.h"

CBaseSettingsWidget::CBaseSettingsWidget(QWidget* parent, CSettingsTreeController* controller)
    : QWidget(parent), m_controller(controller), m_ownsController(controller == nullptr)
{
    if (m_controller)
        m_controller->addView(this);
    else
        m_controller = new CSettingsTreeController(this);
}

CBaseSettingsWidget::~CBaseSettingsWidget()
{
    // A controller passed in may serve other views, so it is left alone; just the one made by the
    // constructor is deleted.
    if (m_ownsController)
        delete m_controller;
}

Settings* CBaseSettingsWidget::copyEnabledSettings() { return m_controller->copyEnabledSettings(); }

void CBaseSettingsWidget::layerChanged(int position) { m_controller->setCurrentLayer(position); }

void CBaseSettingsWidget::enableAll() { m_controller->enableAll(); }

void CBaseSettingsWidget::enableNone() { m_controller->enableNone(); }

void CBaseSettingsWidget::resetEnabled() { m_controller->resetEnabled(); }
