#pragma once
#include "simulated_recorder.h"

// Register maps of the simulated recorder models. A new model is one more map here.
namespace tessaly::peers {

// The registers any MODBUS recorder answers: register 0 holds the firmware
// version (major in the high byte); a few registers with known values for the
// transaction tests.
RegisterMap BasicRecorderMap();

} // namespace tessaly::peers
