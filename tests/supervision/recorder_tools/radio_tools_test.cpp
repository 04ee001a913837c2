// The radio network analysis and the gateway settings end to end against the
// simulated radio-capable recorder on a pseudo-terminal: the analysis read
// into the window and saved (checked byte for byte against a text written by
// hand), an analysis after a file's radio tables on a recorder without radio,
// the network commands, the gateway settings with their pauses on the
// program's clock, and the supervision pauses the windows hold.
#include "core/Global_Connected_Devices.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "data_files/File_Dispatch.h"
#include "live/Monitoring.h"
#include "live/supervision_machine.h"
#include "live/pause_holder.h"
#include "pelion_map.h"
#include "platform/progress.h"
#include "program_state/global_data.h"
#include "recorder_access/recorder_session.h"
#include "recorder_tools/Frm_Cfg_Network.h"
#include "recorder_tools/Frm_Sniffer.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "recorder_tools/Frm_Upload_Talvo.h"
#include "sim_link.h"
#include "supervision_fixture.h"
#include "tool_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;
using Requests = std::vector<std::pair<std::uint8_t, std::uint16_t>>;

namespace {

peers::PelionSetup radioSetup()
{
    peers::PelionSetup s;
    s.firmware = 0x0600;
    s.channels = 2;
    s.wireless = true;
    s.gateway[0] = {.channel = 15, .panId = 0x1A2B, .extPanId = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, .version = 0x020A, .status = 1};
    s.moduleCount = 2;
    s.module[0] = {.battery = 3300, .model = 1, .address = 7, .version = 0x0104, .signal = 71, .gateway = 1, .identifier = 0xABCDEF};
    s.module[1] = {.battery = 4095, .model = 99, .address = 8, .signal = 60, .gateway = 1};
    s.channel[0].sourceAddress = 7;
    s.channel[0].sourceInput = 1;
    return s;
}

// The analysis of radioSetup in French, as the file must hold it.
const char kFrenchAnalysis[] = "Informations r\xe9seau\r\n"
                               "Passerelles\r\n"
                               "Passerelle n\xb0 1\r\n"
                               "Adresse : 1\r\n"
                               "Canal : 15\r\n"
                               "PAN ID : 1A2B\r\n"
                               "PAN ID \xe9tendu : 0011223344556677\r\n"
                               "Version : 2.10\r\n"
                               "\r\n"
                               "R\xe9p\xe9teur n\xb0 1\r\n"
                               "\xc9tat : OK\r\n"
                               "Mod\xe8le : R\xe9p\xe9teur RF-R\r\n"
                               "MAC : 00AB 12CD\r\n"
                               "Sauts : 2\r\n"
                               "Signal : -40 dB\r\n"
                               "Nombre de capteurs connect\xe9s : 3\r\n"
                               "Version : 1.4\r\n"
                               "ID court : 7F01\r\n"
                               "Nombre de routeurs voisins : 4\r\n"
                               "Nombre de bons routeurs voisins : 1\r\n"
                               "Nombre de messages de maintien envoy\xe9s : 300\r\n"
                               "\r\n"
                               "R\xe9p\xe9teur n\xb0 5\r\n"
                               "\xc9tat : Time-out\r\n"
                               "Mod\xe8le : Module humidit\xe9 RF-H\r\n"
                               "MAC : 0001 0002\r\n"
                               "Sauts : 1\r\n"
                               "Signal : -55 dB\r\n"
                               "Nombre de capteurs connect\xe9s : 0\r\n"
                               "Version : 2.0\r\n"
                               "ID court : 0010\r\n"
                               "Nombre de routeurs voisins : 0\r\n"
                               "Nombre de bons routeurs voisins : 0\r\n"
                               "Nombre de messages de maintien envoy\xe9s : 7\r\n"
                               "\r\n"
                               "\r\n"
                               "Capteurs sans fil\r\n"
                               "Capteur sans fil n\xb0 1\r\n"
                               "Adresse : 7\r\n"
                               "Mod\xe8le : Module temp\xe9rature RF-T1\r\n"
                               "Adresse de la passerelle : 1\r\n"
                               "Batterie : 50 %\r\n"
                               "Signal : -71 dBm\r\n"
                               "\r\n"
                               "Capteur sans fil n\xb0 2\r\n"
                               "Adresse : 8\r\n"
                               "Mod\xe8le : Type inconnu\r\n"
                               "Adresse de la passerelle : 1\r\n"
                               "Secteur\r\n"
                               "Signal : -60 dBm\r\n"
                               "\r\n";

class RadioTools : public tessaly::testing::RecorderToolTest {
protected:
    void stopPeer() override
    {
        if (sim)
            sim->stop();
    }

    // refused(register) gives the exception code a read starting there
    // answers (0: the recorder's own answer).
    void start(const peers::PelionSetup& setup, std::uint8_t state = kEtatPresent,
               std::function<std::uint8_t(std::uint16_t)> refused = {})
    {
        recorder = std::make_shared<peers::PelionRecorder>(setup);
        peers::RegisterMap map = peers::PelionRecorderMap(recorder);
        if (refused)
            map.execute = [inner = map.execute, refused](peers::RegisterImage& image,
                                                        const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
                if (pdu.size() == 5 && pdu[0] == 3)
                    if (const std::uint8_t code = refused(static_cast<std::uint16_t>(pdu[1] << 8 | pdu[2])))
                        return peers::Bytes {0x83, code};
                return inner(image, pdu);
            };
        sim = std::make_unique<peers::SimulatedRecorder>(map);
        // Nothing read from a recorder before this test.
        Supervision().take_radio_tables(1, {}, {});
        peers::ConnectSlotOne(*sim, peers::Link::Serial, session);
        session.start();
        LoggerRecord& r = gd().LoggerList(1);
        r.Type = ModelType::Pelion;
        r.IdSlave = 1;
        r.Etat = state;
        r.NbVoies = setup.channels;
        r.Version = setup.firmware;
    }
    Requests requests() const { return peers::RequestRegisters(sim->requests()); }
    QStringList items(const Frm_Sniffer& w) const
    {
        QStringList out;
        for (int i = 0; i < w.List_Data_Snif->count(); ++i)
            out << w.List_Data_Snif->item(i)->text();
        return out;
    }
    Frm_Sniffer* analyse()
    {
        Frm_Sniffer* w = ShowNetworkAnalysis(&mainWindow, session);
        w->Btn_Refresh->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 120000));
        return w;
    }
    // The gateway settings window with these entries, Configure, and the end of its job.
    QPointer<Frm_Cfg_Network> configure(const gateway_settings& s)
    {
        QPointer<Frm_Cfg_Network> w = ShowGatewaySettings(&mainWindow, session);
        w->Cb_Adr_Gw->setCurrentIndex(w->Cb_Adr_Gw->findText(s.address));
        w->Cb_Channel->setCurrentIndex(w->Cb_Channel->findText(s.channel));
        w->Txt_Pan_ID->setText(s.panId);
        w->Txt_Ext_Pan_ID->setText(s.extPanId);
        bool ended = false;
        QObject::connect(&w->model(), &gateway_settings_model::configured, [&] { ended = true; });
        w->Cmd_Config->click();
        if (w->model().busy())
            EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 120000));
        return w;
    }

    std::shared_ptr<peers::PelionRecorder> recorder;
    std::unique_ptr<peers::SimulatedRecorder> sim;
};

} // namespace

TEST_F(RadioTools, AnalysisReadListedAndSavedByteForByte)
{
    SetTextLanguage(text_language::French);
    peers::PelionSetup s = radioSetup();
    start(s);
    recorder->setRepeater(1, 1, {1, 16, 0x0104, 0x12CD, 0x00AB, 0x7F01, 2, 60, 4, 1, 3, 300});
    recorder->setRepeater(1, 5, {0, 3, 0x0200, 2, 1, 0x0010, 1, 45, 0, 0, 0, 7});
    // Ten empty slots end the gateway's table: this one is never read.
    recorder->setRepeater(1, 16, {1, 16, 0x0104, 1, 1, 1, 1, 100, 0, 0, 0, 0});

    QPointer<Frm_Sniffer> w = analyse();
    const QStringList lines = QString::fromLatin1(kFrenchAnalysis).split(QStringLiteral("\r\n"));
    EXPECT_EQ(items(*w), lines.mid(0, lines.size() - 1));
    EXPECT_TRUE(progress.captions().contains(ResText(1715)));
    EXPECT_TRUE(progress.captions().contains(ResText(1716)));
    Requests reads;
    for (const auto& q : requests())
        if (q.second >= 988 && q.second < 988 + 1536)
            reads.push_back(q);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().second, 988 + 12 * 15);

    // What was read is the recorder's now.
    EXPECT_EQ(Supervision().tables(1).RfGateways(1).PanId, QStringLiteral("1A2B"));
    EXPECT_EQ(Supervision().tables(1).RfModules(1).NumSerieRf, 0xABCDEF);
    EXPECT_EQ(gd().LoggerList(1).NbModulesRf, 2);
    EXPECT_EQ(gd().LoggerList(1).AdressageModules, 2);
    EXPECT_EQ(gd().LoggerList(1).Voies(1).AdrSource, 7);

    const QString target = dir.filePath(QStringLiteral("Sauvegardes/Donnees/analyse"));
    answers.push_choice(target);
    w->Btn_Save->click();
    ASSERT_EQ(answers.asked().back().kind, QStringLiteral("save"));
    // Offered in the data folder, under the analysis' own name.
    EXPECT_EQ(answers.asked().back().text,
              dir.filePath(QStringLiteral("Sauvegardes/Donnees/") + NetworkAnalysisName(toolClock.now()) + ".txt"));
    QFile f(target + QStringLiteral(".txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(kFrenchAnalysis));
    w->close();
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(RadioTools, AnAbsentRecorderIsNotRead)
{
    start(radioSetup(), kEtatNotPresent);
    // What was last read from the recorder is listed.
    one_based<RfGateway, kMaxRfGateways> gateways;
    gateways(3).Adresse = 3;
    Supervision().take_radio_tables(1, gateways, {});
    QPointer<Frm_Sniffer> w = ShowNetworkAnalysis(&mainWindow, session);
    w->Btn_Refresh->click();
    EXPECT_FALSE(w->model().busy());
    EXPECT_EQ(session.pending(), 0);
    EXPECT_EQ(items(*w).mid(0, 4), (QStringList{"Network informations", "Gateways", "Gateway nr 3", "Address : 3"}));
    w->close();
}

TEST_F(RadioTools, AFailedReadShowsTheErrorAndAnEmptyList)
{
    start(radioSetup());
    sim->injectFault({.kind = peers::FaultKind::Exception, .times = -1, .exceptionCode = 4});
    QPointer<Frm_Sniffer> w = analyse();
    EXPECT_TRUE(items(*w).isEmpty());
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(112) + "\n" + ResText(1928) + "4");
    EXPECT_EQ(answers.asked().back().icon, platform::prompt_icon::Critical);
    w->close();
}

// A data file's radio tables are its record's, never the recorder's: on a
// recorder without radio (its radio registers answer exception 2) an
// analysis after such a file lists none of the file's gateways and reads
// none of their repeaters. Gateways the recorder's own reads know are read
// again; repeater reads that fail, and a module identification that ends
// the analysis, are said.
TEST_F(RadioTools, AnAnalysisListsOnlyWhatTheRecorderAnswered)
{
    // A data file whose record carries three gateways, opened as the main
    // window opens one: its tables become the program's.
    LoggerRecord fileRecord;
    InitLoggerDefaults(fileRecord, ModelType::Pelion);
    fileRecord.OptPasserelle = true;
    pelion_tables fileTables;
    for (int g = 1; g <= 3; ++g)
        fileTables.RfGateways(g) = {.Adresse = 0, .Canal = static_cast<std::uint8_t>(10 + g), .PanId = "1A2B",
                                    .ExtPanId = "0011223344556677", .NbModules = 0, .VersionPasserelle = "2.10"};
    QString file = dir.filePath(QStringLiteral("Chambre-froide.pnd"));
    ASSERT_TRUE(SaveFileByExtension(file, fileRecord, {}, fileTables, -1.0, -1.0));
    LoggerRecord opened;
    data_set openedSet;
    pelion_tables openedTables;
    ASSERT_TRUE(OpenFileByExtension(file, opened, openedSet, &openedTables));
    ASSERT_EQ(openedTables.RfGateways(1).PanId, QStringLiteral("1A2B"));

    const auto noRadio = [](std::uint16_t reg) -> std::uint8_t { return reg >= 470 && reg != 471 ? 2 : 0; };
    const auto identifiersRefused = [](std::uint16_t reg) -> std::uint8_t { return reg >= 790 && reg < 830 ? 4 : 0; };
    const QStringList base {"Network informations", "Gateways", "", "Wireless sensors"};
    struct analysis_case {
        const char* what;
        std::int16_t firmware;
        std::function<std::uint8_t(std::uint16_t)> refused;
        int knownGateway; // a gateway the recorder's own reads know (0: none)
        QStringList lines;
        QString said;
    };
    const analysis_case cases[] = {
        {"no radio, nothing read before", 0x0600, noRadio, 0, base, QString()},
        {"no radio, a gateway known from its reads", 0x0600, noRadio, 2,
         QStringList {"Network informations", "Gateways", "Gateway nr 2", "Address : 2", "Channel : 20",
                      "PAN ID : BEEF", "Ext PAN ID : 0102030405060708", "Version : 1.0", "", "", "Wireless sensors"},
         ResText(3020).arg(128).arg(2)},
        {"identification refused", 0x0600, identifiersRefused, 0, QStringList {},
         ResText(112) + "\n" + ResText(1928) + "4"},
    };
    std::function<std::uint8_t(std::uint16_t)> refused;
    peers::PelionSetup setup = radioSetup();
    setup.wireless = false;
    setup.moduleCount = 0;
    start(setup, kEtatPresent, [&refused](std::uint16_t reg) { return refused(reg); });
    for (const analysis_case& c : cases) {
        SCOPED_TRACE(c.what);
        gd().SetPelionTables(openedTables);
        refused = c.refused;
        recorder->setFirmware(c.firmware);
        sim->clearRequests();
        Supervision().take_radio_tables(1, {}, {});
        if (c.knownGateway) {
            one_based<RfGateway, kMaxRfGateways> known;
            known(c.knownGateway) = {.Adresse = static_cast<std::uint8_t>(c.knownGateway), .Canal = 20,
                                     .PanId = "BEEF", .ExtPanId = "0102030405060708", .NbModules = 0,
                                     .VersionPasserelle = "1.0"};
            Supervision().take_radio_tables(1, known, {});
        }
        answers.clear();
        QPointer<Frm_Sniffer> w = analyse();
        EXPECT_EQ(items(*w), c.lines);
        QStringList said;
        for (const auto& a : answers.asked())
            if (a.kind == QLatin1String("message"))
                said << a.text;
        EXPECT_EQ(said, c.said.isEmpty() ? QStringList {} : QStringList {c.said});
        // No repeater of the file's gateways was asked for.
        for (const auto& q : requests())
            if (q.second >= 988) {
                const int gateway = (q.second - 988 - 12) / 1536 + 1; // repeaters 1..128 from 988 + 12
                EXPECT_EQ(gateway, c.knownGateway) << q.second;
            }
        // The file's tables stay its own.
        EXPECT_EQ(gd().PelionTables(), openedTables);
        EXPECT_EQ(Supervision().tables(1).RfGateways(1).Adresse, 0);
        w->close();
    }
}

TEST_F(RadioTools, ModuleCountsAreCutToTheTable)
{
    peers::PelionSetup s = radioSetup();
    s.moduleCount = 200;
    start(s);
    QPointer<Frm_Sniffer> w = analyse();
    EXPECT_EQ(gd().LoggerList(1).NbModulesRf, kMaxRfModules);
    EXPECT_TRUE(items(*w).contains(QStringLiteral("Wireless sensor nr 16")));
    EXPECT_FALSE(items(*w).contains(QStringLiteral("Wireless sensor nr 17")));
    EXPECT_TRUE(todaysLog().contains("200 lu, 16 gard"));
    w->close();
}

TEST_F(RadioTools, NetworkCommandsAfterTheirQuestion)
{
    start(radioSetup());
    QPointer<Frm_Sniffer> w = ShowNetworkAnalysis(&mainWindow, session);
    answers.push_answer(prompt_answer::No);
    w->Btn_Close_Network->click();
    EXPECT_EQ(session.pending(), 0);
    answers.push_answer(prompt_answer::Yes);
    w->Btn_Open_Network->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
    EXPECT_EQ(answers.asked().back().text, ResText(1710));
    answers.push_answer(prompt_answer::Yes);
    w->Btn_Reboot->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
    EXPECT_EQ(answers.asked().back().text, ResText(1714));
    EXPECT_EQ(recorder->commands(), (std::vector<std::uint16_t>{646, 678}));
    w->close();
}

// A recorder below firmware 1.3 has no restart command: nothing is sent, and
// the user is told it was not.
TEST_F(RadioTools, RestartOfAnOlderFirmwareIsNotSent)
{
    peers::PelionSetup s = radioSetup();
    s.firmware = 0x0102;
    start(s);
    QPointer<Frm_Sniffer> w = ShowNetworkAnalysis(&mainWindow, session);
    answers.push_answer(prompt_answer::Yes);
    w->Btn_Reboot->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
    EXPECT_EQ(answers.asked().back().text, ResText(112));
    EXPECT_TRUE(recorder->commands().empty());
    w->close();
}

TEST_F(RadioTools, GatewaySettingsWrittenWithTheirPauses)
{
    start(radioSetup());
    // Standing open, neither window pauses supervision.
    QPointer<Frm_Sniffer> sniffer = ShowNetworkAnalysis(&mainWindow, session);
    EXPECT_EQ(MonitoringPauseCount(), 0);
    sniffer->Btn_Cfg_Network->click();
    EXPECT_EQ(MonitoringPauseCount(), 0);
    sniffer->close();
    QPointer<Frm_Cfg_Network> open = ShowGatewaySettings(&mainWindow, session);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->property(kHoldsPauseProperty).toBool());
    // The write holds a pause, and the window says so, for its length only;
    // the network it changed is read again from the configuration pass.
    std::vector<std::pair<bool, int>> held;
    QObject::connect(&open->model(), &gateway_settings_model::pause_held, [&](bool) {
        held.emplace_back(open->property(kHoldsPauseProperty).toBool(), MonitoringPauseCount());
    });
    Init_Monitoring();

    const qint64 before = toolClock.monotonic_ms();
    QPointer<Frm_Cfg_Network> w = configure({"1", "20", "beEF", "0102030405060708"});
    EXPECT_EQ(w.data(), open.data());
    EXPECT_EQ(held, (std::vector<std::pair<bool, int>>{{true, 1}, {false, 0}}));
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    EXPECT_EQ(requests(), (Requests{{3, 0}, {6, 655}, {6, 588}, {6, 595}, {16, 602}, {6, 648}}));
    EXPECT_GE(toolClock.monotonic_ms() - before, 4 * kGatewayStepPauseMs);
    EXPECT_EQ(recorder->block(588), (peers::Bytes{0, 20}));
    EXPECT_EQ(recorder->block(595), (peers::Bytes{0xBE, 0xEF}));
    EXPECT_EQ(recorder->block(602), (peers::Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(answers.asked().back().text, ResText(1775) + "\n" + ResText(1776));
    for (int step = 1; step <= kGatewaySteps; ++step)
        EXPECT_TRUE(progress.captions().contains(GatewayStepText(step))) << step;
    // The window stays open with its entries.
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Txt_Pan_ID->text(), QStringLiteral("beEF"));
    w->close();
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(RadioTools, GatewaySettingsRefusedOrStopped)
{
    start(radioSetup());
    // A check that fails sends nothing.
    QPointer<Frm_Cfg_Network> w = configure({"1", "11", "1A2", "0102030405060708"});
    EXPECT_EQ(session.pending(), 0);
    EXPECT_EQ(answers.asked().back().text, QStringLiteral("PAN ID non-valide"));

    // A refused write stops the sequence and says which step.
    recorder->refuseWrites(596, 4);
    w = configure({"2", "0", "1A2B", "0102030405060708"});
    // The refused write is tried again by the MODBUS layer; nothing after it is sent.
    const Requests sent = requests();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(Requests(sent.begin(), sent.begin() + 4), (Requests{{3, 0}, {6, 656}, {6, 589}, {6, 596}}));
    EXPECT_EQ(sent.back(), (std::pair<std::uint8_t, std::uint16_t>{6, 596}));
    EXPECT_EQ(answers.asked().back().text,
              ResText(112) + "\n" + ResText(1748) + GatewayStepText(3) + "\n" + ResText(1928) + "4");
    EXPECT_EQ(answers.asked().back().icon, platform::prompt_icon::Critical);

    // A recorder in position 1 whose firmware has no gateway settings: refused, nothing written.
    sim->clearRequests();
    recorder->setFirmware(0x0102);
    w = configure({"1", "11", "1A2B", "0102030405060708"});
    EXPECT_EQ(requests(), (Requests{{3, 0}}));
    EXPECT_TRUE(answers.asked().back().text.startsWith(ResText(1747)));
    w->close();
}

TEST_F(RadioTools, ClosingDuringTheAnalysisResumesAndDropsItsResult)
{
    start(radioSetup());
    QPointer<Frm_Sniffer> w = ShowNetworkAnalysis(&mainWindow, session);
    w->Btn_Refresh->click();
    ASSERT_TRUE(w->model().busy());
    EXPECT_EQ(MonitoringPauseCount(), 1);
    EXPECT_TRUE(w->property(kHoldsPauseProperty).toBool());
    w->close();
    EXPECT_EQ(MonitoringPauseCount(), 0);
    // Opened again before the closed window is deleted: a new window, not the closed one raised.
    QPointer<Frm_Sniffer> again = ShowNetworkAnalysis(&mainWindow, session);
    EXPECT_NE(again.data(), w.data());
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(ShowNetworkAnalysis(&mainWindow, session), again.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.pending() == 0 && !w; }, 120000));
    QCoreApplication::processEvents();
    // The closed window's analysis never reaches the recorder's tables.
    EXPECT_EQ(Supervision().tables(1).RfGateways(1).Adresse, 0);
    again->close();
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(RadioTools, ToolEntriesOpenOnlyForTheirModels)
{
    LoggerRecord& slot = gd().LoggerList(2);
    slot.Type = ModelType::TalvoT;
    EXPECT_EQ(ShowFirmwareUpdate(&mainWindow, session, 2, monitoring_pause()), nullptr);
    EXPECT_EQ(ShowFirmwareUpdate(&mainWindow, session, 21), nullptr);
    LoggerRecord pelion;
    pelion.Type = ModelType::Pelion;
    EXPECT_EQ(ShowTalvoProgramming(&mainWindow, session, pelion, monitoring_pause()), nullptr);
    // A pause handed in with a refused entry is released.
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_TRUE(mainWindow.findChildren<QDialog*>().isEmpty());
}
