#pragma once
// Shared set-up of the Conf.ini and connection-list tests: the supervision
// set-up with an empty connection list.
#include "program_state/program_devices.h"
#include "supervision_fixture.h"

namespace tessaly::testing {

class CoreDataTest : public SupervisionTest {
protected:
    CoreDataTest() : SupervisionTest(QDateTime(QDate(2026, 2, 13), QTime(10, 0, 0))) {}
    void SetUp() override
    {
        SupervisionTest::SetUp();
        ClearAllDevices();
    }
};

} // namespace tessaly::testing
