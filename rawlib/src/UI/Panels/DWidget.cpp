/*
 * Header clicks become signals that the panel turns into state: setOpen() and setPinned() store
 * the choice under the panel's settings key, change the body or frame, and write the state back to
 * the header's buttons. Writing back uses setChecked(), which does not emit clicked, so the round
 * ends there. openOrClose() does the layout work without touching the settings. The key is built
 * from the settings group and object name, so both belong in place before a value is saved or
 * read.
 */
#include "UI/Panels/DWidget.h"
#include "ui_DWidgetHeader.h"

#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Kit/KestravonStyle.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

const char* const PinnedSizeKey = "/PinnedSize";
const char* const PinnedKey = "/Pinned";
const char* const OpenedKey = "/Opened";
const char* const PinnedOrderKey = "/PinnedOrder";

// ---- header ----

DWidgetHeader::DWidgetHeader(QWidget* parent) : QFrame(parent), m_ui(new Ui::DWidgetHeader)
{
    m_ui->setupUi(this);
    m_ui->caption->setObjectName(QStringLiteral("dwidget_header_label"));
    connect(m_ui->dwidget_disclose, &QToolButton::clicked, this, &DWidgetHeader::openStateChanged);
    connect(m_ui->dwidget_pin, &QToolButton::clicked, this, &DWidgetHeader::pinnedStateChanged);
}

DWidgetHeader::~DWidgetHeader()
{
    delete m_ui;
}

void DWidgetHeader::setOpen(bool open)
{
    m_ui->dwidget_disclose->setChecked(open);
}

void DWidgetHeader::setPinned(bool pinned)
{
    m_ui->dwidget_pin->setChecked(pinned);
}

void DWidgetHeader::hidePin(bool hide)
{
    m_ui->dwidget_pin->setVisible(!hide);
}

void DWidgetHeader::addExtraTitleWidget(QWidget* widget)
{
    if (!widget)
        return;
    // Reparenting hides a widget in Qt, hence the show() at the end.
    widget->setParent(this);
    if (globals && globals->style)
        widget->setPalette(globals->style->palette());
    m_ui->horizontalLayout->insertWidget(3, widget);
    m_titleWidget = widget;
    widget->show();
}

void DWidgetHeader::setTitleText(const QString& text)
{
    m_ui->caption->setText(text);
}

QString DWidgetHeader::titleText() const
{
    return m_ui->caption->text();
}

void DWidgetHeader::setFont(const QFont& font)
{
    m_ui->caption->setFont(font);
}

void DWidgetHeader::setVisibilityForDisclose(bool visible)
{
    m_ui->dwidget_disclose->setVisible(visible);
    m_ui->caption->setVisible(visible);
    if (m_titleWidget)
        m_titleWidget->setVisible(visible);
    // Remembered for mousePressEvent(), since a hidden caption keeps its geometry and would still
    // take presses.
    m_disclosureHidden = !visible;
}

void DWidgetHeader::mousePressEvent(QMouseEvent* event)
{
    if (m_disclosureHidden || !m_ui->caption->geometry().contains(event->pos()))
        return;
    // toggle() emits toggled but not clicked, so the signal is sent by hand for the panel to
    // follow.
    m_ui->dwidget_disclose->toggle();
    emit openStateChanged(m_ui->dwidget_disclose->isChecked());
}

// ---- panel ----

DWidget::DWidget(QWidget* parent, const char* name, Qt::WindowFlags flags, QWidget* titleWidget)
    : QFrame(parent, flags), m_mainLayout(new QVBoxLayout(this)), m_header(new DWidgetHeader(this))
{
    setObjectName(QString::fromUtf8(name ? name : ""));
    if (titleWidget)
        m_header->addExtraTitleWidget(titleWidget);
    m_mainLayout->insertWidget(0, m_header);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    connect(m_header, &DWidgetHeader::openStateChanged, this, &DWidget::setOpen);
    connect(m_header, &DWidgetHeader::pinnedStateChanged, this, &DWidget::setPinned);
    m_header->setTitleText(tr("testing"));
    m_body = new QFrame(this);
    m_body->setProperty("underline", true);
    auto* bodyLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_body);
    m_placeholder = new QLabel(m_body);
    bodyLayout->addWidget(m_placeholder);
    m_content = m_placeholder;
    m_mainLayout->insertWidget(1, m_body);
    m_body->setLineWidth(1);
    // Bypasses setOpen() so that building a panel writes no setting. The header and body must
    // exist by now.
    openOrClose(true);
}

DWidget::~DWidget()
{
    // A panel destroyed while still pinned stores its last size here, as no unpinning has done it.
    if (m_pinned)
        writePinnedSize();
}

// Puts the content in place of the placeholder and takes the caption from its object name, so that
// name must be set before the call.
void DWidget::setWidget(QWidget* widget)
{
    if (!widget)
        return;
    // The label goes on the first call; clearing the pointer keeps a later call from deleting it
    // twice.
    if (m_placeholder) {
        delete m_placeholder;
        m_placeholder = nullptr;
    }
    m_content = widget;
    m_header->setTitleText(widget->objectName());
    m_header->setFont(QFont(QStringLiteral("Lucida Grande"), 14));
    const QString heading = globals && globals->style ? globals->style->headingFont() : QString();
    m_header->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(heading));
    setFont(QFont(QStringLiteral("Lucida Grande"), 11, 50));
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_body->layout()->addWidget(widget);
    // A settings form learns the panel it sits in.
    GlobalsServices::attachSettingsFormPanel(widget, this);
}

QWidget* DWidget::widget()
{
    return m_content;
}

QWidget* DWidget::titleWidget() const
{
    return m_header->titleWidget();
}

void DWidget::setTitleWidget(QWidget* widget)
{
    if (widget)
        m_header->addExtraTitleWidget(widget);
}

void DWidget::hidePin(bool hide)
{
    m_header->hidePin(hide);
}

void DWidget::setVisibilityForDisclose(bool visible)
{
    m_header->setVisibilityForDisclose(visible);
    if (m_content)
        m_content->setVisible(visible);
}

void DWidget::setOpen(bool opened)
{
    saveOpenedState(opened);
    openOrClose(opened);
}

void DWidget::openOrClose(bool open)
{
    if (open) {
        m_body->setLineWidth(1);
        m_body->show();
        setSizePolicy(QSizePolicy::Preferred, m_fixedHeightWhenOpen ? QSizePolicy::Fixed : QSizePolicy::Expanding);
        // Closing fixes both height limits to the header's height, so opening has to lift both or
        // the panel would stay that low.
        setMaximumHeight(16777215);
        setMinimumHeight(0);
    } else {
        m_body->setLineWidth(m_pinned ? 0 : 1);
        m_body->hide();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(m_header->height());
    }
    m_header->setOpen(open);
    m_opened = open;
    updateGeometry();
    emit sizeChanged(this);
}

void DWidget::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Applied again on showing, because a panel closed earlier took its height from the header as
    // it was then, perhaps before any layout.
    openOrClose(m_opened);
}

void DWidget::setFixedHeightWhenOpen(bool on)
{
    m_fixedHeightWhenOpen = on;
    openOrClose(m_opened);
}

void DWidget::setPinned(bool pinned)
{
    // Unpinning twice is dropped, which keeps an unpinned size from overwriting the stored one.
    // Pinning again runs through and restores the size once more.
    if (pinned == m_pinned && !pinned)
        return;
    savePinnedState(pinned);
    if (auto* tree = qobject_cast<QTreeView*>(m_content))
        tree->setVerticalScrollBarPolicy(pinned ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_pinned = pinned;
    m_header->setPinned(pinned);
    // Stored before the signal, while the panel still has its pinned size; receivers may move or
    // resize it.
    if (!pinned)
        writePinnedSize();
    // The parameter hides the signal of the same name, so this-> is needed.
    emit this->pinned(this, pinned);
    // Comes after the signal, so that the stored size is applied last, over what the receivers
    // did.
    if (pinned)
        restorePinnedSize();
}

QSize DWidget::sizeHint() const
{
    // Content held to zero height reduces the hint to 1 by 1, without the room the header would
    // ask for.
    if (m_content && m_content->maximumHeight() == 0)
        return QSize(1, 1);
    return QFrame::sizeHint();
}

QString DWidget::settingsKey() const
{
    // With the group Dock and the name Tone the key is LastRun/Dock/Tone, and the pinned flag sits
    // at LastRun/Dock/Tone/Pinned. An unnamed panel borrows its content's name, so setWidget() can
    // change its key.
    QString name = objectName();
    if (name.isEmpty() && m_content)
        name = m_content->objectName();
    return QStringLiteral("LastRun/") + settingsGroup.toQString() + QStringLiteral("/") + name;
}

void DWidget::savePinnedOrder(int order)
{
    if (globals)
        globals->settings.setValue(settingsKey() + QLatin1String(PinnedOrderKey), order);
}

int DWidget::getSavedPinnedOrder(int defaultOrder)
{
    // -1 for none; the order of a few pinned panels.
    return globals ? lmv::readWhole(globals->settings, settingsKey() + QLatin1String(PinnedOrderKey), defaultOrder, -1,
                                    999)
                   : defaultOrder;
}

void DWidget::savePinnedState(bool pinned)
{
    if (globals)
        globals->settings.setValue(settingsKey() + QLatin1String(PinnedKey), pinned);
}

bool DWidget::getSavedPinnedState()
{
    return globals && lmv::readFlag(globals->settings, settingsKey() + QLatin1String(PinnedKey), false);
}

void DWidget::saveOpenedState(bool opened)
{
    if (globals)
        globals->settings.setValue(settingsKey() + QLatin1String(OpenedKey), opened);
}

bool DWidget::getSavedOpenedState()
{
    // Without globals a panel counts as open, matching the state the constructor sets.
    return !globals || lmv::readFlag(globals->settings, settingsKey() + QLatin1String(OpenedKey), true);
}

void DWidget::writePinnedSize()
{
    if (globals)
        globals->settings.setValue(settingsKey() + QLatin1String(PinnedSizeKey), size());
}

void DWidget::restorePinnedSize()
{
    if (!globals)
        return;
    const QSize s = lmv::readSize(globals->settings, settingsKey() + QLatin1String(PinnedSizeKey), QSize(0, 0),
                                  QSize(0, 0),
                                  lmv::largestWindow());
    // A size of 0 by 0, the fallback passed above, fails this test and leaves the panel as it is.
    if (s.width() > 0 && s.height() > 0)
        resize(s);
}
