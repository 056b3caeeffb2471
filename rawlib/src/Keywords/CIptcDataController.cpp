/*
 * Builds the one-level field tree from the display table and answers path lookups in it.
 * loadIptcData() empties the root if needed, creates a labelled node per key and hands them all to
 * doAddIptcData(), which brackets the change with the begin and end calls of the model. Those
 * calls do nothing until setView() has supplied a window, so the tree can be filled before or
 * after that.
 */
#include "Keywords/CIptcDataController.h"

#include "Keywords/CIptcData.h"
#include "Keywords/IptcDataDisplay.h"
#include "Keywords/KeywordServices.h"

#include <QStringList>

CIptcDataController::CIptcDataController() : m_root(new CIptcData(QString(), nullptr)) {}

CIptcDataController::~CIptcDataController()
{
    delete m_root;
}

CIptcData* CIptcDataController::getRoot()
{
    return m_root;
}

void CIptcDataController::setView(CIptcDataManagerWidget* view)
{
    m_view = view;
}

CIptcDataManagerWidget* CIptcDataController::view()
{
    return m_view;
}

CIptcData* CIptcDataController::findIptcData(QString path)
{
    // The leading ';' of a path gives an empty first part, which stands for the root and is
    // dropped: ";Headline" splits into "" and "Headline", and only "Headline" is searched below
    // the root.
    if (path.isEmpty())
        return m_root;
    QStringList parts = path.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (path.startsWith(QLatin1Char(';')))
        parts.removeFirst();
    return m_root->find(parts);
}

bool CIptcDataController::loadIptcData()
{
    // A second fill replaces the fields rather than listing each twice.
    if (m_root->childCount() > 0) {
        modelBeginReset();
        // This deletes the old nodes, so pointers to them from before a reload must not be used
        // afterwards.
        m_root->clearChildren();
        modelEndReset();
    }
    IptcDataDisplay display;
    QList<CIptcData*> nodes;
    for (const QString& key : display.properties()) {
        QString text = display.getDisplayName(key);
        if (text.isEmpty())
            text = key;
        const QString group = key == QLatin1String("Date") ? tr("Misc") : display.getGroupName(key);
        // The parent stays null here; addChild() sets it when the node enters the tree.
        auto* node = new CIptcData(key, nullptr);
        node->setDisplayLabel(group.isEmpty() ? text : group + QLatin1Char(':') + text);
        nodes.append(node);
    }
    doAddIptcData(m_root, nodes, -1);
    return true;
}

void CIptcDataController::doAddIptcData(CIptcData* parent, QList<CIptcData*>& items, int row)
{
    if (!parent || items.isEmpty())
        return;
    // The announced range has to match where addChildren() puts the nodes, so row must be -1 or
    // lie between 0 and the child count. With 3 children, two items and row -1, rows 3 to 4 are
    // announced.
    const int first = row == -1 ? parent->childCount() : row;
    modelBeginInsert(parent, first, first + items.size() - 1);
    parent->addChildren(items, row);
    modelEndInsert();
    modelChanged(parent);
}

void CIptcDataController::addChildIptcData() {}

bool CIptcDataController::saveIptcData()
{
    return true;
}

void CIptcDataController::modelBeginInsert(CIptcData* parent, int first, int last)
{
    if (m_view)
        KeywordServices::fieldsBeginInsert(m_view, parent, first, last);
}

void CIptcDataController::modelEndInsert()
{
    if (m_view)
        KeywordServices::fieldsEndInsert(m_view);
}

void CIptcDataController::modelBeginReset()
{
    if (m_view)
        KeywordServices::fieldsBeginReset(m_view);
}

void CIptcDataController::modelEndReset()
{
    if (m_view)
        KeywordServices::fieldsEndReset(m_view);
}

void CIptcDataController::modelChanged(CIptcData* node)
{
    if (m_view)
        KeywordServices::fieldChanged(m_view, node);
}
