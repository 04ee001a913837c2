/*
 * Simulates a holding-register recorder that answers Modbus-style PDUs for functions 3, 6 and 16.
 * Its state is a map of register blocks keyed by start address, plus two queues of measure and
 * event records that are read through count and window addresses with per-queue cursors. Every
 * public method takes the same mutex, so a test can change blocks while a server thread runs
 * execute(). HoldingRecorderMap adapts the recorder to a RegisterMap. The two factory functions
 * lay out one model's blocks from a setup, and the record functions build queue entries.
 */
#include "holding_map.h"

namespace tessaly::peers {

namespace {

// Big-endian. Callers check the PDU size before calling, since the function does not bounds-check.
std::uint16_t be16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// Negative values wrap to two's complement: -3 gives 0xFF 0xFD.
Bytes reg(int v)
{
    const auto u = static_cast<std::uint16_t>(v);
    return {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u & 0xFF)};
}

// The high byte is always zero and only the low 8 bits of v are kept.
Bytes lowByte(int v)
{
    return {0, static_cast<std::uint8_t>(v)};
}

// Exception reply: the function code with its high bit set, then the code. Code 1 is used for an
// unknown function, 2 for an absent or too-short address, and 3 for a malformed request.
Bytes exception(std::uint8_t fc, std::uint8_t code)
{
    return {static_cast<std::uint8_t>(fc | 0x80), code};
}

Bytes text(const std::string& s, std::size_t width, std::uint8_t pad)
{
    Bytes b(s.begin(), s.end());
    b.resize(width, pad);
    return b;
}

void append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// Minute first, with the year stored as one byte counted from 2000.
Bytes date5(int year, int month, int day, int hour, int minute)
{
    return {static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(day),
            static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(year - 2000)};
}

} // namespace

HoldingRecorder::HoldingRecorder(HoldingLayout layout) : m_layout(std::move(layout)) {}

// Returns a copy of the block, or an empty one for an absent start.
Bytes HoldingRecorder::block(std::uint16_t start) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_blocks.find(start);
    return it == m_blocks.end() ? Bytes{} : it->second;
}

bool HoldingRecorder::has(std::uint16_t start) const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.count(start) != 0;
}

void HoldingRecorder::setBlock(std::uint16_t start, Bytes bytes)
{
    std::lock_guard lock(m_mutex);
    m_blocks[start] = std::move(bytes);
}

void HoldingRecorder::removeBlock(std::uint16_t start)
{
    std::lock_guard lock(m_mutex);
    m_blocks.erase(start);
}

void HoldingRecorder::addMeasure(Bytes record)
{
    std::lock_guard lock(m_mutex);
    m_measures.push_back(std::move(record));
}

void HoldingRecorder::addEvent(Bytes record)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(record));
}

int HoldingRecorder::measuresHandedOut() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_measureCursor);
}

std::vector<std::uint16_t> HoldingRecorder::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

Bytes HoldingRecorder::execute(const Bytes& pdu)
{
    std::lock_guard lock(m_mutex);
    const std::uint8_t fc = pdu.empty() ? 0 : pdu[0];
    switch (fc) {
    case 3: {
        if (pdu.size() != 5)
            return exception(fc, 3);
        const std::uint16_t start = be16(pdu, 1), count = be16(pdu, 3);
        Bytes data;
        // Reading a count register rewinds that queue, so a reader gets the count and then takes
        // records one per window read, in order.
        if (start == m_layout.measureCount) {
            m_measureCursor = 0;
            data = reg(static_cast<int>(m_measures.size()));
        } else if (start == m_layout.eventCount) {
            m_eventCursor = 0;
            data = reg(static_cast<int>(m_events.size()));
        } else if (start == m_layout.measureWindow || start == m_layout.eventWindow) {
            auto& records = start == m_layout.measureWindow ? m_measures : m_events;
            auto& cursor = start == m_layout.measureWindow ? m_measureCursor : m_eventCursor;
            // Once every record has been handed out, further window reads fail with code 2 until
            // the count is read again.
            if (cursor >= records.size())
                return exception(fc, 2);
            data = records[cursor++];
        } else {
            const auto it = m_blocks.find(start);
            if (it == m_blocks.end())
                return exception(fc, 2);
            data = it->second;
        }
        // A block may be read in part, but not past its end: a 4-byte block accepts count 2 and
        // rejects count 3.
        if (count < 1 || 2u * count > data.size())
            return exception(fc, 2);
        Bytes r{3, static_cast<std::uint8_t>(2 * count)};
        r.insert(r.end(), data.begin(), data.begin() + 2 * count);
        return r;
    }
    case 6: {
        if (pdu.size() != 5)
            return exception(fc, 3);
        const std::uint16_t r = be16(pdu, 1);
        // A command register accepts any value and logs the address. The erase command empties
        // both queues but leaves the cursors for the next count read to reset.
        if (m_layout.commands.count(r)) {
            m_commands.push_back(r);
            if (r == m_layout.erase) {
                m_measures.clear();
                m_events.clear();
            }
            return pdu;
        }
        const auto it = m_blocks.find(r);
        // A single write needs an existing block of at least 2 bytes and changes only its first
        // register.
        if (it == m_blocks.end() || it->second.size() < 2)
            return exception(fc, 2);
        const auto ro = m_layout.readOnlyBits.find(r);
        const std::uint16_t keep = ro == m_layout.readOnlyBits.end() ? 0 : ro->second;
        // Bits in the read-only mask keep their stored value: with mask 0x10, stored 0x0010 and
        // written 0x0003, the block becomes 0x0013.
        const auto v = static_cast<std::uint16_t>((be16(pdu, 3) & ~keep) | (be16(it->second, 0) & keep));
        it->second[0] = static_cast<std::uint8_t>(v >> 8);
        it->second[1] = static_cast<std::uint8_t>(v & 0xFF);
        return pdu;
    }
    case 16: {
        if (pdu.size() < 6)
            return exception(fc, 3);
        const std::uint16_t start = be16(pdu, 1), count = be16(pdu, 3);
        const std::uint8_t n = pdu[5];
        // The byte count must be exactly 2 × count and match the PDU length.
        if (n != 2 * count || pdu.size() != 6u + n)
            return exception(fc, 3);
        const auto it = m_blocks.find(start);
        // A multi-write must replace a whole existing block of the same size; it never creates or
        // resizes a block.
        if (it == m_blocks.end() || it->second.size() != n)
            return exception(fc, 2);
        it->second = Bytes(pdu.begin() + 6, pdu.end());
        // The reply echoes the function, start and count.
        return Bytes(pdu.begin(), pdu.begin() + 5);
    }
    default:
        return exception(fc, 1);
    }
}

RegisterMap HoldingRecorderMap(std::shared_ptr<HoldingRecorder> recorder)
{
    RegisterMap map;
    map.model = "holding";
    // The RegisterImage is ignored, and the captured shared_ptr keeps the recorder alive as long
    // as any copy of the map.
    map.execute = [recorder](RegisterImage&, const Bytes& pdu) -> std::optional<Bytes> { return recorder->execute(pdu); };
    return map;
}

std::shared_ptr<HoldingRecorder> MakeSorvexRecorder(const SorvexSetup& s)
{
    // The pairs for blocks 91 and 295 keep bit 0x10, the printer flag set below, on single writes.
    auto r = std::make_shared<HoldingRecorder>(HoldingLayout{70, 71, 72, 73, 68, {68, 74}, {{91, 0x10}, {295, 0x10}}});
    r->setBlock(0, reg(s.version));
    r->setBlock(33, lowByte(s.period));
    // Channel n sits at base + n in each table, so channel 1 has its value at 1 and its state at
    // 17.
    for (int n = 1; n <= 16; ++n) {
        const HoldingChannel& c = s.channel[static_cast<std::size_t>(n - 1)];
        const auto at = [n](int base) { return static_cast<std::uint16_t>(base + n); };
        r->setBlock(at(0), reg(c.value));
        r->setBlock(at(16), lowByte(c.state));
        // Up to version 265, the limits and settings form one 16-byte block per channel; the last
        // byte packs unit × 4 + type, so unit 2 and type 1 give 9. Later versions put each setting
        // in its own block, 16 addresses apart.
        if (s.version <= 265) {
            Bytes b = reg(c.high);
            append(b, reg(c.low));
            append(b, {static_cast<std::uint8_t>(c.active), static_cast<std::uint8_t>(c.alarms)});
            append(b, reg(c.scaleLow));
            append(b, reg(c.scaleHigh));
            append(b, {0, c.inhibitAlarm, 0, c.inhibitRecord, c.delay, static_cast<std::uint8_t>(c.unit * 4 + c.type)});
            r->setBlock(at(33), b);
        } else {
            r->setBlock(at(100), reg(c.high));
            r->setBlock(at(116), reg(c.low));
            r->setBlock(at(132), lowByte(c.active));
            r->setBlock(at(148), lowByte(c.alarms));
            r->setBlock(at(164), reg(c.scaleLow));
            r->setBlock(at(180), reg(c.scaleHigh));
            r->setBlock(at(196), lowByte(c.delay));
            r->setBlock(at(212), lowByte(c.unit));
            r->setBlock(at(228), lowByte(c.type));
            r->setBlock(at(244), lowByte(c.inhibitAlarm));
            r->setBlock(at(260), lowByte(c.inhibitRecord));
        }
        r->setBlock(at(49), reg(c.offset));
        r->setBlock(at(74), text(c.name, 12, ' '));
        if (s.type == 4)
            r->setBlock(at(276), lowByte(c.alarmOutput));
    }
    r->setBlock(66, text(s.header, 32, 0));
    r->setBlock(67, Bytes(s.clock.begin(), s.clock.end()));
    const int low = (s.buzzer ? 8 : 0) | (s.printer ? 16 : 0);
    // Before version 768, the two low bits of relay1 share block 91 with the buzzer (8) and
    // printer (16) flags; from 768, the flags move to block 295 without relay bits.
    if (s.version < 768)
        r->setBlock(91, {s.channels, static_cast<std::uint8_t>(low | (s.relay1 & 3))});
    else
        r->setBlock(295, {s.channels, static_cast<std::uint8_t>(low)});
    r->setBlock(92, lowByte(s.livePrint));
    // Only type 4 gets the relay blocks and the per-channel alarm output blocks.
    if (s.type == 4) {
        r->setBlock(293, lowByte(s.relay1));
        r->setBlock(294, lowByte(s.relay2));
    }
    return r;
}

std::shared_ptr<HoldingRecorder> MakeQv8Recorder(const Qv8Setup& s)
{
    auto r = std::make_shared<HoldingRecorder>(HoldingLayout{26, 27, 28, 29, 24, {24, 25, 30}});
    r->setBlock(0, reg(s.version));
    // One register carrying the period in the high byte and the general delay in the low byte.
    r->setBlock(11, {s.period, s.generalDelay});
    for (int n = 1; n <= 5; ++n) {
        const HoldingChannel& c = s.channel[static_cast<std::size_t>(n - 1)];
        const auto at = [n](int base) { return static_cast<std::uint16_t>(base + n); };
        r->setBlock(at(0), reg(c.value));
        r->setBlock(at(5), lowByte(c.state));
        // Before version 768, the two limits and the active and alarm flags form one 6-byte block
        // per channel.
        if (s.version < 768) {
            Bytes b = reg(c.high);
            append(b, reg(c.low));
            append(b, {static_cast<std::uint8_t>(c.active), static_cast<std::uint8_t>(c.alarms)});
            r->setBlock(at(11), b);
        } else {
            r->setBlock(at(41), reg(c.high));
            r->setBlock(at(46), reg(c.low));
            r->setBlock(at(51), lowByte(c.active));
            r->setBlock(at(56), lowByte(c.alarms));
        }
        r->setBlock(at(16), reg(c.offset));
        r->setBlock(at(34), text(c.name, 12, ' '));
        // Only type 5 gets the alarm output and delay blocks and the relays.
        if (s.type == 5) {
            r->setBlock(at(61), lowByte(c.alarmOutput));
            r->setBlock(at(68), lowByte(c.delay));
        }
    }
    r->setBlock(22, text(s.header, 32, 0));
    r->setBlock(23, Bytes(s.clock.begin(), s.clock.end()));
    if (s.type == 5) {
        r->setBlock(67, lowByte(s.relay1));
        r->setBlock(68, lowByte(s.relay2));
    }
    return r;
}

// Builds a measure record: 8 channels give 5 + 1 + 16 = 22 bytes, and 16 channels give 5 + 2 + 32
// + 1 = 40 bytes. Missing tenths are written as zero and extra ones are ignored.
Bytes SorvexMeasure(int year, int month, int day, int hour, int minute, std::uint16_t alarms,
                    const std::vector<std::int16_t>& tenths, int channels)
{
    Bytes b = date5(year, month, day, hour, minute);
    const int slots = channels == 16 ? 16 : 8;
    if (channels == 16)
        append(b, reg(alarms));
    else
        b.push_back(static_cast<std::uint8_t>(alarms));
    for (int k = 0; k < slots; ++k)
        append(b, reg(k < static_cast<int>(tenths.size()) ? tenths[static_cast<std::size_t>(k)] : 0));
    // The trailing zero makes the 39 bytes even, so the record reads as whole registers.
    if (channels == 16)
        b.push_back(0);
    return b;
}

// Builds a Qv8 measure record of 5 + 1 + 10 = 16 bytes, with five slots of tenths.
Bytes Qv8Measure(int year, int month, int day, int hour, int minute, std::uint8_t alarms, const std::vector<std::int16_t>& tenths)
{
    Bytes b = date5(year, month, day, hour, minute);
    b.push_back(alarms);
    for (int k = 0; k < 5; ++k)
        append(b, reg(k < static_cast<int>(tenths.size()) ? tenths[static_cast<std::size_t>(k)] : 0));
    return b;
}

// An event record is 6 bytes, or three registers.
Bytes HoldingEvent(int year, int month, int day, int hour, int minute, std::uint8_t channelAndCode)
{
    Bytes b = date5(year, month, day, hour, minute);
    b.push_back(channelAndCode);
    return b;
}

} // namespace tessaly::peers
