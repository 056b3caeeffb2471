#pragma once
// The "Sequences" page: the rename engine's counters with their next values, changed with a spin
// box or removed on a working model; written back inside one renaming session.

#include "ui_SequencesPreferencesWidget.h"

#include <QWidget>

class SequencesModel;
class SpinBoxDelegate;

class SequencesPreferencesWidget : public QWidget, public Ui::SequencesPreferencesWidget
{
    Q_OBJECT
public:
    SequencesPreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());
    ~SequencesPreferencesWidget() override;

    SequencesModel* model() const { return m_model; }

public Q_SLOTS:
    virtual void removeSequence();
    void saveSettings();

private:
    SequencesModel* m_model;
    SpinBoxDelegate* m_delegate;
};
