/*
 * Tests the table of device links: adding, removing, compacting and finding entries, the
 * seven-field text line each link is stored as, its log text, the copy into the recorder records,
 * and how a recorder is found and named from its link and serial number. ConnectionList tests
 * start from the CoreDataTest fixture and work on the global connection table, except where a
 * local table is built. DeviceLines tests call the line functions directly, with no fixture. Every
 * record is built through link, which leaves IdSlave and Connected for AddDevice or the test to
 * set.
 */
#include "core_fixture.h"

#include "program_state/program_devices.h"
#include "program_state/global_data.h"
#include "core/IDevices_Models.h"
#include "core/recorder_identity.h"

using namespace tessaly;
using M = ModelType;
using tessaly::testing::CoreDataTest;

namespace {
// Sets each field a test varies; IdSlave keeps the record's default, which the free-slot line
// shows is 255, so a record from link alone stands in no slot.
DeviceRecord link(ModelType model, const char* serial, std::uint8_t ifType, std::uint8_t port,
                  const char* ip, std::uint8_t address = 1)
{
    DeviceRecord d;
    // Model holds the stored code from ModelCode, not the enum value.
    d.Model = ModelCode(model);
    d.SerialNumber = QString::fromUtf8(serial);
    d.IfType = ifType;
    d.ComPort = port;
    d.IpAddress = QString::fromUtf8(ip);
    d.ModbusAddress = address;
    return d;
}
} // namespace

using ConnectionList = CoreDataTest;

TEST_F(ConnectionList, AddDeviceFillsSlotTwentyThenReportsFull)
{
    // AddDevice returns 0 on success and writes the identifier it chose back into the caller's
    // record, so the nineteen adds read back 1 to 19 in order.
    for (int i = 1; i <= 19; ++i) {
        DeviceRecord d = link(M::Pelion, "S", kIfSerial, 1, "0.0.0.0");
        ASSERT_EQ(AddDevice(d), 0);
        EXPECT_EQ(d.IdSlave, i);
    }
    DeviceRecord twentieth = link(M::Quenby, "LAST", kIfModbusTcp, 0, "127.0.0.1");
    EXPECT_EQ(AddDevice(twentieth), 0);
    EXPECT_EQ(twentieth.IdSlave, 20);
    EXPECT_EQ(ConnectedDevices()(20).SerialNumber, QStringLiteral("LAST"));

    // The table is copied before the 21st add, so the comparison proves that a refused add changes
    // no entry; the refused record gets kFreeSlot and the call returns -1.
    const device_table before = ConnectedDevices();
    DeviceRecord extra = link(M::Sorvex, "X", kIfSerial, 2, "0.0.0.0");
    EXPECT_EQ(AddDevice(extra), -1);
    EXPECT_EQ(extra.IdSlave, kFreeSlot);
    EXPECT_EQ(ConnectedDevices(), before);
}

TEST_F(ConnectionList, AddDeviceAfterADeletionNeverReusesAnIdentifierInUse)
{
    DeviceRecord a = link(M::Pelion, "A", kIfSerial, 1, "0.0.0.0");
    DeviceRecord b = link(M::Sorvex, "B", kIfSerial, 2, "0.0.0.0");
    DeviceRecord c = link(M::QV8, "C", kIfSerial, 3, "0.0.0.0");
    AddDevice(a);
    AddDevice(b);
    AddDevice(c);
    RemoveDevice(1);
    CompactDevices();  // B (2) and C (3) now sit in slots 1 and 2

    DeviceRecord d = link(M::Quenby, "D", kIfModbusTcp, 0, "127.0.0.1");
    ASSERT_EQ(AddDevice(d), 0);
    // Slot 3 is the free one, but identifier 3 is C's: the lowest unused is 1.
    EXPECT_EQ(ConnectedDevices()(3).SerialNumber, QStringLiteral("D"));
    EXPECT_EQ(d.IdSlave, 1);
    // FindDevice looks up by identifier, not by slot: identifier 1 now sits in slot 3, while 2 and
    // 3 sit in slots 1 and 2.
    EXPECT_EQ(FindDevice(1).SerialNumber, QStringLiteral("D"));
    EXPECT_EQ(FindDevice(2).SerialNumber, QStringLiteral("B"));
    EXPECT_EQ(FindDevice(3).SerialNumber, QStringLiteral("C"));
}

TEST_F(ConnectionList, CompactKeepsOrderAndIdentifiers)
{
    // Entries go straight into slots 1, 4 and 5, bypassing AddDevice, so compaction has gaps to
    // close.
    device_table& t = ConnectedDevices();
    t(1) = link(M::Pelion, "A", kIfSerial, 1, "0.0.0.0");
    t(1).IdSlave = 1;
    t(4) = link(M::Sorvex, "B", kIfRtuOverTcp, 0, "10.0.0.4");
    t(4).IdSlave = 4;
    t(5) = link(M::QV8, "C", kIfModbusTcp, 0, "10.0.0.5");
    t(5).IdSlave = 5;
    // Worked: A stays in slot 1, B moves from 4 to 2 and C from 5 to 3, each keeping its IdSlave;
    // slots 4 to 20 are left as empty records.
    CompactDevices();
    EXPECT_EQ(t(1).SerialNumber, QStringLiteral("A"));
    EXPECT_EQ(t(2).SerialNumber, QStringLiteral("B"));
    EXPECT_EQ(t(2).IdSlave, 4);
    EXPECT_EQ(t(3).SerialNumber, QStringLiteral("C"));
    EXPECT_EQ(t(3).IdSlave, 5);
    for (int i = 4; i <= 20; ++i)
        EXPECT_EQ(t(i), DeviceRecord{}) << i;
}

TEST_F(ConnectionList, FindUpdateRemoveAndCount)
{
    // Looking up the free-slot identifier 255, or one no entry holds, gives an empty record rather
    // than an error.
    EXPECT_EQ(FindDevice(255), DeviceRecord{});
    EXPECT_EQ(FindDevice(7), DeviceRecord{});

    DeviceRecord a = link(M::Pelion, "A", kIfSerial, 1, "0.0.0.0");
    AddDevice(a);
    a.Connected = true;
    a.Version = QStringLiteral("V 2.3");
    // a carries the identifier 1 that AddDevice wrote back, so the update reaches slot 1 and the
    // new version shows through FindDevice.
    UpdateDevice(a);
    EXPECT_EQ(FindDevice(1).Version, QStringLiteral("V 2.3"));
    EXPECT_EQ(CountConnectedDevices(), 1);

    // A free entry whose flag is set does not count, and a free record updates nothing.
    ConnectedDevices()(5).Connected = true;
    EXPECT_EQ(CountConnectedDevices(), 1);
    DeviceRecord free;
    free.SerialNumber = QStringLiteral("ghost");
    UpdateDevice(free);
    EXPECT_EQ(ConnectedDevices()(2), DeviceRecord{});

    // Removal resets slot 1 to an empty record, which also drops the connected count to 0.
    RemoveDevice(1);
    EXPECT_EQ(ConnectedDevices()(1), DeviceRecord{});
    EXPECT_EQ(CountConnectedDevices(), 0);
}

TEST(DeviceLines, FromLineCases)
{
    struct Case {
        const char* line;
        std::uint8_t id, model; // model: the stored code
        const char* serial;
        std::uint8_t ifType, port;
        const char* ip;
        std::uint8_t address;
    };
    // Traced: "300;…" has an id beyond a byte and leaves the whole record empty; "…;256" keeps six
    // fields and only the address falls back to 1; "6;x;…" keeps the id but empties everything
    // from the model on; "7;1;A;-1;…" keeps model and serial and empties from the link kind on.
    const Case cases[] = {
        // A free slot: first field empty.
        {";1;ABC;1;2;1.2.3.4;5", 255, 255, "", 255, 0, "0.0.0.0", 1},
        {"", 255, 255, "", 255, 0, "0.0.0.0", 1},
        // Three fields: the rest cleared.
        {"3;1;ABC", 3, 1, "ABC", 255, 0, "0.0.0.0", 1},
        // A port that is not a number ends the parse after four fields.
        {"3;1;ABC;2;x;10.0.0.1;5", 3, 1, "ABC", 2, 0, "0.0.0.0", 1},
        // A port above 16 is refused the same way.
        {"3;1;ABC;1;17;0.0.0.0;4", 3, 1, "ABC", 1, 0, "0.0.0.0", 1},
        // Blanks around fields are removed; text after a seventh ";" is ignored.
        {" 4 ; 2 ; SN 1 ; 3 ; 0 ; 127.0.0.1 ; 7 ;extra;more", 4, 2, "SN 1", 3, 0, "127.0.0.1", 7},
        // Out of range and not numbers.
        {"300;1;A;1;2;1.2.3.4;5", 255, 255, "", 255, 0, "0.0.0.0", 1},
        {"5;1;A;1;2;1.2.3.4;256", 5, 1, "A", 1, 2, "1.2.3.4", 1},
        {"6;x;A;1;2;1.2.3.4;9", 6, 255, "", 255, 0, "0.0.0.0", 1},
        {"7;1;A;-1;2;1.2.3.4;9", 7, 1, "A", 255, 0, "0.0.0.0", 1},
    };
    for (const Case& c : cases) {
        const DeviceRecord d = DeviceFromLine(QString::fromUtf8(c.line));
        SCOPED_TRACE(c.line);
        EXPECT_EQ(d.IdSlave, c.id);
        EXPECT_EQ(d.Model, c.model);
        EXPECT_EQ(d.SerialNumber, QString::fromUtf8(c.serial));
        EXPECT_EQ(d.IfType, c.ifType);
        EXPECT_EQ(d.ComPort, c.port);
        EXPECT_EQ(d.IpAddress, QString::fromUtf8(c.ip));
        EXPECT_EQ(d.ModbusAddress, c.address);
        // Connected is never read from a line: every parsed record has it false.
        EXPECT_FALSE(d.Connected);
    }
}

TEST(DeviceLines, RoundTripOfTheThreeLinkKindsAndAFreeSlot)
{
    // The empty record writes as the free-slot line, and reading that line gives the empty record
    // back.
    EXPECT_EQ(DeviceToLine(DeviceRecord{}), QStringLiteral("255;255;;255;0;0.0.0.0;1"));
    EXPECT_EQ(DeviceFromLine(DeviceToLine(DeviceRecord{})), DeviceRecord{});

    const DeviceRecord links[] = {
        link(M::Pelion, "Sérié 12", kIfSerial, 16, "0.0.0.0", 1),
        link(M::SorvexN, "SN-€", kIfRtuOverTcp, 0, "192.168.1.20", 247),
        link(M::Quenby, "", kIfModbusTcp, 0, "10.1.2.3", 255),
    };
    std::uint8_t id = 1;
    // d is a copy, so the array entries keep IdSlave 255 while the copies get 1, 2 and 3 for the
    // round trip.
    for (DeviceRecord d : links) {
        d.IdSlave = id++;
        const QString line = DeviceToLine(d);
        EXPECT_EQ(DeviceFromLine(line), d) << line.toStdString();
    }
    // links[1] still has the free identifier 255 here; SorvexN writes as code 4 and the euro sign
    // passes into the line unchanged.
    EXPECT_EQ(DeviceToLine(links[1]), QStringLiteral("255;4;SN-€;2;0;192.168.1.20;247"));

    // A serial number read from a recorder may hold the separator or a line
    // end: the line stays one line of seven fields.
    DeviceRecord odd = link(M::Pelion, "A;B\r\nC", kIfRtuOverTcp, 0, "10.0.0.1\r\n", 3);
    odd.IdSlave = 2;
    // Worked: the ';', the CR and the LF in "A;B\r\nC" each become one blank, giving "A B  C", and
    // the IP's "\r\n" becomes two trailing blanks, so the line still splits into seven fields.
    const QString line = DeviceToLine(odd);
    EXPECT_EQ(line, QStringLiteral("2;1;A B  C;2;0;10.0.0.1  ;3"));
    // Reading trims blanks around each field, so the IP loses its trailing blanks while the serial
    // number keeps its inner ones.
    const DeviceRecord back = DeviceFromLine(line);
    EXPECT_EQ(back.SerialNumber, QStringLiteral("A B  C"));
    EXPECT_EQ(back.IpAddress, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(back.ModbusAddress, 3);
}

TEST(DeviceLines, TextForTheLog)
{
    DeviceRecord d = link(M::QV8, "123", kIfModbusTcp, 0, "10.0.0.9", 2);
    d.IdSlave = 4;
    d.Version = QStringLiteral("V 1.2");
    d.HeaderLine1 = QStringLiteral("L1");
    d.Connected = true;
    // One field per CR LF-ended line with French labels, the model by its display name and
    // Connected as "True"; the last line has no line end.
    EXPECT_EQ(DeviceToText(d), QStringLiteral("IdSlave : 4\r\nModèle : QV8+\r\nVersion : V 1.2\r\nS/N : 123\r\n"
                                              "Entete L1 : L1\r\nEntete L2 : \r\nIfType : 3\r\nPort COM : 0\r\n"
                                              "Adresse IP : 10.0.0.9\r\nAdresse MODBUS : 2\r\nConnecté : True"));
}

TEST_F(ConnectionList, CopyIntoRecorderRecords)
{
    DeviceRecord a = link(M::Quenby, "SN8", kIfModbusTcp, 0, "127.0.0.1");
    a.HeaderLine1 = QStringLiteral("OSTREL");
    a.HeaderLine2 = QStringLiteral("Velka");
    a.Version = QStringLiteral("V 3.1");
    a.VersionNumber = 3 * 256 + 1;
    a.Connected = true;
    AddDevice(a);
    // Slot 2 is set present first, to show that the copy also overwrites a free slot's state with
    // kEtatNotPresent.
    gd().LoggerList(2).Etat = kEtatPresent;
    CopyConnectionsToLoggers();

    const LoggerRecord& l = gd().LoggerList(1);
    EXPECT_EQ(l.Type, M::Quenby);
    EXPECT_EQ(l.IdSlave, 1);
    EXPECT_EQ(l.Entete1, QStringLiteral("OSTREL"));
    EXPECT_EQ(l.Entete2, QStringLiteral("Velka"));
    EXPECT_EQ(l.NumSerie, QStringLiteral("SN8"));
    EXPECT_EQ(l.VersionText, QStringLiteral("V 3.1"));
    // The numeric version passes through as is: 3 * 256 + 1 = 769.
    EXPECT_EQ(l.Version, 3 * 256 + 1);
    EXPECT_EQ(l.Etat, kEtatPresent);
    // Free slots are copied too.
    EXPECT_EQ(gd().LoggerList(2).Type, M::FreeSlot);
    EXPECT_EQ(gd().LoggerList(2).IdSlave, 255);
    EXPECT_EQ(gd().LoggerList(2).Etat, kEtatNotPresent);
}

// A recorder is found in a list by its link and serial number, whatever its
// slot: at its own link when the recorder there can be it, else, having a
// serial number, at the one link where that number answered.
TEST_F(ConnectionList, ARecorderIsFoundByItsLinkAndSerialNumber)
{
    // A local table, filled by the AddDevice overload that takes it, so its four entries get
    // identifiers 1 to 4 in slots 1 to 4.
    device_table table;
    const DeviceRecord entries[] = {
        link(M::Pelion, "SN-B", kIfSerial, 1, "0.0.0.0"),
        link(M::Pelion, "SN-C", kIfSerial, 2, "0.0.0.0"),
        link(M::Sorvex, "", kIfRtuOverTcp, 0, "10.0.0.5"),
        link(M::Pelion, "SN-D", kIfSerial, 3, "0.0.0.0", 2),
    };
    for (DeviceRecord d : entries) {
        // Every entry but SN-D is marked connected; the last case relies on SN-D not answering at
        // any link.
        d.Connected = d.SerialNumber != QStringLiteral("SN-D");
        ASSERT_EQ(AddDevice(table, d), 0);
    }
    // As the recorder's text field holds it.
    table(2).SerialNumber = QStringLiteral("SN-C ") + QChar(0) + QStringLiteral("??");
    struct Case {
        const char* name;
        DeviceRecord recorder;
        int slot;
    } cases[] = {
        {"its own link", link(M::Pelion, "SN-C", kIfSerial, 2, "0.0.0.0"), 2},
        {"the list gave its link to another: found where it answered", link(M::Pelion, "SN-C", kIfSerial, 1, ""), 2},
        {"another recorder at its link, it is nowhere", link(M::Pelion, "SN-X", kIfSerial, 1, ""), 0},
        {"a serial number not known: its link", link(M::PelionSorvexN, "", kIfSerial, 1, ""), 1},
        {"no serial number: its link and family", link(M::SorvexN, "", kIfRtuOverTcp, 0, "10.0.0.5"), 3},
        {"another family at its link", link(M::QV8, "", kIfRtuOverTcp, 0, "10.0.0.5"), 0},
        {"another kind of link", link(M::Sorvex, "", kIfModbusTcp, 0, "10.0.0.5"), 0},
        {"another MODBUS address, not answering elsewhere", link(M::Pelion, "SN-D", kIfSerial, 3, "", 1), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Identifier 9 belongs to no entry, so only the link, serial number and family can place
        // the recorder.
        c.recorder.IdSlave = 9;
        const recorder_identity id = IdentityOf(c.recorder);
        EXPECT_EQ(FindRecorder(table, id), c.slot);
        LoggerRecord r;
        r.IdSlave = 200;
        // AimAtRecorder returns whether a slot was found and, when one was, sets r.IdSlave to that
        // entry's identifier; otherwise 200 stays.
        EXPECT_EQ(AimAtRecorder(r, table, id), c.slot != 0);
        EXPECT_EQ(r.IdSlave, c.slot != 0 ? table(c.slot).IdSlave : 200);
    }
    // A record of no recorder is aimed at nothing and found nowhere.
    LoggerRecord none;
    none.IdSlave = 7;
    // An empty identity is aimed successfully at nothing: true is returned and the identifier is
    // left as it was.
    EXPECT_TRUE(AimAtRecorder(none, table, recorder_identity {}));
    EXPECT_EQ(none.IdSlave, 7);
    EXPECT_EQ(FindRecorder(table, recorder_identity {}), 0);
    // The same serial number at two links: neither can be told to be it.
    DeviceRecord twice = link(M::Pelion, "SN-C", kIfSerial, 4, "0.0.0.0");
    twice.Connected = true;
    // SN-C now answers at slot 5 as well as slot 2, so a recorder with that number at an unknown
    // link (COM 9) matches neither.
    ASSERT_EQ(AddDevice(table, twice), 0);
    EXPECT_EQ(FindRecorder(table, IdentityOf([&] {
                  DeviceRecord moved = link(M::Pelion, "SN-C", kIfSerial, 9, "");
                  moved.IdSlave = 1;
                  return moved;
              }())),
              0);
}

TEST_F(ConnectionList, ARecorderIsNamedWithItsSerialNumberAndLink)
{
    struct Case {
        text_language language;
        DeviceRecord entry;
        const char* header;
        const char* text;
    } cases[] = {
        {text_language::English, link(M::Pelion, "SN-B", kIfSerial, 2, ""), "Boiler",
         "Boiler (serial number SN-B, COM 2)"},
        {text_language::French, link(M::Pelion, "SN-B", kIfSerial, 2, "", 5), "Boiler",
         "Boiler (n° de série SN-B, COM 2, adresse MODBUS 5)"},
        {text_language::English, link(M::Sorvex, "", kIfModbusTcp, 0, " 10.0.0.5 "), "", "%1 (10.0.0.5)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The language is set for each case and reset after the loop, so it does not carry into
        // later tests.
        SetTextLanguage(c.language);
        c.entry.IdSlave = 1;
        c.entry.HeaderLine1 = QString::fromUtf8(c.header);
        QString expected = QString::fromUtf8(c.text);
        // With no header the name falls back to the model's trimmed name, filled in through %1;
        // the IP is trimmed too, and the MODBUS address appears in the case with 5 but not in the
        // one with the default 1.
        if (expected.contains(QStringLiteral("%1")))
            expected = expected.arg(ModelName(M::Sorvex).trimmed());
        EXPECT_EQ(RecorderText(IdentityOf(c.entry)), expected);
    }
    ResetTextLanguage();
}
