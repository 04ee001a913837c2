#pragma once
#include "platform/prompt.h"

namespace tessaly {

// The prompt when nobody can see or answer a dialog (a "-backup" run started
// by cron, the off-screen platform): each message is written to the daily
// log and gets its default button's answer, each choice is cancelled. A
// dialog would wait for ever. Once set_dismissing (the program closing), each
// question gets the answer that changes nothing, as a box closed without a
// choice does.
class unattended_prompt final : public platform::scripted_prompt {
public:
    platform::prompt_answer message(const QString& text, const QString& caption, platform::prompt_icon icon,
                                   platform::prompt_buttons buttons) override;
};

} // namespace tessaly
