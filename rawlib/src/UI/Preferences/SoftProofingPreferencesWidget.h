#pragma once
// The "Soft Proofing" page of the preferences: edits a working copy of the soft-proofing
// profile list; saving replaces the whole list and clears an active profile it no longer offers.

#include "ui_SoftProofingPreferencesWidget.h"

#include <QTableWidgetItem>
#include <QWidget>

#include <memory>
#include <vector>

class SoftProofingData;

// A row of the page: column 0 of a new last row, referring to the row's working copy.
class SoftProofingListViewItem : public QTableWidgetItem
{
public:
    SoftProofingListViewItem(QTableWidget* table, QTableWidgetItem* unused, SoftProofingData* data);
    SoftProofingData* data() const { return m_data; }

private:
    SoftProofingData* m_data;
};

class SoftProofingPreferencesWidget : public QWidget, public Ui_SoftProofingPreferencesWidget
{
    Q_OBJECT
public:
    SoftProofingPreferencesWidget(QWidget* parent = nullptr, char const* name = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~SoftProofingPreferencesWidget() override;

    void loadSettings();
    void saveSettings();
    void setListText(SoftProofingListViewItem* item);
    bool isChanged() const { return m_changed; }

public Q_SLOTS:
    void addSoftProofProfile();
    void removeSoftProofProfile();
    void enableButtons();

private:
    SoftProofingListViewItem* addRow(const QString& path);

    bool m_changed = false;
    // The working copies live as long as the page; rows only refer to them.
    std::vector<std::unique_ptr<SoftProofingData>> m_copies;
};
