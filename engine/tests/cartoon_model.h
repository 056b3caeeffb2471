// A hand-made clip-art model for the tests of the classifier.
#pragma once

#include <cstring>

#include "cd_detect.h"

namespace cartoontest {

// One support vector per class over the built-in model's features, every range 0 to 2: class +1
// at the top of every range, class -1 at the bottom. The vectors are kept in `sv`, which must
// outlive the model.
inline cd_model twoVectorModel(float rho, float (&sv)[2][kCdFeatures + 1])
{
    cd_model m{};
    m.gamma = 0.5f;
    m.rho = rho;
    m.nSV = 2;
    m.nSVClass[0] = m.nSVClass[1] = 1;
    std::memcpy(m.features, cdBuiltinModel().features, sizeof m.features);
    m.lower = -1.0f;
    m.upper = 1.0f;
    sv[0][0] = 1.0f;
    sv[1][0] = -1.0f;
    for (int f = 0; f < kCdFeatures; ++f) {
        m.range[f][0] = 0.0f;
        m.range[f][1] = 2.0f;
        sv[0][1 + f] = 1.0f;
        sv[1][1 + f] = -1.0f;
    }
    m.sv = sv;
    return m;
}

}  // namespace cartoontest
