#pragma once
// The support report of the running installation (versions, folders, threads, memory, machine,
// loaded plug-ins) with the licence and legal pages in the same browser.

#include <QDialog>
#include <QList>
#include <QString>

class PluginLibrary;
class QGridLayout;
class QPushButton;
class QTextBrowser;

class Ui_SystemInfoDialog
{
public:
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout1 = nullptr;
    QTextBrowser* m_textBrowser = nullptr;
    QPushButton* sysInfo_button = nullptr;
    QPushButton* license_button = nullptr;
    QPushButton* legal_button = nullptr;
    QPushButton* m_OKButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class SystemInfoDialog : public QDialog, public Ui_SystemInfoDialog
{
    Q_OBJECT
public:
    SystemInfoDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);

    void init();
    // The machine lines (system version, architecture, speeds, model, class), read from the
    // kernel's files below `root` ("" for the running system); a failed query gives "Unknown".
    void addMacInfo(const QString& root = QString());
    static QString pluginInfo();
    // The plug-in section for the given libraries and folders.
    static QString pluginSection(const QList<PluginLibrary*>& libraries, const QString& userHome, const QString& systemHome);

    // "CPU Speed:    " style line for a speed in MHz (negative: the query failed).
    static QString speedLine(const QString& label, int mhz);
    static QString processorsText(int count);
    const QString& report() const { return m_report; }

public slots:
    void sysInfoClicked();
    void legalClicked();
    void licenseClicked();

private:
    QString m_report;
};
