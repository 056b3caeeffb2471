// The strip of the main window that names the open photographs: a combo box of their file names,
// the position "n of m" and buttons to page backwards and forwards. It knows only paths; the main
// window connects it to the open-file list.
#pragma once

#include <QStringList>
#include <QWidget>

class Ui_OpenFileBrowserWidget;

class OpenFileBrowserWidget : public QWidget {
    Q_OBJECT
public:
    explicit OpenFileBrowserWidget(QWidget* parent = nullptr);
    ~OpenFileBrowserWidget() override;

    QStringList openFiles() const { return m_openFiles; }

signals:
    void filenameComboBoxChanged(int index);
    void requestSetCurrentFileIndex(int index);
    void requestNextPage();
    void requestPreviousPage();

public slots:
    void setOpenFiles(QStringList openFiles, bool bAppend);
    void setCurrentFileIndex(int index);

private:
    void showPosition(int index);

    Ui_OpenFileBrowserWidget* m_ui;
    QStringList m_openFiles;
};
