#pragma once
// The interface of tree nodes whose children are written and rebuilt with them (keywords and
// metadata fields).

#include <QObject>

class ITreeObject : public QObject {
    Q_OBJECT
public:
    ~ITreeObject() override = default;
    virtual int childCount() const = 0;
    virtual ITreeObject* child(int index) const = 0;
    virtual void addChild(ITreeObject* child, int index) = 0;
    virtual int row() const = 0;
    virtual ITreeObject* parent() const = 0;
};
