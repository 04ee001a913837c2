#include "main_window/Start_Up.h"

#include "core/Global_Log.h"
#include "core/Global_Messages.h"
#include "core/Hand_Over.h"
#include "core/Program_Info.h"
#include "main_window/Form_Style.h"
#include "main_window/Frm_Principal.h"
#include "platform/dialog_prompt.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QGuiApplication>

namespace tessaly {

namespace {

// On the off-screen platform (a "-backup" run started by cron) nobody can see
// or answer a dialog, which would wait for ever: each message is logged and
// gets its default answer (the scripted prompt with an empty script), each
// choice is cancelled.
class UnattendedPrompt final : public platform::ScriptedPrompt {
public:
    platform::PromptAnswer message(const QString& text, const QString& caption, platform::PromptIcon icon,
                                   platform::PromptButtons buttons) override
    {
        WriteLog(QStringLiteral("Message sans affichage possible, réponse par défaut : ") + text);
        return ScriptedPrompt::message(text, caption, icon, buttons);
    }
};

} // namespace

void FindShowPrevInstance(const QString& serverName, const QString& commandLine)
{
    if (!platform::instanceRunning(serverName))
        return;
    WriteLog(QStringLiteral("FindShowPrevInstance - Une autre instance a été trouvée"));
    const std::optional<QByteArray> data = EncodeHandOverLine(commandLine);
    if (!data) {
        WriteLog(QStringLiteral("Ligne de commande trop longue pour être transmise (plus de 254 octets)"));
        return;
    }
    const std::optional<qint32> ret = platform::sendHandOver(serverName, kHandOverKindCommandLine, *data);
    WriteLog(QStringLiteral("ret SendMessage de WM_COPYDATA = ")
             + (ret ? QString::number(*ret) : QStringLiteral("pas de réponse")));
}

int Main(QApplication& app)
{
    app.setApplicationName(ProgramTitle());
    app.setApplicationVersion(ProgramVersionText());
    const QString commandLine = CommandLineText(app.arguments().mid(1));
    const QString serverName = platform::handOverServerName(ProgramTitle());
    if (platform::instanceRunning(serverName)) {
        WriteLog(QStringLiteral("Précédente Instance détectée"));
        WriteLog(QStringLiteral("Args : ") + commandLine);
        FindShowPrevInstance(serverName, commandLine);
        return 0;
    }
    WriteLog(QStringLiteral("Aucune précédente Instance détectée"));
    LoadMessageTexts();

    Frm_Principal window;
    platform::DialogPrompt dialogs(&window);
    UnattendedPrompt unattended;
    const bool unseen = QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
    platform::setPrompt(unseen ? static_cast<platform::Prompt*>(&unattended) : &dialogs);
    const bool goOn = window.Load(commandLine);
    MainIcon() = window.windowIcon();
    const int rc = goOn ? app.exec() : 0;
    platform::setPrompt(nullptr);
    return rc;
}

} // namespace tessaly
