/*
 * Keeps a floating panel of metadata at the mouse pointer and fills it from the data set named in
 * globals. The set controller's signals lead back to updateWidget(), which finds the set,
 * remembers its name and passes its keys to the panel. An event filter on the whole application
 * moves the panel with the pointer.
 */
#include "UI/Metadata/CExifHud.h"

#include "UI/Metadata/CExifWidget.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "Globals/Globals.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

namespace {
CIptcDataSetController* setController()
{
    return globals && globals->iptcDataManager ? globals->iptcDataManager->setController() : nullptr;
}
} // namespace

CExifHud::CExifHud(QWidget* parent)
    : CHudWidget(QString(), QStringLiteral("dorrin.exifHud"), parent, CHudWidget::kNoCloseButton)
{
    setObjectName(QStringLiteral("dorrin.exifHud"));
    m_panel = new CExifWidget(this);
    m_panel->setFloating(true);
    setWidget(m_panel);
    // The filter sits on the application because the pointer moves over other widgets, whose
    // events the HUD would not receive itself.
    qApp->installEventFilter(this);
    if (CIptcDataSetController* sets = setController()) {
        connect(sets, &CIptcDataSetController::setDataChanged, this, &CExifHud::dataChanged);
        connect(sets, &CIptcDataSetController::setNameChanged, this, &CExifHud::nameChanged);
        connect(sets, &CIptcDataSetController::preferenceChanged, this, &CExifHud::updateWidget);
    }
    updateWidget();
}

CExifHud::~CExifHud()
{
    qApp->removeEventFilter(this);
}

void CExifHud::updateWidget()
{
    CIptcDataSetController* sets = setController();
    if (!sets)
        return;
    const QString wanted = globals ? QString(globals->exifToolIptcDataSet) : QString();
    CIptcDataSet* set = sets->findSet(wanted);
    // An unknown or empty name falls back to the first set; with no sets at all the panel is left
    // as it was.
    if (!set)
        set = sets->getSet(0);
    if (!set)
        return;
    m_setName = set->name();
    QStringList keys;
    for (const QString& path : set->iptcDataList())
        keys.append(CExifWidget::keyOfPath(path));
    m_panel->setExifProperties(keys);
    m_panel->updateUi(true);
}

void CExifHud::dataChanged(CIptcDataSet* set)
{
    // Sets are matched by name, so changes to one that is not on show cause no refresh.
    if (set && set->name() == m_setName)
        updateWidget();
}

void CExifHud::nameChanged(CIptcDataSet* set, QString oldName)
{
    // The set already carries its new name here, so the old one is compared with the name on show.
    if (!set || oldName != m_setName)
        return;
    // The new name must be stored before updateWidget(), which looks the set up by the name in
    // globals and would otherwise miss it and fall back to the first.
    if (globals)
        globals->setExifToolIptcDataSet(BString(set->name()));
    updateWidget();
}

void CExifHud::showEvent(QShowEvent* event)
{
    CHudWidget::showEvent(event);
    // Places the panel at the pointer at once, without waiting for the first mouse move.
    move(QCursor::pos() + pointerOffset());
}

bool CExifHud::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseMove)
        return CHudWidget::eventFilter(watched, event);
    // Objects that are not widgets also pass through an application filter; they give null here
    // and their events go on untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (isVisible() && widget) {
        const QPointF local = static_cast<QMouseEvent*>(event)->localPos();
        move(widget->mapToGlobal(local.toPoint()) + pointerOffset());
    }
    // Moves over the HUD or its inner widget are swallowed; those over other widgets still reach
    // them.
    return widget && (widget == this || widget == CHudWidget::widget());
}
