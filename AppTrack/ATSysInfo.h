// A description of the machine for the usage-event files: processor, memory, operating
// system, locale names and screens, with the time it was taken (nanoseconds since 1970 at
// microsecond resolution).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Nanoseconds since 1970-01-01 UTC from the system clock at microsecond resolution, so the
// number always ends in three zeros.
uint64_t trackerTimeStamp();

class ATSysInfo {
public:
    // Refreshes every value from the system.
    void GetSysInfo();

    uint32_t GetCpuCount() const { return m_cpuCount; }
    const std::string& GetCpuName() const { return m_cpuName; }
    const std::string& GetCpuVendor() const { return m_cpuVendor; }
    int32_t GetCpuBits() const { return m_cpuBits; }
    uint64_t GetRamTotal() const { return m_ramTotal; }
    const std::string& GetOsName() const { return m_osName; }
    const std::string& GetOsVersion() const { return m_osVersion; }
    int32_t GetOsBits() const { return m_osBits; }
    const std::string& GetLocaleCountry() const { return m_localeCountry; }
    const std::string& GetLocaleLanguage() const { return m_localeLanguage; }
    // Width and height in pixels of each screen; empty without a GUI application.
    const std::vector<std::pair<uint32_t, uint32_t>>& GetDisplays() const { return m_displays; }
    uint64_t GetTimeStamp() const { return m_timeStamp; }

    // The parts read from the system's text files, split out so that their forms can be tested.
    // /proc/cpuinfo: physical cores (distinct physical id and core id pairs; the processor
    // entries when those are missing), model name, vendor and whether the "lm" flag is set.
    void readCpuInfo(const std::string& cpuinfo);
    // The kernel release and /etc/os-release's text.
    void readOsRelease(const std::string& kernelRelease, const std::string& osRelease);

private:
    uint32_t m_cpuCount = 0;
    std::string m_cpuName;
    std::string m_cpuVendor;
    int32_t m_cpuBits = 0;
    uint64_t m_ramTotal = 0;
    std::string m_osName;
    std::string m_osVersion;
    int32_t m_osBits = 0;
    std::string m_localeCountry;
    std::string m_localeLanguage;
    std::vector<std::pair<uint32_t, uint32_t>> m_displays;
    uint64_t m_timeStamp = 0;
};
