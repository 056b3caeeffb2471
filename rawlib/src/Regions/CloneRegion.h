#pragma once
// The clone part of a region: a source offset and a composition mode, with its XMP keys and its
// per-kind preference.

#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QPoint>
#include <QString>

class ICloneRegion
{
public:
    // An int underneath: preferences and packets can hold any number, which must stay a value
    // of the type (an unknown mode has no limits).
    enum eCompositionMode : int { Clone = 0, Heal = 1, Blemish = 2 };
    virtual ~ICloneRegion() = default;
    virtual QPoint offset() const = 0;
    virtual void setOffset(QPoint offset) = 0;
    virtual eCompositionMode compositionMode() const = 0;
    virtual void setCompositionMode(eCompositionMode mode) = 0;
    virtual void swapOffset() = 0;
};

class CloneRegionBase : public ICloneRegion
{
public:
    CloneRegionBase() = default;
    explicit CloneRegionBase(const CloneRegionBase* other);

    QPoint offset() const override { return m_offset; }
    void setOffset(QPoint offset) override { m_offset = offset; }
    eCompositionMode compositionMode() const override { return m_mode; }
    void setCompositionMode(eCompositionMode mode) override { m_mode = mode; }

    // The mode kept in the preferences group "regions/" + word.
    void loadPrefs(const char* word);
    void savePrefs(const char* word) const;

protected:
    QPoint m_offset{50, 50};
    eCompositionMode m_mode = Clone;
};

class CloneRegionXmpSerializer
{
public:
    static bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns, ICloneRegion* region);
    static bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns, ICloneRegion* region);
};
