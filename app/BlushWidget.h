// The blush swatches of the make-up panel: twelve unnamed colours in a grid of four by three.
// Only the colour is stored, not the row.
#pragma once

#include "ColorSamplerWidget.h"

class BlushWidget : public ColorSamplerWidget {
    Q_OBJECT
public:
    explicit BlushWidget(QWidget* parent = nullptr);
};
