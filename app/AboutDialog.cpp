#include "AboutDialog.h"

#include "AboutDialogForm.h"
#include "Environment.h"
#include "MainWindowOptions.h"

#include <QPointer>
#include <QProcess>

#include <algorithm>
#include <vector>

namespace {
const int kCompanionAnswerMs = 5000;

// Companions still running after their answer: their process objects are kept here (deleting one
// would kill its program) and go once their program ends. Never freed itself, so what it holds stays
// reachable for the life of the process; QPointer lets go of a deleted object without our code.
std::vector<QPointer<QProcess>>& runningCompanions()
{
    static auto* running = new std::vector<QPointer<QProcess>>;
    return *running;
}
}  // namespace

AboutDialog::AboutDialog(QString productName, QString productVersion, QWidget* parent)
    : QDialog(parent), ui(new Ui_AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->verticalLayout->removeItem(ui->verticalSpacerTop);
    delete ui->verticalSpacerTop;
    ui->verticalSpacerTop = nullptr;
    ui->labelVersion->setText(tr("Version ") + productVersion);
    setModal(true);
    setFixedSize(700, 500);
    ui->labelTitle->setText(productName);
    setWindowTitle(tr("About ") + productName);
}

AboutDialog::AboutDialog(QString productName, QString productVersion, MainWindowOptions* options, QWidget* parent)
    : QDialog(parent), ui(new Ui_AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (!options || !options->hasPartnerHelpButton)
        return;
    // No partner pictures ship with this build: the product's own stay.
    setStyleSheet(QStringLiteral("background-color: rgb(42,42,42);"));
    setWindowTitle(tr("About %1").arg(productName));
    ui->labelVersion->setStyleSheet(QStringLiteral("font-size: 14px;color:rgba(180,180,180,255);"));
    ui->label->setStyleSheet(QStringLiteral("font-size: 14px;color:rgba(180,180,180,255);"));
    ui->labelTitle->setStyleSheet(QStringLiteral("font-size: 36px; color:rgba(67,128,147,255);"));
    ui->labelTitle->setText(productName);
    ui->label_4->setStyleSheet(QStringLiteral("font-size: 20px; color:rgba(67,128,147,255);"));
    // Placed by hand: out of the layout, which would move it back.
    ui->topRow->removeWidget(ui->labelVersion);
    ui->labelVersion->move(20, 40);
    ui->labelVersion->setText(tr("Version ") + productVersion);
    ui->labelVersion->adjustSize();
    ui->hwlButton1->hide();
    ui->hwlButton2->hide();
}

AboutDialog::~AboutDialog() { delete ui; }

void AboutDialog::on_hwlButton1_clicked() { launchHWLProcess(QStringLiteral("show")); }

void AboutDialog::on_hwlButton2_clicked() { launchHWLProcess(QStringLiteral("show")); }

void AboutDialog::launchHWLProcess(const QString& command)
{
    const QStringList arguments = {QStringLiteral("-c"), command, QStringLiteral("-p"), Environment::getLMVProductID()};
    auto* process = new QProcess();
    process->start(Environment::getHWLPath(), arguments, QIODevice::ReadWrite);
    const bool answered = process->waitForReadyRead(kCompanionAnswerMs);
    if (process->state() == QProcess::NotRunning) {
        delete process;
    } else {
        // It lives on after this box; its object goes when it ends.
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process, &QObject::deleteLater);
        std::vector<QPointer<QProcess>>& running = runningCompanions();
        running.erase(std::remove_if(running.begin(), running.end(), [](const QPointer<QProcess>& p) { return p.isNull(); }),
                      running.end());
        running.emplace_back(process);
    }
    if (answered)
        close();
}
