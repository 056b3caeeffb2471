/*
 * Plays the photo editor's side of a filter run in memory: a picture becomes a Document, a plug-in
 * entry is called selector by selector on one shared filter record, and its output is copied back.
 * The plug-in sets rectangles and planes in the record and calls advanceState; advance() commits
 * the previous output, then serves both buffers. The delivered rectangles and plane fields
 * remember what the buffers hold, because the plug-in may have changed the record since.
 */
#include "SimulatedHost.h"

#include "HostHandles.h"
#include "ImageIO.h"

#include <cstdio>
#include <cstring>

namespace pshost::sim {

// Adding 32767 before the division rounds to nearest: 65535 gives 32768, and 32768 gives 16384.
// The largest sum is 2147483647, which fits 32 bits.
uint16_t hostFrom16(uint16_t v) { return uint16_t((uint32_t(v) * 32768u + 32767u) / 65535u); }
uint16_t fileFromHost(uint16_t v)
{
    // A host sample survives the way to a file and back: 1 becomes 2, and hostFrom16(2) is 1. The
    // cap below matters for values above 32768.
    const uint32_t s = (uint32_t(v) * 65535u + 16384u) / 32768u;
    return uint16_t(s > 65535u ? 65535u : s);
}

bool readDocument(const std::string& path, Document& out, std::string& error)
{
    lmv::imageio::Image image;
    if (!lmv::imageio::readImage(path, image, error))
        return false;
    // SimulatedHost stores both sides as int16_t in imageSize, so a longer side would not survive
    // the cast.
    if (image.width > 32767 || image.height > 32767) {
        error = "the document is larger than 32767 pixels a side";
        return false;
    }
    out.width = image.width;
    out.height = image.height;
    out.depth = image.bitsPerSample == 16 ? 16 : 8;
    out.samples.resize(size_t(out.width) * out.height * 3);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.row(y);
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c) {
                uint16_t v;
                if (out.depth == 16) {
                    uint16_t s;
                    std::memcpy(&s, row + (size_t(x) * image.channels + c) * 2, 2);
                    v = hostFrom16(s);
                } else {
                    v = row[size_t(x) * image.channels + c];
                }
                out.samples[(size_t(y) * out.width + x) * 3 + c] = v;
            }
    }
    return true;
}

bool writeDocument(const std::string& path, const Document& doc, std::string& error)
{
    lmv::imageio::FileType type = lmv::imageio::fileTypeFromName(path);
    if (type == lmv::imageio::FileType::Unknown) {
        error = "unknown output type (use .png, .tif or .jpg)";
        return false;
    }
    lmv::imageio::Image image;
    if (!image.allocate(doc.width, doc.height, 3, doc.depth, lmv::imageio::Image::Fill::None)) {
        error = "the document does not fit in memory";
        return false;
    }
    for (int y = 0; y < doc.height; ++y) {
        uint8_t* row = image.row(y);
        for (int x = 0; x < doc.width * 3; ++x) {
            const uint16_t v = doc.samples[size_t(y) * doc.width * 3 + x];
            if (doc.depth == 16) {
                const uint16_t s = fileFromHost(v);
                std::memcpy(row + size_t(x) * 2, &s, 2);
            } else {
                row[x] = uint8_t(v);
            }
        }
    }
    return lmv::imageio::writeImage(path, image, type, lmv::imageio::WriteOptions(), error);
}

std::string documentDigest(const Document& doc)
{
    // FNV-1a over the geometry and the samples.
    uint64_t h = 1469598103934665603ull;
    // Eight bytes a value, lowest first, keep the digest independent of the machine's byte order.
    // Mixing the size in tells a 2 by 3 document from a 3 by 2 one.
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (i * 8)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    mix(uint64_t(doc.width));
    mix(uint64_t(doc.height));
    mix(uint64_t(doc.depth));
    for (uint16_t s : doc.samples)
        mix(s);
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

SimulatedHost::SimulatedHost(Document doc) : m_doc(std::move(doc))
{
    FilterRecord& r = m_record;
    r.filterRect = {0, 0, m_doc.height, m_doc.width};
    r.imageMode = m_doc.depth == 16 ? modeRGB48 : modeRGBColor;
    r.depth = m_doc.depth;
    r.planes = 3;
    r.imageSize = {int16_t(m_doc.height), int16_t(m_doc.width)};
    r.maxSpace = 1 << 30;
    r.advanceState = &SimulatedHost::advanceState;
    // The static advanceState finds this object again through hostData. The record also points at
    // m_descriptor, so the object must stay at its address.
    r.hostData = this;
    r.handleProcs = handleProcs();
    m_descriptor.descriptorParametersVersion = 1;
    m_descriptor.readDescriptorProcs = readDescriptorProcs();
    m_descriptor.writeDescriptorProcs = writeDescriptorProcs();
    r.descriptorParameters = &m_descriptor;
}

SimulatedHost::~SimulatedHost() = default;

bool SimulatedHost::validRect(const VRect& r) const
{
    // Bottom and right are exclusive, and an empty rectangle such as {0, 0, 0, 0} passes. A
    // reversed one is refused here, although emptyRect counts it as empty.
    return r.top >= 0 && r.left >= 0 && r.bottom <= m_doc.height && r.right <= m_doc.width && r.top <= r.bottom &&
           r.left <= r.right;
}

static bool emptyRect(const VRect& r) { return r.bottom <= r.top || r.right <= r.left; }
static bool sameRect(const VRect& a, const VRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

OSErr SimulatedHost::advanceState(FilterRecord* record)
{
    return static_cast<SimulatedHost*>(record->hostData)->advance();
}

void SimulatedHost::commitOutput()
{
    FilterRecord& r = m_record;
    if (!r.outData || emptyRect(m_outDelivered))
        return;
    // The rectangle and planes are those of the last delivery, since the record may already hold
    // the plug-in's next request.
    const int bytes = m_doc.depth / 8;
    const int planes = m_outHi - m_outLo + 1;
    for (int y = m_outDelivered.top; y < m_outDelivered.bottom; ++y) {
        const uint8_t* row = m_out.data() + size_t(y - m_outDelivered.top) * r.outRowBytes;
        for (int x = m_outDelivered.left; x < m_outDelivered.right; ++x)
            for (int p = 0; p < planes; ++p) {
                const uint8_t* s = row + (size_t(x - m_outDelivered.left) * planes + p) * bytes;
                uint16_t v = s[0];
                if (bytes == 2)
                    std::memcpy(&v, s, 2);
                // Samples beyond the host's range are kept at its largest value.
                if (bytes == 2 && v > 32768)
                    v = 32768;
                // With planes 1 to 1 delivered, p is 0 and the sample lands at offset 1 of the
                // pixel; the other two planes stay as they were.
                m_doc.samples[(size_t(y) * m_doc.width + x) * 3 + m_outLo + p] = v;
            }
    }
}

// Fills a buffer with the rectangle's planes from the document, rows packed.
static void fill(const Document& doc, const VRect& rect, int lo, int hi, std::vector<uint8_t>& buf, int32_t& rowBytes)
{
    const int bytes = doc.depth / 8;
    const int planes = hi - lo + 1;
    // A rectangle 10 wide with three 16-bit planes gives 10 * 3 * 2 = 60 bytes a row.
    rowBytes = (rect.right - rect.left) * planes * bytes;
    buf.assign(size_t(rowBytes) * (rect.bottom - rect.top), 0);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            for (int p = 0; p < planes; ++p) {
                const uint16_t v = doc.samples[(size_t(y) * doc.width + x) * 3 + lo + p];
                uint8_t* d = buf.data() + size_t(y - rect.top) * rowBytes + (size_t(x - rect.left) * planes + p) * bytes;
                if (bytes == 2)
                    std::memcpy(d, &v, 2);
                else
                    *d = uint8_t(v);
            }
}

OSErr SimulatedHost::advance()
{
    ++m_advanceCalls;
    FilterRecord& r = m_record;
    // Has to come before the refill below, which would overwrite the plug-in's last output. A new
    // input request then sees the pixels already written.
    commitOutput();
    if (!validRect(r.inRect) || !validRect(r.outRect))
        return resultBadParameters;
    const bool planesOk = [](int lo, int hi) { return lo >= 0 && hi <= 2 && lo <= hi; }(r.inLoPlane, r.inHiPlane);
    // Input: the same request as before keeps the buffer as the plug-in left it.
    if (emptyRect(r.inRect) || !planesOk) {
        m_in.clear();
        r.inData = nullptr;
        r.inRowBytes = 0;
        m_inDelivered = {};
    } else if (!(r.inData && sameRect(r.inRect, m_inDelivered) && m_inLo == r.inLoPlane && m_inHi == r.inHiPlane)) {
        fill(m_doc, r.inRect, r.inLoPlane, r.inHiPlane, m_in, r.inRowBytes);
        // fill may move the vector's storage, so the pointer is taken again after it.
        r.inData = m_in.data();
        m_inDelivered = r.inRect;
        m_inLo = r.inLoPlane;
        m_inHi = r.inHiPlane;
    }
    const bool outPlanesOk = r.outLoPlane >= 0 && r.outHiPlane <= 2 && r.outLoPlane <= r.outHiPlane;
    if (emptyRect(r.outRect) || !outPlanesOk) {
        m_out.clear();
        r.outData = nullptr;
        r.outRowBytes = 0;
        m_outDelivered = {};
    } else {
        // The output starts as a copy of the document, so pixels the plug-in leaves alone come
        // back unchanged on commit. Unlike the input, it is refilled even for a repeated request.
        fill(m_doc, r.outRect, r.outLoPlane, r.outHiPlane, m_out, r.outRowBytes);
        r.outData = m_out.data();
        m_outDelivered = r.outRect;
        m_outLo = r.outLoPlane;
        m_outHi = r.outHiPlane;
    }
    return 0;
}

int16_t SimulatedHost::call(PluginEntry entry, int16_t selector)
{
    int16_t result = 0;
    // m_dataSlot outlives the call, so what the plug-in stores there is found again at the next
    // selector and in a later run.
    entry(selector, &m_record, &m_dataSlot, &result);
    commitOutput();
    return result;
}

int16_t SimulatedHost::about(PluginEntry entry)
{
    AboutRecord about{};
    int16_t result = 0;
    entry(selectorAbout, &about, &m_dataSlot, &result);
    return result;
}

RunResult SimulatedHost::run(PluginEntry entry, const RunOptions& options)
{
    RunResult out;
    FilterRecord& r = m_record;
    // Rectangles left by an earlier run that stopped early would otherwise keep the continue loop
    // going.
    r.inRect = r.outRect = r.maskRect = {};
    r.imageMode = options.imageMode.value_or(m_doc.depth == 16 ? modeRGB48 : modeRGBColor);
    if (m_descriptor.descriptor) {
        handleProcs()->disposeProc(m_descriptor.descriptor);
        m_descriptor.descriptor = nullptr;
    }
    m_descriptor.playInfo = options.playInfo.value_or(playDontDisplay);
    m_descriptor.recordInfo = recordDialogOptional;
    if (options.playInfo || options.replay)
        m_descriptor.descriptor = descriptorHandle(options.replay.value_or(Descriptor()));

    auto step = [&](int16_t selector) {
        const int16_t result = call(entry, selector);
        out.calls.emplace_back(selector, result);
        out.result = result;
        return result == 0;
    };
    // The && chain stops at the first non-zero result: if prepare fails, start is not sent and
    // prepare is the last entry in calls.
    bool ok = true;
    if (options.callParameters)
        ok = step(selectorParameters);
    ok = ok && step(selectorPrepare) && step(selectorStart);
    // The plug-in asks for more data by leaving a rectangle set; it ends by emptying all three.
    for (int i = 0; ok && i < 1000 && !(emptyRect(r.inRect) && emptyRect(r.outRect) && emptyRect(r.maskRect)); ++i)
        ok = step(selectorContinue);
    // Also reached when 1000 continue calls have passed with a rectangle still set; the cap keeps
    // such a plug-in from holding the run forever. Finish is not sent after a failure.
    if (ok)
        step(selectorFinish);
    // The buffers are emptied next, so the record must not keep pointers into them. With inData
    // null, the next run fills its input afresh even for an equal request.
    r.inData = r.outData = nullptr;
    m_in.clear();
    m_out.clear();
    m_inDelivered = m_outDelivered = {};
    if (m_descriptor.descriptor)
        out.recorded = descriptorOf(m_descriptor.descriptor);
    return out;
}

}  // namespace pshost::sim
