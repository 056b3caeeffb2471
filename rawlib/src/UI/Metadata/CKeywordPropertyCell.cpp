/*
 * Wraps a KeywordSettingsWidget as a grid row and hands it the version the EXIF panel shows. The
 * read-only flag is only stored by setReadOnly and reaches the editor in update, so the two are
 * called in that order.
 */
#include "UI/Metadata/CKeywordPropertyCell.h"

#include "UI/Metadata/KeywordSettingsWidget.h"
#include "Asset/VersionAsset.h"

#include <QLabel>

CKeywordPropertyCell::CKeywordPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : m_key(key), m_display(display)
{
    m_name = makeNameLabel(key, display, parent, Qt::AlignRight | Qt::AlignTop);
    m_name->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_name, &QWidget::customContextMenuRequested, this, &CKeywordPropertyCell::contextMenuRequested);
    m_value = new KeywordSettingsWidget(key, parent, "");
    m_value->setFixedHeight(60);
    m_value->setSingleVersionMode(true);
    m_value->hide();
}

CKeywordPropertyCell::~CKeywordPropertyCell()
{
    delete m_name;
    delete m_value;
}

QWidget* CKeywordPropertyCell::propertyWidget() const
{
    return m_name;
}

QWidget* CKeywordPropertyCell::valueWidget() const
{
    return m_value;
}

void CKeywordPropertyCell::clearFocus()
{
    m_value->forceClearFocus();
}

void CKeywordPropertyCell::update(IptcDataDisplay&, const AssetPtr<VersionAsset>& version)
{
    m_version = version;
    // Without a version the stored flag itself is forced to read-only, which also shuts the
    // suggestion menu until setReadOnly is called again.
    if (version.isNull()) {
        m_value->clearKeywordsFromEdit();
        m_readOnly = true;
    } else {
        m_value->versionHover(version);
    }
    m_value->show();
    m_value->keywordEdit()->setReadOnly(m_readOnly);
}

void CKeywordPropertyCell::contextMenuRequested(QPoint)
{
    if (m_readOnly || !m_value->isVisible() || m_version.isNull() || !m_version->valid())
        return;
    // An empty answer means nothing was picked, and no keyword is added.
    const QString chosen = chooseSuggestion(m_display, m_key, m_version);
    if (!chosen.isEmpty())
        m_value->addKeyword(chosen);
}
