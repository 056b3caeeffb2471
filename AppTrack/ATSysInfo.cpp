/*
 * Builds the machine description from /proc/cpuinfo, sysinfo(), uname(), /etc/os-release and Qt's
 * locale and screens. GetSysInfo runs all the steps and can be repeated; the two parsers take
 * text, not paths. A processor, memory or locale value whose source gives nothing keeps what it
 * had, while the screen list is rebuilt each time and the system version has a fallback text.
 */
#include "ATSysInfo.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

std::string readFile(const char* path)
{
    // A file that cannot be opened gives an empty text. Reading to the end matters because /proc
    // files report a size of zero.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// "key : value" of a /proc/cpuinfo line, or false.
bool splitField(const std::string& line, std::string& key, std::string& value)
{
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    key = trimmed(line.substr(0, colon));
    value = trimmed(line.substr(colon + 1));
    return true;
}

std::string unquoted(std::string s)
{
    // The size check keeps a lone quote from being taken as both the opening and the closing one.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

}  // namespace

uint64_t trackerTimeStamp()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<uint64_t>(us) * 1000;
}

void ATSysInfo::readCpuInfo(const std::string& cpuinfo)
{
    std::istringstream lines(cpuinfo);
    std::string line, key, value, physicalId;
    // Hardware threads of one core repeat the same pair, so the set counts cores: two packages of
    // two cores with two threads each give 8 processor entries but 4 pairs. physicalId carries
    // over between lines, so "physical id" has to come before "core id" in an entry.
    std::set<std::pair<std::string, std::string>> cores;
    uint32_t processors = 0;
    // The flags are padded with spaces below so that only the whole word matches: "lahf_lm" does
    // not count as "lm".
    bool longMode = false;
    while (std::getline(lines, line)) {
        if (!splitField(line, key, value))
            continue;
        if (key == "processor")
            ++processors;
        else if (key == "physical id")
            physicalId = value;
        else if (key == "core id")
            cores.emplace(physicalId, value);
        else if (key == "model name" && m_cpuName.empty())
            m_cpuName = value;
        else if (key == "vendor_id" && m_cpuVendor.empty())
            m_cpuVendor = value;
        else if (key == "flags")
            longMode = longMode || (" " + value + " ").find(" lm ") != std::string::npos;
    }
    if (!cores.empty() || processors > 0)
        m_cpuCount = cores.empty() ? processors : static_cast<uint32_t>(cores.size());
    // A 64-bit build proves a 64-bit processor even where cpuinfo has no "flags" line.
    if (processors > 0)
        m_cpuBits = longMode || sizeof(void*) == 8 ? 64 : 32;
}

void ATSysInfo::readOsRelease(const std::string& kernelRelease, const std::string& osRelease)
{
    std::istringstream lines(osRelease);
    std::string line, distribution;
    while (std::getline(lines, line)) {
        // The 12 is the length of "PRETTY_NAME=". Trimming comes first, as a trailing blank would
        // hide the closing quote from unquoted().
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            distribution = unquoted(trimmed(line.substr(12)));
    }
    m_osName = "Linux";
    if (kernelRelease.empty() && distribution.empty())
        m_osVersion = "Unknown Linux Version";
    else if (kernelRelease.empty())
        m_osVersion = distribution;
    else if (distribution.empty())
        m_osVersion = kernelRelease;
    else
        m_osVersion = distribution + " (kernel " + kernelRelease + ")";
}

void ATSysInfo::GetSysInfo()
{
    m_timeStamp = trackerTimeStamp();
    readCpuInfo(readFile("/proc/cpuinfo"));
    struct sysinfo memory {};
    // totalram counts units of mem_unit bytes and is widened before the product can overflow. The
    // result is in MiB: 4194304 units of 4096 bytes give 16384.
    if (sysinfo(&memory) == 0)
        m_ramTotal = static_cast<uint64_t>(memory.totalram) * memory.mem_unit / 1048576;
    m_osBits = 64;
    struct utsname names {};
    readOsRelease(uname(&names) == 0 ? names.release : "", readFile("/etc/os-release"));

    const QLocale locale = QLocale::system();
    const QString country = locale.nativeCountryName();
    const QString language = locale.nativeLanguageName();
    if (!country.isEmpty())
        m_localeCountry = country.toUtf8().left(256).toStdString();
    if (!language.isEmpty())
        m_localeLanguage = language.toUtf8().left(256).toStdString();

    m_displays.clear();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QScreen* screen : QGuiApplication::screens()) {
            // Geometry is in logical pixels: 1280x720 at a ratio of 1.5 is stored as 1920x1080.
            const QSize size = screen->geometry().size() * screen->devicePixelRatio();
            m_displays.emplace_back(static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()));
        }
    }
}
