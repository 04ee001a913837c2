// The mapping panel's logic: module serial formats, the module and input
// lists, the controller record, and what a choice stores.
#include "core/Global_MB_Slaves.h"
#include "config_editor/wireless_mapping.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Each test starts from Pelion defaults with four valid channels, the gateway and Modbus master
// options set, and AdressageModules 1; tests that name modules by serial switch it to 2.
class Mapping : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTextLanguage(text_language::English);
        InitLoggerDefaults(record, ModelType::Pelion);
        record.NbVoies = 4;
        record.OptPasserelle = true;
        record.OptModbusMaitre = true;
        record.AdressageModules = 1;
        for (ChannelRecord& c : record.Voies)
            c.Valide = true;
    }
    void TearDown() override { ResetTextLanguage(); }

    // Fills entry i of the wireless module table and raises NbModulesRf to at least i without ever
    // lowering it, so modules can be added in any order.
    void module(int i, std::uint8_t address, std::uint8_t model, std::int32_t serial = 0)
    {
        tables.RfModules(i).Adresse = address;
        tables.RfModules(i).Modele = model;
        tables.RfModules(i).NumSerieRf = serial;
        record.NbModulesRf = static_cast<std::uint8_t>(std::max<int>(record.NbModulesRf, i));
    }
    // Makes channel 1 an input of the given code on the module at the given address, stores the
    // input number, and returns how channel 1 is presented.
    mapping_view wireless(int code, std::uint8_t address, std::uint8_t input = 0)
    {
        record.Voies(1).NatureCapteur = static_cast<std::uint8_t>(code);
        record.Voies(1).AdrSource = address;
        record.Voies(1).EntreeSource = input;
        return PresentMapping(record, tables, 1);
    }

    LoggerRecord record;
    editor_tables tables;
};

} // namespace

// In these cases versions 2048 and 2055 give decimal text padded to eight digits, while 0x0700 and
// 0 give hexadecimal; each text must also parse back to the same serial.
TEST_F(Mapping, ModuleSerialFormats)
{
    struct Case {
        std::int32_t serial;
        std::int16_t version;
        const char* text;
    } cases[] = {
        {1234, 2048, "00001234"},
        {123456789, 2048 + 7, "123456789"},
        {0x1A2B, 0x0700, "1A2B"},
        {0xFFFF, 0x0700, "FFFF"},
        {0x8000, 0, "8000"},
        {0x12345678, 0, "12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ModuleSerialText(c.serial, c.version), c.text);
        EXPECT_EQ(ParseModuleSerial(c.text, c.version), c.serial);
    }
    // Four hexadecimal digits are the unsigned value.
    EXPECT_EQ(ParseModuleSerial("FFFF", 0), 65535);
    // At version 0, empty text, a non-hex digit, nine digits and a minus sign are all refused; hex
    // letters are refused at version 2048.
    for (const char* bad : {"", "12G4", "123456789", "-1"})
        EXPECT_FALSE(ParseModuleSerial(bad, 0)) << bad;
    EXPECT_FALSE(ParseModuleSerial("1A2B", 2048));

    // Modules named by serial: the list shows them, a choice stores the serial.
    record.AdressageModules = 2;
    record.Version = 2048;
    module(1, 0, 2, 1234);
    // The module list begins with a "0" entry before the modules.
    EXPECT_EQ(ModuleEntries(record, tables), QStringList({"0", "00001234"}));
    ChooseModule(record, 1, "00001234");
    EXPECT_EQ(record.Voies(1).IdSource, 1234);
    // Text that does not parse leaves the stored serial as it was.
    ChooseModule(record, 1, "not a serial");
    EXPECT_EQ(record.Voies(1).IdSource, 1234);
}

TEST_F(Mapping, CountsFromARecorderAreBoundedByTheTables)
{
    module(1, 11, 2);
    module(2, 12, 3);
    // NbModulesRf 200 exceeds the table, so the list stops at kMaxRfModules modules plus the
    // leading "0"; the unfilled third entry shows address 0.
    record.NbModulesRf = 200;
    const QStringList entries = ModuleEntries(record, tables);
    ASSERT_EQ(entries.size(), 1 + kMaxRfModules);
    EXPECT_EQ(entries.mid(0, 4), QStringList({"0", "11", "12", "0"}));

    // A stored input beyond the list selects nothing.
    EXPECT_EQ(wireless(5, 11, 200).inputPosition, -1);
    // Code 9 is the controller kind, and an input of 200 selects nothing there either.
    record.Voies(1).NatureCapteur = 9;
    record.Voies(1).EntreeSource = 200;
    EXPECT_EQ(PresentMapping(record, tables, 1).inputPosition, -1);
}

TEST_F(Mapping, WirelessInputsByModuleModel)
{
    module(1, 11, 2);
    module(2, 12, 3);
    module(3, 13, 10);
    module(4, 14, 77);
    // The input list depends on both the sensor code and the module's model. On the model-2 module
    // at 11, code 5 lists 1 and 2, code 6 lists 3 and 4, and code 8 offers only "N/A". Model 77
    // yields only "0" with the input disabled, while an address no module has keeps the input
    // enabled.
    struct Case {
        int code;
        std::uint8_t address;
        QStringList inputs;
        bool enabled;
    } cases[] = {
        {5, 11, {"0", "1", "2"}, true},
        {6, 11, {"0", "3", "4"}, true},
        {8, 11, {"0", "N/A"}, true},
        {8, 12, {"0", "2"}, true},
        {7, 13, {"0", "1", "2"}, true},
        {5, 13, {"0", "3"}, true},
        {5, 14, {"0"}, false},  // a model without inputs
        {5, 99, {"0"}, true},   // no module has this address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << " " << int(c.address));
        const mapping_view v = wireless(c.code, c.address);
        EXPECT_EQ(v.kind, mapping_kind::wireless);
        // Every wireless case expects the same caption and address caption text numbers.
        EXPECT_EQ(v.caption, 2033);
        EXPECT_EQ(v.addressCaption, 2034);
        EXPECT_EQ(v.inputEntries, c.inputs);
        EXPECT_EQ(v.inputEnabled, c.enabled);
    }
    // The stored module and input are shown.
    const mapping_view v = wireless(6, 11, 4);
    // Positions index the entry lists; value() turns them back into text, so the stored address 11
    // and input 4 can be compared.
    EXPECT_EQ(v.moduleEntries.value(v.modulePosition), "11");
    EXPECT_EQ(v.inputEntries.value(v.inputPosition), "4");
}

TEST_F(Mapping, ChosenInputIsStoredAndNotApplicableStoresNone)
{
    module(1, 11, 3);
    // ChooseInput's third argument is the list position; choosing "N/A" stores 0, while "1" stores
    // 1.
    mapping_view v = wireless(6, 11, 9);
    ASSERT_EQ(v.inputEntries, QStringList({"0", "N/A"}));
    ChooseInput(record, 1, 1, v.inputEntries.at(1));
    EXPECT_EQ(record.Voies(1).EntreeSource, 0);
    v = wireless(5, 11);
    ChooseInput(record, 1, 1, v.inputEntries.at(1));
    EXPECT_EQ(record.Voies(1).EntreeSource, 1);

    // Modules named by serial, old firmware: the points stand for their position.
    record.AdressageModules = 2;
    record.Version = 0x0600;
    // With serial naming at version 0x0600, the list has eight points ending in "Average value",
    // and stored input 3 selects position 3; version 2048 brings back the model-based list.
    v = wireless(5, 0, 3);
    ASSERT_EQ(v.inputEntries.size(), 8);
    EXPECT_EQ(v.inputEntries.at(7), "Average value");
    EXPECT_EQ(v.inputPosition, 3);
    ChooseInput(record, 1, 7, v.inputEntries.at(7));
    EXPECT_EQ(record.Voies(1).EntreeSource, 7);
    EXPECT_EQ(wireless(8, 0).inputEntries, QStringList({"0", "2"}));
    record.Version = 2048;
    EXPECT_EQ(wireless(5, 0).inputEntries, QStringList({"0", "1", "2"}));

    // A channel that is no wireless or controller input stores nothing.
    record.Voies(2).NatureCapteur = 0;
    record.Voies(2).EntreeSource = 4;
    ChooseInput(record, 2, 1, "1");
    EXPECT_EQ(record.Voies(2).EntreeSource, 4);
    EXPECT_EQ(PresentMapping(record, tables, 2).kind, mapping_kind::none);
}

TEST_F(Mapping, ControllerChoiceRecordsTheSlaveCodeOfTheChannel)
{
    ChannelRecord& c = record.Voies(3);
    c.NatureCapteur = 9;
    // With no maker chosen, the address goes to both the channel and slave entry 3, whose code
    // stays 0.
    SetControllerAddress(record, tables, 3, 7, "", "-");
    EXPECT_EQ(c.AdrSource, 7);
    EXPECT_EQ(tables.MbSlaves(3).Adresse, 7);
    EXPECT_EQ(tables.MbSlaves(3).CodeEsclave, 0);

    // A maker alone: maker * 256, no values to choose.
    ChooseSlave(record, tables, 3, "DIXELL", "-");
    EXPECT_EQ(tables.MbSlaves(3).CodeEsclave, 256);
    mapping_view v = PresentMapping(record, tables, 3);
    EXPECT_EQ(v.kind, mapping_kind::controller);
    EXPECT_EQ(v.makerEntries, QStringList({"", "AKO", "DIXELL", "DOTECH", "PEGO", "Velka"}));
    EXPECT_EQ(v.makerEntries.value(v.makerPosition), "DIXELL");
    EXPECT_EQ(v.modelEntries, QStringList({"-", "XR60CX", "XR160C"}));
    EXPECT_EQ(v.modelPosition, 0);
    EXPECT_TRUE(v.inputEntries.isEmpty());

    ChooseSlave(record, tables, 3, "DIXELL", "XR160C");
    // 258 is the maker's 256 plus 2, the position of XR160C in the model list.
    EXPECT_EQ(tables.MbSlaves(3).CodeEsclave, 258);
    v = PresentMapping(record, tables, 3);
    EXPECT_EQ(v.modelEntries.value(v.modelPosition), "XR160C");
    EXPECT_EQ(v.inputEntries, QStringList({"Room", "Evaporator", "Probe 3"}));
    EXPECT_EQ(v.inputPosition, -1);
    ChooseInput(record, 3, 2, v.inputEntries.at(2));
    // Controller inputs are stored one above their list position: position 2, "Probe 3", stores 3.
    EXPECT_EQ(c.EntreeSource, 3);
    v = PresentMapping(record, tables, 3);
    EXPECT_EQ(v.inputEntries.value(v.inputPosition), "Probe 3");
    EXPECT_EQ(v.address, 7);
    EXPECT_EQ(v.caption, 2028);
    EXPECT_EQ(v.addressCaption, 2031);

    // An address of 0 or beyond a byte is not stored.
    for (int refused : {0, 256, -3})
        SetControllerAddress(record, tables, 3, refused, "DIXELL", "XR160C");
    EXPECT_EQ(c.AdrSource, 7);

    // A channel read from a recorder finds its controller by address.
    tables.MbSlaves(3) = MbSlave{};
    tables.MbSlaves(9).Adresse = 7;
    tables.MbSlaves(9).CodeEsclave = SlaveCode(4, 2);
    c.EntreeSource = 2;
    v = PresentMapping(record, tables, 3);
    EXPECT_EQ(v.makerEntries.value(v.makerPosition), "AKO");
    EXPECT_EQ(v.modelEntries.value(v.modelPosition), "BASIC");
    EXPECT_EQ(v.inputEntries.value(v.inputPosition), "Probe 2");
}
