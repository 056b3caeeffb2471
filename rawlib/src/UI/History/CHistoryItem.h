#pragma once
// One entry of the settings history list; the root holds the entries and has no text.

#include <QList>
#include <QString>

class CHistoryItem
{
public:
    // A null text stands for the initial settings.
    explicit CHistoryItem(const QString& text = QString(), CHistoryItem* parent = nullptr)
        : text(text), parent(parent)
    {
    }
    CHistoryItem(const CHistoryItem&) = delete;
    CHistoryItem& operator=(const CHistoryItem&) = delete;
    virtual ~CHistoryItem() { qDeleteAll(children); }

    int row() const { return parent ? parent->children.indexOf(const_cast<CHistoryItem*>(this)) : 0; }

    QString text;
    CHistoryItem* parent;
    QList<CHistoryItem*> children;
};
