#pragma once

namespace tabulon {

// The program: with any argument a command-line conversion that needs no
// display and opens no window; without one the windowed program. Returns the
// process's exit code.
int RunTabulon(int argc, char** argv);

} // namespace tabulon
