#pragma once
// One page of the batch output settings: edits one group of fields of an output record. The
// page stays silent towards its dialog until the dialog adopts it and sets `dialog`.

#include "Asset/OutputFormat.h"

#include <QWidget>

class SettingsDialog;

class SettingsBase : public QWidget
{
public:
    SettingsBase(OutputFormat::types type, QWidget* parent) : QWidget(parent), type(type) {}
    virtual void SetConfig(const OutputFormat* format) = 0;
    virtual void SaveConfig(OutputFormat* format) = 0;
    ~SettingsBase() override = default;

    SettingsDialog* dialog = nullptr;
    const OutputFormat::types type;
};
