#pragma once
// The conversion between two RGB matrix-shaper profiles, evaluated from tables: the input
// curves sampled at every 16-bit code, one 3x3 matrix through the connection space (in double:
// dark colours are small differences of large terms), and the output's reversed parametric
// curves sampled finely on the square root of their input (steep curves near black keep their
// precision there). It gives what lcms2's unoptimised float pipeline gives, to within a level,
// without a pow per sample. An output with tabulated curves is left to lcms2: it rounds their
// input to 16 bits, a staircase several levels high near black that no table of ours follows
// to the level.

#include <lcms2.h>

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class BImage;

class MatrixShaperLink
{
public:
    // Null unless both profiles are RGB matrix-shapers and the output's curves parametric.
    static std::unique_ptr<MatrixShaperLink> create(cmsHPROFILE input, cmsHPROFILE output);

    // One link per pair of profile names, built on first use and kept for the process;
    // null when the profiles cannot be loaded or are not matrix-shapers.
    static const MatrixShaperLink* shared(const QString& input, const QString& output);

    // `count` pixels of three 16-bit planes `plane` samples apart, in place.
    void applyPlanar(uint16_t* data, size_t count, size_t plane) const;
    // `count` interleaved 16-bit RGB pixels, in place.
    void applyInterleaved(uint16_t* rgb, size_t count) const;
    // A 16-bit BImage in place (planar or interleaved), its pad rows included.
    bool apply(BImage* image) const;

    static constexpr int kCurveSamples = 16384;

private:
    MatrixShaperLink() = default;
    inline void convert(uint16_t& r, uint16_t& g, uint16_t& b) const;
    // Four pixels of each plane, as convert() gives them.
    void convert4(uint16_t* r, uint16_t* g, uint16_t* b) const;

    std::vector<double> m_in[3]; // 65536 codes each
    double m_matrix[9];
    std::vector<float> m_out[3]; // kCurveSamples + 2 samples over sqrt(value) in [0, 1]
    bool m_inputLinear = false;
};
