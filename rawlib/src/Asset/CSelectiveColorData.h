#pragma once
// The selective colour correction of one settings layer: six ranges at fixed hues and six spare
// ranges for hues the user picks, with their text form in the layer's "selective_color" option.

#include <QColor>
#include <QString>

class CSelectiveColorData
{
public:
    struct Range
    {
        double degree = 0;
        double hue = 0;
        double saturation = 0;
        double lightness = 0;
        double window = 20;
        double distance = 30;
        double saturationFalloff = 0.5;
        double valueFalloff = 0.15;
        int red = 255;
        int green = 255;
        int blue = 255;
        bool showMask = false;
    };
    enum { kRanges = 12, kFixedRanges = 6 };

    CSelectiveColorData();
    virtual ~CSelectiveColorData();

    virtual void setData(const QString& text);
    virtual QString data() const;
    virtual void initDefaults();

    int dataIndexForHue(double degree) const;
    int indexForHue(double degree) const;
    // A custom range (6 to 11) takes the colour and its hue as centre; other indexes change nothing.
    void setColor(int index, const QColor& color);

    Range& range(int i) { return m_ranges[i]; }
    const Range& range(int i) const { return m_ranges[i]; }

private:
    bool isDefault(int i) const;
    Range m_ranges[kRanges];
};
