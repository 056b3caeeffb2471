/*
 * Sets up the status bar's toggle buttons and ties them to the main window's actions. The
 * constructor loads icons, attaches the soft proofing menu, sets the starting states and only then
 * connects each button to its action through mirror(). Settings come from globals, which may be
 * null, in which case defaults apply.
 */
#include "UI/Panels/ColorStatusWidget.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Preferences/MainWindowLinks.h"
#include "UI/Preferences/SoftProofingMenu.h"

#include <QAction>
#include <QApplication>
#include <QIcon>

namespace {

QString imagePath(const char* file)
{
    return (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/images/") + QLatin1String(file);
}

// Button and action follow each other; an equal state emits nothing, so the pair does not loop.
void mirror(QAbstractButton* button, QAction* action)
{
    // Without an action the button is left unconnected.
    if (!action)
        return;
    QObject::connect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
    QObject::connect(button, &QAbstractButton::toggled, action, &QAction::setChecked);
}

} // namespace

ColorStatusWidget::ColorStatusWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    if (globals && globals->style)
        globals->style->applyTo(this);
    QFont face = QApplication::font();
    // The condition covers both tests, so 11 points also applies when globals is null.
    face.setPointSize(globals && globals->smallUI ? 9 : 11);
    setFont(face);

    btnSoftProof->setIcon(QIcon(imagePath("softproof.svg")));
    btnMultiView->setIcon(QIcon(imagePath("thumbs.svg")));
    btnWarning->setIcon(QIcon(imagePath("warning.svg")));
    for (QToolButton* b : {btnSoftProof, btnMultiView, btnWarning})
        b->setIconSize(QSize(14, 14));
    // The checked state (On) shows the closed lock and the unchecked state (Off) the open one.
    QIcon lock;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
        lock.addFile(imagePath("lock.svg"), QSize(14, 14), mode, QIcon::On);
        lock.addFile(imagePath("unlock.svg"), QSize(14, 14), mode, QIcon::Off);
    }
    btnLock->setIcon(lock);

    m_menu = new SoftProofingMenu(tr("Soft Proofing"), nullptr);
    m_menu->setIsOnToolbar(true);
    btnSoftProof->setMenu(m_menu);
    btnSoftProof->setToolTip(tr("Soft Proofing"));

    QAction* warning = MainWindowLinks::action(QStringLiteral("Toggle Clipping Warning"));
    // The starting states are set before the connections exist, so setting them does not toggle
    // the actions.
    btnWarning->setChecked(warning && warning->isChecked());
    btnLock->setChecked(globals && globals->lockZoom);
    btnMultiView->setChecked(globals && globals->multiView);
    btnSoftProof->setChecked(globals && globals->useSoftProofing);

    mirror(btnWarning, warning);
    mirror(btnLock, MainWindowLinks::action(QStringLiteral("Lock Position and Zoom")));
    mirror(btnMultiView, MainWindowLinks::action(QStringLiteral("Toggle Multi-Image View")));
    mirror(btnSoftProof, MainWindowLinks::action(QStringLiteral("Toggle Soft Proofing")));
}

// This body runs before QWidget deletes its children, so btnSoftProof still exists when its menu
// goes.
ColorStatusWidget::~ColorStatusWidget()
{
    // The menu has no parent: the button only shows it.
    delete m_menu;
}
