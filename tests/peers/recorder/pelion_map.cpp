/*
 * Simulates a Pelion-family recorder for tests. The constructor lays out a PelionSetup as register
 * blocks keyed by start register, and execute answers request PDUs for functions 3, 6, 16, 20 and
 * 21 against them. Reads and writes pass the firmware gate in present(); measurement, event and
 * usage records that the test appends are served as function-20 file records through fileRecord.
 * Each public method holds m_mutex, because the map's execute hook and the test reach the same
 * object. RequestRegisters and WriteRequestCount then inspect the frames the simulator captured.
 */
#include "pelion_map.h"

#include <algorithm>
#include <optional>

namespace tessaly::peers {

namespace {

void put16(Bytes& b, std::uint16_t v)
{
    // High byte first, the register byte order of MODBUS.
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

Bytes reg16(std::int32_t v)
{
    Bytes b;
    // Negative values wrap to two's complement, e.g. -1000 is sent as FC 18.
    put16(b, static_cast<std::uint16_t>(v));
    return b;
}

Bytes byteReg(std::uint8_t v)
{
    // A one-byte setting fills the low byte of its register; the high byte is zero.
    return Bytes{0, v};
}

Bytes reg32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    // Two registers, most significant word first, e.g. 0x12345678 gives 12 34 56 78.
    return Bytes{static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
                 static_cast<std::uint8_t>(u)};
}

// A text of width bytes, NUL padded.
Bytes text(const std::string& s, std::size_t width)
{
    // Longer strings are cut to width; shorter ones keep trailing zero bytes.
    Bytes b(width, 0);
    std::copy_n(s.begin(), std::min(width, s.size()), b.begin());
    return b;
}

std::uint16_t be16(const Bytes& b, std::size_t i)
{
    // Callers check the length first: b[i + 1] must exist.
    return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
}

Bytes exception(std::uint8_t function, std::uint8_t code)
{
    // MODBUS exception reply: the function code with its high bit set, then the code (1 function,
    // 2 address, 3 value).
    return {static_cast<std::uint8_t>(function | 0x80), code};
}

// Registers that act on function 6 rather than store.
bool isCommand(std::uint16_t r)
{
    // Register 357 also empties the measure, event and usage tables in execute; the others are
    // only logged to m_commands.
    return r == 357 || r == 362 || r == 405 || r == 646 || r == 647 || (r >= 648 && r <= 661) || r == 678;
}

Bytes recordHead(int year, int month, int day, int hour, int minute)
{
    // Six bytes: day, month, year - 2000, hour, minute, a zero pad; e.g. 3 March 2025 10:20 gives
    // 03 03 19 0A 14 00.
    return Bytes{static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(year - 2000),
                 static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute), 0};
}

} // namespace

std::vector<PelionOddRegister> PelionUndatedClocks()
{
    // Each entry is an 8-byte block for register 356 in the layout of PelionSetup::clock (weekday
    // first).
    return {{"clock all zero", 356, {0, 0, 0, 0, 0, 0, 0, 0}},
            {"clock month 13", 356, {1, 3, 13, 25, 10, 20, 30, 0}},
            {"clock 31 April", 356, {4, 31, 4, 25, 10, 20, 30, 0}},
            {"clock hour 24", 356, {1, 3, 3, 25, 24, 0, 0, 0}},
            {"clock all 0xFF", 356, {255, 255, 255, 255, 255, 255, 255, 255}}};
}

std::vector<PelionOddRegister> PelionCountsOfNoChannel()
{
    // Read as one register, {0, 0} is 0 and {1, 0} is 256.
    return {{"channel count 0", 374, {0, 0}}, {"channel count 256", 374, {1, 0}}};
}

Bytes PelionMeasureRecord(int year, int month, int day, int hour, int minute, std::uint16_t alarmMask,
                          const std::vector<std::int16_t>& tenths, int channels)
{
    Bytes b = recordHead(year, month, day, hour, minute);
    // Sixteen-channel records carry a two-byte alarm mask; others keep only its low byte.
    if (channels == 16)
        put16(b, alarmMask);
    else
        b.push_back(static_cast<std::uint8_t>(alarmMask));
    for (int k = 0; k < channels; ++k)
        put16(b, static_cast<std::uint16_t>(k < static_cast<int>(tenths.size()) ? tenths[static_cast<std::size_t>(k)] : 0));
    // The record is padded to whole registers: 8 channels give 6 + 1 + 16 = 23 bytes, resized to
    // 24; 16 channels give exactly 40.
    b.resize(2u * (4u + static_cast<unsigned>(channels)), 0);
    return b;
}

Bytes PelionEventRecord(int year, int month, int day, int hour, int minute, std::uint8_t channel, std::uint8_t code)
{
    Bytes b = recordHead(year, month, day, hour, minute);
    // Eight bytes in all: the head, then channel and code.
    b.push_back(channel);
    b.push_back(code);
    return b;
}

Bytes PelionUsageRecord(int year, int month, int day, int hour, int minute, const std::string& line)
{
    Bytes b = recordHead(year, month, day, hour, minute);
    // 38 bytes: the head and a 32-byte NUL-padded line.
    const Bytes t = text(line, 32);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

PelionRecorder::PelionRecorder(const PelionSetup& s)
{
    m_firmware = s.firmware;
    m_channels = s.channels;
    auto& b = m_blocks;
    b[0] = reg16(s.firmware);
    b[33] = byteReg(s.period);
    for (int n = 1; n <= 16; ++n) {
        const PelionChannel& c = s.channel[static_cast<std::size_t>(n - 1)];
        // Channel n of a table sits at base + n, so names start at 34 (channel 1) through 49
        // (channel 16).
        const auto at = [n](int base) { return static_cast<std::uint16_t>(base + n); };
        b[at(0)] = reg16(c.value);
        b[at(16)] = byteReg(c.state);
        // A 12-byte name spans six registers; a read of 6 from its start returns all of it, while
        // the blocks it overlaps keep their own entries.
        b[at(33)] = text(c.name, 12);
        b[at(49)] = byteReg(c.active);
        // Type and unit codes are stored plus one, so code 0 is sent as 1.
        b[at(65)] = reg16(c.typeCode + 1);
        b[at(81)] = reg16(c.scaleHigh);
        b[at(97)] = reg16(c.scaleLow);
        b[at(113)] = reg16(c.offset);
        b[at(129)] = byteReg(c.alarms);
        b[at(145)] = reg16(c.high);
        b[at(161)] = reg16(c.low);
        b[at(177)] = byteReg(c.delay);
        b[at(193)] = byteReg(c.inhibitAlarm);
        b[at(209)] = reg16(c.reminder);
        b[at(225)] = reg16(c.unitCode + 1);
        b[at(337)] = byteReg(c.alarmOutput);
        b[at(405)] = byteReg(c.sourceAddress);
        b[at(421)] = byteReg(c.sourceInput);
        // 32-bit source IDs take two registers each: 760 for channel 1, stepping by 2 to 790.
        b[static_cast<std::uint16_t>(758 + 2 * n)] = reg32(c.sourceId);
        b[at(823)] = byteReg(c.inhibitRecord);

        const PelionModule& m = s.module[static_cast<std::size_t>(n - 1)];
        b[at(437)] = byteReg(m.model);
        b[at(453)] = reg16(m.battery);
        b[at(471)] = byteReg(m.address);
        b[at(507)] = reg16(m.version);
        b[at(523)] = byteReg(m.communicating);
        b[at(539)] = byteReg(m.alarm2);
        b[at(555)] = byteReg(m.alarm1);
        b[at(571)] = byteReg(m.alarmOutput);
        b[at(629)] = reg16(m.signal);
        b[at(661)] = byteReg(m.gateway);
        b[static_cast<std::uint16_t>(790 + 2 * n)] = reg32(m.identifier);

        const PelionSlave& sl = s.slave[static_cast<std::size_t>(n - 1)];
        b[at(679)] = byteReg(sl.address);
        b[at(695)] = reg16(sl.code);
        b[at(711)] = byteReg(sl.enabled);
        b[at(743)] = byteReg(sl.alarmOutput);
    }
    // One block at 258 holds two registers, relay 1 then relay 2, each in its low byte.
    Bytes relays{0, s.relay1, 0, s.relay2};
    b[258] = relays;
    b[354] = text(s.header1, 16);
    b[355] = text(s.header2, 16);
    // Eight clock bytes form one four-register block.
    b[356] = Bytes(s.clock.begin(), s.clock.end());
    b[373] = byteReg(s.optionCode);
    b[374] = byteReg(s.channels);
    b[375] = byteReg(s.reminderOption);
    b[380] = byteReg(s.livePrint);
    b[382] = text(s.serial, 18);
    b[383] = byteReg(s.buzzer);
    b[470] = byteReg(s.moduleCount);
    b[471] = byteReg(s.wireless);
    b[679] = byteReg(s.modbusMaster);
    for (int g = 1; g <= 7; ++g) {
        const PelionGateway& gw = s.gateway[static_cast<std::size_t>(g - 1)];
        b[static_cast<std::uint16_t>(587 + g)] = byteReg(gw.channel);
        b[static_cast<std::uint16_t>(594 + g)] = reg16(gw.panId);
        b[static_cast<std::uint16_t>(601 + g)] = Bytes(gw.extPanId.begin(), gw.extPanId.end());
        b[static_cast<std::uint16_t>(608 + g)] = reg16(gw.version);
        b[static_cast<std::uint16_t>(622 + g)] = byteReg(gw.status);
        // Each gateway has 128 repeater slots of 12 registers; slot r of gateway g starts at 988 +
        // 1536(g - 1) + 12r, e.g. gateway 1 slot 1 at 1000, gateway 2 slot 1 at 2536.
        for (int r = 1; r <= 128; ++r) {
            // An empty slot reads 255 in its first register, then eleven zero registers (24
            // bytes).
            Bytes empty = reg16(255);
            empty.resize(24, 0);
            b[static_cast<std::uint16_t>(988 + 1536 * (g - 1) + 12 * r)] = empty;
        }
    }
    // The single gateway of firmware 1.0 and older.
    const PelionGateway& first = s.gateway[0];
    // Registers 504 to 507 mirror gateway 0; present() shows them only to firmware 256 or lower.
    b[504] = byteReg(first.channel);
    b[505] = reg16(first.panId);
    b[506] = Bytes(first.extPanId.begin(), first.extPanId.end());
    b[507] = reg16(first.version);
}

void PelionRecorder::setFirmware(std::int16_t firmware)
{
    std::lock_guard lock(m_mutex);
    // The gate in present() and the value read at register 0 change together, so they cannot
    // disagree.
    m_firmware = firmware;
    m_blocks[0] = reg16(firmware);
}

std::int16_t PelionRecorder::firmware() const
{
    std::lock_guard lock(m_mutex);
    return m_firmware;
}

Bytes PelionRecorder::block(std::uint16_t start) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_blocks.find(start);
    return it == m_blocks.end() ? Bytes{} : it->second;
}

void PelionRecorder::setBlock(std::uint16_t start, Bytes bytes)
{
    std::lock_guard lock(m_mutex);
    m_blocks[start] = std::move(bytes);
}

void PelionRecorder::setRepeater(int gateway, int repeater, const std::array<std::uint16_t, 12>& registers)
{
    Bytes b;
    for (std::uint16_t r : registers)
        put16(b, r);
    // Same slot address as the constructor; the 12 registers replace the whole 24-byte slot.
    setBlock(static_cast<std::uint16_t>(988 + 1536 * (gateway - 1) + 12 * repeater), b);
}

void PelionRecorder::addMeasure(Bytes record)
{
    std::lock_guard lock(m_mutex);
    m_measures.push_back(std::move(record));
}

void PelionRecorder::addEvent(Bytes record)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(record));
}

void PelionRecorder::addUsageLine(Bytes record)
{
    std::lock_guard lock(m_mutex);
    m_usage.push_back(std::move(record));
}

std::map<std::uint16_t, Bytes> PelionRecorder::firmwareLines() const
{
    std::lock_guard lock(m_mutex);
    return m_firmwareLines;
}

std::vector<std::uint16_t> PelionRecorder::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void PelionRecorder::refuseWrites(std::uint16_t reg, std::uint8_t code)
{
    std::lock_guard lock(m_mutex);
    // Code 0 removes the entry, so 0 cannot itself be set as a refusal code.
    if (code == 0)
        m_refusedWrites.erase(reg);
    else
        m_refusedWrites[reg] = code;
}

// The firmware gate: which registers the recorder's firmware has.
bool PelionRecorder::present(std::uint8_t function, std::uint16_t r) const
{
    // Firmware compares as the raw 16-bit number: 256 is 0x0100, and the default 0x0700 lacks only
    // 504 to 507 and 824 to 839. Only the start register is checked, not the rest of a request's
    // range.
    const int fw = m_firmware;
    const bool write = function == 6 || function == 16;
    if (r >= 504 && r <= 507)
        return fw <= 256;
    if (r >= 588 && r <= 615) // gateway channel, PAN IDs, version
        return write ? fw >= 259 : fw > 256;
    if (r == 383 || (r >= 623 && r <= 645) || r >= 1000)
        return fw >= 258;
    if ((r >= 648 && r <= 661) || (r >= 662 && r <= 677) || r == 678)
        return fw >= 259;
    if (r >= 679 && r <= 759) {
        // Writes to the slave addresses and codes (680 to 711) need 512; reads need only 260.
        if (write && r >= 680 && r <= 711)
            return fw >= 512;
        return fw >= 260;
    }
    if (r >= 760 && r <= 822)
        return fw >= 516;
    // Only firmware 0x06xx has 824 to 839, where the record-inhibit flags live.
    if (r >= 824 && r <= 839)
        return (fw & 0xFF00) == 0x600;
    return true;
}

std::optional<Bytes> PelionRecorder::fileRecord(std::uint16_t file, std::uint16_t record) const
{
    const std::vector<Bytes>* table = nullptr;
    long index = 0;
    if (file < 160) {
        table = &m_measures;
        // Files 0 to 159 hold measures, 160 to 191 events, 192 to 199 usage lines, 10000 records
        // per file; e.g. file 161 record 5 is event 10005.
        index = file * 10000L + record;
    } else if (file < 192) {
        table = &m_events;
        index = (file - 160) * 10000L + record;
    } else if (file < 200) {
        table = &m_usage;
        index = (file - 192) * 10000L + record;
    }
    // Files 200 and up, records of 10000 or more, and indexes past the table end give no record.
    if (!table || record >= 10000 || index >= static_cast<long>(table->size()))
        return std::nullopt;
    return (*table)[static_cast<std::size_t>(index)];
}

Bytes PelionRecorder::execute(const Bytes& pdu)
{
    std::lock_guard lock(m_mutex);
    // An empty PDU takes function 0, which falls to the default branch: exception 1.
    const std::uint8_t fc = pdu.empty() ? 0 : pdu[0];
    // A refusal answers before any other check of the write, including its length.
    if ((fc == 6 || fc == 16) && pdu.size() >= 3) {
        const auto refused = m_refusedWrites.find(be16(pdu, 1));
        if (refused != m_refusedWrites.end())
            return exception(fc, refused->second);
    }
    switch (fc) {
    case 3: {
        if (pdu.size() != 5)
            return exception(fc, 3);
        const std::uint16_t start = be16(pdu, 1), count = be16(pdu, 3);
        Bytes data;
        // Registers 358, 359 and 371 are live table sizes, not blocks, and bypass the firmware
        // gate; the measure count takes two registers.
        if (start == 358) {
            data = reg32(static_cast<std::int32_t>(m_measures.size()));
        } else if (start == 359) {
            data = reg16(static_cast<std::int32_t>(m_events.size()));
        } else if (start == 371) {
            data = reg16(static_cast<std::int32_t>(m_usage.size()));
        } else {
            const auto it = m_blocks.find(start);
            if (it == m_blocks.end() || !present(fc, start))
                return exception(fc, 2);
            data = it->second;
        }
        // Count must lie in 1 to half the block length: reading 3 registers from the 4-byte relay
        // block fails, reading 1 returns relay 1 alone.
        if (count < 1 || 2u * count > data.size())
            return exception(fc, 2);
        Bytes r{3, static_cast<std::uint8_t>(2 * count)};
        r.insert(r.end(), data.begin(), data.begin() + 2 * count);
        return r;
    }
    case 6: {
        if (pdu.size() != 5)
            return exception(fc, 3);
        const std::uint16_t reg = be16(pdu, 1);
        if (!present(fc, reg))
            return exception(fc, 2);
        if (isCommand(reg)) {
            m_commands.push_back(reg);
            if (reg == 357) {
                m_measures.clear();
                m_events.clear();
                m_usage.clear();
            }
        } else {
            const auto it = m_blocks.find(reg);
            if (it == m_blocks.end())
                return exception(fc, 2);
            // The whole block becomes the two written bytes, so writing the start of a 12-byte
            // name shrinks it to one register.
            it->second = Bytes(pdu.begin() + 3, pdu.begin() + 5);
        }
        if (reg == 374)
            m_channels = pdu[4];
        return pdu;
    }
    case 16: {
        if (pdu.size() < 6)
            return exception(fc, 3);
        const std::uint16_t start = be16(pdu, 1), count = be16(pdu, 3);
        const std::uint8_t n = pdu[5];
        // The byte count must equal twice the register count and the bytes that follow it.
        if (n != 2 * count || pdu.size() != 6u + n)
            return exception(fc, 3);
        if (!present(fc, start) || m_blocks.find(start) == m_blocks.end())
            return exception(fc, 2);
        // The block is replaced, not merged, so its length becomes the written length.
        m_blocks[start] = Bytes(pdu.begin() + 6, pdu.end());
        return Bytes(pdu.begin(), pdu.begin() + 5);
    }
    case 20: {
        // Each sub-request is 7 bytes: reference type 6, file, record, length; the length is not
        // used here.
        if (pdu.size() < 2 || pdu[1] < 7 || pdu[1] % 7 != 0 || pdu.size() != 2u + pdu[1])
            return exception(fc, 3);
        Bytes data;
        for (std::size_t p = 2; p < pdu.size(); p += 7) {
            if (pdu[p] != 6)
                return exception(fc, 2);
            const auto rec = fileRecord(be16(pdu, p + 1), be16(pdu, p + 3));
            if (!rec)
                return exception(fc, 2);
            data.insert(data.end(), rec->begin(), rec->end());
        }
        // One sub-response header, then every record in turn.
        Bytes r{20, static_cast<std::uint8_t>(data.size() + 2), static_cast<std::uint8_t>(data.size() + 1), 6};
        r.insert(r.end(), data.begin(), data.end());
        return r;
    }
    case 21: {
        if (pdu.size() < 9 || pdu.size() != 2u + pdu[1] || pdu[2] != 6)
            return exception(fc, 3);
        const std::uint16_t file = be16(pdu, 3), record = be16(pdu, 5), length = be16(pdu, 7);
        // The record length counts registers, two bytes each, after the 9-byte header.
        if (pdu.size() != 9u + 2u * length)
            return exception(fc, 3);
        if (file != 200)
            return exception(fc, 2);
        // A second write of the same record number replaces the first.
        m_firmwareLines[record] = Bytes(pdu.begin() + 9, pdu.end());
        return pdu;
    }
    default:
        return exception(fc, 1);
    }
}

RegisterMap PelionRecorderMap(std::shared_ptr<PelionRecorder> recorder)
{
    RegisterMap map;
    map.model = "pelion";
    // The lambda holds the shared_ptr, so the recorder lives as long as the map; the RegisterImage
    // is not used.
    map.execute = [recorder](RegisterImage&, const Bytes& pdu) -> std::optional<Bytes> { return recorder->execute(pdu); };
    return map;
}

std::vector<std::pair<std::uint8_t, std::uint16_t>> RequestRegisters(const std::vector<ReceivedRequest>& requests)
{
    std::vector<std::pair<std::uint8_t, std::uint16_t>> out;
    for (const ReceivedRequest& q : requests) {
        // RTU: address, function, ...; MODBUS TCP: 6-byte header, unit, function, ...
        const std::size_t f = q.link == Link::ModbusTcp ? 7 : 1;
        // Frames too short to carry a function and a register are skipped, not reported.
        if (q.frame.size() < f + 3)
            continue;
        const std::uint8_t fc = q.frame[f];
        // Function 20 and 21 carry their first file after the byte count and reference type.
        const std::size_t at = (fc == 20 || fc == 21) ? f + 3 : f + 1;
        if (q.frame.size() < at + 2)
            continue;
        out.emplace_back(fc, be16(q.frame, at));
    }
    return out;
}

int WriteRequestCount(const std::vector<ReceivedRequest>& requests)
{
    int n = 0;
    // Reads and function 20 do not count; nor do frames that RequestRegisters skipped.
    for (const auto& [function, first] : RequestRegisters(requests))
        if (function == 5 || function == 6 || function == 15 || function == 16 || function == 21)
            ++n;
    return n;
}

} // namespace tessaly::peers
