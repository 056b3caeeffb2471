/*
 * Builds two popup rows of six buttons and turns a click into one undoable settings command. Both
 * constructors go through setupPopup() and addButtons(), which stores each button's index in its
 * action; that index is the value written later. A click reaches triggered(), which hides the
 * popup and has push() hand the command to the Commander. m_target must be set before a click,
 * because with a null target the click is only logged.
 */
#include "UI/Organize/ThumbPopups.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
QString imagePath(const char* name)
{
    // Without globals the name stands alone and is looked up from the root of the file system.
    return (globals ? QString(globals->systemHome) : QString()) + QLatin1String(name);
}

void setupPopup(QWidget* popup, int alpha)
{
    popup->setWindowFlags(Qt::Popup);
    popup->hide();
    if (globals && globals->style)
        globals->style->applyTo(popup);
    // Read after the style has been applied, so only the background brush is replaced and the rest
    // of the palette stays.
    QPalette palette = popup->palette();
    palette.setBrush(QPalette::All, popup->backgroundRole(), QBrush(QColor(44, 44, 44, alpha)));
    popup->setPalette(palette);
}

QList<QToolButton*> addButtons(QWidget* popup, QHBoxLayout* layout, const QList<QIcon>& icons,
                               const QStringList& tips)
{
    QList<QToolButton*> buttons;
    // The count is fixed, so icons and tips must each hold at least six entries.
    for (int i = 0; i < 6; ++i) {
        auto* button = new QToolButton(popup);
        layout->addWidget(button);
        auto* action = new QAction(popup);
        action->setData(i);
        action->setIcon(icons[i]);
        action->setToolTip(tips[i]);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->resize(20, 15);
        // The slot is looked up by name at run time, so popup can be a plain QWidget pointer, but
        // its class must declare triggered(QAction*) as a slot.
        QObject::connect(button, SIGNAL(triggered(QAction*)), popup, SLOT(triggered(QAction*)));
        buttons << button;
    }
    return buttons;
}

void push(const DbID& target, const char* option, int value, const QString& text)
{
    Settings change(true);
    change.layerByID(0)->options->setInt(QLatin1String(option), 0, value);
    QList<DbID> versions{target};
    Commander::instance()->push(new BulkSettingsChangedCmd(versions, &change, text, QString()));
}
} // namespace

StarPopup::StarPopup(QWidget* parent) : QWidget(parent)
{
    setupPopup(this, 177);
    setWindowOpacity(0.9);
    setStyleSheet(QStringLiteral("QToolButton:hover,pressed {background-color: rgba(29,177,244,255);}QToolTip "
                                 "{background-color: #3D3D3D;color: #CCCCCC;border: 1px solid #3D3D3D;}"));
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_on = new QIcon(imagePath("/images/star_on.svg"));
    m_off = new QIcon(imagePath("/images/star_off.svg"));
    m_zero = new QIcon(imagePath("/images/action-star0-on.svg"));
    // Button 0 keeps the zero icon for good; show() changes only buttons 1 to 5.
    QList<QIcon> icons{*m_zero, *m_off, *m_off, *m_off, *m_off, *m_off};
    QStringList tips;
    for (int i = 0; i < 6; ++i)
        tips << tr("%1 star(s)").arg(i);
    m_buttons = addButtons(this, layout, icons, tips);
    setLayout(layout);
}

StarPopup::~StarPopup()
{
    // Deleting a child takes it off its parent's list, so the QWidget destructor does not delete
    // the buttons again. The actions are children of the popup and go with it.
    qDeleteAll(m_buttons);
    delete m_on;
    delete m_off;
    delete m_zero;
}

void StarPopup::show(int rating)
{
    // A rating of 3 lights buttons 1 to 3 and turns 4 and 5 off, whatever the previous target had
    // left there.
    for (int k = 1; k <= 5; ++k)
        m_buttons[k]->defaultAction()->setIcon(rating >= k ? *m_on : *m_off);
    // The class name is needed because show(int) hides the base class's show().
    QWidget::show();
}

QString StarPopup::undoText(int value) { return QStringLiteral("Rate %1 star(s)").arg(value); }

void StarPopup::triggered(QAction* action)
{
    if (m_target.isNull()) {
        qDebug() << "Star popup triggered with no target";
        return;
    }
    hide();
    // A null action counts as a rating of 0.
    const int value = action ? action->data().toInt() : 0;
    push(m_target, "rating", value, undoText(value));
}

void StarPopup::focusOutEvent(QFocusEvent* event)
{
    hide();
    QWidget::focusOutEvent(event);
}

void StarPopup::leaveEvent(QEvent* event)
{
    // Moving the pointer off the popup dismisses it without a change; LabelPopup has no such
    // handler.
    hide();
    QWidget::leaveEvent(event);
}

LabelPopup::LabelPopup(QWidget* parent) : QWidget(parent)
{
    setupPopup(this, 255);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The order must match colourName(): the position here is the label value that gets stored, so
    // yellow at position 2 is label 2.
    static const char* files[] = {"/images/action-nolabel.svg", "/images/action-red.svg",  "/images/action-yellow.svg",
                                  "/images/action-green.svg",   "/images/action-blue.svg", "/images/action-purple.svg"};
    QList<QIcon> icons;
    QStringList tips;
    for (int i = 0; i < 6; ++i) {
        m_icons << new QIcon(imagePath(files[i]));
        icons << *m_icons.last();
        tips << tr("Label: ") + colourName(i);
    }
    m_buttons = addButtons(this, layout, icons, tips);
    setLayout(layout);
}

LabelPopup::~LabelPopup()
{
    qDeleteAll(m_buttons);
    qDeleteAll(m_icons);
}

QString LabelPopup::colourName(int index)
{
    switch (index) {
    case 1:
        return tr("Red");
    case 2:
        return tr("Yellow");
    case 3:
        return tr("Green");
    case 4:
        return tr("Blue");
    case 5:
        return tr("Purple");
    // Covers 0 and any value outside 1 to 5.
    default:
        return tr("None");
    }
}

QString LabelPopup::undoText(int value) { return tr("Set Label: ") + colourName(value); }

void LabelPopup::triggered(QAction* action)
{
    if (m_target.isNull()) {
        qDebug() << "Label popup triggered with no target";
        return;
    }
    hide();
    // Caps the value at 5, the last colour that colourName() knows.
    const int value = std::min(5, action ? action->data().toInt() : 0);
    push(m_target, "label", value, undoText(value));
}

void LabelPopup::focusOutEvent(QFocusEvent* event)
{
    hide();
    QWidget::focusOutEvent(event);
}
