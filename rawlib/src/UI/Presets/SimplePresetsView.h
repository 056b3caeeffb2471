#pragma once
// The plain tree of the user's settings presets (the import dialog's preset picker).

#include "IPresetsWidget.h"

#include <QTreeView>

class SimplePresetsView : public QTreeView, public IPresetsWidget
{
public:
    explicit SimplePresetsView(QWidget* parent);
};
