// The painted histogram: four translucent filled curves (red, green, blue, luminance) over a dark
// background. It keeps the last histogram obtained until the next successful fill or a clear.
#pragma once

#include "LMVPlatform.h"

#include <QFrame>
#include <QPolygon>

class QLMVPlatform;
class Ui_Histogram;
struct LMVCropSettings;

class Histogram : public QFrame {
public:
    explicit Histogram(QWidget* parent = nullptr);
    ~Histogram() override;

    void fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop);
    void clear();
    const LMV_HISTOGRAM& record() const { return m_histogram; }

    // The outline of one channel in a view of w by h pixels: the two bottom corners, then one
    // point per bin.
    static QPolygon curve(const uint8_t bins[256], int w, int h);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui_Histogram* ui;
    LMV_HISTOGRAM m_histogram;
};
