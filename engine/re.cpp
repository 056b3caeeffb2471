// The engine's red-eye block (always empty) and the bicubic B-spline scaler.
#include "re.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>

// Hands out and frees a red-eye block whose list stays empty, and resizes 8-bit images with a
// cubic B-spline. The block from PrecalcRedEye owns a separately allocated list head, so it goes
// back through ReleaseDOCREBLOCK. Both scaling entry points check their arguments and pass a
// ScaleJob to scaleRegion, which weights a 4x4 source neighbourhood with BiCubicR. The threaded
// one splits the destination into four disjoint regions, so its threads share only read-only input
// and need no lock.
DOCREBLOCK *PrecalcRedEye(int, int, int, int, void *, int, int, int, void *, int)
{
    auto *block = static_cast<DOCREBLOCK *>(std::calloc(1, sizeof(DOCREBLOCK)));
    if (!block)
        return nullptr;
    block->pEyes = static_cast<DOCRELISTNODE *>(std::malloc(sizeof(DOCRELISTNODE)));
    if (!block->pEyes) {
        std::free(block);
        return nullptr;
    }
    // A walk from pNext that stops at the head visits no node.
    block->pEyes->pNext = block->pEyes;
    block->pEyes->pPrev = block->pEyes;
    block->iResult = 0;
    return block;
}

int RemoveRedEye(void *, int, int, int, int, void *, int)
{
    return 1;
}

void ReleaseDOCREBLOCK(void *block)
{
    if (!block)
        return;
    auto *b = static_cast<DOCREBLOCK *>(block);
    std::free(b->pEyes);
    std::free(b);
}

// Sums truncated cubes that cancel to zero from x = 2 on. BiCubicR(0) is 4/6 and BiCubicR(1) is
// (27 - 32 + 6) / 6 = 1/6, so even a same-size copy is smoothed.
double BiCubicR(double x)
{
    auto P = [](double t) { return t > 0 ? t * t * t : 0.0; };
    return (P(x + 2) - 4 * P(x + 1) + 6 * P(x) - 4 * P(x - 1)) / 6.0;
}

namespace {

struct ScaleJob {
    unsigned char *src;
    int srcWidth, srcHeight, srcStride, bytesPerPixel;
    unsigned char *dst;
    int dstWidth, dstHeight, dstStride;
    int x0, x1, y0, y1;  // destination region [x0, x1) x [y0, y1)
};

void scaleRegion(const ScaleJob &j)
{
    const int samples = j.bytesPerPixel == 4 ? 4 : 3;
    for (int jy = j.y0; jy < j.y1; ++jy) {
        const double sy = static_cast<double>(j.srcHeight) * jy / j.dstHeight;
        // The 64-bit product avoids int overflow. With 100 source and 250 destination rows, jy = 3
        // gives sy = 1.2, cy = 1 and dy = 0.2, so rows 0 to 3 are read.
        const int cy = static_cast<int>(static_cast<long long>(j.srcHeight) * jy / j.dstHeight);
        const double dy = sy - cy;
        for (int ix = j.x0; ix < j.x1; ++ix) {
            const double sx = static_cast<double>(j.srcWidth) * ix / j.dstWidth;
            const int cx = static_cast<int>(static_cast<long long>(j.srcWidth) * ix / j.dstWidth);
            const double dx = sx - cx;
            double sum[4] = {0, 0, 0, 0};
            for (int n = -1; n <= 2; ++n) {
                // Positions beyond the border repeat the edge row, which keeps the weights summing
                // to one.
                const int row = std::clamp(cy + n, 0, j.srcHeight - 1);
                const double wy = BiCubicR(n - dy);
                for (int m = -1; m <= 2; ++m) {
                    const int col = std::clamp(cx + m, 0, j.srcWidth - 1);
                    const double weight = BiCubicR(m - dx) * wy;
                    const unsigned char *p =
                        j.src + static_cast<size_t>(row) * j.srcStride + static_cast<size_t>(col) * j.bytesPerPixel;
                    for (int s = 0; s < samples; ++s)
                        sum[s] += p[s] * weight;
                }
            }
            unsigned char *out = j.dst + static_cast<size_t>(j.dstStride) * jy + static_cast<size_t>(j.bytesPerPixel) * ix;
            // The weights are non-negative and sum to one, so no clamp is needed; the cast drops
            // the fraction.
            for (int s = 0; s < samples; ++s)
                out[s] = static_cast<unsigned char>(static_cast<int>(sum[s]));
        }
    }
}

void *scaleThread(void *arg)
{
    scaleRegion(*static_cast<ScaleJob *>(arg));
    return nullptr;
}

// Positive sizes keep the divisions off zero and the clamp bounds in order.
bool validScale(unsigned char *src, int srcWidth, int srcHeight, unsigned char *dst, int dstWidth, int dstHeight)
{
    return src && dst && srcWidth > 0 && srcHeight > 0 && dstWidth > 0 && dstHeight > 0;
}

} // namespace

void BiCubicScale(unsigned char *src, int srcWidth, int srcHeight, int srcStride, int bytesPerPixel,
                  unsigned char *dst, int dstWidth, int dstHeight, int dstStride)
{
    if (!validScale(src, srcWidth, srcHeight, dst, dstWidth, dstHeight))
        return;
    scaleRegion({src, srcWidth, srcHeight, srcStride, bytesPerPixel, dst, dstWidth, dstHeight, dstStride, 0, dstWidth,
                 0, dstHeight});
}

int BiCubicScaleMT(unsigned char *src, int srcWidth, int srcHeight, int srcStride, int bytesPerPixel,
                   unsigned char *dst, int dstWidth, int dstHeight, int dstStride)
{
    if (!validScale(src, srcWidth, srcHeight, dst, dstWidth, dstHeight))
        return 0;
    auto *jobs = static_cast<ScaleJob *>(std::calloc(4, sizeof(ScaleJob)));
    if (!jobs)
        return -1;
    // An odd size gives the second half the extra pixel: width 5 splits into [0, 2) and [2, 5). At
    // width 1 the first half is empty and its loops do nothing.
    const int mx = dstWidth / 2, my = dstHeight / 2;
    const int xs[3] = {0, mx, dstWidth}, ys[3] = {0, my, dstHeight};
    pthread_t threads[4];
    int started = 0, result = 0;
    for (int q = 0; q < 4; ++q) {
        // q % 2 picks the column and q / 2 the row. Full image sizes go into each job, so the
        // quadrants meet without a seam.
        jobs[q] = {src, srcWidth, srcHeight, srcStride, bytesPerPixel, dst, dstWidth, dstHeight, dstStride,
                   xs[q % 2], xs[q % 2 + 1], ys[q / 2], ys[q / 2 + 1]};
        if (pthread_create(&threads[q], nullptr, scaleThread, &jobs[q]) != 0) {
            result = -2;
            break;
        }
        ++started;
    }
    // The threads read their records in jobs, so all started ones must end before it is freed.
    // After a failed start the remaining quadrants stay unwritten.
    for (int q = 0; q < started; ++q)
        pthread_join(threads[q], nullptr);
    std::free(jobs);
    return result;
}
