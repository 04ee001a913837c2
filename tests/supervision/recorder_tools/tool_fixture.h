#pragma once
// The fixture of the recorder tools' window tests: English texts, supervision
// stopped, no recorder, the tool clock and a recording progress window; an
// owner window and a session. TearDown stops the session, then the test's
// peer (stopPeer), and puts the program's state back.
#include "core/Global_Connected_Devices.h"
#include "live/Monitoring.h"
#include "platform/progress.h"
#include "recorder_access/recorder_session.h"
#include "supervision_fixture.h"
#include "tool_clock.h"

#include <QWidget>

namespace tessaly::testing {

class RecorderToolTest : public EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        platform::set_app_clock(&toolClock);
        platform::set_progress(&progress);
        Init_Monitoring();
        ClearAllDevices();
    }
    void TearDown() override
    {
        session.stop();
        toolClock.peerBusy = {};
        stopPeer();
        ClearAllDevices();
        qunsetenv("TESSALY_SERIAL_PORTS");
        platform::set_progress(nullptr);
        Init_Monitoring();
        EnglishSupervisionTest::TearDown();
    }
    // The test's simulated recorder, stopped after the session.
    virtual void stopPeer() {}

    tool_clock toolClock;
    platform::recording_progress progress;
    QWidget mainWindow;
    recorder_session session;
};

} // namespace tessaly::testing
