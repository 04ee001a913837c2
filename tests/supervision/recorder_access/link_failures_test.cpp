#include "link_fixture.h"

#include <QDir>
#include <QFile>
#include <numeric>

using namespace tessaly;
using namespace tessaly::testing;
using peers::Fault;
using peers::FaultKind;
using peers::Link;

namespace {

struct FailureCase {
    const char* name;
    Link link;
    Fault fault;
    ModbusStatus expected;
    int attempts;
};

std::vector<FailureCase> failureCases()
{
    std::vector<FailureCase> cases;
    const Link all[] = {Link::Serial, Link::RtuOverTcp, Link::ModbusTcp};
    for (Link l : all) {
        const bool rtu = l != Link::ModbusTcp;
        cases.push_back({"NoReply", l, {FaultKind::NoReply, -1}, kMbNoAnswer, 5});
        cases.push_back({"WrongSlave", l, {FaultKind::WrongSlave, -1}, kMbWrongSlave, 5});
        cases.push_back({"WrongFunction", l, {FaultKind::WrongFunction, -1}, kMbWrongFunction, 5});
        cases.push_back({"WrongLength", l, {FaultKind::WrongLength, -1}, kMbWrongLength, 5});
        cases.push_back({"Exception4", l, {FaultKind::Exception, -1, 4}, 4, 5});
        cases.push_back({"Exception2", l, {FaultKind::Exception, -1, 2}, 2, 1});
        cases.push_back({"ShortFrame", l, {FaultKind::ShortFrame, -1}, kMbNoAnswer, 5});
        cases.push_back({"FailsTwiceThenAnswers", l, {rtu ? FaultKind::BadCrc : FaultKind::WrongSlave, 2}, kMbOk, 3});
        if (rtu)
            cases.push_back({"BadCrc", l, {FaultKind::BadCrc, -1}, kMbCrcError, 5});
        else
            cases.push_back({"WrongTransactionId", l, {FaultKind::WrongTransactionId, -1}, kMbNoAnswer, 5});
        if (l != Link::Serial) {
            cases.push_back({"DroppedConnection", l, {FaultKind::DropConnection, -1}, kMbNoAnswer, 5});
            cases.push_back({"DroppedOnce", l, {FaultKind::DropConnection, 1}, kMbOk, 2});
        }
    }
    return cases;
}

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << linkName(c.link) << " " << c.name;
}

class InjectedFailure : public LinkTest, public ::testing::WithParamInterface<FailureCase> {};

} // namespace

// Each failure gives its result after the number of attempts and pauses it
// calls for: 1 s after each failed check, 5 s more after a wrong slave address;
// exception code 2 is not retried.
TEST_P(InjectedFailure, GivesItsResultAfterItsAttemptsAndPauses)
{
    const FailureCase& c = GetParam();
    connect(c.link);
    sim->injectFault(c.fault);
    const qint64 start = clock.monotonic_ms();
    const transaction_reply reply = ReadHoldingRegisters(1, 2, 1, 1000);
    EXPECT_EQ(reply, c.expected);
    EXPECT_EQ(static_cast<int>(sim->requests().size()), c.attempts);

    const int failed = c.expected == kMbOk ? c.attempts - 1 : c.attempts;
    const bool wrongSlave = c.expected == kMbWrongSlave || c.fault.kind == FaultKind::WrongSlave;
    QList<qint64> pauses;
    for (int i = 0; i < failed; ++i) {
        pauses << 1000;
        if (wrongSlave)
            pauses << 5000;
    }
    // Only the retry pauses are plain pauses; send pauses (5 ms, line time) come first in each attempt.
    QList<qint64> retryPauses;
    for (qint64 p : clock.pauses)
        if (p >= 1000)
            retryPauses << p;
    EXPECT_EQ(retryPauses, pauses);
    EXPECT_GE(clock.monotonic_ms() - start, std::accumulate(pauses.begin(), pauses.end(), qint64(0)));
    if (c.expected == kMbOk) {
        EXPECT_EQ(reply.at(3), 0x10);
        EXPECT_EQ(reply.at(4), 0x02);
    }
    if (c.fault.kind == FaultKind::DropConnection) {
        EXPECT_EQ(sim->connectionsAccepted(), c.attempts);
    }
    // Each failed check is logged.
    QFile log(QDir(root.path()).filePath(QStringLiteral("logs/Log_15-1-2026.txt")));
    if (failed > 0) {
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().count("Erreur Communication Verif_trame : "), failed);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectedFailure, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(linkName(info.param.link)) + "_" + info.param.name;
                         });

TEST_F(LinkTest, LateReplyOfAnEarlierTransactionIsNotTaken)
{
    // Register 3 is answered only after its transaction gave up; that answer
    // arrives while register 4 is awaited and carries the old transaction identifier.
    // The first transaction gives no real time to its replies, so that it
    // ends unanswered however slow the machine; the second waits as long
    // as the recorder is busy. Replies on one connection leave in order, so
    // the late one always comes first.
    connect(Link::ModbusTcp);
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk); // connected
    clock.graceMs = 0;
    sim->injectFault({FaultKind::LateReply, 1, 0, 1500});
    sim->injectFault({FaultKind::NoReply, 4});
    ASSERT_EQ(ReadHoldingRegisters(1, 3, 1, 50), kMbNoAnswer);
    clock.graceMs = 250;
    const transaction_reply reply = ReadHoldingRegisters(1, 4, 1, 2000);
    ASSERT_EQ(reply, kMbOk);
    EXPECT_EQ(reply.at(4), 0x04);
    EXPECT_EQ(sim->requests().size(), 7u);
}

// A recorder whose exception replies fail a check each time (their CRC
// spoilt on the line, or naming another function): each attempt is retried
// as a failed check, and after the last one the exception's code is the
// answer, not the check's 10 or 12.
TEST_F(RegisterLinkTest, ExceptionRepliesThatFailACheckStillGiveTheirCode)
{
    for (const bool spoiltCrc : {true, false}) {
        SCOPED_TRACE(spoiltCrc ? "spoilt CRC" : "another function");
        peers::RegisterMap map;
        map.execute = [spoiltCrc](peers::RegisterImage&, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
            return peers::Bytes{static_cast<std::uint8_t>((spoiltCrc ? pdu[0] : 16) | 0x80), 4};
        };
        use(map, Link::Serial);
        if (spoiltCrc)
            sim->injectFault({FaultKind::BadCrc, -1});
        EXPECT_EQ(ReadHoldingRegisters(1, 2, 1, 1000), 4);
        EXPECT_EQ(sim->requests().size(), 5u) << "retried: a reply that fails its check is not believed at once";
    }
    // Once the line is clean again the exception is believed at once.
    sim->clearFaults();
    peers::RegisterMap map;
    map.execute = [](peers::RegisterImage&, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
        return peers::Bytes{static_cast<std::uint8_t>(pdu[0] | 0x80), 2};
    };
    use(map, Link::Serial);
    sim->injectFault({FaultKind::BadCrc, 1});
    EXPECT_EQ(ReadHoldingRegisters(1, 2, 1, 1000), 2);
    EXPECT_EQ(sim->requests().size(), 2u);
}
