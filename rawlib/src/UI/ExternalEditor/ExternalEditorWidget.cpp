/*
 * Puts the form's controls on a page and leaves their behaviour to one controller, to which
 * loading and saving are forwarded.
 */
#include "UI/ExternalEditor/ExternalEditorWidget.h"

#include "UI/ExternalEditor/ExternalEditorConfigurationUi.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "Globals/Globals.h"

#include <QIcon>
#include <QPixmap>

ExternalEditorWidget::ExternalEditorWidget(QWidget* parent) : QWidget(parent)
{
    // Has to come first: it creates the controls whose pointers the controller is given below.
    setupUi(this);
    const QString support = globals ? QString(globals->systemHome) : QString();
    btnClear->setIcon(QIcon(QPixmap(support + QStringLiteral("/images/close16.svg"))));
    m_controller = new ExternalEditorConfigurationUi(this, ExternalEditor::Settings::instance(), cbbEditor,
                                                     cbbFileFormat, cbbColorSpace, spinDpi);
    connect(btnClear, &QAbstractButton::clicked, m_controller, &ExternalEditorConfigurationUi::removeCurrentApp);
}

ExternalEditorWidget::~ExternalEditorWidget()
{
    // Runs before QWidget's destructor deletes the child controls, so the controller goes while
    // they still exist.
    delete m_controller;
}

void ExternalEditorWidget::loadSettings()
{
    m_controller->loadSettings();
}

void ExternalEditorWidget::saveSettings() const
{
    m_controller->saveSettings();
}
