// The skin-toning swatches of the make-up panel: five named foundation colours, one row each;
// the row is the stored skin-toning type.
#pragma once

#include "ColorSamplerWidget.h"

class FoundationWidget : public ColorSamplerWidget {
    Q_OBJECT
public:
    explicit FoundationWidget(QWidget* parent = nullptr);
};
