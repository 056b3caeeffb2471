#include "CKeyword.h"

CKeyword::CKeyword(QString name, CKeyword* parent, bool isPrivate)
    : m_name(name), m_isPrivate(isPrivate), m_parent(parent)
{
}

CKeyword::~CKeyword()
{
    qDeleteAll(m_children);
}

ITreeObject* CKeyword::child(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

void CKeyword::addChild(ITreeObject* child, int index)
{
    CKeyword* keyword = static_cast<CKeyword*>(child);
    if (!keyword)
        return;
    if (index < 0 || index >= m_children.size())
        m_children.append(keyword);
    else
        m_children.insert(index, keyword);
    keyword->m_parent = this;
    m_nameIndex.insert(keyword->m_name, keyword);
}

int CKeyword::row() const
{
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<CKeyword*>(this));
}
