#pragma once
// The status-line texts and tooltips of the frame's commands, by command number:
// "<status-line text>\n<tooltip>", in English and in French.
#include <QString>

namespace tabulon {

struct CommandPrompt {
    QString status;  // shown on the status line while the pointer is over the command
    QString tip;     // the tooltip of its toolbar button
};

// The prompt of a command number in the windows' language (empty texts when the
// command has none). The recent-file entries (57616 to 57631) share one.
CommandPrompt CommandPromptOf(int id);
// The same in French or in English.
CommandPrompt CommandPromptOf(int id, bool french);

} // namespace tabulon
