// A host for filter plug-ins, for tests and for trying the plug-in by hand: it holds one RGB
// document (8 bits a sample, or 16 bits with the host's samples 0 to 32768), fills a filter record
// for it, hands out the requested rectangles on advance-state, takes back the output, and calls a
// plug-in entry with the selectors in the host's order.
#pragma once

#include "HostDescriptor.h"
#include "PsHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pshost::sim {

typedef void (*PluginEntry)(int16_t selector, void* record, intptr_t* data, int16_t* result);

struct Document {
    int width = 0;
    int height = 0;
    int depth = 8;                  // 8 or 16
    std::vector<uint16_t> samples;  // interleaved RGB; 16-bit documents hold 0..32768

    uint16_t at(int x, int y, int plane) const { return samples[(size_t(y) * width + x) * 3 + plane]; }
};

// File samples 0..65535 and the host's 0..32768, rounded to nearest.
uint16_t hostFrom16(uint16_t v);
uint16_t fileFromHost(uint16_t v);

bool readDocument(const std::string& path, Document& out, std::string& error);
// 16-bit documents are written as 16-bit files (TIFF or PNG); the type follows the extension.
bool writeDocument(const std::string& path, const Document& doc, std::string& error);
// A digest of the samples, to tell an untouched document from a changed one.
std::string documentDigest(const Document& doc);

struct RunOptions {
    bool callParameters = true;     // the parameters selector before prepare
    std::optional<int16_t> playInfo;  // set: a descriptor is handed in with this play-info
    std::optional<Descriptor> replay; // the descriptor handed in (empty when only playInfo is set)
    std::optional<int16_t> imageMode; // unset: the document's own (3 for 8 bits, 11 for 16 bits)
};

struct RunResult {
    std::vector<std::pair<int16_t, int16_t>> calls;  // selector, result
    int16_t result = 0;                              // the last call's result
    std::optional<Descriptor> recorded;              // the descriptor the plug-in left
};

class SimulatedHost {
public:
    explicit SimulatedHost(Document doc);
    ~SimulatedHost();
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    const Document& document() const { return m_doc; }
    FilterRecord& record() { return m_record; }
    intptr_t& dataSlot() { return m_dataSlot; }
    DescriptorParameters& descriptorParameters() { return m_descriptor; }

    // One run: parameters (unless skipped), prepare, start, continue while the plug-in asks for
    // data, finish; a non-zero result ends the run. Handles are kept between runs, as a host does.
    RunResult run(PluginEntry entry, const RunOptions& options);
    int16_t about(PluginEntry entry);
    // Calls one selector as a host would, committing the output afterwards.
    int16_t call(PluginEntry entry, int16_t selector);
    int advanceCalls() const { return m_advanceCalls; }

private:
    static OSErr advanceState(FilterRecord* record);
    OSErr advance();
    void commitOutput();
    bool validRect(const VRect& r) const;

    Document m_doc;
    FilterRecord m_record{};
    DescriptorParameters m_descriptor{};
    intptr_t m_dataSlot = 0;
    std::vector<uint8_t> m_in, m_out;
    VRect m_inDelivered{};
    int m_inLo = -1, m_inHi = -1;
    VRect m_outDelivered{};
    int m_outLo = 0, m_outHi = -1;
    int m_advanceCalls = 0;
};

}  // namespace pshost::sim
