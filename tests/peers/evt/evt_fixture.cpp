/*
 * Builds ".evt" event log images for tests. event() appends one encoded record per call, and
 * trailer() adds raw bytes after the records. bytes() writes the magic, the version and the eight
 * free header bytes, then the records and the trailer. The record layout is chosen per event from
 * the builder's version, and sampleLog fills a builder with varied events.
 */
#include "evt_fixture.h"

#include <algorithm>

namespace evtfixture {

using logfixture::put32;

// The free header bytes are always exactly eight: shorter input is zero-padded and longer input is
// cut.
EvtBuilder& EvtBuilder::freeHeaderBytes(const Bytes& eight)
{
    m_free = eight;
    m_free.resize(8, 0);
    return *this;
}

EvtBuilder& EvtBuilder::event(const Event& e, std::uint16_t freeBytes)
{
    // The length is stored in one byte, hence the 255 limit; a 300-byte message keeps its first
    // 255 bytes.
    const std::size_t n = std::min<std::size_t>(e.message.size(), 255);
    put32(m_records, e.time);
    m_records.push_back(e.number);
    // Only kLayoutB gets the longer record, and every other version is written as layout A, which
    // has no occurrence or elapsed fields.
    if (m_version == kLayoutB) {
        m_records.push_back(static_cast<std::uint8_t>(freeBytes));
        m_records.push_back(static_cast<std::uint8_t>(freeBytes >> 8));
        m_records.push_back(e.category);
        put32(m_records, e.occurrence);
        put32(m_records, e.elapsed);
    } else {
        m_records.push_back(e.category);
    }
    m_records.push_back(static_cast<std::uint8_t>(n));
    m_records.insert(m_records.end(), e.message.begin(), e.message.begin() + static_cast<std::ptrdiff_t>(n));
    return *this;
}

EvtBuilder& EvtBuilder::trailer(const Bytes& extra)
{
    m_trailer.insert(m_trailer.end(), extra.begin(), extra.end());
    return *this;
}

Bytes EvtBuilder::bytes() const
{
    Bytes b = {'_', 'e', 'v', 't'};
    put32(b, m_version);
    b.insert(b.end(), m_free.begin(), m_free.end());
    b.insert(b.end(), m_records.begin(), m_records.end());
    b.insert(b.end(), m_trailer.begin(), m_trailer.end());
    return b;
}

bool EvtBuilder::write(const std::string& path) const
{
    return logfixture::writeFile(path, bytes());
}

EvtBuilder sampleLog(std::uint32_t version, int events)
{
    static const char* const messages[] = {
        "Pump stopped", "Temp\xC3\xA9rature haute", "Door \"B\" open, alarm", "", "Level low",
    };
    EvtBuilder b(version);
    for (int i = 0; i < events; ++i) {
        Event e;
        // Events are 60 s apart. Messages cycle through five entries, including an empty one, and
        // event i gets category (7i) mod 256.
        e.time = storedTime(2024, 3, 9, 13, 5, 0) + static_cast<std::uint32_t>(60 * i);
        e.number = static_cast<std::uint8_t>(i % 256);
        e.category = static_cast<std::uint8_t>((i * 7) % 256);
        e.occurrence = static_cast<std::uint32_t>(i + 1);
        e.elapsed = static_cast<std::uint32_t>(30 * i);
        e.message = messages[i % 5];
        b.event(e, static_cast<std::uint16_t>(i));
    }
    return b;
}

} // namespace evtfixture
