#pragma once
// The library's own colour engine: a transform between two matrix-and-curve RGB profiles
// done with one 3x3 matrix and the two profiles' curve tables. Shared by any number of
// threads at once; refuses any other chain by throwing, so that lcms2 takes over.

#include "ICCManager/ICCManager.h"

class DorrinIccTransform : public ICCTransform
{
public:
    DorrinIccTransform(QSharedPointer<ICCProfile>* profiles, int count, int flags);

    bool Apply(BImage* image, volatile bool& cancel, int, int, bool, int stripe) override;
    bool ApplyToQImage(BImage* source, QImage* target, volatile bool& cancel, int, int, bool, int stripe) override;
    bool ApplyToQImage(QImage* image, volatile bool& cancel, int, int, bool, int stripe) override;
    bool Apply8(BImage*, uint8_t*, int, volatile bool& cancel, int, int, bool, int) override;
    int getType() const override { return CM_DORRIN; }
    bool sharedTransforms() const override { return true; }
    void releaseTransform() override {}

    FMatrixType m_matrix{};
    int m_mode = -1;
};
