// The post-processing page: output sharpening and the application that opens each output.
#include "UI/Output/PostProcessingWidget.h"

#include "UI/Queues/ExternalAppDialog.h"
#include "UI/Queues/OutputSharpeningDialog.h"

#include <QFileInfo>

// Edits the sharpening values and the external application of an output record. Both child dialogs
// are created once and kept for the page's life: the sharpening dialog itself stores the current
// amount, radius, threshold and on state, while the application lives in appPath and appArgs,
// which the application dialog edits as copies. SetConfig loads both from the record, the button
// slots change them and SaveConfig writes them back; the labels are for display.
PostProcessingWidget::PostProcessingWidget(OutputFormat::types type, QWidget* parent) : SettingsBase(type, parent)
{
    setupUi(this);
    m_appDialog = new ExternalAppDialog(this);
    m_sharpenDialog = new OutputSharpeningDialog(this);
}

// Deleting a child widget takes it off its parent's list, so the base destructor does not delete
// the dialogs a second time.
PostProcessingWidget::~PostProcessingWidget()
{
    delete m_appDialog;
    delete m_sharpenDialog;
}

// Builds the label from the dialog's fields: amount 100, radius 0.8 and threshold 0 give "100 /
// 0.8 / 0".
void PostProcessingWidget::showSharpening()
{
    if (!m_sharpenDialog->enabled)
        m_outputSharpeningLabel->setText(tr("None"));
    else
        m_outputSharpeningLabel->setText(QString::asprintf("%d / %1.1f / %d", m_sharpenDialog->amount,
                                                           double(m_sharpenDialog->radius), m_sharpenDialog->threshold));
}

void PostProcessingWidget::setOutputSharpen(int amount, float radius, int threshold, bool on)
{
    m_sharpenDialog->setAmount(amount);
    m_sharpenDialog->setRadius(radius);
    m_sharpenDialog->setThreshold(threshold);
    m_sharpenDialog->setEnabled(on);
    if (!on)
        m_outputSharpeningLabel->setText(tr("None"));
    else
        m_outputSharpeningLabel->setText(QString::asprintf("%d / %1.1f / %d", amount, double(radius), threshold));
}

void PostProcessingWidget::getOutputSharpen(int& amount, float& radius, int& threshold, bool& on)
{
    amount = m_sharpenDialog->amount;
    radius = m_sharpenDialog->radius;
    threshold = m_sharpenDialog->threshold;
    on = m_sharpenDialog->enabled;
}

void PostProcessingWidget::setApplication(const QString& path, const QString& arguments)
{
    const QFileInfo file(path);
    // The isFile test matters because directories can carry execute permission too.
    if (!path.isEmpty() && file.exists() && file.isFile() && file.isExecutable()) {
        appPath = path;
        appArgs = arguments;
        m_viewerLabel->setText(file.fileName());
        m_viewerLabel->setToolTip(file.fileName() + QLatin1Char(' ') + arguments);
    } else {
        appPath.clear();
        appArgs = QStringLiteral("%1");
        m_viewerLabel->setText(tr("<none selected>"));
    }
}

void PostProcessingWidget::on_m_outputSharpeningAdjust_pressed()
{
    int amount;
    float radius;
    int threshold;
    bool on;
    // Taken before exec so that a cancelled run can be put back through setOutputSharpen, since
    // the dialog is also the store.
    getOutputSharpen(amount, radius, threshold, on);
    if (m_sharpenDialog->exec() != QDialog::Accepted)
        setOutputSharpen(amount, radius, threshold, on);
    else
        showSharpening();
}

void PostProcessingWidget::on_m_selectButton_pressed()
{
    m_appDialog->m_appLabel->setText(appPath);
    m_appDialog->m_argsEdit->setText(appArgs);
    // Cancelling leaves appPath and appArgs as they were; the dialog's fields are refilled from
    // them at the next opening.
    if (!m_appDialog->exec())
        return;
    appPath = m_appDialog->m_appLabel->text();
    appArgs = m_appDialog->m_argsEdit->text();
    const QString name = QFileInfo(appPath).fileName();
    m_viewerLabel->setText(name);
    m_viewerLabel->setToolTip(name + QLatin1Char(' ') + appArgs);
}

void PostProcessingWidget::SetConfig(const OutputFormat* format)
{
    // The cast below is unchecked, so the page's type has to match the record passed in; for other
    // types the page is left as it is.
    if (type != OutputFormat::file && type != OutputFormat::gallery)
        return;
    const auto* f = static_cast<const FileOutputFormat*>(format);
    m_viewerCheck->setChecked(f->openexternal);
    setOutputSharpen(f->outputSharpenAmt, f->outputSharpRad, f->outputSharpThresh, f->m_outputSharpOn);
    setApplication(f->externalviewer.toQString(), f->externalviewerArgs.toQString());
}

void PostProcessingWidget::SaveConfig(OutputFormat* format)
{
    if (type != OutputFormat::file && type != OutputFormat::gallery)
        return;
    auto* f = static_cast<FileOutputFormat*>(format);
    getOutputSharpen(f->outputSharpenAmt, f->outputSharpRad, f->outputSharpThresh, f->m_outputSharpOn);
    f->openexternal = m_viewerCheck->isChecked();
    f->externalviewer = BString(appPath);
    f->externalviewerArgs = BString(appArgs);
}
