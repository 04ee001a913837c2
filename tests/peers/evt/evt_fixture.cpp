#include "evt_fixture.h"

#include <algorithm>
#include <fstream>

namespace evtfixture {

namespace {

void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

EvtBuilder& EvtBuilder::freeHeaderBytes(const Bytes& eight)
{
    m_free = eight;
    m_free.resize(8, 0);
    return *this;
}

EvtBuilder& EvtBuilder::event(const Event& e, std::uint16_t freeBytes)
{
    const std::size_t n = std::min<std::size_t>(e.message.size(), 255);
    put32(m_records, e.time);
    m_records.push_back(e.number);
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
    const Bytes b = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

std::uint32_t storedTime(int year, int month, int day, int hour, int minute, int second)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    return static_cast<std::uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

EvtBuilder sampleLog(std::uint32_t version, int events)
{
    static const char* const messages[] = {
        "Pump stopped", "Temp\xC3\xA9rature haute", "Door \"B\" open, alarm", "", "Level low",
    };
    EvtBuilder b(version);
    for (int i = 0; i < events; ++i) {
        Event e;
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
