/*
 * Shows a titled group whose grid can be folded away, and turns mouse input into requests. A press
 * never changes the state here: it emits a signal, and the owner answers with setExpanded() or
 * setSelected(). Selection and category marks are dynamic properties for the style sheet to match.
 */
#include "ThumbnailGroup.h"

#include "CategoryBroadcaster.h"
#include "ThumbnailGroupForm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

ThumbnailGroup::ThumbnailGroup(QWidget* parent) : QGroupBox(parent), ui(new Ui_ThumbnailGroup)
{
    ui->setupUi(this);
    // The form starts out checked, so the group is folded explicitly.
    collapse();
}

ThumbnailGroup::~ThumbnailGroup() { delete ui; }

void ThumbnailGroup::addPreviewItem(QWidget* tile)
{
    // The item count gives the next cell: with four tiles present, the fifth goes to row 2, column
    // 0. This holds only while the grid has no gaps.
    const int n = ui->gridLayout->count();
    ui->gridLayout->addWidget(tile, n / 2, n % 2);
}

void ThumbnailGroup::reposition()
{
    QList<QWidget*> widgets;
    for (int i = 0; i < ui->gridLayout->count(); ++i)
        if (QWidget* w = ui->gridLayout->itemAt(i)->widget())
            widgets.append(w);
    // takeAt() hands over the layout item, not the widget, so deleting the item leaves the tile
    // alive to be added again.
    while (QLayoutItem* item = ui->gridLayout->takeAt(0))
        delete item;
    for (QWidget* w : widgets)
        addPreviewItem(w);
}

void ThumbnailGroup::toggleGridVisibility(bool visible) { ui->contentsFrame->setVisible(visible); }

void ThumbnailGroup::setExpanded(bool expanded)
{
    ui->verticalLayout->setContentsMargins(expanded ? m_expandedMargins : m_collapsedMargins);
    ui->contentsFrame->setVisible(expanded);
    setChecked(expanded);
    if (m_applyButton)
        m_applyButton->setEnabled(true);  // a checkable group box disables its children when unchecked
}

void ThumbnailGroup::setSelected(bool flag)
{
    // A style sheet does not reevaluate property selectors when a property changes, so the widget
    // is repolished.
    setProperty("itemSelected", flag);
    repolish();
}

void ThumbnailGroup::setIsCategoryItem(bool flag)
{
    setProperty("categoryItem", flag);
    repolish();
    if (!flag)
        return;
    m_applyButton = new QPushButton(this);
    m_applyButton->setWhatsThis(tr("Apply button"));
    m_applyButton->setToolTip(tr("<p>Click to apply the Scene Detection Preset</p>"));
    m_applyButton->resize(20, 20);
    m_applyButton->setIcon(QIcon(QStringLiteral(":/Style/Images/play-orange.svg")));
    m_applyButton->setStyleSheet(QStringLiteral("background:transparent"));
    m_applyButton->setEnabled(true);
    m_applyButton->show();
    // The button is in no layout: it is raised above the others and placed at the right edge by
    // hand, here and on each resize. At width 400 it sits at x = 380.
    m_applyButton->raise();
    m_applyButton->move(width() - m_applyButton->width(), 0);
    connect(m_applyButton, &QPushButton::clicked, this, &ThumbnailGroup::requestCategoryPreset);
    connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, this,
            [this](QSharedPointer<Preset> imagePreset, QSharedPointer<Preset> categoryPreset) {
                // Compares the pointers, not the presets' contents; two null pointers do not count
                // as a match.
                setProperty("categoryMatches", !imagePreset.isNull() && imagePreset == categoryPreset);
                repolish();
            });
}

void ThumbnailGroup::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
}

void ThumbnailGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
}

void ThumbnailGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    if (m_applyButton)
        m_applyButton->move(width() - m_applyButton->width(), 0);
}

void ThumbnailGroup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QStyle::SubControl hit =
        style()->hitTestComplexControl(QStyle::CC_GroupBox, &option, event->localPos().toPoint(), this);
    event->accept();
    // Emits the opposite of the current state but leaves the check mark alone until setExpanded()
    // arrives.
    if (hit == QStyle::SC_GroupBoxCheckBox)
        emit expandedChanged(!isChecked());
    else
        emit selected();
}

void ThumbnailGroup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The base class is not called, because QGroupBox would toggle the check mark itself on
    // release.
    event->accept();
}

void ThumbnailGroup::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Qt sends this in place of the second press. On the title the first press selects and this
    // one toggles; on the indicator both ask for a toggle.
    emit expandedChanged(!isChecked());
}
