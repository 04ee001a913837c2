// Pelion family: the whole configuration read and the usage-log download.
#include "recorder_access/REQ_PELION_map.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"

#include <algorithm>

namespace tessaly {

// --- Whole operations ---

namespace {

using namespace REQ_PELION;

// The wireless part of a configuration read.
ModbusStatus readWirelessPart(LoggerRecord& r, std::uint8_t id, pelion_tables& g)
{
    setWaitCaption(ResText(2601));
    if (r.Version >= 0x700) {
        for (int n = 1; n <= 16; ++n)
            (void)ReadSensorIdentifier(id, g.RfModules(n).NumSerieRf, n); // a module that does not answer keeps 0
        r.AdressageModules = 2;
    } else {
        for (int n = 1; n <= 16; ++n) {
            const ModbusStatus st = ReadSensorIdentifier(id, g.RfModules(n).NumSerieRf, n);
            if (st == kMbOk) {
                r.AdressageModules = 2;
                continue;
            }
            // A recorder without identifiers (exception 2, or a firmware
            // without them) names its modules by address.
            if (st == 2 || st == kPelionNotSupported) {
                r.AdressageModules = 1;
                break;
            }
            return st;
        }
    }

    r.NbPasserelles = 0;
    for (int gw = 1; gw <= kMaxRfGateways; ++gw) {
        RfGateway& e = g.RfGateways(gw);
        ModbusStatus st = ReadGatewayChannel(id, e.Canal, gw);
        if (st == kPelionNotSupported)
            continue;
        if (st != kMbOk)
            return st;
        if (e.Canal == 0)
            continue;
        e.Adresse = static_cast<std::uint8_t>(gw);
        if ((st = ReadGatewayPanId(id, e.PanId, gw)) != kMbOk)
            return st;
        if ((st = ReadGatewayExtPanId(id, e.ExtPanId, gw)) != kMbOk)
            return st;
        if ((st = ReadGatewayVersion(id, e.VersionPasserelle, gw)) != kMbOk)
            return st;
        st = ReadGatewayStatus(id, e.Etat, gw);
        if (st != kMbOk && st != kPelionNotSupported)
            return st;
        ++r.NbPasserelles;
    }

    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        ChannelRecord& ch = r.Voies(n);
        std::uint8_t k = n;
        const ModbusStatus st = r.AdressageModules == 2 ? ReadChannelSourceId(id, ch.IdSource, n)
                                                        : ReadChannelSourceAddress(id, ch.AdrSource, k);
        if (st != kMbOk)
            return st;
        k = n;
        (void)ReadChannelSourceInput(id, ch.EntreeSource, k); // the source itself was read: its input is extra
    }

    ModbusStatus st = ReadSensorCount(id, r.NbModulesRf);
    if (r.NbModulesRf > kMaxRfModules) {
        WriteLog(QStringLiteral("Nombre de modules sans-fil limité à %1 (lu : %2)").arg(kMaxRfModules).arg(r.NbModulesRf));
        r.NbModulesRf = kMaxRfModules;
    }
    g.RfGateways(1).NbModules = r.NbModulesRf;
    if (st != kMbOk)
        return st;
    for (std::uint8_t m = 1; m <= r.NbModulesRf; ++m) {
        RfModule& mod = g.RfModules(m);
        std::uint8_t k = m;
        if ((st = ReadSensorBattery(id, mod.Batterie, k)) != kMbOk)
            return st;
        if ((st = ReadSensorModel(id, mod.Modele, m)) != kMbOk)
            return st;
        k = m;
        if ((st = ReadSensorAddress(id, mod.Adresse, k)) != kMbOk)
            return st;
        if ((st = ReadSensorVersion(id, mod.Texte, m)) != kMbOk)
            return st;
        if ((st = ReadSensorSetting571(id, mod.SortieAlarme, m)) != kMbOk)
            return st;
    }
    return kMbOk;
}

ModbusStatus readControllerPart(LoggerRecord& r, std::uint8_t id, pelion_tables& g)
{
    setWaitCaption(ResText(2602));
    r.NbEsclavesMb = 0;
    for (std::uint8_t s = 1; s <= kMaxMbSlaves; ++s) {
        MbSlave& e = g.MbSlaves(s);
        std::uint8_t k = s;
        ModbusStatus st = ReadSlaveAddress(id, e.Adresse, k);
        if (st != kMbOk)
            return st;
        if (e.Adresse == 0)
            continue;
        if ((st = ReadSlaveCode(id, e.CodeEsclave, s)) != kMbOk)
            return st;
        if ((st = ReadSlaveEnabled(id, e.Actif, s)) != kMbOk)
            return st;
        if ((st = ReadSlaveAlarmOutput(id, e.SortieAlarme, s)) != kMbOk)
            return st;
        ++r.NbEsclavesMb;
    }
    ModbusStatus last = kMbOk;
    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        std::uint8_t k = n;
        const ModbusStatus st = ReadChannelSourceAddress(id, r.Voies(n).AdrSource, k);
        if (st != kMbOk)
            return st;
        k = n;
        last = ReadChannelSourceInput(id, r.Voies(n).EntreeSource, k);
    }
    return last;
}

} // namespace

ModbusStatus ReadPelionConfig(LoggerRecord& r, std::uint8_t& idSlave, pelion_tables& tables, bool countAsWritten)
{
    idSlave = r.IdSlave;
    const std::uint8_t id = r.IdSlave;
    ModbusStatus st = ReadLinkFirmwareVersion(id, r.VersionText, r.Version);
    if (st != kMbOk)
        return st;
    if ((st = ReadSerialNumber(id, r.NumSerie)) != kMbOk)
        return st;
    if ((st = ReadPeriod(id, r.Periode)) != kMbOk)
        return st;
    std::uint8_t held = 0;
    if ((st = ReadOptions(id, r.NbVoies, r.Relais, r.PrinterFitted, r.OptionCode, &held)) != kMbOk)
        return st;
    // A count of no channel (0, or 256) is read by every reader as the count
    // a write would give it, so that the recorder is polled and downloaded
    // as the configuration window shows it; for an edit so is any count the
    // model cannot have (3, above 16), so that what is shown is what is
    // written, and a write back sends only channels read. The record says
    // the count was odd. The recorder keeps its own count until a write asks
    // to change it.
    r.channel_count_unreadable = false;
    if (const std::uint8_t written = WrittenChannelCount(held); written != held && (countAsWritten || held == 0)) {
        WriteLog(QStringLiteral("Nombre de voies %1 lu, %2 voies lues et écrites").arg(held).arg(written));
        r.NbVoies = written;
        r.channel_count_unreadable = true;
    }
    if ((st = ReadReminderOption(id, r.OptRappelAlarme)) != kMbOk)
        return st;

    const bool firmware6 = (static_cast<std::uint16_t>(r.Version) & 0xFF00) == 0x600;
    for (std::uint8_t n = 1; n <= r.NbVoies; ++n) {
        setWaitCaption(ResText(2600) + QString::number(n));
        ChannelRecord& ch = r.Voies(n);
        std::uint8_t k = n;
        if ((st = ReadChannelConfig(id, ch, k)) != kMbOk)
            return st;
        if ((st = ReadAlarmOutput(id, ch.SortieAlarme, n)) != kMbOk)
            return st;
        if (firmware6 && (st = ReadRecordInhibitInput(id, ch.EtorNeutEnreg, n)) != kMbOk)
            return st;
        if ((st = ReadChannelOffset(id, ch.Offset, n)) != kMbOk)
            return st;
        k = n;
        if ((st = ReadChannelName(id, ch.Nom, k)) != kMbOk)
            return st;
        k = n;
        if (r.OptRappelAlarme && (st = ReadReminderDelay(id, ch.TempoRappel, k)) != kMbOk)
            return st;
    }
    if ((st = ReadHeader(id, r.Entete1, r.Entete2)) != kMbOk)
        return st;
    // A clock that holds no date is a fact about the recorder: the read goes on.
    if ((st = ReadClock(id, r.DateConfig, r.JourSemaine, &r.clock_unset)) != kMbOk)
        return st;
    // Options the recorder may not have: a failed read keeps the record's value.
    (void)ReadLivePrint(id, r.PrintOnTheFly);
    (void)ReadBuzzer(id, r.Buzzer);
    (void)ReadWirelessOption(id, r.OptPasserelle);

    if (r.OptPasserelle && (st = readWirelessPart(r, id, tables)) != kMbOk)
        return st;

    st = ReadModbusMasterOption(id, r.OptModbusMaitre);
    // A firmware without controllers has none: that is no failure.
    if (st == kPelionNotSupported)
        return kMbOk;
    if (!r.OptModbusMaitre)
        return st;
    return readControllerPart(r, id, tables);
}

ModbusStatus ReadPelionUsageLog(std::uint8_t idSlave, std::int16_t& nbLogs, bool showProgress,
                                one_based_vector<UsageLogRecord>& into, long long* cut, long long* total,
                                long long* unreadable)
{
    std::int16_t count = 0;
    nbLogs = 0;
    if (cut)
        *cut = 0;
    if (total)
        *total = -1;
    const ModbusStatus countStatus = ReadUsageLogCount(idSlave, count);
    if (countStatus != kMbOk) {
        WriteLog(QStringLiteral("Lecture du nombre de logs impossible : erreur ") + QString::number(countStatus));
        return countStatus;
    }
    if (total)
        *total = std::max<int>(count, 0);
    WriteLog(QStringLiteral("Nombre de logs à récupérer : ") + QString::number(count));
    const int capacity = static_cast<int>(std::min<std::size_t>(into.capacity(), 32767));
    int n = std::max<int>(count, 0);
    if (n > capacity) {
        WriteLog(QStringLiteral("Nombre de logs limité à %1 : les %2 plus récents ne sont pas lus").arg(capacity).arg(n - capacity));
        if (cut)
            *cut = n - capacity;
        n = capacity;
    }
    int stored = 0;
    for (int i = 0; i < n; ++i) {
        if (showProgress)
            reportProgress(static_cast<float>(i) / static_cast<float>(n) * 100.0f);
        const ModbusStatus st = ReadUsageLogRecord(idSlave, into(stored + 1), i);
        if (st == kMbOk)
            ++stored;
        else if (st != kPelionRefused)
            return st;
        else if (unreadable)
            ++*unreadable;
        nbLogs = static_cast<std::int16_t>(stored);
    }
    return kMbOk;
}

} // namespace tessaly
