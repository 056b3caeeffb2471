/*
 * Edits a one-line value and commits it when the line edit reports that editing has finished.
 * update remembers the version and shows its value; lineEditEditingFinished compares against that
 * same version, so the two must stay in step. The read-only state lives in the line edit itself,
 * not in a flag of the cell.
 */
#include "UI/Metadata/CSingleLinePropertyCell.h"

#include "Keywords/IptcDataDisplay.h"
#include "Asset/VersionAsset.h"

#include <QLabel>
#include <QLineEdit>

CSingleLinePropertyCell::CSingleLinePropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : m_key(key), m_display(display)
{
    m_name = makeNameLabel(key, display, parent, Qt::AlignRight | Qt::AlignVCenter);
    m_name->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_name, &QWidget::customContextMenuRequested, this, &CSingleLinePropertyCell::contextMenuRequested);
    m_edit = new QLineEdit(parent);
    m_edit->setFixedHeight(16);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_edit->setFocusPolicy(Qt::StrongFocus);
    // Fires on Return and on focus loss, so clearFocus can also lead to a commit.
    connect(m_edit, &QLineEdit::editingFinished, this, &CSingleLinePropertyCell::lineEditEditingFinished);
    connect(m_edit, &QLineEdit::textChanged, this, &CSingleLinePropertyCell::lineEditTextChanged);
    m_edit->hide();
}

CSingleLinePropertyCell::~CSingleLinePropertyCell()
{
    delete m_name;
    delete m_edit;
}

QWidget* CSingleLinePropertyCell::propertyWidget() const
{
    return m_name;
}

QWidget* CSingleLinePropertyCell::valueWidget() const
{
    return m_edit;
}

void CSingleLinePropertyCell::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

void CSingleLinePropertyCell::clearFocus()
{
    m_edit->clearFocus();
}

void CSingleLinePropertyCell::update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    m_version = version;
    QString text;
    // Overrides an earlier setReadOnly(false), as there is nothing to write to.
    if (version.isNull())
        m_edit->setReadOnly(true);
    else
        text = display.getDisplayValue(m_key, version);
    // Filling in a value is not an edit, so the line edit's signals stay off meanwhile.
    const bool blocked = m_edit->blockSignals(true);
    m_edit->show();
    m_edit->setText(text);
    m_edit->setToolTip(text);
    m_edit->setCompleter(nullptr);
    m_edit->blockSignals(blocked);
}

void CSingleLinePropertyCell::lineEditEditingFinished()
{
    // A field can also lose focus while it is locked or has no version; nothing is written then.
    if (m_edit->isReadOnly() || m_version.isNull() || !m_display)
        return;
    // Compared unsimplified: a change of white space alone is written, simplified.
    if (m_edit->text() == m_display->getDisplayValue(m_key, m_version))
        return;
    // Typing "  New   York " commits "New York": the ends are trimmed and inner runs of white
    // space become one space.
    commit(m_display, m_key, m_version, m_edit->text().simplified());
    m_edit->setModified(false);
}

void CSingleLinePropertyCell::lineEditTextChanged(QString) {}

void CSingleLinePropertyCell::applySuggestion(const QString& text)
{
    const QString old = m_edit->text();
    // "lake" plus "sunset" gives "lake, sunset", while an empty field takes the suggestion without
    // a comma.
    m_edit->setText(old.isEmpty() ? text : old + QStringLiteral(", ") + text);
    m_edit->setModified(true);
    // setText does not emit editingFinished, so the commit is started by hand.
    lineEditEditingFinished();
}

void CSingleLinePropertyCell::contextMenuRequested(QPoint)
{
    // The same conditions as for typing apply, and the field must also be visible and the version
    // valid.
    if (m_edit->isReadOnly() || !m_edit->isVisible() || m_version.isNull() || !m_version->valid())
        return;
    const QString chosen = chooseSuggestion(m_display, m_key, m_version);
    if (!chosen.isEmpty())
        applySuggestion(chosen);
}
