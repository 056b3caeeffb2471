#pragma once
// The movable paths of one catalogue: a folder of the catalogue gets a key, below which its images
// are stored, and each computer may map the key to a local folder of its own. The catalogue keeps
// "remap||key" (the catalogue path) and "remap-note||key"; the root database keeps
// "remap|guid|key" (this computer's folder). Nothing is stored before OK.

#include <QDialog>
#include <QMap>
#include <QUuid>

#include <functional>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Ui_CatalogPathRemapDialog
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QLabel* m_emptyNote = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_OKButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CatalogPathRemapDialog : public QDialog, public Ui_CatalogPathRemapDialog
{
    Q_OBJECT
public:
    struct remapData {
        QString key;
        QString catalogPath;
        QString localPath;
        QString note;
    };

    CatalogPathRemapDialog(unsigned long long db, QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);

    void init();
    void addRowToDialog(const remapData* data);
    // False when a record was refused; the refusal has been shown.
    [[nodiscard]] bool acceptChanges();
    [[nodiscard]] bool createDriveRemapping(const QUuid& guid, const QString& key, const QString& note,
                                            const QString& catalogPath);
    [[nodiscard]] bool updateDriveRemapping(const QUuid& guid, const QString& key, const QString& note,
                                            const QString& catalogPath);
    [[nodiscard]] bool setLocalDriveRemapping(const QUuid& guid, const QString& key, const QString& localPath);

    const QMap<QString, remapData>& remaps() const { return m_remaps; }
    int rowCount() const { return m_rowCount; }

    // Test seams for the folder and text prompts (QFileDialog, QInputDialog when unset).
    static std::function<QString(QWidget*, const QString& caption, const QString& start)> s_getDirectory;
    static std::function<QString(QWidget*, const QString& title, const QString& label, const QString& text, bool* ok)> s_getText;
    // And for the warning of a refused record (QMessageBox when unset).
    static std::function<void(QWidget*, const QString& text)> s_warn;

public slots:
    void OKClicked();
    void cancelClicked();
    void addClicked();
    void browseClicked();
    void clearClicked();
    void editClicked();

private:
    QString askDirectory(const QString& start);

    unsigned long long m_db;
    QUuid m_guid;
    QMap<QString, remapData> m_remaps;
    QMap<QString, bool> m_addedKeys;
    int m_rowCount = 0;
};
