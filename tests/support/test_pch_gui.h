// The window tests' heavy headers, compiled once for the executables that
// reuse them (tessaly_add_test with GUI).
#include "test_pch_core.h"
#include <QtGui>
#include <QtWidgets>
