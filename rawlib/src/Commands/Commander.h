#pragma once
// The process-wide command stack and the hub of the hot version: the version the user works on.
// The undo stack's commands join with the command work; so far it carries the hot version.

#include "Asset.h"

#include <QObject>

class VersionAsset;

class BUndoStack : public QObject
{
    Q_OBJECT
public:
    explicit BUndoStack(QObject* parent = nullptr) : QObject(parent) {}
};

class Commander : public BUndoStack
{
    Q_OBJECT
public:
    // Made on first use.
    static Commander* instance();
    static Commander* s_instance;

    AssetPtr<VersionAsset> hotVersion() const { return m_hot; }
    // Makes the version hot and announces it when it differs from the hot one.
    void setHotness(const AssetPtr<VersionAsset>& version);

Q_SIGNALS:
    void hotnessChanged(const AssetPtr<VersionAsset>& version);

private:
    Commander() = default;
    AssetPtr<VersionAsset> m_hot;
};
