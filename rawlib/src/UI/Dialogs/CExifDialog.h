#pragma once
// A modal picker of the displayable metadata properties: readable labels ("Group:Name"), any
// number selected, their internal names returned.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>

class QDialogButtonBox;
class QListView;
class QStringListModel;
class QVBoxLayout;

class Ui_ExifDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QVBoxLayout* vboxLayout1 = nullptr;
    QListView* listView = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CExifDialog : public QDialog, public Ui_ExifDialog
{
    Q_OBJECT
public:
    struct Property {
        QString name;
        QString displayName;
        QString group;
    };

    explicit CExifDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QStringList getExifProperties();
    // Runs the picker over the given properties (getExifProperties gives the library's table).
    QStringList pick(const QList<Property>& properties);
    QStringListModel* model() const { return m_model; }

private:
    QStringListModel* m_model;
};
