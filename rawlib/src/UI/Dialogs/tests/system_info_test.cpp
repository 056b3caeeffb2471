// The system report: its lines and their order, the speed and processor rules, the machine lines
// read from the kernel's files, the plug-in section with its folder names, the licence pages, and
// the start-up log's plug-in section.
#include "UI/Dialogs/SystemInfoDialog.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Utilities/Product.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QTextBrowser>

#include <memory>

namespace {

// Checks the text of the system report, mostly by building a dialog and comparing what report() or
// its text browser holds. The fixture makes two sandbox folders the user and system homes and
// resets the language and the MEMORY variable, so paths and values in the report are predictable.
// The machine lines are tested by calling addMacInfo with a fake root folder; it appends to the
// report, so those tests note the report's length first and look only at what follows. The plug-in
// section is tested directly with hand-made libraries, and once through the global plug-in
// manager.
struct SystemInfoTest : ::testing::Test {
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        QDir().mkpath(sandboxPath("user/Plugins"));
        QDir().mkpath(sandboxPath("system/Plugins"));
        globals->userHome = BString(sandboxPath("user").toUtf8().constData());
        globals->systemHome = BString(sandboxPath("system").toUtf8().constData());
        CurrentLanguage::set(Language(0), true);
        qunsetenv("MEMORY");
    }
};

// Creates the parent folders first, because QFile does not. WriteOnly truncates, so a second call
// with the same path replaces the old text, which the speed cases rely on. A failed assertion
// leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Fills the manifest in memory, so a test needs no manifest file on disk. The caller owns the
// result. A name such as A yields the identifier com.example.A.
std::unique_ptr<PluginLibrary> library(const QString& path, const QString& name, int major, int minor, int fix)
{
    std::unique_ptr<PluginLibrary> lib(new PluginLibrary(path));
    lib->manifest.setName(name);
    lib->manifest.setIdentifier(QStringLiteral("com.example.") + name);
    lib->manifest.setMajorVersion(major);
    lib->manifest.setMinorVersion(minor);
    lib->manifest.setBugfixVersion(fix);
    return lib;
}

TEST_F(SystemInfoTest, SpeedsAndProcessorCountsFollowTheirRules)
{
    // Up to and including 1000 the speed stays in MHz; above that it is divided by 1000 and
    // written without trailing zeros, so 1001 gives 1.001 GHz and 2400 gives 2.4 GHz. A negative
    // speed means it could not be found.
    const struct {
        int mhz;
        const char* line;
    } speeds[] = {{1000, "CPU Speed:    1000 MHz\n"}, {1001, "CPU Speed:    1.001 GHz\n"}, {2400, "CPU Speed:    2.4 GHz\n"},
                  {2666, "CPU Speed:    2.666 GHz\n"}, {800, "CPU Speed:    800 MHz\n"}, {-1, "CPU Speed:    Unknown\n"}};
    for (const auto& s : speeds)
        EXPECT_EQ(SystemInfoDialog::speedLine(QStringLiteral("CPU Speed:    "), s.mhz), QLatin1String(s.line)) << s.mhz;
    // A count of zero is as unknown as a negative one, since no machine runs without a processor.
    EXPECT_EQ(SystemInfoDialog::processorsText(0), QStringLiteral("Unknown"));
    EXPECT_EQ(SystemInfoDialog::processorsText(-1), QStringLiteral("Unknown"));
    EXPECT_EQ(SystemInfoDialog::processorsText(8), QStringLiteral("8"));
}

TEST_F(SystemInfoTest, TheReportHasItsLinesInOrderAndTheMemoryBudget)
{
    // The fraction is cut off, not rounded: 1536.9 must show as 1536 MB.
    qputenv("MEMORY", "1536.9");
    CurrentLanguage::set(Language(2), true);
    // The constructor already builds the report, so the variable and the language have to be set
    // before it.
    SystemInfoDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    const QString report = dialog.report();
    EXPECT_EQ(dialog.m_textBrowser->toPlainText(), report);
    const QStringList labels = {"Application vers.: ", "Product Name: ", "Built on:     ", "Platform:     Linux\n", "Language:     ja\n",
                                "App Path:     ", "System Home:  " + sandboxPath("system") + "\n",
                                "User Home:    " + sandboxPath("user") + "\n", "Prefs Home:   ", "Processors:   ",
                                "CPU Threads:  ", "I/O Threads:  ", "B. In-flight: ", "RAM:          1536 MB\n",
                                "SIMD Version: SSE2\n", "Build Mode:   Release\n", "OS Version:   ", "Architecture: ",
                                "CPU Speed:    ", "Curr. Speed:  ", "HW Model:     ", "HW Class:     ",
                                "\n\n====================  Plugins  =====================\n"};
    // Each label is searched for from where the previous one was found, which is what proves the
    // order. For a missing label indexOf returns -1, and qMax then keeps the last good position,
    // so one missing line does not upset the checks of those after it.
    int at = 0;
    for (const QString& label : labels) {
        const int found = report.indexOf(label, at);
        EXPECT_GE(found, at) << label.toStdString();
        at = qMax(at, found);
    }
    EXPECT_TRUE(report.startsWith("Application vers.: "));
    EXPECT_TRUE(report.contains("Product Name: " + Product::applicationNameWithVersion() + "\n"));
    // The build date varies, so the test only requires that something follows the label.
    EXPECT_FALSE(report.contains(QRegExp("Built on:     \n")));
    EXPECT_TRUE(report.endsWith(SystemInfoDialog::pluginInfo()));
    EXPECT_EQ(dialog.m_textBrowser->font().pointSize(), 10);
    EXPECT_EQ(dialog.m_textBrowser->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

    qunsetenv("MEMORY");
    // The button's handler composes the report anew and reads the environment again: with MEMORY
    // unset the budget falls back to 2048 MB.
    dialog.sysInfoClicked();
    EXPECT_TRUE(dialog.report().contains("RAM:          2048 MB\n"));
}

TEST_F(SystemInfoTest, MachineLinesComeFromTheKernelFilesOrSayUnknown)
{
    SystemInfoDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    // This folder is never created, so every file looked up below it is missing.
    const QString empty = sandboxPath("noroot");
    dialog.sysInfoClicked();
    // Kept from the real machine for the last check of this test, which asks only that the OS
    // version was found there.
    QString before = dialog.report();
    // Nothing readable: every machine query fails.
    SystemInfoDialog probe(nullptr, nullptr, false, Qt::WindowFlags());
    // The constructor has already put this machine's own lines into the report. Cutting at this
    // length leaves only the lines the next call appends.
    const int start = probe.report().size();
    probe.addMacInfo(empty);
    EXPECT_EQ(probe.report().mid(start),
              QStringLiteral("OS Version:   Unknown\nArchitecture: Unknown\nCPU Speed:    Unknown\nCurr. Speed:  Unknown\n"
                             "HW Model:     Unknown\nHW Class:     Unknown\n"));

    const QString root = sandboxPath("fakeroot");
    // The kernel gives this frequency in kHz: 2666000 is 2666 MHz, shown as 2.666 GHz.
    writeFile(root + "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "2666000\n");
    // The current speed is in MHz with a fraction, which is cut: 999.874 becomes 999. That is not
    // above 1000, so it stays in MHz; rounding would have given 1000.
    writeFile(root + "/proc/cpuinfo", "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 999.874\n");
    writeFile(root + "/sys/class/dmi/id/product_name", "Workstation 7\n");
    // The probe still holds the Unknown lines of the first call, so the offset is taken again.
    const int start2 = probe.report().size();
    probe.addMacInfo(root);
    const QString lines = probe.report().mid(start2);
    EXPECT_TRUE(lines.contains("CPU Speed:    2.666 GHz\n"));
    EXPECT_TRUE(lines.contains("Curr. Speed:  999 MHz\n"));
    EXPECT_TRUE(lines.contains("HW Model:     Workstation 7\n"));
    EXPECT_FALSE(before.contains("OS Version:   Unknown\n"));
}

// The kernel's files are read as text: a speed no processor has, or none, never reaches the cast
// to an int unbounded.
TEST_F(SystemInfoTest, AnOutsideCurrentSpeedIsHeldOrUnknown)
{
    // Below zero, nan and plain words give Unknown, while zero counts as a reading. Anything too
    // large, infinity included, is held at 1000000 MHz and shown as 1000 GHz; 2147483647 would fit
    // an int but is held too. nan needs its own care, as every ordering comparison with it is
    // false and a range check alone can let it through.
    const struct {
        const char* mhz;
        const char* line;
    } cases[] = {
        {"-1", "Curr. Speed:  Unknown\n"},          {"-1e30", "Curr. Speed:  Unknown\n"},
        {"0", "Curr. Speed:  0 MHz\n"},             {"2400.5", "Curr. Speed:  2.4 GHz\n"},
        {"1e30", "Curr. Speed:  1000 GHz\n"},       {"2147483647", "Curr. Speed:  1000 GHz\n"},
        {"inf", "Curr. Speed:  1000 GHz\n"},        {"nan", "Curr. Speed:  Unknown\n"},
        {"fast", "Curr. Speed:  Unknown\n"},
    };
    const QString root = sandboxPath("outsideroot");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        // The same file is overwritten in each round, so one speed is present at a time.
        writeFile(root + "/proc/cpuinfo", QByteArray("processor\t: 0\ncpu MHz\t\t: ") + c.mhz + "\n");
        SystemInfoDialog probe(nullptr, nullptr, false, Qt::WindowFlags());
        const int start = probe.report().size();
        probe.addMacInfo(root);
        EXPECT_TRUE(probe.report().mid(start).contains(QLatin1String(c.line))) << probe.report().mid(start).toStdString();
    }
}

TEST_F(SystemInfoTest, ThePluginSectionNamesFoldersAndVersions)
{
    // Without libraries only the heading and the closing rule remain.
    EXPECT_EQ(SystemInfoDialog::pluginSection({}, sandboxPath("user"), sandboxPath("system")),
              QStringLiteral("====================  Plugins  =====================\n"
                             "====================================================\n"));
    // The folders must exist, because Qt returns an empty canonical path for a missing one and the
    // real paths could not be compared.
    QDir().mkpath(sandboxPath("user/Plugins/A.kvplugin"));
    QDir().mkpath(sandboxPath("system/Plugins/B.kvplugin"));
    auto a = library(sandboxPath("user/Plugins/A.kvplugin"), "A", 2, 10, 3);
    auto b = library(sandboxPath("system/Plugins/B.kvplugin"), "B", 1, 0, 0);
    // A built-in library has no folder of its own, so its Path line stays in the section but is
    // empty.
    auto builtin = library(PluginLibrary::kBuiltinPath, "Builtin", 1, 2, 0);
    // A folder reached through a link is named by its real path.
    QFile::link(sandboxPath("user"), sandboxPath("userlink"));
    // The user home is passed as the link while A was made with the direct path. <User Home> can
    // only appear if both are resolved before they are compared.
    const QString text = SystemInfoDialog::pluginSection({a.get(), b.get(), builtin.get()}, sandboxPath("userlink"), sandboxPath("system"));
    EXPECT_EQ(text, QStringLiteral("====================  Plugins  =====================\n"
                                   "      Name: A\nIdentifier: com.example.A\n   Version: 2.10.3\n      Path: <User Home>/Plugins/A.kvplugin\n\n\n"
                                   "      Name: B\nIdentifier: com.example.B\n   Version: 1.0.0\n      Path: <System Home>/Plugins/B.kvplugin\n\n\n"
                                   "      Name: Builtin\nIdentifier: com.example.Builtin\n   Version: 1.2.0\n      Path: \n\n\n"
                                   "====================================================\n"));
    // A missing folder substitutes nothing.
    const QString plain = SystemInfoDialog::pluginSection({a.get()}, sandboxPath("missing"), sandboxPath("missing2"));
    // The canonical path of a missing folder is empty, and every path starts with an empty string.
    // Taken as a prefix it would put a placeholder before any path, so the full path is expected
    // here.
    EXPECT_TRUE(plain.contains("      Path: " + QFileInfo(sandboxPath("user/Plugins/A.kvplugin")).canonicalFilePath() + "\n"));
    // A sibling folder whose name starts with the home's is not inside it.
    QDir().mkpath(sandboxPath("user2/Plugins/C.kvplugin"));
    // Compared as bare text, .../user2/Plugins/C.kvplugin starts with .../user and would come out
    // as <User Home>2/Plugins/C.kvplugin. The match has to end at a folder boundary.
    auto c = library(sandboxPath("user2/Plugins/C.kvplugin"), "C", 1, 0, 0);
    const QString sibling = SystemInfoDialog::pluginSection({c.get()}, sandboxPath("user"), sandboxPath("system"));
    EXPECT_TRUE(sibling.contains("      Path: " + QFileInfo(sandboxPath("user2/Plugins/C.kvplugin")).canonicalFilePath() +
                                 "\n"))
        << sibling.toStdString();
}

TEST_F(SystemInfoTest, TheStartUpLogCarriesTheDialogsPluginSection)
{
    PluginHubImpl::instance();
    PluginManager manager;
    QDir().mkpath(sandboxPath("user/Plugins/C.kvplugin"));
    // The manager owns what it admitted.
    PluginLibrary* c = library(sandboxPath("user/Plugins/C.kvplugin"), "C", 3, 1, 4).release();
    // The library is entered under its name, identifier and group before it is admitted.
    manager.enter(c, "C", "com.example.C", "group");
    manager.admit(c);
    // pluginInfo() takes no arguments and finds the libraries through this global, so it has to be
    // set before the section is built.
    globals->pluginManager = &manager;
    const QString section = SystemInfoDialog::pluginInfo();
    EXPECT_TRUE(section.contains("      Name: C\n"));
    // The log and the dialog must give the same text, so a change to one form has to reach the
    // other.
    EXPECT_EQ(GlobalsServices::pluginInfoReport(), section);
    SystemInfoDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_TRUE(dialog.report().endsWith("\n\n" + section));
    // The manager lives on this test's stack. The global is cleared before it goes, so that a
    // report built by a later test does not follow a dangling pointer.
    globals->pluginManager = nullptr;
}

TEST_F(SystemInfoTest, TheLicenceAndLegalPagesComeFromTheSystemFolder)
{
    // The licence page is chosen by language, with JA in capitals in its file name for
    // Language(2). The legal page has one name for all languages.
    writeFile(sandboxPath("system/EULAs/EULA-JA.html"), "<p>Licence JA</p>");
    writeFile(sandboxPath("system/EULAs/legal-info.html"), "<p>Legal notes</p>");
    CurrentLanguage::set(Language(2), true);
    SystemInfoDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    dialog.license_button->click();
    // The source is checked as well as the text, which shows that the page was loaded from the
    // system home.
    EXPECT_EQ(dialog.m_textBrowser->source(), QUrl::fromLocalFile(sandboxPath("system/EULAs/EULA-JA.html")));
    EXPECT_EQ(dialog.m_textBrowser->toPlainText(), QStringLiteral("Licence JA"));
    dialog.legal_button->click();
    EXPECT_EQ(dialog.m_textBrowser->toPlainText(), QStringLiteral("Legal notes"));
    // Returning from a page puts the report back into the same browser.
    dialog.sysInfo_button->click();
    EXPECT_TRUE(dialog.m_textBrowser->toPlainText().startsWith("Application vers.: "));
    // A missing page leaves the browser empty.
    CurrentLanguage::set(Language(1), true);
    // No page was written for Language(1). The browser must not go on showing the report from the
    // previous click, nor fall back to the Japanese page.
    dialog.license_button->click();
    EXPECT_TRUE(dialog.m_textBrowser->toPlainText().isEmpty());
}

} // namespace

LMV_XDG_SANDBOX_MAIN
