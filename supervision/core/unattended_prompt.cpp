/*
 * Logs each message that nobody can see or answer, then returns whatever answer
 * scripted_prompt::message gives.
 */
#include "core/unattended_prompt.h"

#include "core/Global_Log.h"

namespace tessaly {

platform::prompt_answer unattended_prompt::message(const QString& text, const QString& caption,
                                                   platform::prompt_icon icon, platform::prompt_buttons buttons)
{
    // The wording depends on dismissing(), so the log tells a message dropped while closing from
    // one shown to nobody.
    WriteLog((dismissing() ? QStringLiteral("Fermeture en cours, message écarté : ")
                           : QStringLiteral("Message sans affichage possible, réponse par défaut : "))
             + LogOutsideText(text));
    return scripted_prompt::message(text, caption, icon, buttons);
}

} // namespace tessaly
