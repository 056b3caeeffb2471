/*
 * Edits a longer text and commits it when the editor loses focus or Return is pressed. The widget
 * filters its editor's events and reports a finished edit to the owning cell through editChanged;
 * the cell then compares the text with the stored value and commits only a difference. The
 * suggestion menu on the name label takes the same route through editFinished.
 */
#include "UI/Metadata/CMultiLinePropertyCell.h"

#include "Keywords/IptcDataDisplay.h"
#include "Asset/VersionAsset.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

PropertyCellMultiLineWidget::PropertyCellMultiLineWidget(QWidget* parent, const char*, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("PropertyCellMultiLineWidget"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // m_edit is a member by value, yet the layout makes it a child of this widget. That works
    // because members are destroyed before the base class deletes its children.
    layout->addWidget(&m_edit);
    m_edit.setObjectName(QStringLiteral("EXIFEdit"));
    m_edit.setAcceptRichText(false);
    m_edit.setTabChangesFocus(true);
    m_edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    m_edit.setLineWrapMode(QTextEdit::WidgetWidth);
    m_edit.setFocusPolicy(Qt::StrongFocus);
    m_edit.setFixedHeight(48);
    m_edit.installEventFilter(this);
}

PropertyCellMultiLineWidget::~PropertyCellMultiLineWidget()
{
    // Detached first, so that events sent while the editor is being destroyed no longer reach the
    // filter and, through it, the owning cell.
    m_edit.removeEventFilter(this);
}

bool PropertyCellMultiLineWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_edit)
        return QWidget::eventFilter(watched, event);
    // Every editor event clears the flag, so editChanged passes an edit on only after a focus loss
    // or a Return handled here.
    m_commitPending = false;
    switch (event->type()) {
    case QEvent::FocusOut:
        m_commitPending = true;
        m_edit.clearFocus();
        editChanged();
        return false;
    case QEvent::FocusIn:
        return false;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys go on to the editor as normal typing.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // The focus loss commits; only an editor without focus commits here, once.
        const bool hadFocus = m_edit.hasFocus();
        // When the editor has focus, this call sends FocusOut back through this filter, and that
        // nested pass does the commit.
        m_edit.clearFocus();
        if (!hadFocus) {
            m_commitPending = true;
            editChanged();
        }
        // Swallows the key, so no line break enters the text.
        return true;
    }
    default:
        event->setAccepted(false);
        return false;
    }
}

void PropertyCellMultiLineWidget::editChanged()
{
    if (m_commitPending && m_owner)
        m_owner->editFinished();
}

void PropertyCellMultiLineWidget::forceClearFocus()
{
    m_edit.clearFocus();
}

CMultiLinePropertyCell::CMultiLinePropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : m_key(key), m_display(display)
{
    m_name = makeNameLabel(key, display, parent, Qt::AlignRight | Qt::AlignTop);
    m_name->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_name, &QWidget::customContextMenuRequested, this, &CMultiLinePropertyCell::contextMenuRequested);
    m_value = new PropertyCellMultiLineWidget(parent, "");
    m_value->setOwner(this);
    m_value->hide();
}

CMultiLinePropertyCell::~CMultiLinePropertyCell()
{
    delete m_name;
    delete m_value;
}

QWidget* CMultiLinePropertyCell::propertyWidget() const
{
    return m_name;
}

QWidget* CMultiLinePropertyCell::valueWidget() const
{
    return m_value;
}

void CMultiLinePropertyCell::clearFocus()
{
    m_value->forceClearFocus();
}

void CMultiLinePropertyCell::update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    m_version = version;
    QString text;
    // No version means an empty, locked editor; getDisplayValue is not asked.
    if (version.isNull())
        m_readOnly = true;
    else
        text = display.getDisplayValue(m_key, version);
    const bool blocked = m_value->blockSignals(true);
    m_value->show();
    m_value->editor()->setPlainText(text);
    m_value->editor()->setToolTip(text);
    m_value->editor()->setReadOnly(m_readOnly);
    m_value->blockSignals(blocked);
}

void CMultiLinePropertyCell::editFinished()
{
    if (m_readOnly || m_version.isNull() || !m_display)
        return;
    const QString text = m_value->editor()->toPlainText();
    // Focus passing through an untouched field ends here and creates no edit.
    if (text == m_display->getDisplayValue(m_key, m_version))
        return;
    commit(m_display, m_key, m_version, text);
}

void CMultiLinePropertyCell::applySuggestion(const QString& text)
{
    QTextEdit* editor = m_value->editor();
    const QString old = editor->toPlainText();
    // "lake" with the suggestion "sunset" becomes "lake, sunset"; an empty field takes the
    // suggestion alone.
    editor->setPlainText(old.isEmpty() ? text : old + QStringLiteral(", ") + text);
    editor->document()->setModified(true);
    // Called directly, since choosing from the menu need not move the focus out of the editor.
    editFinished();
}

void CMultiLinePropertyCell::contextMenuRequested(QPoint)
{
    if (m_readOnly || !m_value->isVisible() || m_version.isNull() || !m_version->valid())
        return;
    const QString chosen = chooseSuggestion(m_display, m_key, m_version);
    if (!chosen.isEmpty())
        applySuggestion(chosen);
}
