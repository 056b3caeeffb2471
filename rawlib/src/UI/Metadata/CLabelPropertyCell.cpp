/*
 * Shows one display value as selectable text; both widgets belong to the cell, which deletes them.
 */
#include "UI/Metadata/CLabelPropertyCell.h"

#include "Keywords/IptcDataDisplay.h"

#include <QLabel>

CLabelPropertyCell::CLabelPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent) : m_key(key)
{
    m_name = makeNameLabel(key, display, parent, Qt::AlignRight | Qt::AlignVCenter);
    m_value = new QLabel(QString(), parent);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_value->setFixedHeight(16);
    m_value->hide();
}

CLabelPropertyCell::~CLabelPropertyCell()
{
    delete m_name;
    delete m_value;
}

QWidget* CLabelPropertyCell::propertyWidget() const
{
    return m_name;
}

QWidget* CLabelPropertyCell::valueWidget() const
{
    return m_value;
}

void CLabelPropertyCell::update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    // A null version is never passed to getDisplayValue; it blanks the text and the tooltip, so
    // nothing of the previous version lingers. The tooltip repeats the value for columns too
    // narrow to show it.
    const QString text = version.isNull() ? QString() : display.getDisplayValue(m_key, version);
    m_value->show();
    m_value->setText(text);
    m_value->setToolTip(text);
}
