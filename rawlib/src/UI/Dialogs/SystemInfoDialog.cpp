/*
 * Builds a plain-text report on the running installation and shows it in a text browser that can
 * also display the licence and legal pages. Construction lays out the widgets, connects the
 * buttons and then builds the first report, so the dialog opens already filled. The report grows
 * in one member string: the button handler starts it afresh, the machine lines are appended to it,
 * and the plug-in section closes it. The HTML pages replace only what the browser shows and leave
 * that string as it was. Values that depend on the global object are guarded, so the report can be
 * made without it.
 */
#include "UI/Dialogs/SystemInfoDialog.h"

#include "Utilities/Image/CSIMDUtils.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Utilities/Product.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>

#include <sys/utsname.h>

namespace {

// A processor clock far past any made, in megahertz.
const double kMostMegahertz = 1.0e6;
const QString kUnknown = QStringLiteral("Unknown");

// The build date from the compiler's "Mmm dd yyyy".
QDate buildDate()
{
    // The compiler pads a one-digit day with a second blank, as in "Jan  5 2024"; simplified()
    // reduces it to one so that the "d" field matches. The C locale is needed because the month
    // names are English whatever language the user runs.
    return QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
}

// Returns at most 64 KiB, and an empty array when the file cannot be opened, so callers treat a
// missing file like an empty one. The bound is passed to read() because kernel files commonly
// report a size of 0.
QByteArray readSmall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(1 << 16);
}

// Takes a pointer to member so that one null check on globals serves both home folders; without
// globals the result is an empty string.
QString homeOf(BString Globals::*member)
{
    return globals ? QString(globals->*member) : QString();
}
} // namespace

// Every widget gets the dialog as parent and is deleted with it. The browser spans all six columns
// of row 0; row 1 holds a spacer, three buttons, a second spacer and Ok, so the spare width goes
// to either side of the three buttons.
void Ui_SystemInfoDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("SystemInfoDialog"));
    dialog->resize(582, 469);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    gridLayout1 = new QGridLayout();
    gridLayout1->setObjectName(QStringLiteral("gridLayout1"));
    gridLayout1->setSpacing(6);
    m_textBrowser = new QTextBrowser(dialog);
    m_textBrowser->setObjectName(QStringLiteral("m_textBrowser"));
    // Focus comes by mouse click only, so Tab does not stop in the text, yet a click still allows
    // selecting and copying from the keyboard.
    m_textBrowser->setFocusPolicy(Qt::ClickFocus);
    m_textBrowser->setAcceptDrops(false);
    m_textBrowser->setReadOnly(true);
    m_textBrowser->setOpenExternalLinks(true);
    gridLayout1->addWidget(m_textBrowser, 0, 0);
    // gridLayout1 was made without a parent; adding it here hands its ownership to the outer
    // layout.
    gridLayout->addLayout(gridLayout1, 0, 0, 1, 6);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    sysInfo_button = new QPushButton(dialog);
    sysInfo_button->setObjectName(QStringLiteral("sysInfo_button"));
    sysInfo_button->setAutoDefault(false);
    gridLayout->addWidget(sysInfo_button, 1, 1);
    license_button = new QPushButton(dialog);
    license_button->setObjectName(QStringLiteral("license_button"));
    gridLayout->addWidget(license_button, 1, 2);
    legal_button = new QPushButton(dialog);
    legal_button->setObjectName(QStringLiteral("legal_button"));
    gridLayout->addWidget(legal_button, 1, 3);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
    m_OKButton = new QPushButton(dialog);
    m_OKButton->setObjectName(QStringLiteral("m_OKButton"));
    m_OKButton->setAutoDefault(false);
    // Enter presses Ok when no auto-default button has the focus. The System Info button has
    // auto-default switched off, so Enter goes to Ok even while that button is focused.
    m_OKButton->setDefault(true);
    gridLayout->addWidget(m_OKButton, 1, 5);
    QWidget::setTabOrder(sysInfo_button, license_button);
    QWidget::setTabOrder(license_button, legal_button);
    QWidget::setTabOrder(legal_button, m_textBrowser);
    // Must come after all the buttons exist, since it dereferences each of them.
    retranslateUi(dialog);
    QObject::connect(m_OKButton, SIGNAL(clicked()), dialog, SLOT(close()));
}

// Holds the visible texts apart from the layout, so they can be set again after a language change
// without rebuilding widgets. Requires an earlier setupUi().
void Ui_SystemInfoDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("SystemInfoDialog", "System Info"));
    sysInfo_button->setText(QCoreApplication::translate("SystemInfoDialog", "System Info"));
    license_button->setText(QCoreApplication::translate("SystemInfoDialog", "License"));
    legal_button->setText(QCoreApplication::translate("SystemInfoDialog", "Legal Info"));
    m_OKButton->setText(QCoreApplication::translate("SystemInfoDialog", "Ok"));
}

SystemInfoDialog::SystemInfoDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // Set before setupUi(), which gives the default object name only when none is present.
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    // Clears just the help-button bit and keeps the flags the caller passed. Changing window flags
    // hides a visible widget, so this belongs before the first show.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setupUi(this);
    init();
}

// Runs once, from the constructor after setupUi(). A second call would connect every button again,
// and each click would then run its slot twice.
void SystemInfoDialog::init()
{
    connect(sysInfo_button, SIGNAL(clicked()), this, SLOT(sysInfoClicked()));
    connect(legal_button, SIGNAL(clicked()), this, SLOT(legalClicked()));
    connect(license_button, SIGNAL(clicked()), this, SLOT(licenseClicked()));
    sysInfoClicked();
}

// A count of 0 or less means the number could not be determined and reads "Unknown"; 8 gives "8".
QString SystemInfoDialog::processorsText(int count)
{
    return count > 0 ? QString::number(count) : kUnknown;
}

// Up to and including 1000 the value stays in MHz, above it is divided into GHz: 800 gives "800
// MHz", 1000 gives "1000 MHz", 3600 gives "3.6 GHz". Label and value go into one arg() call, so a
// percent sign in the label cannot be taken for a marker.
QString SystemInfoDialog::speedLine(const QString& label, int mhz)
{
    if (mhz < 0)
        return QStringLiteral("%1%2\n").arg(label, kUnknown);
    if (mhz <= 1000)
        return QStringLiteral("%1%2 MHz\n").arg(label, QString::number(mhz));
    return QStringLiteral("%1%2 GHz\n").arg(label, QString::number(mhz / 1000.0));
}

// Gathers everything anew on each click, so the report follows changes made while the dialog is
// open. The order of the appends is the order of the lines on screen.
void SystemInfoDialog::sysInfoClicked()
{
    const QString userHome = QDir::toNativeSeparators(homeOf(&Globals::userHome));
    const QString systemHome = QDir::toNativeSeparators(homeOf(&Globals::systemHome));
    TMResource* cpu = ResourceManager::cpu();
    TMResource* io = ResourceManager::io(QString());
    // Assigns where the following lines append; this is what keeps a second click from adding a
    // second report to the first.
    m_report = QStringLiteral("Application vers.: %1\n").arg(QCoreApplication::applicationVersion());
    m_report += QStringLiteral("Product Name: ") + Product::applicationNameWithVersion() + QLatin1Char('\n');
    m_report += QStringLiteral("Built on:     %1\n").arg(buildDate().toString(Qt::TextDate));
    m_report += QStringLiteral("Platform:     Linux\n");
    m_report += QStringLiteral("Language:     %1\n").arg(CurrentLanguage::get().name());
    m_report += QStringLiteral("App Path:     %1\n").arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    m_report += QStringLiteral("System Home:  %1\n").arg(systemHome);
    m_report += QStringLiteral("User Home:    %1\n").arg(userHome);
    m_report += QStringLiteral("Prefs Home:   %1\n").arg(globals ? globals->settings.fileName() : QString());
    m_report += QStringLiteral("Processors:   %1\n").arg(processorsText(QThread::idealThreadCount()));
    // The pool limits come from the scheduler's resources, which may be null, unlike the processor
    // count above, which comes from Qt.
    m_report += QStringLiteral("CPU Threads:  %1\n").arg(cpu ? QString::number(cpu->maxConcurrent()) : kUnknown);
    m_report += QStringLiteral("I/O Threads:  %1\n").arg(io ? QString::number(io->maxConcurrent()) : kUnknown);
    m_report += QStringLiteral("B. In-flight: %1\n").arg(globals ? globals->batchFlight : 0);
    m_report += QStringLiteral("RAM:          %1 MB\n").arg(static_cast<int>(MemoryManager::detectMemorySize()));
    m_report += QStringLiteral("SIMD Version: %1\n").arg(QStringLiteral("SSE%1").arg(CSIMDUtils::getSIMDVersion()));
    m_report += QStringLiteral("Build Mode:   Release\n");
    // Appends its lines straight to m_report, so its place among these statements fixes its place
    // in the text.
    addMacInfo();
    m_report += QStringLiteral("\n\n") + pluginInfo();

    // The system's fixed-pitch face stands in for the one the report was laid out for.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    m_textBrowser->setFont(font);
    m_textBrowser->clear();
    // Plain text is required: read as HTML, a path such as "<User Home>/..." would lose its
    // bracketed part as an unknown tag.
    m_textBrowser->setPlainText(m_report);
}

// Each value starts as "Unknown" or -1 and is replaced only when its own source can be read, so
// one failure does not affect the other lines. With a non-empty root uname() is not asked, because
// it would describe the running kernel and not the files below root; version, architecture and
// class then stay "Unknown".
void SystemInfoDialog::addMacInfo(const QString& root)
{
    QString version = kUnknown;
    QString architecture = kUnknown;
    QString machine = kUnknown;
    utsname names;
    if (root.isEmpty() && uname(&names) == 0) {
        // The kernel release, "6.1.0-13-amd64": its first three numbers.
        const QStringList parts = QString::fromLatin1(names.release).split(QRegExp(QStringLiteral("[^0-9]+")));
        // The split leaves an empty first part when the release starts with a non-digit, and fewer
        // than three parts when numbers are lacking; either way the version stays unknown. The
        // example above splits into 6, 1, 0, 13, 64 and gives "6.1.0".
        if (parts.size() >= 3 && !parts[0].isEmpty())
            version = QStringLiteral("%1.%2.%3").arg(parts[0], parts[1], parts[2]);
        machine = QString::fromLatin1(names.machine);
        // Matches i386 to i686 besides x86_64. Another machine, such as "aarch64", keeps the
        // architecture "Unknown", while the HW Class line still shows its name.
        if (machine == QLatin1String("x86_64") || QRegExp(QStringLiteral("i[3-6]86")).exactMatch(machine))
            architecture = QStringLiteral("Intel");
        else if (machine.startsWith(QLatin1String("ppc")))
            architecture = QStringLiteral("PowerPC");
    }
    // Nominal speed: the highest frequency of the first processor (kHz); current: /proc/cpuinfo.
    bool ok = false;
    int nominal = readSmall(root + QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).trimmed().toInt(&ok);
    // From kHz to MHz: 3600000 becomes 3600, printed as "3.6 GHz". An absent or non-numeric file
    // clears ok, and the -1 makes speedLine() print "Unknown".
    nominal = ok ? nominal / 1000 : -1;
    int current = -1;
    // The file repeats its block for each processor; the loop stops at the first speed line, so
    // the size limit of readSmall() does not matter on machines with many processors. An empty
    // file yields one empty line, which matches nothing.
    for (const QByteArray& line : readSmall(root + QStringLiteral("/proc/cpuinfo")).split('\n')) {
        if (line.startsWith("cpu MHz")) {
            // Held inside an int before the cast; no number, or one below 0, leaves the speed unknown.
            current = int(lmv::realFrom(QString::fromLatin1(line.mid(line.indexOf(':') + 1)), QStringLiteral("cpu MHz"),
                                        -1.0, -1.0, kMostMegahertz));
            break;
        }
    }
    QString model = QString::fromUtf8(readSmall(root + QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
    // The model file may be missing or unreadable, as in some virtual machines; both cases arrive
    // here as an empty string.
    if (model.isEmpty())
        model = kUnknown;

    m_report += QStringLiteral("OS Version:   %1\n").arg(version);
    m_report += QStringLiteral("Architecture: %1\n").arg(architecture);
    m_report += speedLine(QStringLiteral("CPU Speed:    "), nominal);
    m_report += speedLine(QStringLiteral("Curr. Speed:  "), current);
    m_report += QStringLiteral("HW Model:     %1\n").arg(model);
    m_report += QStringLiteral("HW Class:     %1\n").arg(machine);
}

// Lists the libraries between a header and a footer, both present even for an empty list. Paths
// inside a home folder are shortened to a marker, which keeps the user's folder name out of the
// text.
QString SystemInfoDialog::pluginSection(const QList<PluginLibrary*>& libraries, const QString& userHome,
                                        const QString& systemHome)
{
    // Both folders and each plug-in path are made canonical, so links and ".." cannot hide that
    // one lies inside the other. A folder that does not exist gives an empty string.
    const QString user = QFileInfo(userHome).canonicalFilePath();
    const QString system = QFileInfo(systemHome).canonicalFilePath();
    // A folder and what lies inside it, not a sibling that shares its text ("user2" is not in "user").
    const auto under = [](const QString& path, const QString& folder) {
        // The empty check matters because every string starts with an empty one, and any absolute
        // path would then count as inside.
        if (folder.isEmpty() || !path.startsWith(folder, Qt::CaseInsensitive))
            return false;
        // The size comparison comes first so that at() stays within the path. With the folder
        // "/home/u", "/home/u/Plugins" has a slash at index 7 and matches; "/home/u2" has "2"
        // there and does not.
        return path.size() == folder.size() || folder.endsWith(QLatin1Char('/')) ||
               path.at(folder.size()) == QLatin1Char('/');
    };
    QString text = QStringLiteral("====================  Plugins  =====================\n");
    for (PluginLibrary* library : libraries) {
        QString path = QFileInfo(library->bundlePath).canonicalFilePath();
        // The user folder is tested first, so it wins where it lies inside the system folder.
        if (under(path, user))
            path = QStringLiteral("<User Home>") + path.mid(user.size());
        else if (under(path, system))
            path = QStringLiteral("<System Home>") + path.mid(system.size());
        text += QStringLiteral("      Name: %1\n").arg(library->manifest.name());
        // arg() fills the lowest-numbered marker present, so a lone %2, %3 or %4 works as %1 does.
        text += QStringLiteral("Identifier: %2\n").arg(library->manifest.identifier());
        text += QStringLiteral("   Version: %3\n").arg(library->manifest.info.displayableVersion());
        text += QStringLiteral("      Path: %4\n\n\n").arg(path);
    }
    text += QStringLiteral("====================================================\n");
    return text;
}

// Static, so the section can be had without creating a dialog; the start-up log uses it this way.
QString SystemInfoDialog::pluginInfo()
{
    // Loading a plug-in makes the hub: without it nothing is loaded.
    QList<PluginLibrary*> libraries;
    if (globals && globals->pluginManager && PluginHubImpl::existing())
        libraries = globals->pluginManager->libraries();
    return pluginSection(libraries, homeOf(&Globals::userHome), homeOf(&Globals::systemHome));
}

void SystemInfoDialog::licenseClicked()
{
    m_textBrowser->clear();
    m_textBrowser->setSource(QUrl::fromLocalFile(homeOf(&Globals::systemHome) + QStringLiteral("/EULAs/EULA-") +
                                                 CurrentLanguage::get().name().toUpper() + QStringLiteral(".html")));
}

// One page serves all languages here, unlike the licence.
void SystemInfoDialog::legalClicked()
{
    m_textBrowser->clear();
    m_textBrowser->setSource(QUrl::fromLocalFile(homeOf(&Globals::systemHome) + QStringLiteral("/EULAs/legal-info.html")));
}
