// Asks what to do with one image whose target file already exists: cancel saving it (0), keep
// both (1, the save adds a counter), save under a new name (2, sent by requestChangeName just
// before the dialog closes) or overwrite (3).
#pragma once

#include <QDialog>
#include <QFileInfo>
#include <QString>

class Ui_SaveFileCollisionDialog;

class SaveFileCollisionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SaveFileCollisionDialog(const QString& path, QWidget* parent = nullptr);
    ~SaveFileCollisionDialog() override;

    // The first free "<base>-<n>" (without extension) in the file's folder.
    static QString uniqueName(QFileInfo file);
    static bool fileNameIsValid(QString path);
    // Anything at the name takes it: a file, a folder, a link (dangling or not), a FIFO, a socket.
    static bool nameIsTaken(const QString& path);

signals:
    void requestChangeName(QString path);

private:
    void changeName();

    QString m_path;
    Ui_SaveFileCollisionDialog* ui;
};
