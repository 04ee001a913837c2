/*
 * Reads a recorder's radio network into a copy and turns a network into listing lines, a file name
 * and a saved file. AnalyseRadioNetwork reads in a fixed order: the link firmware, then the
 * wireless option, then the configuration (only when that option is set), then module
 * identification, module values and each gateway's repeaters. Every step writes into one
 * analysis_run, so a failure still returns what was read so far, with its status.
 * NetworkAnalysisLines walks the same one-based tables to list gateways, repeaters and modules.
 * ApplyAnalysedRecord copies the radio fields of an analysed record back into a program record.
 */
#include "recorder_tools/radio_network.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "platform/text_codec.h"
#include "recorder_access/REQ_PELION.h"

#include <algorithm>

namespace tessaly {

namespace {

using namespace REQ_PELION;

// A request whose register the recorder's firmware lacks sends nothing and
// leaves its fail value: the analysis goes on.
bool passed(ModbusStatus st)
{
    // Treating kPelionNotSupported as passing lets each read chain below go on past a register the
    // firmware lacks. Any other non-OK status ends the step that made the request.
    return st == kMbOk || st == kPelionNotSupported;
}

// Repeater slots read empty in a row after which a gateway's table ends.
constexpr int kEmptyRepeatersEnd = 10;
// A recorder Version at or above this value takes the identification path that requests every
// module slot and ignores their statuses.
constexpr int kIdentifiersFirmware = 0x700;

QString number(double v)
{
    // Uses 'g' format with seven significant digits, so -87.5 prints as -87.5 and a long fraction
    // is cut to seven digits.
    return QString::number(v, 'g', 7);
}

// One analysis in progress. out is both the working copy of the network and the returned result,
// and id is the slave address every request goes to.
struct analysis_run {
    radio_analysis out;
    std::uint8_t id = 0;

    // Every step reads and writes the recorder record inside out, so the counts it sets reach the
    // result.
    LoggerRecord& rec() { return out.network.recorder; }

    void clamp(std::uint8_t& count, int limit, const char* what)
    {
        // A count within the table size is left alone. Above it, the cut is logged in out.clamped
        // and the count lowered: a read of 40 against a limit of 32 adds "voies : 40 lu, 32
        // gardés" and sets the count to 32.
        if (count <= limit)
            return;
        out.clamped << QStringLiteral("%1 : %2 lu, %3 gardés").arg(QLatin1String(what)).arg(count).arg(limit);
        count = static_cast<std::uint8_t>(limit);
    }

    // The configuration part, read when the radio network is on.
    ModbusStatus configuration()
    {
        radio_network& n = out.network;
        // Reset before the loop, so the count only reflects gateways found with a non-zero channel
        // in this read.
        rec().NbPasserelles = 0;
        for (int g = 1; g <= kMaxRfGateways; ++g) {
            RfGateway& gw = n.gateways(g);
            ModbusStatus st = ReadGatewayChannel(id, gw.Canal, g);
            if (!passed(st))
                return st;
            // A zero channel skips the slot: it is not counted and its PanId, version and status
            // are not read.
            if (gw.Canal == 0)
                continue;
            // The slot number becomes the address. repeaters() and NetworkAnalysisLines later
            // treat a non-zero Adresse as a gateway to search and list.
            gw.Adresse = static_cast<std::uint8_t>(g);
            // The chained || stops at the first read that fails, and st keeps that read's status
            // for the return.
            if (!passed(st = ReadGatewayPanId(id, gw.PanId, g)) || !passed(st = ReadGatewayExtPanId(id, gw.ExtPanId, g))
                || !passed(st = ReadGatewayVersion(id, gw.VersionPasserelle, g))
                || !passed(st = ReadGatewayStatus(id, gw.Etat, g)))
                return st;
            ++rec().NbPasserelles;
        }
        // Clamped before the loop, so Voies(k) is never indexed past kMaxChannels.
        clamp(rec().NbVoies, kMaxChannels, "voies");
        for (std::uint8_t k = 1; k <= rec().NbVoies; ++k) {
            ChannelRecord& ch = rec().Voies(k);
            // at is set to k before each of the two requests, so both address channel k.
            std::uint8_t at = k;
            const ModbusStatus st = ReadChannelSourceAddress(id, ch.AdrSource, at);
            if (!passed(st))
                return st;
            at = k;
            (void)ReadChannelSourceInput(id, ch.EntreeSource, at); // the source itself was read: its input is extra
        }
        // The status is held back until the count has been clamped and copied to gateway 1, so
        // even a failed count read leaves NbModulesRf within kMaxRfModules.
        const ModbusStatus st = ReadSensorCount(id, rec().NbModulesRf);
        clamp(rec().NbModulesRf, kMaxRfModules, "modules sans fil");
        // The whole module count is stored on gateway 1; the other gateways' NbModules are not
        // touched here.
        n.gateways(1).NbModules = rec().NbModulesRf;
        if (!passed(st))
            return st;
        for (int m = 1; m <= rec().NbModulesRf; ++m) {
            RfModule& mod = n.modules(m);
            std::uint8_t at = static_cast<std::uint8_t>(m);
            ModbusStatus s = kMbOk;
            if (!passed(s = ReadSensorBattery(id, mod.Batterie, at)) || !passed(s = ReadSensorModel(id, mod.Modele, m))
                || !passed(s = ReadSensorAddress(id, mod.Adresse, at)) || !passed(s = ReadSensorVersion(id, mod.Texte, m))
                || !passed(s = ReadSensorSetting571(id, mod.SortieAlarme, m)))
                return s;
        }
        return kMbOk;
    }

    // Module identification: false when the analysis ends there, silently.
    bool identification()
    {
        radio_network& n = out.network;
        // On this path every slot is requested, so a module that fails does not stop the others,
        // and addressing mode 2 is set unconditionally.
        if (rec().Version >= kIdentifiersFirmware) {
            for (int m = 1; m <= kMaxRfModules; ++m)
                (void)ReadSensorIdentifier(id, n.modules(m).NumSerieRf, m); // a module that does not answer keeps 0
            rec().AdressageModules = 2;
            return true;
        }
        // Older firmware is probed slot by slot. A passing read sets mode 2 and goes on; status 2
        // sets mode 1 and returns true; any other status is kept in out.status and ends the
        // analysis. When every slot passes, mode 2 stays.
        for (int m = 1; m <= kMaxRfModules; ++m) {
            const ModbusStatus st = ReadSensorIdentifier(id, n.modules(m).NumSerieRf, m);
            if (passed(st)) {
                rec().AdressageModules = 2;
                continue;
            }
            if (st == 2) {
                rec().AdressageModules = 1;
                return true;
            }
            out.status = st;
            return false;
        }
        return true;
    }

    ModbusStatus moduleValues()
    {
        // Bounded again because, when configuration() did not run, NbModulesRf is the count the
        // copy arrived with.
        const int count = std::min<int>(rec().NbModulesRf, kMaxRfModules);
        for (int m = 1; m <= count; ++m) {
            RfModule& mod = out.network.modules(m);
            std::uint8_t at = static_cast<std::uint8_t>(m);
            ModbusStatus s = kMbOk;
            // ReadSensorSignal takes the addressing mode set by identification(), so this step
            // must come after it.
            if (!passed(s = ReadSensorBattery(id, mod.Batterie, at)) || !passed(s = ReadSensorAlarm555(id, mod.Alarme1, m))
                || !passed(s = ReadSensorAlarm539(id, mod.Alarme2, m))
                || !passed(s = ReadSensorSignal(id, mod.Signal, m, rec().AdressageModules))
                || !passed(s = ReadSensorGateway(id, mod.Passerelle, m)))
                return s;
        }
        return kMbOk;
    }

    void repeaters()
    {
        for (int g = 1; g <= kMaxRfGateways; ++g) {
            RfGateway& gw = out.network.gateways(g);
            if (gw.Adresse == 0)
                continue;
            // Counts consecutive empty slots only. A failed read neither adds to the count nor
            // resets it.
            int misses = 0;
            for (int r = 1; r <= kMaxRepeaters; ++r) {
                // Each slot is read into a fresh record, so a failed or empty read never
                // overwrites the repeater already stored for that slot.
                RfRepeater scratch;
                if (const ModbusStatus st = ReadRepeaterRecord(id, scratch, gw.Adresse, r); st != kMbOk) {
                    // Passed over, and told once the list is shown; a firmware
                    // without repeaters sends nothing and fails nothing.
                    if (st != kPelionNotSupported) {
                        ++out.repeaterFailures;
                        out.repeaterStatus = st;
                    }
                    continue;
                }
                // A State of 255 counts as an empty slot. With the limit of 10, if slots 3 to 12
                // are all empty, the search stops after slot 12 even if later slots hold
                // repeaters.
                if (scratch.State == 255) {
                    if (++misses >= kEmptyRepeatersEnd)
                        break;
                    continue;
                }
                // A filled slot is stored and starts the empty count again.
                gw.Repeteurs(r) = scratch;
                misses = 0;
            }
        }
    }
};

} // namespace

// The network is taken by value and moved into run.out, so the caller's tables are not touched and
// the result carries everything read.
radio_analysis AnalyseRadioNetwork(radio_network network, const std::function<void(const QString&)>& caption)
{
    analysis_run run;
    run.out.network = std::move(network);
    run.id = run.rec().IdSlave;
    // An absent recorder gets its copy back unread, with end still listed and status 0.
    if (run.rec().Etat != kEtatPresent)
        return std::move(run.out);
    // Marks the run as failed and moves out the partial result, so each call is the last use of
    // run on its path.
    const auto fail = [&run](ModbusStatus st) {
        run.out.end = analysis_end::failed;
        run.out.status = st;
        return std::move(run.out);
    };
    // The registers the recorder has depend on its firmware: the link's own, read now.
    QString versionText;
    std::int16_t version = 0;
    // Unlike the reads inside the steps, any status other than kMbOk fails here,
    // kPelionNotSupported included.
    if (const ModbusStatus st = ReadLinkFirmwareVersion(run.id, versionText, version); st != kMbOk)
        return fail(st);
    // Stored before identification(), which picks its path from Version.
    run.rec().Version = version;
    (void)ReadWirelessOption(run.id, run.rec().OptPasserelle); // a failed read keeps the record's value
    // Without the wireless option, the gateway and module tables and the channel sources keep what
    // the copy held.
    if (run.rec().OptPasserelle) {
        caption(ResText(1715));
        if (const ModbusStatus st = run.configuration(); st != kMbOk)
            return fail(st);
    }
    caption(ResText(1716));
    if (!run.identification()) {
        run.out.end = analysis_end::stopped;
        return std::move(run.out);
    }
    if (const ModbusStatus st = run.moduleValues(); st != kMbOk)
        return fail(st);
    // Repeater failures are only counted, so after this step the analysis always ends as listed.
    run.repeaters();
    return std::move(run.out);
}

// Each gateway, repeater and module block ends with an empty string, which becomes a blank line in
// the listing and in the saved file.
QStringList NetworkAnalysisLines(const radio_network& n)
{
    QStringList out{ResText(1717), ResText(1718)};
    for (int g = 1; g <= kMaxRfGateways; ++g) {
        const RfGateway& gw = n.gateways(g);
        if (gw.Adresse == 0)
            continue;
        out << ResText(1719) + QString::number(g) << ResText(1720) + QString::number(gw.Adresse)
            << ResText(1721) + QString::number(gw.Canal) << ResText(1722) + gw.PanId << ResText(1723) + gw.ExtPanId
            << ResText(1724) + gw.VersionPasserelle << QString();
        for (int r = 1; r <= kMaxRepeaters; ++r) {
            const RfRepeater& rep = gw.Repeteurs(r);
            // A repeater slot with an empty Mac or State 255 is skipped. Among the rest, State 1
            // gets text 1726 and any other state gets 1727.
            if (rep.Mac.isEmpty() || rep.State == 255)
                continue;
            out << ResText(1725) + QString::number(r) << ResText(rep.State == 1 ? 1726 : 1727)
                << ResText(1728) + RadioModuleTypeName(rep.Model) << ResText(1729) + rep.Mac
                << ResText(1730) + QString::number(rep.Hops) << ResText(1731) + number(rep.Signal) + QStringLiteral(" dB")
                << ResText(1732) + QString::number(rep.SensorsConnected) << ResText(1733) + rep.Version
                << ResText(1734) + rep.ShortId << ResText(1735) + QString::number(rep.NeighbourRouters)
                << ResText(1736) + QString::number(rep.GoodNeighbourRouters)
                << ResText(1737) + QString::number(rep.KeepAlives) << QString();
        }
    }
    out << QString() << ResText(1738);
    // Bounded by the table size, as in the analysis, so a larger recorded count never indexes past
    // the module table.
    const int count = std::min<int>(n.recorder.NbModulesRf, kMaxRfModules);
    for (int m = 1; m <= count; ++m) {
        const RfModule& mod = n.modules(m);
        out << ResText(1739) + QString::number(m) << ResText(1720) + QString::number(mod.Adresse)
            << ResText(1728) + RadioModuleTypeName(mod.Modele) << ResText(1740) + QString::number(mod.Passerelle);
        // When Batterie equals 4095, text 1742 replaces the percentage line.
        if (mod.Batterie != 4095)
            out << ResText(1741) + QString::number(BatteryPercent(mod.Batterie)) + QStringLiteral(" %");
        else
            out << ResText(1742);
        out << ResText(1743) + number(mod.Signal) + QStringLiteral(" dBm") << QString();
    }
    return out;
}

QString NetworkAnalysisName(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // Fields are not zero-padded: day 5 of month 3 at 9:07:03 gives the suffix 5_3_Y_9h7_3, where
    // Y is the year.
    return ResText(1745)
        + QStringLiteral("%1_%2_%3_%4h%5_%6").arg(d.day()).arg(d.month()).arg(d.year()).arg(t.hour()).arg(t.minute()).arg(t.second());
}

bool SaveNetworkSurvey(const QString& path, const QStringList& lines, QString* error)
{
    return platform::writeTextLines(path, lines, error);
}

void ApplyAnalysedRecord(const LoggerRecord& analysed, LoggerRecord& record)
{
    // Only the radio fields are copied. The rest of record, such as IdSlave and Version, keeps its
    // own values.
    record.OptPasserelle = analysed.OptPasserelle;
    record.NbPasserelles = analysed.NbPasserelles;
    record.NbModulesRf = analysed.NbModulesRf;
    record.AdressageModules = analysed.AdressageModules;
    // All kMaxChannels channels are copied, not only the first NbVoies.
    for (int k = 1; k <= kMaxChannels; ++k) {
        record.Voies(k).AdrSource = analysed.Voies(k).AdrSource;
        record.Voies(k).EntreeSource = analysed.Voies(k).EntreeSource;
    }
}

} // namespace tessaly
