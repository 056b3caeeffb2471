/*
 * Builds a small window with a text browser above an OK button. The constructor creates the
 * widgets, then init restricts link handling and puts in a waiting text, which SetText later
 * replaces with the answer. OK closes the window and tells the service that holds it, either the
 * help loader or the update check, so the window does not delete itself.
 */
#include "UI/Dialogs/CheckForUpdatesDialog.h"

#include "UI/Dialogs/CheckForUpdate.h"
#include "UI/Dialogs/GetHelp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>

void Ui_CheckForUpdatesDialog::setupUi(QDialog* dialog)
{
    // A name given to the constructor is already set at this point and is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CheckForUpdatesDialog"));
    dialog->resize(460, 250);
    dialog->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    gridLayout1 = new QGridLayout();
    gridLayout1->setObjectName(QStringLiteral("gridLayout1"));
    gridLayout1->setSpacing(6);
    m_textBrowser = new QTextBrowser(dialog);
    m_textBrowser->setObjectName(QStringLiteral("m_textBrowser"));
    m_textBrowser->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_textBrowser->palette();
    palette.setColor(QPalette::Active, QPalette::Base, QColor(239, 239, 239));
    palette.setColor(QPalette::Inactive, QPalette::Base, QColor(239, 239, 239));
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    m_textBrowser->setPalette(palette);
    gridLayout1->addWidget(m_textBrowser, 0, 0);
    // The browser spans all three columns; the expanding spacers in columns 0 and 2 of the next
    // row keep the button centred.
    gridLayout->addLayout(gridLayout1, 0, 0, 1, 3);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_OKButton = new QPushButton(dialog);
    m_OKButton->setObjectName(QStringLiteral("m_OKButton"));
    m_OKButton->setDefault(true);
    gridLayout->addWidget(m_OKButton, 1, 1);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    // Needs m_OKButton to exist, since it sets the button's text.
    retranslateUi(dialog);
    // Slots run in the order of connection: reject, accept, then OKClicked, which init connects.
    // The dialog's result therefore ends as Accepted.
    QObject::connect(m_OKButton, SIGNAL(clicked()), dialog, SLOT(reject()));
    QObject::connect(m_OKButton, SIGNAL(clicked()), dialog, SLOT(accept()));
}

void Ui_CheckForUpdatesDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("CheckForUpdatesDialog", "Check For Updates"));
    m_OKButton->setText(QCoreApplication::translate("CheckForUpdatesDialog", "OK"));
}

CheckForUpdatesDialog::CheckForUpdatesDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // setupUi comes before init, which uses the browser and the button.
    setupUi(this);
    init();
}

void CheckForUpdatesDialog::init()
{
    // Answers come from the network: a link may name any scheme, so the browser is asked only for
    // web links and nothing else is followed.
    m_textBrowser->setOpenLinks(false);
    m_textBrowser->setOpenExternalLinks(false);
    connect(m_textBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        // QUrl keeps the scheme in lower case, so "HTTP" matches too. A click on a mailto or file
        // link does nothing.
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    connect(m_OKButton, SIGNAL(clicked()), this, SLOT(OKClicked()));
    m_textBrowser->clear();
    m_textBrowser->setText(tr("Connecting to the server. Please wait..."));
}

void CheckForUpdatesDialog::SetText(const QString& html)
{
    m_textBrowser->setHtml(html);
}

void CheckForUpdatesDialog::OKClicked()
{
    close();
    // Both services use this class, so the holder is found by comparing pointers; a window that is
    // not the help loader's goes to the update check.
    if (GetHelp::instance().dialog() == this)
        GetHelp::instance().ClosedDialog();
    else
        CheckForUpdate::instance().ClosedDialog();
}
