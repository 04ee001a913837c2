// The recorder search: the probe of one link, the probe of every link of the
// session's list, and the search that rebuilds that list from what answers.
#include "recorder_access/IDevices_search.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/NECI.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/REQ_QUENBY.h"
#include "recorder_access/REQ_QV8.h"
#include "recorder_access/REQ_SORVEX.h"
#include "recorder_access/REQ_TALVO.h"

#include <algorithm>

namespace tessaly {

namespace {

bool isOneOf(ModelType t, std::initializer_list<ModelType> list)
{
    for (ModelType m : list) {
        if (t == m)
            return true;
    }
    return false;
}

std::uint8_t highByte(std::int16_t v)
{
    return static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}

// The Pelion options read gives the channel count that tells the Pelion-served models apart.
std::int16_t identityStep(std::uint8_t id, LoggerRecord& s)
{
    one_based<std::uint8_t, kMaxChannels> relais{};
    bool printer = false;
    std::uint8_t option = 0;
    const ModbusStatus st = REQ_PELION::ReadOptions(id, s.NbVoies, relais, printer, option);
    if (st != kMbOk)
        return st;
    if (s.NbVoies == 5)
        s.Type = ModelType::PelionDunmarkN;
    else if (s.NbVoies == 8 || s.NbVoies == 16)
        s.Type = ModelType::PelionSorvexN;
    else
        s.Type = ModelType::Pelion;
    return st;
}

// Adds a probe's record as a temporary entry (the transport reaches a link by
// its entry), probes it and stores what answered. The temporary entry is
// removed before the probed record is added, so a recorder found with 19
// entries in the list takes the last slot. tryAgain, when given, may change
// the temporary entry (another address) and asks for a second probe.
bool probeAsNew(DeviceRecord record, bool tcp, const std::function<bool(DeviceRecord&)>& tryAgain = {})
{
    device_table& links = session_links();
    if (AddDevice(links, record) != 0)
        return false;
    const std::uint8_t temporary = record.IdSlave;
    if (tcp)
        InitTcpSocket();
    DeviceRecord probed = record;
    ModbusStatus st = IdentifyDevice(probed);
    if (st != kMbOk && tryAgain && tryAgain(record)) {
        UpdateDevice(links, record);
        if (tcp)
            InitTcpSocket();
        probed = record;
        st = IdentifyDevice(probed);
    }
    RemoveDevice(links, temporary);
    if (st == kMbOk) {
        AddDevice(links, probed);
        return true;
    }
    if (tcp)
        ResetTcpSocket();
    return false;
}

} // namespace

ModbusStatus ReadDeviceVersion(const DeviceRecord& device, LoggerRecord& s)
{
    s.VersionText = QStringLiteral("V 1.0");
    s.Version = 16;
    const std::uint8_t id = device.IdSlave;
    switch (s.Type) {
    case ModelType::Quenby:
        return REQ_QUENBY::ReadVersion(id, s.VersionText, s.Version);
    case ModelType::Sorvex:
    case ModelType::SorvexN:
        return REQ_SORVEX::ReadVersion(id, s.VersionText, s.Version);
    case ModelType::QV8:
    case ModelType::DunmarkN: {
        const ModbusStatus st = REQ_QV8::ReadVersion(id, s.VersionText, s.Version);
        if (highByte(s.Version) == 6)
            s.Type = ModelType::PelionDunmarkN;
        return st;
    }
    default:
        return ReadFirmwareVersion(id, s.VersionText, s.Version);
    }
}

ModbusStatus ReadDeviceHeader(std::uint8_t idSlave, LoggerRecord& s)
{
    switch (FamilyOf(s.Type)) {
    case model_family::Pelion:
        return REQ_PELION::ReadHeader(idSlave, s.Entete1, s.Entete2);
    case model_family::Sorvex:
        return REQ_SORVEX::ReadHeader(idSlave, s.Entete1, s.Entete2);
    case model_family::QV8:
        return REQ_QV8::ReadHeader(idSlave, s.Entete1, s.Entete2);
    case model_family::Quenby:
        return REQ_QUENBY::ReadHeaderTexts(idSlave, s.Entete1, s.Entete2);
    default:
        return kMbOk;
    }
}

std::int16_t DetectModelType(const DeviceRecord& device, LoggerRecord& s)
{
    const std::uint8_t id = device.IdSlave;
    std::int16_t st = -1;
    const bool unidentified = isOneOf(s.Type, {ModelType::None, ModelType::FreeSlot});
    if (unidentified || FamilyOf(s.Type) == model_family::Pelion)
        st = REQ_PELION::ReadSerialNumber(id, s.NumSerie);
    if (unidentified) {
        if (st == kMbOk) {
            st = ReadFirmwareVersion(id, s.VersionText, s.Version);
            if (st != kMbOk)
                return st;
            if (static_cast<std::int16_t>(static_cast<std::uint16_t>(s.Version) & 0xFF00) <= 1536)
                return identityStep(id, s);
            s.Type = ModelType::Pelion;
        } else if (st == 2 || st == kMbWrongFunction) {
            // Not a Pelion: a Sorvex answers its options with 8 or 16 channels.
            const bool threeOrLater = s.Version >= 768;
            const ModbusStatus options = REQ_SORVEX::ReadOptions(id, s);
            if (options == kMbOk && (s.NbVoies == 8 || s.NbVoies == 16))
                s.Type = threeOrLater ? ModelType::SorvexN : ModelType::Sorvex;
            else
                s.Type = threeOrLater ? ModelType::DunmarkN : ModelType::QV8;
            s.NumSerie.clear();
            st = kMbOk;
        }
    }
    if (isOneOf(s.Type, {ModelType::SorvexN, ModelType::DunmarkN})) {
        st = ReadFirmwareVersion(id, s.VersionText, s.Version);
        if (st == kMbOk && highByte(s.Version) == 6)
            return identityStep(id, s);
    }
    return st;
}

ModbusStatus IdentifyDevice(DeviceRecord& device)
{
    const DeviceRecord b = device;
    LoggerRecord s;
    s.IdSlave = device.IdSlave;
    const ModelType model = ModelTypeFromCode(device.Model);

    // A recorder of unknown model (not identified, or entered as "-") may be
    // the small model, which speaks no MODBUS: it is woken first.
    bool talvo = false;
    if (isOneOf(model, {ModelType::None, ModelType::FreeSlot, ModelType::TalvoT, ModelType::TalvoTH}))
        talvo = REQ_TALVO::TalvoWakeUp(device.IdSlave) == kMbOk;

    if (talvo) {
        const ModbusStatus st = REQ_TALVO::TalvoReadIdentity(s);
        if (st != kMbOk)
            return st;
        s.Entete1 = ModelName(s.Type);
        s.Entete2 = s.Identite;
        s.NumSerie.clear();
        s.Version = 0;
    } else if (model == ModelType::Quenby) {
        s.Type = ModelType::Quenby;
        const ModbusStatus st = ReadDeviceHeader(device.IdSlave, s);
        // Present only when the panel answered: with the texts or with an exception.
        if (st != kMbOk && !IsExceptionReply(st)) {
            device.Connected = false;
            return st;
        }
        (void)ReadDeviceVersion(device, s); // the panel is present: its version is shown when it answers
        s.NumSerie.clear();
    } else {
        s.Type = model;
        const ModbusStatus st = ReadDeviceVersion(device, s);
        if (st != kMbOk)
            return st;
        DetectModelType(device, s);
        (void)ReadDeviceHeader(device.IdSlave, s); // identified by its version: the header lines are extra
    }

    ClearDevice(device);
    device.Model = ModelCode(s.Type);
    device.Version = s.VersionText;
    device.VersionNumber = s.Version;
    device.SerialNumber = s.NumSerie;
    device.HeaderLine1 = s.Entete1;
    device.HeaderLine2 = s.Entete2;
    device.IfType = b.IfType;
    device.ComPort = b.ComPort;
    device.IpAddress = b.IpAddress;
    device.ModbusAddress = b.ModbusAddress;
    device.Connected = true;
    return kMbOk;
}

device_table ProbeDevices()
{
    device_table& table = session_links();
    for (int i = 1; i <= static_cast<int>(device_table::size()); ++i) {
        if (table(i).IdSlave == kFreeSlot)
            continue;
        DeviceRecord copy = table(i);
        const std::uint8_t id = copy.IdSlave;
        if (IdentifyDevice(copy) != kMbOk) {
            table(i).Connected = false;
            continue;
        }
        copy.IdSlave = id;
        copy.Connected = true;
        table(i) = copy;
    }
    return table;
}

QString SearchAtIpCaption(const QString& address)
{
    return ResText(2513).trimmed() + QLatin1Char(' ') + address;
}

device_table SearchDevices(bool show, const std::function<void(const QString&)>& step)
{
    const auto caption = [show, &step](const QString& text) {
        if (show)
            session().report_caption(text);
        if (step)
            step(text);
    };
    // The share of the search done: the serial ports up to 20 %, the network
    // search up to 50 %, then the addresses probed.
    const auto done = [show](double percent) {
        if (show)
            session().report_percent(static_cast<float>(percent));
    };
    // A stopped search ends between two of its steps (the step under way
    // ends at once: its exchanges and waits return) and keeps what it found.
    const auto stopped = [] { return session().stop_requested(); };
    caption(ResText(123));
    WriteLog(QStringLiteral("Recherche des enregisteurs - Début"));
    ClearAllDevices(session_links());

    std::vector<std::uint8_t> ports;
    ListComPorts(ports);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::uint8_t p = ports[i];
        if (stopped())
            break;
        done(20.0 * static_cast<double>(i) / static_cast<double>(ports.size()));
        caption(ResText(2511) + QString::number(p));
        if (!TryOpenComPort(p))
            continue;
        DeviceRecord r;
        r.IfType = kIfSerial;
        r.ComPort = p;
        r.ModbusAddress = 1;
        if (!probeAsNew(r, false))
            CloseComPort(p);
    }

    std::int16_t panels = 0;
    FoundConvertersCount() = 0;
    if (!stopped()) {
        WriteLog(QStringLiteral("Recherche sur le réseau local"));
        done(20.0);
        caption(ResText(2512));
        converter_search& search = ConverterSearch();
        search.observe_networks(
            [&caption](const QString& network) { caption(ResText(2512) + QLatin1Char(' ') + network); });
        search.dsc_EnumSearch(-1, NeciSearchCallback);
        search.observe_networks({});
        WriteLog(QStringLiteral("Convertisseurs Ethernet détectés : ") + QString::number(FoundConvertersCount()));
    }
    if (!stopped())
        panels = ScanOstrel();
    done(50.0);
    // The addresses to probe: the converters found, then the panels that answered.
    const int converters = FoundConvertersCount();
    const QStringList panelAddresses = panels > 0 ? GetScannedRecorderIps() : QStringList {};
    const double addresses = std::max<double>(1.0, converters + static_cast<double>(panelAddresses.size()));
    int probed = 0;
    const auto nextAddress = [&] { done(50.0 + 50.0 * probed++ / addresses); };

    for (int i = 0; i < converters && !stopped(); ++i) {
        const NeciSearchRecord c = FoundConverters()[static_cast<std::size_t>(i)];
        nextAddress();
        if (c.apid == 0)
            continue;
        const QString real = IpToText(c.real_ip_addr);
        caption(SearchAtIpCaption(real));
        WriteLog(QStringLiteral("Recherche sur IP ") + real);
        const std::uint8_t first = c.hwid == kNeciModbusTcpHardware ? kIfModbusTcp : kIfRtuOverTcp;
        const bool pseudo = c.pseudo_ip_addr != 0 && c.pseudo_ip_addr != c.real_ip_addr;
        const auto pass = [&](std::uint8_t kind) {
            DeviceRecord r;
            r.IpAddress = real;
            r.ModbusAddress = 1;
            r.IfType = kind;
            return probeAsNew(r, true, [&](DeviceRecord& again) {
                if (!pseudo)
                    return false;
                again.IpAddress = IpToText(c.pseudo_ip_addr);
                return true;
            });
        };
        if (!pass(first) && !stopped())
            pass(first == kIfRtuOverTcp ? kIfModbusTcp : kIfRtuOverTcp);
    }

    if (panels > 0) {
        for (const QString& a : panelAddresses) {
            if (stopped())
                break;
            nextAddress();
            if (a.isEmpty())
                continue;
            caption(SearchAtIpCaption(a));
            DeviceRecord r;
            r.IpAddress = a;
            r.Model = ModelCode(ModelType::Quenby);
            r.ModbusAddress = 1;
            r.IfType = kIfModbusTcp;
            WriteLog(QStringLiteral("Recherche sur IP ") + a);
            probeAsNew(r, true);
        }
    }

    if (stopped())
        WriteLog(QStringLiteral("Recherche des enregisteurs - Arrêtée par l'utilisateur"));
    WriteLog(QStringLiteral("Recherche des enregisteurs - Fin"));
    CompactDevices(session_links());
    done(100.0);
    if (show)
        session().report_caption(QString());
    return session_links();
}

} // namespace tessaly
