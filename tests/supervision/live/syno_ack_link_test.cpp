// The synoptic's acknowledgement as recorder work, against the simulated
// radio recorder on a real loopback link.
#include "core/IDevices_Models.h"
#include "live/syno_live.h"
#include "pelion_fixture.h"

using namespace tessaly;
using namespace tessaly::testing;

namespace {
class SynoAckLink : public PelionTest {};
} // namespace

TEST_F(SynoAckLink, PresentRecorderIsAcknowledgedAndOneThatDoesNotAnswerIsNamed)
{
    start(peers::PelionSetup{});
    session_links()(1).Model = ModelCode(ModelType::Pelion);
    LoggerRecord here;
    here.Type = ModelType::Pelion;
    here.IdSlave = 1;
    here.Etat = kEtatPresent;
    here.Entete1 = QStringLiteral("Cold room");
    LoggerRecord gone = here;
    gone.IdSlave = 7; // no link answers for it
    gone.Entete1 = QStringLiteral("Dock");

    const syno_ack_result result = AcknowledgeSlots({{1, here}, {4, gone}});
    EXPECT_EQ(recorder->commands(), std::vector<std::uint16_t>{362});
    EXPECT_EQ(result.asked, 2);
    EXPECT_EQ(result.failed, QList<int>{4});
    ASSERT_EQ(result.failedNames.size(), 1);
    EXPECT_EQ(result.failedNames[0], LoggerDisplayName(gone, true));
}
