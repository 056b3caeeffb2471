/*
 * Wraps a ShortcutSettingsEditor with buttons, passing text straight through to it. When the
 * widget sits in a tree view, acceptButton() pushes the text through the view's delegate into the
 * model and then closes the cell editor.
 */
#include "UI/Panels/CShortcutWidget.h"

#include "UI/Panels/CHudWidget.h"
#include "UI/Panels/CIconButton.h"
#include "UI/Preferences/ShortcutSettingsEditor.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QIcon>
#include <QTreeView>

// A tree view parents its cell editors to its viewport, so the view is the grandparent. Elsewhere
// the cast gives null and no accept button is made.
CShortcutWidget::CShortcutWidget(QWidget* parent)
    : QWidget(parent), m_editor(new ShortcutSettingsEditor(this, false)),
      m_treeView(qobject_cast<QTreeView*>(parent ? parent->parent() : nullptr))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_editor, 100);
    if (m_treeView) {
        m_accept = new CIconButton(this);
        m_accept->setIcon(QIcon(hudimages::path(QStringLiteral("floatAccept.png"))));
        layout->addWidget(m_accept);
        connect(m_accept, &QAbstractButton::clicked, this, &CShortcutWidget::acceptButton);
    }
    m_clear = new CIconButton(this);
    m_clear->setIcon(hudimages::svgIcon(QStringLiteral("floatClose.svg"), QSize(13, 13)));
    layout->addWidget(m_clear);
    connect(m_clear, &QAbstractButton::clicked, this, &CShortcutWidget::clear);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to this widget goes on to the key field.
    setFocusProxy(m_editor);
}

void CShortcutWidget::setText(QString text)
{
    m_editor->setText(text);
}

QString CShortcutWidget::text() const
{
    return m_editor->text();
}

void CShortcutWidget::clear()
{
    m_editor->clear();
}

void CShortcutWidget::acceptButton()
{
    if (!m_treeView)
        return;
    const QModelIndex index = m_treeView->currentIndex();
    QAbstractItemDelegate* delegate = m_treeView->itemDelegate(index);
    if (!delegate)
        return;
    // The delegate must not react to this widget's events while it stores the value, so its filter
    // is off for that call.
    removeEventFilter(delegate);
    delegate->setModelData(this, m_treeView->model(), index);
    installEventFilter(delegate);
    m_treeView->closePersistentEditor(index);
}
