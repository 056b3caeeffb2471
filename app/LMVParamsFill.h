// How the main window hands a panel the current image's parameter stack and takes the panel's
// settings back. A panel derives from GenericToolWidget first and from this second; the main
// window finds it with a dynamic_cast of the sender of changed(bool), hence the virtual base.
#pragma once

class QLMVParams;
struct LMVDetector;

class LMVParamsFill {
public:
    virtual ~LMVParamsFill() = default;
    // Writes only the fields the panel owns; every other field stays as it came in.
    virtual void fillParams(QLMVParams* stack) = 0;
    // Sets the controls without emitting changed.
    virtual void readParams(const QLMVParams* stack) = 0;
    // Adjusts the controls from the detection results, without emitting changed.
    virtual void postApply(QLMVParams* stack, LMVDetector* detector) = 0;
};

#include <QObject>
Q_DECLARE_INTERFACE(LMVParamsFill, "com.orvalis.LumivantOmnis.LMVParamsFill/1.0")
