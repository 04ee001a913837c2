#pragma once

namespace tabulon {

// The program: with any argument a command-line conversion that needs no display,
// opens no window and loads no window library; without one it hands over to the
// window program beside it (tabulon-window). Returns the process's exit code.
int RunTabulon(int argc, char** argv);

// The command-line conversion of the arguments (argc > 1).
int RunTabulonCommandLine(int argc, char** argv);

} // namespace tabulon
