#pragma once
// The "Renaming" page: the named rename templates, added, removed and edited in place on a
// working model that is written back when the dialog applies.

#include "ui_RenamePreferencesWidget.h"

#include <QWidget>

class RenameFormatModel;

class RenamePreferencesWidget : public QWidget, public Ui::RenamePreferencesWidget
{
    Q_OBJECT
public:
    RenamePreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags flags = Qt::WindowFlags());
    ~RenamePreferencesWidget() override;

    RenameFormatModel* model() const { return m_model; }

public Q_SLOTS:
    virtual void removeRenameFormat();
    virtual void addRenameFormat();
    void saveSettings();

private:
    RenameFormatModel* m_model;
};
