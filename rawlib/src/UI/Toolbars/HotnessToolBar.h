#pragma once
// A tool bar that follows the hot version: it registers the version, its settings asset and its
// image master with its own requestor and hands their notices to the subclass, which is up to
// date with a new hot version when hotnessChanged returns.

#include "Asset/AssetRequestor.h"

#include <QToolBar>

class VersionAsset;

// A cast by name answers for the requestor side too.
Q_DECLARE_INTERFACE(AssetRequestor, "AssetRequestor")

class HotnessToolBar : public QToolBar, public AssetRequestor
{
    Q_OBJECT
    Q_INTERFACES(AssetRequestor)
public:
    explicit HotnessToolBar(QWidget* parent);
    ~HotnessToolBar() override;

    const AssetPtr<VersionAsset>& hotVersion() const { return m_hot; }

public Q_SLOTS:
    virtual void hotnessChanged(const AssetPtr<VersionAsset>& newhot);

private:
    AssetPtr<VersionAsset> m_hot;
};
