#pragma once
// The small modeless window of the update check; the help loader shows its waiting text in it too.

#include <QDialog>

class QGridLayout;
class QPushButton;
class QSpacerItem;
class QTextBrowser;

class Ui_CheckForUpdatesDialog
{
public:
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout1 = nullptr;
    QTextBrowser* m_textBrowser = nullptr;
    QPushButton* m_OKButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CheckForUpdatesDialog : public QDialog, public Ui_CheckForUpdatesDialog
{
    Q_OBJECT
public:
    CheckForUpdatesDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);

    void init();
    // Shows an answer as HTML; only http and https links leave for the web browser.
    void SetText(const QString& html);

public slots:
    void OKClicked();
};
