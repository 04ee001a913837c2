#pragma once
#include <QString>

class QApplication;

namespace tessaly {

// The program's entry: hands the command line to a running instance and ends,
// or starts the program and runs it until its main window closes.
int Main(QApplication& app);

// Hands the command line to the running instance listening under serverName.
void FindShowPrevInstance(const QString& serverName, const QString& commandLine);

} // namespace tessaly
