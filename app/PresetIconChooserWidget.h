// The row of icons of the new-preset dialog: the initials entry first (no file), then every
// pictogram of the preset icon folder. The current entry is the chosen icon.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QStandardItemModel;
class Ui_PresetIconChooserWidget;

class PresetIconChooserWidget : public QWidget {
    Q_OBJECT
public:
    static const char* const kIconFolder;  // ":/Style/preset_icons"

    explicit PresetIconChooserWidget(QWidget* parent = nullptr);
    ~PresetIconChooserWidget() override;

    // The chosen pictogram's resource path; empty for the initials entry, null with no choice.
    QString iconFile() const;
    void setIconFile(const QString& file);
    static QIcon abcIcon();

private:
    Ui_PresetIconChooserWidget* ui;
    QStandardItemModel* m_model;
};
