// The connection dialog's rules, without a window: IP field check, port
// preselection, interface choice by model, what OK stores.
#include "comm_window/device_dialog_model.h"
#include "program_state/program_devices.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// Each test starts with English texts, a filled model list and an empty device list, and TearDown
// empties the list again so devices added here never reach the next test.
class DeviceDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTextLanguage(text_language::English);
        FillModelList();
        ClearAllDevices();
    }
    void TearDown() override { ClearAllDevices(); }

    // Scans the dialog's model rows in order and returns the first whose type is t, or -1 when
    // none matches; callers assert the row is non-negative before using it.
    static int rowOf(const device_dialog_model& m, ModelType t)
    {
        for (int i = 0; i < m.models().size(); ++i) {
            if (m.models().at(i).type == t)
                return i;
        }
        return -1;
    }
};

TEST_F(DeviceDialog, IpFieldAcceptsOnlyDottedAddresses)
{
    struct Case {
        const char* text;
        bool ethernetValid;
    };
    // A leading zero in any octet, an octet above 255, a wrong octet count or an empty octet is
    // rejected, while empty text is accepted.
    const Case cases[] = {{"10.0.0.255", true},   {"192.168.01.1", false}, {"", true},         {"256.1.1.1", false},
                          {"1.2.3", false},       {"0.0.0.0", true},       {"249.250.199.9", true}, {"1.2.3.4.5", false},
                          {"01.2.3.4", false},    {"1..3.4", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IpFieldValid(true, QString::fromLatin1(c.text)), c.ethernetValid) << c.text;
        EXPECT_TRUE(IpFieldValid(false, QString::fromLatin1(c.text))) << c.text; // serial: never checked
    }
    // Once Ethernet is chosen the same check drives okEnabled, so a rejected address disables OK
    // until valid text replaces it.
    device_dialog_model m;
    m.ChooseInterface(device_dialog_model::Ethernet);
    m.SetIpText(QStringLiteral("192.168.01.1"));
    EXPECT_FALSE(m.okEnabled());
    m.SetIpText(QStringLiteral("10.0.0.255"));
    EXPECT_TRUE(m.okEnabled());
}

TEST_F(DeviceDialog, EditingASerialLinkPreselectsItsPort)
{
    DeviceRecord d;
    d.IfType = kIfSerial;
    d.ComPort = 5;
    d.Model = ModelCode(ModelType::PelionSorvexN);
    d.ModbusAddress = 7;
    ASSERT_EQ(AddDevice(d), 0);
    device_dialog_model m;
    // With ports 1, 3 and 5 the stored COM5 sits at index 2, and the model appends a final
    // "Actualiser" entry after the real ports.
    m.SetPorts({1, 3, 5});
    m.SetConnInfos(d.IdSlave);
    EXPECT_EQ(m.portEntries(), (QStringList{"1", "3", "5", "Actualiser"}));
    EXPECT_EQ(m.portIndex(), 2);
    EXPECT_EQ(m.modelRow(), rowOf(m, ModelType::SorvexN)); // model 9 shown as 4
    EXPECT_EQ(m.modbusAddress(), 7);
    // Loading an existing entry gives the edit caption 307 and OK text 306; a free slot gives
    // caption 305, as checked in OkStoresTheEntry.
    EXPECT_EQ(m.caption(), ResText(307));
    EXPECT_EQ(m.okText(), ResText(306));

    // The list scanned again without COM5: the first port.
    m.SetPorts({1, 3});
    EXPECT_EQ(m.portIndex(), 0);
    // Choosing the last entry asks for a new scan.
    EXPECT_FALSE(m.ChoosePort(2));
    EXPECT_FALSE(m.okEnabled());
}

TEST_F(DeviceDialog, ModelDecidesTheInterfaces)
{
    struct Case {
        ModelType model;
        int chosen;
        bool serial;
        bool ethernet;
    };
    // Quenby allows only Ethernet and TalvoT only serial; Pelion and None allow both, with Serial
    // preselected.
    const Case cases[] = {{ModelType::Quenby, device_dialog_model::Ethernet, false, true},
                          {ModelType::Pelion, device_dialog_model::Serial, true, true},
                          {ModelType::None, device_dialog_model::Serial, true, true},
                          {ModelType::TalvoT, device_dialog_model::Serial, true, false}};
    for (const Case& c : cases) {
        device_dialog_model m;
        const int row = rowOf(m, c.model);
        ASSERT_GE(row, 0) << int(ModelCode(c.model));
        m.ChooseModel(row);
        EXPECT_EQ(m.interfaceChoice(), c.chosen) << int(ModelCode(c.model));
        EXPECT_EQ(m.serialEnabled(), c.serial) << int(ModelCode(c.model));
        EXPECT_EQ(m.ethernetEnabled(), c.ethernet) << int(ModelCode(c.model));
    }
}

TEST_F(DeviceDialog, OkStoresTheEntry)
{
    struct Case {
        ModelType model;
        int interfaceChoice;
        std::uint8_t ifType;
    };
    // The stored interface type depends on model and interface together: Ethernet gives
    // kIfModbusTcp for Quenby but kIfRtuOverTcp for Pelion.
    const Case cases[] = {{ModelType::Quenby, device_dialog_model::Ethernet, kIfModbusTcp},
                          {ModelType::Pelion, device_dialog_model::Ethernet, kIfRtuOverTcp},
                          {ModelType::Pelion, device_dialog_model::Serial, kIfSerial}};
    for (const Case& c : cases) {
        ClearAllDevices();
        device_dialog_model m;
        m.SetPorts({2, 4});
        m.SetConnInfos(kFreeSlot);
        EXPECT_EQ(m.caption(), ResText(305));
        m.ChooseModel(rowOf(m, c.model));
        m.ChooseInterface(c.interfaceChoice);
        // Index 1 of ports {2, 4} is COM4, the port stored for the serial case.
        m.ChoosePort(1);
        m.SetIpText(QStringLiteral("10.1.2.3"));
        m.SetModbusAddress(12);
        ASSERT_TRUE(m.Cmd_OK());
        EXPECT_TRUE(m.Executed);
        const DeviceRecord stored = FindDevice(m.RetIdSlave);
        EXPECT_EQ(stored.IdSlave, 1);
        EXPECT_EQ(stored.Model, ModelCode(c.model));
        EXPECT_EQ(stored.IfType, c.ifType);
        EXPECT_EQ(stored.ModbusAddress, 12);
        // Only the field matching the chosen interface is compared, the COM port for serial and
        // the IP text otherwise.
        if (c.ifType == kIfSerial) {
            EXPECT_EQ(stored.ComPort, 4);
        } else {
            EXPECT_EQ(stored.IpAddress, QStringLiteral("10.1.2.3"));
        }
    }

    // An edit keeps the identifier; a full list takes no new entry.
    device_dialog_model edit;
    edit.SetPorts({2, 4});
    // Loads entry 1 left by the last case and changes only its Modbus address, so Cmd_OK must
    // return the same identifier.
    edit.SetConnInfos(1);
    edit.SetModbusAddress(3);
    ASSERT_TRUE(edit.Cmd_OK());
    EXPECT_EQ(edit.RetIdSlave, 1);
    EXPECT_EQ(FindDevice(1).ModbusAddress, 3);
    // With entry 1 present this makes 20 entries; the test expects that to fill the list, so
    // Cmd_OK still succeeds but RetIdSlave stays kFreeSlot.
    for (int i = 2; i <= 20; ++i) {
        DeviceRecord d;
        d.IfType = kIfSerial;
        AddDevice(d);
    }
    device_dialog_model full;
    full.SetPorts({2});
    full.SetConnInfos(kFreeSlot);
    ASSERT_TRUE(full.Cmd_OK());
    EXPECT_EQ(full.RetIdSlave, kFreeSlot);
}

// The models offered: the catalogue's list, and one row for the small models
// before the panel's.
TEST_F(DeviceDialog, OffersTheSmallModelsToo)
{
    const device_dialog_model m;
    QStringList names;
    for (const model_choice& c : m.models())
        names << c.name;
    // Eight rows in this order: the "-" row first, then the catalogue's models, with the shared
    // "Talvo" row placed before "Ostrel".
    EXPECT_EQ(names, (QStringList{"-", "Lirra - Pelion", "Sorvex", "QV8+", "SorvexN", "DunmarkN", "Talvo", "Ostrel"}));
    EXPECT_EQ(m.models().at(6).type, ModelType::TalvoT);
}

// The small models share one row: an edit confirmed as it is keeps the
// entry's own model.
TEST_F(DeviceDialog, EditOfAnUnlistedModelKeepsIt)
{
    DeviceRecord d;
    d.IfType = kIfSerial;
    d.ComPort = 2;
    // TalvoTH has no row of its own; loading it selects the shared TalvoT row with serial only,
    // and confirming without choosing a model keeps TalvoTH and COM2.
    d.Model = ModelCode(ModelType::TalvoTH);
    ASSERT_EQ(AddDevice(d), 0);
    device_dialog_model m;
    m.SetPorts({2});
    m.SetConnInfos(d.IdSlave);
    EXPECT_EQ(m.modelRow(), rowOf(m, ModelType::TalvoT));
    EXPECT_TRUE(m.serialEnabled());
    EXPECT_FALSE(m.ethernetEnabled());
    ASSERT_TRUE(m.Cmd_OK());
    EXPECT_EQ(FindDevice(d.IdSlave).Model, ModelCode(ModelType::TalvoTH));
    EXPECT_EQ(FindDevice(d.IdSlave).ComPort, 2);
}

} // namespace
} // namespace tessaly
