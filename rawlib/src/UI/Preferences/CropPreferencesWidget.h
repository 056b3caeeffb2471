#pragma once
// The "Cropping" page: how the crop tool draws (opacity, grid sections, when frame, grid and
// dimensions show) and the named crop sizes of the current language's "cropsize.txt".

#include "UI/Tools/CropSettings.h"
#include "ui_CropPreferencesWidget.h"

#include <QTableWidgetItem>
#include <QWidget>

// One row of the size list, holding its own copy of a crop size.
class CropListViewItem : public QTableWidgetItem
{
public:
    // Appends a row to `table` and takes column 0 of it; `after` is not used.
    CropListViewItem(QTableWidget* table, QTableWidgetItem* after, CropSettings size);

    CropSettings* cropSettings() { return &m_size; }

private:
    CropSettings m_size;
};

class CropPreferencesWidget : public QWidget, public Ui_CropPreferencesWidget
{
    Q_OBJECT
public:
    CropPreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags());
    ~CropPreferencesWidget() override;

    void loadSettings();
    void saveSettings();

    void uniqueNameCheck(CropSettings* size);
    void setListText(CropListViewItem* item);
    CropListViewItem* row(int index) const;
    bool sizeListChanged() const { return m_changed; }
    // The file the list was read from, which also receives it.
    QString sizesFile() const { return m_file; }

    // Runs the crop size dialog; tests answer in its place.
    static int (*s_runDialog)(QDialog* dialog);
    // Writes one line of the sizes file; tests make it fail.
    static qint64 (*s_writeLine)(QIODevice& file, const QByteArray& line);

public Q_SLOTS:
    void editCurrent();
    void removeCurrent();
    void addNew();
    void enableButtons();
    void listDoubleClicked(QTableWidgetItem* item);

private:
    [[nodiscard]] bool writeSizes();

    bool m_changed = false;
    QString m_file;
};
