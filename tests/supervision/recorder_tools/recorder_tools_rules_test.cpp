// The recorder tools' rules without windows or recorders: the firmware
// file's field reader and checks, the radio analysis text of a fixed network
// and its file name, the gateway identifier checks, the small model's
// capacity text and lists.
#include "core/Global_Texts.h"
#include "platform/text_codec.h"
#include "recorder_tools/firmware_file.h"
#include "recorder_tools/gateway_settings.h"
#include "recorder_tools/radio_network.h"
#include "recorder_tools/talvo_programming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessaly;

namespace {

class ToolRules : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(text_language::English); }
    void TearDown() override { ResetTextLanguage(); }
};

} // namespace

// Each row gives the raw bytes, the fields expected when no fault is reported, the expected fault
// and the position it is reported at.
TEST_F(ToolRules, FirmwareFieldsAsTheSequentialReaderCutsThem)
{
    // A field of exactly kMaxFirmwareFieldChars characters is accepted, while the row that adds
    // one "B" to it fails with field_too_long.
    const QString longest(kMaxFirmwareFieldChars, QLatin1Char('A'));
    struct Row {
        QByteArray text;
        QStringList fields;
        firmware_fault fault;
        int at;
    };
    // The row with bytes 0xE9 expects "été", so the reader decodes each byte as one single-byte
    // character rather than as UTF-8. The "a,\r\nb" row shows that a comma before a line end
    // leaves an empty field, which is a fault, whereas blank lines hold no field at all.
    const std::vector<Row> rows{
        // Lines without commas: one field each; every line end kind; blank lines hold none.
        {"L0\r\nL1\nL2\rL3\r\n\r\n", {"L0", "L1", "L2", "L3"}, firmware_fault::none, 0},
        // Commas cut; blanks around an unquoted field go.
        {"A1, B2 ,C3\r\nD4", {"A1", "B2", "C3", "D4"}, firmware_fault::none, 0},
        // Quotes are taken off and keep commas and blanks; text after the closing quote is dropped.
        {"\"a,b\",\" c \"x,d\r\n", {"a,b", " c ", "d"}, firmware_fault::none, 0},
        {"\xe9t\xe9", {QStringLiteral("été")}, firmware_fault::none, 0},
        {longest.toLatin1(), {longest}, firmware_fault::none, 0},
        {"ok\r\n" + longest.toLatin1() + "B", {"ok"}, firmware_fault::field_too_long, 2},
        {"a,,b", {"a"}, firmware_fault::empty_field, 2},
        {"a,\r\nb", {"a"}, firmware_fault::empty_field, 2},
        {"a,\"\"", {"a"}, firmware_fault::empty_field, 2},
        {"a\r\n\"open,b\r\n", {"a"}, firmware_fault::open_quote, 2},
        {"", {}, firmware_fault::empty, 0},
        {"\r\n  \r\n", {}, firmware_fault::empty, 0},
    };
    // Fields are compared only for rows with no fault. The fields listed in faulty rows are the
    // ones read before the fault, and they are not checked.
    for (const Row& r : rows) {
        const firmware_fields got = ReadFirmwareFields(r.text);
        EXPECT_EQ(got.fault, r.fault) << r.text.toStdString();
        EXPECT_EQ(got.at, r.at) << r.text.toStdString();
        if (r.fault == firmware_fault::none) {
            EXPECT_EQ(got.fields, r.fields) << r.text.toStdString();
        }
    }
}

// The limit is strict: kMaxFirmwareFields − 1 one-field lines are read in full, and one more line
// gives too_many_fields.
TEST_F(ToolRules, FirmwareFieldCountStaysBelow32768)
{
    QByteArray text;
    for (int i = 0; i < kMaxFirmwareFields - 1; ++i)
        text += "F\n";
    const firmware_fields most = ReadFirmwareFields(text);
    ASSERT_TRUE(most.ok());
    EXPECT_EQ(most.fields.size(), kMaxFirmwareFields - 1);
    EXPECT_EQ(ReadFirmwareFields(text + "F\n").fault, firmware_fault::too_many_fields);
}

// The extension test ignores case ("FIRMWARE.BSA" and "firmware.bsa" both pass) and looks only at
// the last suffix.
TEST_F(ToolRules, FirmwareFileExtensionAndReadability)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("FIRMWARE.BSA"));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("AB,CD\r\n");
    f.close();
    EXPECT_TRUE(ReadFirmwareFile(good).ok());
    EXPECT_TRUE(HasFirmwareExtension(QStringLiteral("/x/firmware.bsa")));
    EXPECT_FALSE(HasFirmwareExtension(QStringLiteral("/x/firmware.bsa.txt")));
    // "f.hex" does not exist, yet the fault is extension and not unreadable, so the extension is
    // checked before the file is opened. The missing "none.bsa" passes that check and then fails
    // as unreadable.
    EXPECT_EQ(ReadFirmwareFile(dir.filePath(QStringLiteral("f.hex"))).fault, firmware_fault::extension);
    EXPECT_EQ(ReadFirmwareFile(dir.filePath(QStringLiteral("none.bsa"))).fault, firmware_fault::unreadable);
}

// Only a regular file no larger than the largest valid firmware file is read:
// a folder, a device or a pipe (without waiting on it) and a larger file are
// refused before any byte is read.
TEST_F(ToolRules, FirmwareFileIsARegularFileWithinTheLargestValidSize)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The largest valid file: every field at its longest, quoted, on its own line.
    const QByteArray longestLine = '"' + QByteArray(kMaxFirmwareFieldChars, 'F') + "\"\r\n";
    const QString largest = write("largest.BSA", longestLine.repeated(kMaxFirmwareFields - 1));
    ASSERT_EQ(QFileInfo(largest).size(), kMaxFirmwareFileBytes);
    // Only two bytes, a blank line holding no field, are added, so the contents would still parse.
    // The file is refused on size alone.
    const QString larger = write("larger.bsa", longestLine.repeated(kMaxFirmwareFields - 1) + "\r\n");
    const QString sparse = write("sparse.bsa", QByteArray());
    // The reported size becomes 2^32 = 4,294,967,296 bytes, and the expected too_large fault shows
    // that the size is judged before anything is read.
    ASSERT_TRUE(QFile(sparse).resize(qint64(1) << 32)); // no disk space used
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bsa")));
    // The link has a .bsa name, so it passes the extension check. Its target is a character
    // device, so the refusal rests on the type of the file reached through the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.bsa"))));
    // A pipe with no writer. Its .bsa name takes it past the extension check to the file type
    // check.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.bsa"))).constData(), 0600), 0);

    const firmware_fields most = ReadFirmwareFile(largest);
    ASSERT_TRUE(most.ok());
    EXPECT_EQ(most.fields.size(), kMaxFirmwareFields - 1);
    const struct {
        QString path;
        firmware_fault fault;
    } refused[] = {
        {larger, firmware_fault::too_large},
        {sparse, firmware_fault::too_large},
        {dir.filePath(QStringLiteral("folder.bsa")), firmware_fault::unreadable},
        {dir.filePath(QStringLiteral("zero.bsa")), firmware_fault::unreadable},
        {dir.filePath(QStringLiteral("pipe.bsa")), firmware_fault::unreadable},
    };
    // Every refusal must leave no fields, and its message must end with the path so the user sees
    // which file was refused.
    for (const auto& r : refused) {
        const firmware_fields got = ReadFirmwareFile(r.path);
        EXPECT_EQ(got.fault, r.fault) << r.path.toStdString();
        EXPECT_TRUE(got.fields.isEmpty());
        EXPECT_TRUE(FirmwareFaultText(got, r.path).endsWith(r.path));
    }
    // The English wording is expected because the fixture sets English before each test.
    EXPECT_TRUE(FirmwareFaultText(ReadFirmwareFile(larger), larger).startsWith(QStringLiteral("The firmware file is larger")));
}

TEST_F(ToolRules, FieldsLongerThanTheLinkCarries)
{
    // 5 characters go as 6 bytes, 6 as 6.
    EXPECT_EQ(FirstOversizedField({"12345", "123456"}, 6), 0);
    EXPECT_EQ(FirstOversizedField({"12345", "1234567"}, 6), 2);
}

TEST_F(ToolRules, AnalysisTextOfAFixedNetwork)
{
    radio_network n;
    // Only modules 1 and 2 are listed, which is why module 3, set below, never appears.
    n.recorder.NbModulesRf = 2;
    // Slots are 1-based. Gateway 1 is left at its defaults and produces no block in the expected
    // text.
    RfGateway& g2 = n.gateways(2);
    g2.Adresse = 2;
    g2.Canal = 15;
    g2.PanId = QStringLiteral("1A2B");
    g2.ExtPanId = QStringLiteral("0011223344556677");
    g2.VersionPasserelle = QStringLiteral("2.10");
    RfRepeater& r3 = g2.Repeteurs(3);
    r3.State = 1;
    // Model 16 is listed as "RF-R repeater". Repeater 5, with no model set, is listed as "Unknown
    // type".
    r3.Model = 16;
    r3.Version = QStringLiteral("1.4");
    r3.Mac = QStringLiteral("00AB 12CD");
    r3.ShortId = QStringLiteral("7F01");
    r3.Hops = 2;
    // Printed as "-45.5 dB" with no trailing zeros. Repeater signals are in dB, module signals in
    // dBm.
    r3.Signal = -45.5f;
    r3.SensorsConnected = 3;
    r3.NeighbourRouters = 4;
    r3.GoodNeighbourRouters = 1;
    r3.KeepAlives = 300;
    RfRepeater& r5 = g2.Repeteurs(5);
    // State 0 is shown as "Time-out" and state 1 as "OK". Fields left unset print as 0 or as empty
    // text.
    r5.State = 0;
    r5.Mac = QStringLiteral("0001 0002");
    // An empty slot and one without MAC are not listed.
    g2.Repeteurs(6).State = 255;
    g2.Repeteurs(6).Mac = QStringLiteral("0003 0004");
    g2.Repeteurs(7).State = 1;
    RfModule& m1 = n.modules(1);
    m1.Adresse = 7;
    m1.Modele = 1;
    m1.Passerelle = 2;
    // 3300 is shown as "50 %", while 4095 on module 2 replaces the battery line with "Main power".
    m1.Batterie = 3300;
    m1.Signal = -71;
    RfModule& m2 = n.modules(2);
    m2.Adresse = 8;
    m2.Modele = 99;
    m2.Passerelle = 2;
    m2.Batterie = 4095;
    m2.Signal = -60.25f;
    // Beyond the module count: not listed.
    n.modules(3).Adresse = 9;

    // The layout is a title, then "Gateways", then each listed gateway with its listed repeaters,
    // each block ending in a blank line. Then come a blank line, "Wireless sensors" and seven
    // lines per module.
    const QStringList expected{
        "Network informations", "Gateways", "Gateway nr 2", "Address : 2", "Channel : 15", "PAN ID : 1A2B",
        "Ext PAN ID : 0011223344556677", "Version : 2.10", "",
        "Repeater nr 3", "State : OK", "Model : RF-R repeater", "MAC : 00AB 12CD", "Hops : 2", "Signal : -45.5 dB",
        "Number of sensors connected : 3", "Version : 1.4", "Short ID : 7F01", "Number of neighboring routers : 4",
        "Number of good neighboring routers : 1", "Number of keep-alive messages sent : 300", "",
        "Repeater nr 5", "State : Time-out", "Model : Unknown type", "MAC : 0001 0002", "Hops : 0", "Signal : 0 dB",
        "Number of sensors connected : 0", "Version : ", "Short ID : ", "Number of neighboring routers : 0",
        "Number of good neighboring routers : 0", "Number of keep-alive messages sent : 0", "",
        "", "Wireless sensors",
        "Wireless sensor nr 1", "Address : 7", "Model : RF-T1 temperature module", "Gateway address : 2",
        "Battery : 50 %", "Signal : -71 dBm", "",
        "Wireless sensor nr 2", "Address : 8", "Model : Unknown type", "Gateway address : 2", "Main power",
        "Signal : -60.25 dBm", ""};
    EXPECT_EQ(NetworkAnalysisLines(n), expected);

    // Empty tables, and a module count from a recorder beyond the table.
    radio_network empty;
    // 4 + 16 × 7 = 116 lines: the four headings plus seven lines for each of 16 default modules. A
    // count of 200 is cut to the 16 slots the table holds, and default gateways add nothing.
    empty.recorder.NbModulesRf = 200;
    EXPECT_EQ(NetworkAnalysisLines(empty).size(), 4 + 16 * 7);
    empty.recorder.NbModulesRf = 0;
    // With no modules, only the headings and the blank line between the two sections remain.
    EXPECT_EQ(NetworkAnalysisLines(empty), (QStringList{"Network informations", "Gateways", "", "Wireless sensors"}));
}

TEST_F(ToolRules, AnalysisFileName)
{
    // No field is zero-padded: day 5, month 3, year, then 9h, 7 and 30 give "5_3_2024_9h7_30".
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 7, 30));
    EXPECT_EQ(NetworkAnalysisName(at), QStringLiteral("Network analysis 5_3_2024_9h7_30"));
    // The prefix follows the current language. TearDown puts the language back for later tests.
    SetTextLanguage(text_language::French);
    EXPECT_EQ(NetworkAnalysisName(at), QStringLiteral("Analyse réseau du 5_3_2024_9h7_30"));
}

// An empty string means the settings are accepted. Otherwise the message is the text of the faulty
// field. Address 1–7 passes, while 8 and empty fail. Channel 0 and 11–26 pass, while 10, 27 and
// empty fail. PAN ID needs exactly 4 hex digits and extended PAN ID exactly 16, in either case,
// with no spaces.
TEST_F(ToolRules, GatewayIdentifierChecks)
{
    struct Row {
        gateway_settings s;
        int fault; // text id, 0 none
    };
    const std::vector<Row> rows{
        {{"1", "11", "1A2b", "0123456789abcDEF"}, 0},
        {{"7", "0", "FFFF", "FFFFFFFFFFFFFFFF"}, 0},
        {{"7", "26", "0000", "0000000000000000"}, 0},
        {{"", "11", "1A2B", "0123456789ABCDEF"}, 1766},
        {{"8", "11", "1A2B", "0123456789ABCDEF"}, 1766},
        {{"1", "", "1A2B", "0123456789ABCDEF"}, 1767},
        {{"1", "10", "1A2B", "0123456789ABCDEF"}, 1767},
        {{"1", "27", "1A2B", "0123456789ABCDEF"}, 1767},
        {{"1", "11", "1A2", "0123456789ABCDEF"}, 1768},
        {{"1", "11", "1A2G", "0123456789ABCDEF"}, 1768},
        {{"1", "11", "1A 2", "0123456789ABCDEF"}, 1768},
        {{"1", "11", "1A2B", "0123456789ABCDE"}, 1769},
        {{"1", "11", "1A2B", "0123456789ABCDEX"}, 1769},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GatewaySettingsFault(r.s), r.fault ? ResText(r.fault) : QString())
            << r.s.address.toStdString() << " " << r.s.channel.toStdString() << " " << r.s.panId.toStdString();
}

// Period is in seconds, and whole minutes are kept, seconds dropped. For example, 900 × 16000 =
// 14,400,000 s = 166 days (14,342,400 s) + 57,600 s = 16 h. Likewise 61 × 1000 = 61,000 s = 16 h
// 56 min 40 s. The TalvoTH row yields 8 min where 1 × 1000 s would give 16. The text keeps "j" and
// "et" even under the English fixture.
TEST_F(ToolRules, CapacityText)
{
    struct Row {
        int period;
        int points;
        ModelType type;
        const char* text;
    };
    const std::vector<Row> rows{
        {900, 16000, ModelType::TalvoT, "166 j, 16 h et 0 min"},
        {7200, 16000, ModelType::TalvoT, "1333 j, 8 h et 0 min"},
        {1, 1000, ModelType::TalvoTH, "0 j, 0 h et 8 min"},
        {61, 1000, ModelType::TalvoT, "0 j, 16 h et 56 min"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TalvoCapacityText(r.period, r.points, r.type), QString::fromUtf8(r.text)) << r.period;
}

// TalvoTH adds a humidity alarm choice to each temperature unit, and its largest point choice is
// half that of TalvoT. The alarm captions come out in French whatever the language.
TEST_F(ToolRules, SmallModelListsAndNameRule)
{
    EXPECT_EQ(TalvoUnitTexts(ModelType::TalvoT), (QStringList{"°C", "°F"}));
    EXPECT_EQ(TalvoUnitTexts(ModelType::TalvoTH), (QStringList{"°C", "°C and %rH alarm", "°F", "°F and %rH alarm"}));
    EXPECT_EQ(TalvoPointChoices(ModelType::TalvoT).last(), QStringLiteral("16000"));
    EXPECT_EQ(TalvoPointChoices(ModelType::TalvoTH).last(), QStringLiteral("8000"));
    EXPECT_EQ(TalvoHighAlarmCaption(ResText(2116)), QStringLiteral("Alarme haute hygrométrie"));
    EXPECT_EQ(TalvoLowAlarmCaption(ResText(107)), QStringLiteral("Alarme basse température"));
    // Letters, digits, '-', '+' and spaces pass. A dot, an accented letter and the nine-character
    // "123456789" are refused.
    EXPECT_TRUE(TalvoIdentityAllowed(QStringLiteral("Fr-1 +2")));
    EXPECT_FALSE(TalvoIdentityAllowed(QStringLiteral("Frigo.1")));
    EXPECT_FALSE(TalvoIdentityAllowed(QStringLiteral("Frigé")));
    EXPECT_FALSE(TalvoIdentityAllowed(QStringLiteral("123456789")));
}
