// The configuration write against the simulated recorders: for each family
// the requests it sends are those of its named writes called one by one in
// the family's order (run first on the same simulator as the reference),
// then the channel-count question, the erase question and their answers.
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "holding_map.h"
#include "pelion_fixture.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "quenby_map.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/REQ_QUENBY.h"
#include "recorder_access/REQ_QV8.h"
#include "recorder_access/REQ_SORVEX.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

using namespace tessaly;
using namespace tessaly::testing;
using peers::Bytes;
using platform::prompt_answer;
using platform::prompt_icon;

namespace {

// Scripted answers; a hook may act on the recorder when a question comes.
class AnsweringPrompt final : public platform::scripted_prompt {
public:
    // Runs before the scripted answer is returned. A test can therefore change the recorder at the
    // exact moment a question is asked, such as injecting a fault before the erase, or fail on any
    // question at all.
    std::function<void()> onQuestion;
    prompt_answer message(const QString& text, const QString& caption, prompt_icon icon, platform::prompt_buttons buttons) override
    {
        if (onQuestion)
            onQuestion();
        return scripted_prompt::message(text, caption, icon, buttons);
    }
};

QString todaysLog()
{
    // The log is the file for today's date by the program's clock, so a test only sees lines
    // written since the log was last rotated. A missing file gives an empty string, and every
    // contains() check on it is false.
    QFile f(LogFilePath(platform::app_clock().now().date()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The file is decoded as windows-1252 so that accented words such as "Début" compare equal to
    // the QString literals.
    QStringDecoder decode("windows-1252");
    return decode(f.readAll());
}

// The requests received, without what changes between two runs (the
// transaction identifier of MODBUS TCP).
std::vector<Bytes> requestsOf(const peers::SimulatedRecorder& sim)
{
    std::vector<Bytes> out;
    for (const peers::ReceivedRequest& r : sim.requests()) {
        Bytes b = r.frame;
        // Two runs of the same writes differ only in the first two bytes on MODBUS TCP. Dropping
        // those bytes lets the reference run and the real write compare byte for byte, while
        // serial frames are kept whole.
        if (r.link == peers::Link::ModbusTcp && b.size() >= 2)
            b.erase(b.begin(), b.begin() + 2);
        out.push_back(b);
    }
    return out;
}

// What the configuration write adds to a test: prompt, progress, log.
struct write_watch {
    // The constructor installs both members as the global prompt and progress, and the destructor
    // removes them. Only one watch may live at a time: the inner watch of the failure test ends
    // before the second one is created.
    AnsweringPrompt prompt;
    platform::recording_progress progress;
    write_watch()
    {
        platform::set_prompt(&prompt);
        platform::set_progress(&progress);
    }
    ~write_watch()
    {
        platform::set_prompt(nullptr);
        platform::set_progress(nullptr);
    }
};

QString channelLabel(int n)
{
    // This is the progress caption shown while channel n is written.
    return ResText(2504) + QString::number(n);
}

class PelionConfigWrite : public PelionTest {
protected:
    void SetUp() override
    {
        PelionTest::SetUp();
        // The recorder simulates firmware 0x0600 with 2 channels, and the record agrees on both. A
        // write then asks only the erase question, not the channel-count question.
        reach = Reach::InMemory;
        peers::PelionSetup s;
        s.firmware = 0x0600;
        s.channels = 2;
        start(s);
        r.IdSlave = 1;
        r.Type = ModelType::Pelion;
        r.Version = 0x0600;
        r.NbVoies = 2;
        r.Periode = 10;
        r.Relais(1) = 1;
        r.Relais(2) = 3;
        r.Buzzer = true;
        r.Entete1 = QStringLiteral("Cold room");
        r.Entete2 = QStringLiteral("North");
        r.OptPasserelle = true;
        r.OptModbusMaitre = true;
        r.AdressageModules = 2;
        r.NbModulesRf = 2;
        for (int n = 1; n <= 2; ++n) {
            ChannelRecord& c = r.Voies(n);
            c.Nom = QStringLiteral("Probe %1").arg(n);
            c.Valide = true;
            c.SeuilHaut = 8;
            c.SeuilBas = 2;
            c.SortieAlarme = 1;
            c.EtorNeutEnreg = static_cast<std::uint8_t>(n);
            c.IdSource = 7000 + n;
            c.AdrSource = static_cast<std::uint8_t>(20 + n);
            c.EntreeSource = static_cast<std::uint8_t>(n);
            c.TempoRappel = 30;
        }
        // The two source kinds send each channel down a different branch of the family's sequence.
        // Channel 1 takes the identifier, input and slave-code writes, and channel 2 takes the
        // address and input writes.
        r.Voies(1).NatureCapteur = 5; // fed by a radio module, by identifier
        r.Voies(2).NatureCapteur = 9; // fed by a MODBUS slave, by address
        modules[0].SortieAlarme = 1;
        modules[1].SortieAlarme = 3;
        // configTables() holds state that outlives a test, so every MODBUS slave slot is cleared.
        // Only slot 1 is then filled, here and again in TearDown.
        for (int s2 = 1; s2 <= kMaxMbSlaves; ++s2)
            configTables().MbSlaves(s2) = MbSlave{};
        configTables().MbSlaves(1) = MbSlave{12, 0x0203, 2, true};
    }
    void TearDown() override
    {
        for (int s2 = 1; s2 <= kMaxMbSlaves; ++s2)
            configTables().MbSlaves(s2) = MbSlave{};
        PelionTest::TearDown();
    }

    // The family's writes called one by one in their order, with the erase.
    std::vector<Bytes> reference(bool erase)
    {
        using namespace REQ_PELION;
        // The calls work on a copy, so the fixture's record stays as the test set it. The
        // threshold swap is applied to the copy the same way the write applies it, so both runs
        // send the same bytes.
        LoggerRecord w = r;
        sim->clearRequests();
        std::uint8_t nb = 0;
        one_based<std::uint8_t, kMaxChannels> relais{};
        bool printer = false;
        std::uint8_t option = 0;
        // The options read comes first, as in the real write, and its answer is not used.
        EXPECT_EQ(ReadOptions(1, nb, relais, printer, option), kMbOk);
        EXPECT_EQ(WriteOptions(1, w.NbVoies, w.Relais), kMbOk);
        EXPECT_EQ(WriteLivePrint(1, w.PrintOnTheFly), kMbOk);
        EXPECT_EQ(WriteBuzzer(1, w.Buzzer), kMbOk);
        EXPECT_EQ(WriteReminderOption(1, w.OptRappelAlarme), kMbOk);
        EXPECT_EQ(WritePeriod(1, w.Periode), kMbOk);
        for (std::uint8_t n = 1; n <= 2; ++n) {
            ChannelRecord& c = w.Voies(n);
            if (c.SeuilBas > c.SeuilHaut)
                std::swap(c.SeuilBas, c.SeuilHaut);
            std::uint8_t k = n;
            EXPECT_EQ(WriteChannelConfig(1, c, n), kMbOk);
            EXPECT_EQ(WriteAlarmOutput(1, c.SortieAlarme, n), kMbOk);
            EXPECT_EQ(WriteRecordInhibitInput(1, c.EtorNeutEnreg, n), kMbOk);
            if (n == 1) {
                EXPECT_EQ(WriteChannelSourceId(1, c.IdSource, n), kMbOk);
                EXPECT_EQ(WriteChannelSourceInput(1, c.EntreeSource, k), kMbOk);
                EXPECT_EQ(WriteSlaveCode(1, 1, n), kMbOk);
            } else {
                EXPECT_EQ(WriteChannelSourceAddress(1, c.AdrSource, n), kMbOk);
                EXPECT_EQ(WriteChannelSourceInput(1, c.EntreeSource, k), kMbOk);
            }
            EXPECT_EQ(WriteChannelName(1, c.Nom, k), kMbOk);
            // The reminder delay is written as 60, not the record's TempoRappel of 30.
            std::int16_t standard = 60;
            EXPECT_EQ(WriteReminderDelay(1, standard, k), kMbOk);
        }
        // These two values are the alarm outputs that SetUp gave modules[0] and modules[1].
        EXPECT_EQ(WriteSensorAlarmOutput(1, 1, 1), kMbOk);
        EXPECT_EQ(WriteSensorAlarmOutput(1, 3, 2), kMbOk);
        // Every slave slot is written, the empty ones included, so the request count does not
        // depend on how many slaves are set.
        for (int s2 = 1; s2 <= kMaxMbSlaves; ++s2) {
            const MbSlave& e = configTables().MbSlaves(s2);
            EXPECT_EQ(WriteSlaveAddress(1, e.Adresse, s2), kMbOk);
            EXPECT_EQ(WriteSlaveCode(1, e.CodeEsclave, s2), kMbOk);
            EXPECT_EQ(WriteSlaveAlarmOutput(1, e.SortieAlarme, s2), kMbOk);
        }
        EXPECT_EQ(WriteHeader(1, w.Entete1, w.Entete2), kMbOk);
        if (erase) {
            EXPECT_EQ(EraseData(1), kMbOk);
        }
        std::vector<Bytes> got = requestsOf(*sim);
        // The requests are cleared after being taken, so the write under test starts from an empty
        // list.
        sim->clearRequests();
        return got;
    }

    config_write_result write()
    {
        // The module array is copied into the tables' 1-based RfModules: modules[0] becomes module
        // 1.
        pelion_tables tables = configTables();
        for (std::size_t i = 0; i < modules.size(); ++i)
            tables.RfModules(static_cast<long long>(i + 1)) = modules[i];
        return IDevices::WriteLoggerConfig(r, tables);
    }

    LoggerRecord r;
    std::array<RfModule, 16> modules{};
};

} // namespace

TEST_F(PelionConfigWrite, WritesInTheFamilysOrderThenAsksBeforeErasing)
{
    // Thresholds given upside down are written, and kept, in order.
    r.Voies(1).SeuilBas = 50;
    // A low threshold of 50 above a high one of 20 must be swapped in the record itself, as the
    // checks on r show, not only in what is sent.
    r.Voies(1).SeuilHaut = 20;
    const std::vector<Bytes> expected = reference(false);
    write_watch watch;
    // One answer is queued for the single erase question; declining it leaves the recorder's
    // command list empty.
    watch.prompt.push_answer(prompt_answer::No);
    const config_write_result result = write();
    EXPECT_EQ(result.outcome, config_write_outcome::written);
    EXPECT_FALSE(result.erased);
    EXPECT_EQ(r.Voies(1).SeuilHaut, 50.0f);
    EXPECT_EQ(r.Voies(1).SeuilBas, 20.0f);
    EXPECT_EQ(requestsOf(*sim), expected);
    EXPECT_TRUE(recorder->commands().empty()) << "declined erase";
    ASSERT_EQ(watch.prompt.asked().size(), 1u);
    EXPECT_EQ(watch.prompt.asked()[0].text, ResText(124));
    EXPECT_EQ(watch.prompt.asked()[0].icon, prompt_icon::Question);
    EXPECT_EQ(watch.prompt.asked()[0].buttons, platform::prompt_buttons::YesNoDefaultNo) << "Enter must not erase";
    // The captions run as: start, 2503, each channel, 2505, 2506, then an empty string that clears
    // the wait caption.
    EXPECT_EQ(watch.progress.captions(),
              (QStringList{ResText(123), ResText(2503), channelLabel(1), channelLabel(2), ResText(2505), ResText(2506), QString()}));
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Programmation de l'enregistreur : Début")));
    EXPECT_TRUE(log.contains(QStringLiteral("Programmation de l'enregistreur : Fin")));
}

TEST_F(PelionConfigWrite, ChannelCountQuestion)
{
    struct Case {
        const char* name;
        prompt_answer answer;
        config_write_outcome outcome;
        bool writes;
        bool erased;
    } cases[] = {
        {"declined: nothing written, cancelled", prompt_answer::No, config_write_outcome::cancelled, false, false},
        {"accepted: everything written, erased without a second question", prompt_answer::Yes, config_write_outcome::written,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference run puts the recorder back to the fixture's configuration, including an
        // erase, before each case. commandsBefore is taken after it, so only an erase made by the
        // write under test can raise the count.
        reference(true);
        const std::size_t commandsBefore = recorder->commands().size();
        write_watch watch;
        watch.prompt.push_answer(c.answer);
        // A count of 3 against the recorder's 2 raises the count question. NbVoies is put back
        // right after the write so the next case starts from the same count.
        r.NbVoies = 3; // the recorder holds 2
        r.Voies(3).Nom = QStringLiteral("Probe 3");
        const config_write_result result = write();
        r.NbVoies = 2;
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.erased, c.erased);
        ASSERT_EQ(watch.prompt.asked().size(), 1u);
        EXPECT_EQ(watch.prompt.asked()[0].text, ResText(2500) + "\r\n" + ResText(2501) + "\r\n" + ResText(2502));
        EXPECT_EQ(watch.prompt.asked()[0].icon, prompt_icon::Information);
        EXPECT_EQ(watch.prompt.asked()[0].buttons, platform::prompt_buttons::YesNoDefaultNo) << "Enter must not erase";
        const auto s = sent();
        // Functions 6 and 16 are MODBUS writes. A declined change must send only reads, function
        // 3, and open no wait caption.
        const bool wrote = std::any_of(s.begin(), s.end(), [](const auto& p) { return p.first == 6 || p.first == 16; });
        EXPECT_EQ(wrote, c.writes);
        EXPECT_EQ(recorder->commands().size() > commandsBefore, c.erased);
        if (!c.writes) {
            EXPECT_TRUE(watch.progress.captions().isEmpty()) << "no wait window";
        }
        sim->clearRequests();
    }
}

// A count register holding a count the model cannot have, read and written
// back: the record shows the count the write sends (16) with all its channels
// read; the change of count is asked and erases; channel 10 keeps what it
// held. A record of 3 channels (from a file) written to a recorder of 16: no
// count question, and only its own 3 channels written.
TEST_F(PelionConfigWrite, CountsTheModelCannotHaveAreAskedAndOnlyChannelsReadAreWritten)
{
    struct Case {
        const char* name;
        // held is the recorder's count register, recordChannels overrides the count of the record
        // being written, and asked is whether the count question comes up.
        std::uint8_t held;     // the recorder's count register
        int recordChannels;    // 0: the record is the recorder's read
        prompt_answer answer;  // to the count question
        bool asked;
        int channelsWritten;
    } cases[] = {
        {"register 0", 0, 0, prompt_answer::Yes, true, 16},
        {"register 3", 3, 0, prompt_answer::Yes, true, 16},
        {"register 20", 20, 0, prompt_answer::Yes, true, 16},
        {"register 255", 255, 0, prompt_answer::Yes, true, 16},
        {"register 3, declined", 3, 0, prompt_answer::No, true, 0},
        {"record of 3 channels", 16, 3, prompt_answer::No, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peers::PelionSetup s;
        s.channels = c.held;
        s.channel[9].name = "Ten";
        s.channel[9].high = 1234;
        s.channel[9].typeCode = 2;
        start(s);
        LoggerRecord read;
        read.IdSlave = 1;
        read.Type = ModelType::Pelion;
        pelion_tables tables;
        // Downloads and supervision read the count the recorder records
        // with, but for a count of no channel, read as the window reads it.
        LoggerRecord held = read;
        ASSERT_EQ(IDevices::ReadLoggerConfig(held, tables), 0);
        // The plain read keeps a held count up to 16 and caps higher ones. A held 20 or 255 gives
        // 16, and a held 3 stays 3. Only a held 0 reads as 16 and is flagged unreadable.
        EXPECT_EQ(held.NbVoies, c.held == 0 ? 16 : std::min<int>(c.held, 16));
        EXPECT_EQ(held.channel_count_unreadable, c.held == 0);
        sim->clearRequests();
        // The configuration window reads it as it will write it, and says so.
        ASSERT_EQ(IDevices::ReadLoggerConfigToEdit(read, tables), 0);
        // The read for editing always shows 16 here, and flags every held count other than 16.
        // Channel 10 is still read, so its name "Ten" comes back even when 3 or 0 were held.
        EXPECT_EQ(read.NbVoies, 16) << "the count shown is the count written";
        EXPECT_EQ(read.channel_count_unreadable, c.held != 16);
        EXPECT_EQ(read.Voies(10).Nom, "Ten");
        std::set<int> channelsRead;
        // Function 3 reads of registers 34 to 49 map to channels 1 to 16 by reg - 33; register 43,
        // for example, is channel 10.
        for (const auto& [function, reg] : sent())
            if (function == 3 && reg >= 34 && reg <= 49)
                channelsRead.insert(reg - 33);
        if (c.recordChannels)
            read.NbVoies = static_cast<std::uint8_t>(c.recordChannels);
        // These are channel 10's registers in three blocks based at 33, 65 and 145. Their bytes
        // are kept so the end of the case can check that the write left channel 10 as it was.
        const std::array<std::uint16_t, 3> tenth{33 + 10, 65 + 10, 145 + 10};
        std::vector<Bytes> before;
        for (std::uint16_t reg : tenth)
            before.push_back(recorder->block(reg));
        sim->clearRequests();

        write_watch watch;
        watch.prompt.push_answer(c.answer);
        const config_write_result result = IDevices::WriteLoggerConfig(read, tables);
        ASSERT_FALSE(watch.prompt.asked().empty());
        const QString countQuestion = ResText(2500) + "\r\n" + ResText(2501) + "\r\n" + ResText(2502);
        // When the count differs, the count question is the first and only question. A record of 3
        // written to a recorder holding 16 gets only the erase question, ResText(124).
        EXPECT_EQ(watch.prompt.asked()[0].text, c.asked ? countQuestion : ResText(124));
        EXPECT_EQ(watch.prompt.asked().size(), 1u) << "the accepted change erases without a second question";
        const bool accepted = c.asked && c.answer == prompt_answer::Yes;
        EXPECT_EQ(result.outcome, c.asked && !accepted ? config_write_outcome::cancelled : config_write_outcome::written);
        EXPECT_EQ(result.erased, accepted);
        const std::vector<std::uint16_t> commands = recorder->commands();
        // Command 357 is counted as the erase, sent once only when the count change is accepted.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), 357), accepted ? 1 : 0);
        std::set<int> channelsWritten;
        for (const auto& [function, reg] : sent())
            if (function == 16 && reg >= 34 && reg <= 49)
                channelsWritten.insert(reg - 33);
        EXPECT_EQ(static_cast<int>(channelsWritten.size()), c.channelsWritten);
        for (int n : channelsWritten)
            EXPECT_TRUE(channelsRead.count(n) && n <= read.NbVoies) << "channel " << n << " written";
        // Any write that reaches the channels leaves the count register at 16, even for the
        // 3-channel record. A declined change leaves the held value untouched.
        if (c.channelsWritten)
            EXPECT_EQ(recorder->block(374), (Bytes{0, 16}));
        else
            EXPECT_EQ(recorder->block(374), (Bytes{0, c.held}));
        for (std::size_t i = 0; i < tenth.size(); ++i)
            EXPECT_EQ(recorder->block(tenth[i]), before[i]) << "register " << tenth[i];
    }
}

TEST_F(PelionConfigWrite, FailingFirstReadWritesAndErasesNothing)
{
    write_watch watch;
    // With the recorder silent, the first read fails, and the test expects that nothing is
    // written, nothing is asked and no erase is sent.
    sim->injectFault({peers::FaultKind::NoReply, -1});
    r.NbVoies = 16;
    const config_write_result result = write();
    EXPECT_EQ(result.outcome, config_write_outcome::failed);
    EXPECT_EQ(result.status, kMbNoAnswer);
    EXPECT_FALSE(result.erased);
    const auto s = sent();
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](const auto& p) { return p.first == 3; })) << "only the read was tried";
    EXPECT_TRUE(watch.prompt.asked().empty());
    EXPECT_TRUE(recorder->commands().empty());
    // The end line is logged only for a write that completes.
    EXPECT_FALSE(todaysLog().contains(QStringLiteral("Programmation de l'enregistreur : Fin")));
}

TEST_F(PelionConfigWrite, FailuresEndTheWriteWithTheirCode)
{
    // A write refused half way (an inhibit input past 16 on channel 2):
    // stopped there, the wait caption left shown, no question.
    {
        write_watch watch;
        watch.prompt.onQuestion = [] { ADD_FAILURE() << "no question after a failed write"; };
        // This inhibit input is past 16, so the recorder refuses channel 2's write. The value is
        // put back right after the write.
        r.Voies(2).EtorNeutEnreg = 17;
        const config_write_result result = write();
        r.Voies(2).EtorNeutEnreg = 2;
        EXPECT_EQ(result.outcome, config_write_outcome::failed);
        EXPECT_EQ(result.status, kPelionRefused);
        ASSERT_FALSE(watch.progress.captions().isEmpty());
        // The last caption left is channel 2's, which shows where the write stopped.
        EXPECT_EQ(watch.progress.captions().last(), channelLabel(2));
        const auto s2 = sent();
        // Register 823 + n is channel n's inhibit input. 824 being sent and 825 missing shows that
        // channel 1 was written and the write stopped at channel 2.
        EXPECT_TRUE(std::any_of(s2.begin(), s2.end(), [](const auto& p) { return p.second == 823 + 1; }))
            << "channel 1's inhibit input was written";
        EXPECT_FALSE(std::any_of(s2.begin(), s2.end(), [](const auto& p) { return p.second == 823 + 2; }));
        EXPECT_FALSE(todaysLog().contains(QStringLiteral("Programmation de l'enregistreur : Fin")));
    }
    // The erase chosen by the user fails.
    sim->clearRequests();
    write_watch watch;
    watch.prompt.push_answer(prompt_answer::Yes);
    // The fault is injected only when the erase question is asked, after every configuration write
    // has succeeded. The erase is then the request that gets no answer.
    watch.prompt.onQuestion = [this] { sim->injectFault({peers::FaultKind::NoReply, -1}); };
    const config_write_result result = write();
    EXPECT_EQ(result.outcome, config_write_outcome::failed);
    EXPECT_EQ(result.status, kMbNoAnswer);
    EXPECT_FALSE(result.erased);
}

namespace {

using Request = std::pair<std::uint8_t, std::uint16_t>;

// What the configuration write of the fixture's record sends to a recorder
// of firmware fw: the family's sequence, less what that firmware lacks (the
// buzzer from 1.2, the controllers' alarm outputs from 1.4, their addresses
// and codes from 2.0, the channel source identifiers from 2.4, the recording
// inhibit inputs on 6.x only).
std::vector<Request> pelionWrite(const LoggerRecord& r, std::int16_t fw, bool erase)
{
    // The three reads come first, then the options and period writes. A fw of 258 is 0x0102, which
    // the trace prints as 1.2, and it is the first firmware sent register 383.
    std::vector<Request> out{{3, 374}, {3, 373}, {3, 258}, {6, 374}, {16, 258}, {6, 380}};
    if (fw >= 258)
        out.push_back({6, 383});
    out.insert(out.end(), {{6, 375}, {6, 33}});
    for (std::uint16_t n = 1; n <= r.NbVoies; ++n) {
        // Each channel gets eleven writes at base + n; channel 2, for example, writes 147 from
        // base 145.
        for (std::uint16_t base : {145, 161, 49, 129, 97, 81, 193, 177, 65, 225, 337})
            out.push_back({16, static_cast<std::uint16_t>(base + n)});
        // The inhibit input is sent only when the high byte is 6, for both 0x0600 and 0x06FF.
        if ((fw & 0xFF00) == 0x600)
            out.push_back({16, static_cast<std::uint16_t>(823 + n)});
        switch (r.Voies(n).NatureCapteur) {
        case 5: // a radio module named by its identifier
            // A radio-fed channel sends its source identifier at 758 + 2n only from 516 (2.4).
            // Register 421 + n is always sent, and 695 + n is sent from 512 (2.0).
            if (fw >= 516)
                out.push_back({16, static_cast<std::uint16_t>(758 + 2 * n)});
            out.push_back({16, static_cast<std::uint16_t>(421 + n)});
            if (fw >= 512)
                out.push_back({16, static_cast<std::uint16_t>(695 + n)});
            break;
        case 9: // a MODBUS slave named by its address
            out.insert(out.end(), {{16, static_cast<std::uint16_t>(405 + n)}, {16, static_cast<std::uint16_t>(421 + n)}});
            break;
        default:
            break;
        }
        out.insert(out.end(), {{16, static_cast<std::uint16_t>(33 + n)}, {16, static_cast<std::uint16_t>(209 + n)}});
    }
    out.insert(out.end(), {{16, 572}, {16, 573}});
    // Every slave slot sends address and code from 512, and an alarm output from 260 (1.4). A
    // firmware of 257 sends none of these.
    for (std::uint16_t s = 1; s <= kMaxMbSlaves; ++s) {
        if (fw >= 512)
            out.insert(out.end(), {{16, static_cast<std::uint16_t>(679 + s)}, {16, static_cast<std::uint16_t>(695 + s)}});
        if (fw >= 260)
            out.push_back({16, static_cast<std::uint16_t>(743 + s)});
    }
    out.insert(out.end(), {{16, 354}, {16, 355}});
    // The erase, 357, is expected only when the count changed and its question was accepted.
    if (erase)
        out.push_back({6, 357});
    return out;
}

} // namespace

// Below a firmware threshold a setting the recorder does not have is not
// sent, and the rest is written: the simulated recorder answers exception 2
// for every register its firmware lacks. A changed channel count is written
// with its erase whatever the firmware.
TEST_F(PelionConfigWrite, EveryFirmwareIsConfiguredWhole)
{
    struct Case {
        std::int16_t firmware;
        std::uint8_t channels; // the record's; the recorder holds 2
    } cases[] = {{257, 2}, {258, 2}, {259, 2}, {260, 2}, {511, 2}, {512, 2}, {515, 2}, {516, 2}, {0x0600, 2}, {0x0700, 2},
                 {257, 5}, {0x0700, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "firmware " << (c.firmware >> 8) << "." << (c.firmware & 0xFF) << ", "
                                        << int(c.channels) << " channels");
        peers::PelionSetup s;
        s.firmware = c.firmware;
        s.channels = 2;
        start(s);
        r.Version = c.firmware;
        r.NbVoies = c.channels;
        for (int n = 3; n <= c.channels; ++n)
            r.Voies(n).Nom = QStringLiteral("Probe %1").arg(n);
        const bool countChanged = c.channels != 2;
        write_watch watch;
        // A changed count gets Yes to the count question, which erases without another question.
        // An unchanged count gets No to the erase question.
        watch.prompt.push_answer(countChanged ? prompt_answer::Yes : prompt_answer::No);
        const config_write_result result = write();
        EXPECT_EQ(result.outcome, config_write_outcome::written);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.erased, countChanged);
        EXPECT_EQ(sent(), pelionWrite(r, c.firmware, countChanged));
        ASSERT_EQ(watch.prompt.asked().size(), 1u);
        EXPECT_EQ(watch.prompt.asked()[0].text,
                  countChanged ? ResText(2500) + "\r\n" + ResText(2501) + "\r\n" + ResText(2502) : ResText(124));
    }
}

TEST_F(PelionTest, ModelWithoutFamilyWritesNothing)
{
    // The record has no family, so nothing is sent, yet the outcome is written and both the start
    // and end log lines are there.
    reach = Reach::InMemory;
    start({});
    write_watch watch;
    LoggerRecord none;
    none.Type = ModelType::None;
    none.IdSlave = 1;
    const config_write_result result = IDevices::WriteLoggerConfig(none);
    EXPECT_EQ(result.outcome, config_write_outcome::written);
    EXPECT_TRUE(sim->requests().empty());
    const QString log = todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Programmation de l'enregistreur : Début")));
    EXPECT_TRUE(log.contains(QStringLiteral("Programmation de l'enregistreur : Fin")));
}

namespace {

// A holding-register or panel recorder on a pseudo-terminal (COM1) or on
// MODBUS TCP over loopback.
class RegisterConfigWrite : public RegisterLinkTest {
protected:
    std::vector<Bytes> takeRequests()
    {
        std::vector<Bytes> got = requestsOf(*sim);
        sim->clearRequests();
        // The fixture's status texts are cleared along with the requests, so each comparison sees
        // only what the next run produces.
        statusTexts.clear();
        return got;
    }
};

LoggerRecord holdingRecord(ModelType type, std::uint8_t channels)
{
    LoggerRecord r;
    r.IdSlave = 1;
    r.Type = type;
    r.NbVoies = channels;
    r.Version = 0x010A;
    r.Periode = 20;
    r.TempoAlarmeGenerale = 30;
    r.Relais(1) = 2;
    r.Relais(2) = 1;
    r.Entete1 = QStringLiteral("Store");
    r.Entete2 = QStringLiteral("Line 2");
    for (int n = 1; n <= channels; ++n) {
        ChannelRecord& c = r.Voies(n);
        c.Nom = QStringLiteral("Zone %1").arg(n);
        c.Valide = true;
        c.SeuilHaut = 10 + n;
        c.SeuilBas = -5;
        c.EchelleHaute = 100;
        c.EchelleBasse = -50;
        // Alarm outputs alternate by channel: channel 1 gets 2, channel 2 gets 1, and channel 3
        // gets 2.
        c.SortieAlarme = static_cast<std::uint8_t>(n % 2 + 1);
        c.TempoAlarme = 5;
    }
    return r;
}

} // namespace

TEST_F(RegisterConfigWrite, SorvexWritesInOrderAndErasesWhenAsked)
{
    use(peers::HoldingRecorderMap(peers::MakeSorvexRecorder({})), peers::Link::Serial);
    // The module version is set before the reference run, so both runs use the 0x010A layout.
    REQ_SORVEX::SetModuleVersion(1, 0x010A);
    LoggerRecord r = holdingRecord(ModelType::SorvexN, 3);
    {
        using namespace REQ_SORVEX;
        LoggerRecord w = r;
        ASSERT_EQ(WritePeriod(1, w.Periode), kMbOk);
        for (std::uint8_t n = 1; n <= 3; ++n) {
            std::uint8_t k = n;
            ASSERT_EQ(WriteChannelConfig(1, w, k), kMbOk);
            k = n;
            ASSERT_EQ(WriteChannelName(1, w.Voies(n).Nom, k), kMbOk);
            ASSERT_EQ(WriteAlarmRelay(1, n, w.Voies(n).SortieAlarme), kMbOk);
        }
        ASSERT_EQ(WriteRelayConfig(1, 1, w.Relais(1)), kMbOk);
        ASSERT_EQ(WriteRelayConfig(1, 2, w.Relais(2)), kMbOk);
        ASSERT_EQ(WriteHeader(1, w.Entete1, w.Entete2), kMbOk);
        ASSERT_EQ(WriteOptions(1, w.NbVoies, w.Relais(1), w.Buzzer), kMbOk);
        ASSERT_EQ(WriteLivePrint(1, w.PrintOnTheFly), kMbOk);
        // The reference run includes the erase because the write below is answered Yes.
        ASSERT_EQ(EraseData(1), kMbOk);
    }
    const std::vector<Bytes> expected = takeRequests();
    write_watch watch;
    watch.prompt.push_answer(prompt_answer::Yes);
    const config_write_result result = IDevices::WriteLoggerConfig(r);
    EXPECT_EQ(result.outcome, config_write_outcome::written);
    EXPECT_TRUE(result.erased);
    EXPECT_EQ(takeRequests(), expected);
    ASSERT_EQ(watch.prompt.asked().size(), 1u);
    EXPECT_EQ(watch.prompt.asked()[0].icon, prompt_icon::Question);
    // Sorvex shows the channel captions before 2506 and 2503, the reverse of the Pelion order.
    EXPECT_EQ(watch.progress.captions(), (QStringList{ResText(123), channelLabel(1), channelLabel(2), channelLabel(3), ResText(2506),
                                                      ResText(2503), QString()}));
}

TEST_F(RegisterConfigWrite, Qv8ErasesThenRestartsAndAsksWithoutIcon)
{
    auto qv8 = peers::MakeQv8Recorder({});
    use(peers::HoldingRecorderMap(qv8), peers::Link::ModbusTcp);
    LoggerRecord r = holdingRecord(ModelType::QV8, 5);
    r.Version = 0x0300;
    {
        using namespace REQ_QV8;
        LoggerRecord w = r;
        ASSERT_EQ(WritePeriod(1, w.Periode, w.TempoAlarmeGenerale), kMbOk);
        for (std::uint8_t n = 1; n <= 5; ++n) {
            std::uint8_t k = n;
            ASSERT_EQ(WriteChannelConfig(1, w, n), kMbOk);
            ASSERT_EQ(WriteChannelName(1, w.Voies(n).Nom, k), kMbOk);
        }
        ASSERT_EQ(WriteHeader(1, w.Entete1, w.Entete2), kMbOk);
        ASSERT_EQ(EraseData(1), kMbOk);
        ASSERT_EQ(SendCommand25(1), kMbOk);
    }
    const std::vector<Bytes> expected = takeRequests();
    const std::vector<std::uint16_t> commandsBefore = qv8->commands();
    write_watch watch;
    watch.prompt.push_answer(prompt_answer::Yes);
    const config_write_result result = IDevices::WriteLoggerConfig(r);
    EXPECT_EQ(result.outcome, config_write_outcome::written);
    EXPECT_EQ(takeRequests(), expected);
    ASSERT_EQ(watch.prompt.asked().size(), 1u);
    EXPECT_EQ(watch.prompt.asked()[0].icon, prompt_icon::None);
    // The reference run's erase and restart left commandsBefore commands, and the write sends the
    // same number again. Doubling the count therefore means both were sent once more.
    EXPECT_EQ(qv8->commands().size(), commandsBefore.size() * 2);
}

// The erase of the operation set (the main window's erase offer) sends the
// erase alone: the restart command belongs to the configuration write.
TEST_F(RegisterConfigWrite, Qv8EraseSendsTheEraseOnly)
{
    auto qv8 = peers::MakeQv8Recorder({});
    use(peers::HoldingRecorderMap(qv8), peers::Link::ModbusTcp);
    LoggerRecord r = holdingRecord(ModelType::QV8, 5);
    ASSERT_EQ(REQ_QV8::EraseData(1), kMbOk);
    const std::vector<Bytes> expected = takeRequests();
    const std::size_t commandsBefore = qv8->commands().size();
    ASSERT_EQ(IDevices::EraseLoggerData(r), kMbOk);
    EXPECT_EQ(takeRequests(), expected);
    // A doubled count means the operation-set erase sends exactly what REQ_QV8::EraseData alone
    // sent.
    EXPECT_EQ(qv8->commands().size(), commandsBefore * 2);
}

TEST_F(RegisterConfigWrite, PanelWritesChannelsRelaysHeaderAndBuzzer)
{
    use(peers::QuenbyRecorderMap(), peers::Link::ModbusTcp);
    LoggerRecord r = holdingRecord(ModelType::Quenby, 2);
    r.Buzzer = false;
    {
        using namespace REQ_QUENBY;
        LoggerRecord w = r;
        for (std::uint8_t n = 1; n <= 2; ++n) {
            std::uint8_t k = n;
            ASSERT_EQ(WriteChannelConfig(w, k), kMbOk);
            k = n;
            ASSERT_EQ(WriteChannelName(1, w.Voies(n).Nom, k), kMbOk);
            ASSERT_EQ(WriteAlarmOutput(1, w.Voies(n).SortieAlarme, n), kMbOk);
        }
        ASSERT_EQ(WriteRelayConfig(1, w.Relais(1), 1), kMbOk);
        ASSERT_EQ(WriteRelayConfig(1, w.Relais(2), 2), kMbOk);
        ASSERT_EQ(WriteHeaderTexts(1, w.Entete1, w.Entete2), kMbOk);
        // With the buzzer off, this flag is written as 0, which the check on holding register
        // 10699 confirms.
        ASSERT_EQ(WriteFlag10699(1, w.Buzzer), kMbOk);
    }
    const std::vector<Bytes> expected = takeRequests();
    write_watch watch;
    watch.prompt.push_answer(prompt_answer::No);
    const config_write_result result = IDevices::WriteLoggerConfig(r);
    EXPECT_EQ(result.outcome, config_write_outcome::written);
    EXPECT_FALSE(result.erased);
    EXPECT_EQ(takeRequests(), expected);
    // Coil 139 is the panel's erase. It stays clear after No and is set once Yes is queued for the
    // second write, which reuses the same watch.
    EXPECT_FALSE(sim->coil(139));
    EXPECT_EQ(sim->holding(10699), 0);

    // Erase chosen: coil 139.
    watch.prompt.push_answer(prompt_answer::Yes);
    ASSERT_EQ(IDevices::WriteLoggerConfig(r).outcome, config_write_outcome::written);
    EXPECT_TRUE(sim->coil(139));
}

// The holding-register families change register layouts with their firmware
// (the simulated recorder has only the layout of its version): the channel
// settings as one block or one register each, the Sorvex options word at 91
// or 295. Each is written whole in the layout of its firmware.
TEST_F(RegisterConfigWrite, HoldingFamiliesWriteTheLayoutOfTheirFirmware)
{
    struct Case {
        ModelType type;
        std::int16_t version;
        Request channelSettings; // channel 1's first write
        Request otherLayout;     // never sent
        std::optional<Request> options;
    } cases[] = {
        {ModelType::SorvexN, 265, {16, 34}, {6, 101}, Request{6, 91}},
        {ModelType::SorvexN, 266, {6, 101}, {16, 34}, Request{6, 91}},
        {ModelType::SorvexN, 767, {6, 101}, {6, 295}, Request{6, 91}},
        {ModelType::SorvexN, 768, {6, 101}, {6, 91}, Request{6, 295}},
        {ModelType::DunmarkN, 767, {16, 12}, {6, 42}, std::nullopt},
        {ModelType::DunmarkN, 768, {6, 42}, {16, 12}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(ModelCode(c.type)) << " version " << c.version);
        const bool sorvex = c.type == ModelType::SorvexN;
        if (sorvex) {
            peers::SorvexSetup setup;
            setup.version = c.version;
            setup.channels = 8;
            use(peers::HoldingRecorderMap(peers::MakeSorvexRecorder(setup)), peers::Link::Serial);
            // The Sorvex family takes its layout from this module version as well as from the
            // record, so both are set to the case's firmware.
            REQ_SORVEX::SetModuleVersion(1, c.version); // as the configuration read left it
        } else {
            peers::Qv8Setup setup;
            setup.version = c.version;
            use(peers::HoldingRecorderMap(peers::MakeQv8Recorder(setup)), peers::Link::Serial);
        }
        LoggerRecord r = holdingRecord(c.type, sorvex ? 8 : 5);
        r.Version = c.version;
        write_watch watch;
        watch.prompt.push_answer(prompt_answer::No);
        const config_write_result result = IDevices::WriteLoggerConfig(r);
        EXPECT_EQ(result.outcome, config_write_outcome::written);
        EXPECT_EQ(result.status, 0);
        const std::vector<Request> got = peers::RequestRegisters(sim->requests());
        const auto has = [&](const Request& q) { return std::find(got.begin(), got.end(), q) != got.end(); };
        EXPECT_TRUE(has(c.channelSettings));
        EXPECT_FALSE(has(c.otherLayout));
        if (c.options) {
            EXPECT_TRUE(has(*c.options));
        }
        ASSERT_EQ(watch.prompt.asked().size(), 1u);
        EXPECT_EQ(watch.prompt.asked()[0].text, ResText(124));
    }
}
