#include "main_window/Start_Up.h"

#include "config_editor/Frm_UpLoad_print.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Global_Messages.h"
#include "core/Hand_Over.h"
#include "core/unattended_prompt.h"
#include "core/Program_Info.h"
#include "main_window/Form_Style.h"
#include "main_window/Frm_Patientez.h"
#include "main_window/Frm_Principal.h"
#include "main_window/tray_icon.h"
#include "platform/close_signals.h"
#include "platform/dialog_prompt.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QLayout>
#include <QThread>
#include <QTimer>
#include <QGuiApplication>
#include <cstdio>

namespace tessaly {

namespace {

// A copy that holds the root's lock but does not answer within this bound
// hangs; the bound only catches that.
constexpr int kClaimBoundMs = 60000;
// How soon a start looks again for a copy that is starting or ending, and
// for the end of a backup it waits for.
constexpr int kClaimRetryMs = 50;
constexpr int kWaitPollMs = 250;

// Every modal dialog open (a message, a question, a file choice) ends as its
// close box would end it, so that the close does not wait for the user.
void DismissModalDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d && d->isVisible() && d->isModal())
            d->reject();
    }
}

// A quit asked from outside the program (the desktop session ending) is a
// close request: the program closes in its own order.
class quit_as_close final : public QObject {
public:
    explicit quit_as_close(Frm_Principal& window)
        : m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != QCoreApplication::instance() || e->type() != QEvent::Quit)
            return false;
        WriteLog(QStringLiteral("Fin de session : fermeture du logiciel"));
        m_window.close_without_asking();
        return true;
    }

private:
    Frm_Principal& m_window;
};

} // namespace

int FindShowPrevInstance(const QString& serverName, const QString& commandLine, qint64* answeredBy)
{
    const platform::instance_probe probe = platform::probeInstance(serverName);
    if (probe.state == platform::instance_state::foreign) {
        WriteLog(QStringLiteral("Transmission refusée : ") + LogOutsideText(probe.error));
        return 4;
    }
    if (probe.state == platform::instance_state::none)
        return kNothingAnswered;
    WriteLog(QStringLiteral("FindShowPrevInstance - Une autre instance a été trouvée"));
    const std::optional<QByteArray> data = EncodeHandOverLine(commandLine);
    if (!data) {
        WriteLog(QStringLiteral("Ligne de commande trop longue pour être transmise (plus de 254 octets)"));
        return 2;
    }
    // The default wait for the answer (see sendHandOver) outlasts a busy copy.
    QString why;
    const std::optional<qint32> ret =
        platform::sendHandOver(serverName, kHandOverKindCommandLine, *data, platform::kHandOverAnswerMs, &why,
                               answeredBy);
    WriteLog(QStringLiteral("ret SendMessage de WM_COPYDATA = ")
             + (ret ? QString::number(*ret) : QStringLiteral("pas de réponse (") + LogOutsideText(why) + QLatin1Char(')')));
    if (!ret)
        return kCopyDoesNotAnswer;
    if (*ret == kHandOverBackupUnderWay)
        return kStartWaitsForBackup;
    if (*ret == kHandOverBackupRefused) {
        WriteLog(QStringLiteral("Sauvegarde refusée : une autre sauvegarde est en cours"));
        return kBackupRefusedThere;
    }
    return *ret == kHandOverTaken ? 0 : 3;
}

int StartExitCode(int handOverResult)
{
    switch (handOverResult) {
    case kBackupRefusedThere: return 2;
    case kNothingAnswered:
    case kCopyDoesNotAnswer: return 3;
    default: return handOverResult;
    }
}

void TellCopyDoesNotAnswer()
{
    QApplication::setWindowIcon(TrayIcon(tray_icon_kind::program));
    platform::dialog_prompt dialogs;
    dialogs.message(ResText(3172), ProgramTitle(), platform::prompt_icon::Exclamation, platform::prompt_buttons::Ok);
}

instance_claim ClaimInstance(const QString& commandLine)
{
    instance_claim claim;
    const QString program = ProgramTitle().toLower();
    const auto fail = [&claim, &program](const QString& log, const QString& why, const char* end) {
        WriteLog(log + LogOutsideText(why));
        std::fprintf(stderr, "%s: %s; %s\n", qPrintable(program), qPrintable(why), end);
        claim.lock.reset();
        claim.exitCode = 1;
        return std::move(claim);
    };
    const platform::hand_over_address address = platform::handOverAddress(ProgramTitle());
    if (!address.ok()) {
        // Without a place only this user controls, a hand-over could reach
        // another user's process, and this instance could not be found.
        return fail(QStringLiteral("Dossier de transmission refusé : "), address.error, "not started");
    }
    // The lock beside the socket: taken before anything listens, so two
    // starts at once never both become the program.
    claim.lock = std::make_unique<platform::file_lock>(address.path + QStringLiteral(".lock"));
    if (!claim.lock->error().isEmpty())
        return fail(QStringLiteral("Verrou de l'instance impossible : "), claim.lock->error(), "not started");
    QDeadlineTimer deadline(kClaimBoundMs);
    int rc = 0;
    bool told = false;
    for (;;) {
        for (;;) {
            const bool first = claim.lock->try_lock();
            if (!first && !claim.lock->error().isEmpty())
                return fail(QStringLiteral("Verrou de l'instance impossible : "), claim.lock->error(), "not started");
            const platform::instance_probe probe = platform::probeInstance(address.path);
            if (probe.state == platform::instance_state::foreign)
                return fail(QStringLiteral("Transmission refusée : "), probe.error, "the command line was not handed over");
            if (probe.state == platform::instance_state::ours)
                break; // a running copy answers: it takes the line
            if (first) {
                WriteLog(QStringLiteral("Aucune précédente Instance détectée"));
                return claim;
            }
            // The holder has not listened yet (it is starting) or has stopped
            // (it is ending): look again shortly.
            if (deadline.hasExpired()) {
                WriteLog(QStringLiteral("Démarrage abandonné : la copie en cours du logiciel ne répond pas"));
                std::fprintf(stderr, "%s: the running copy holds the install root but does not answer\n",
                             qPrintable(program));
                claim.lock.reset();
                claim.exitCode = 3;
                claim.copyHangs = true;
                return claim;
            }
            QThread::msleep(kClaimRetryMs);
        }
        claim.lock->unlock();
        if (!told) {
            WriteLog(QStringLiteral("Précédente Instance détectée"));
            WriteLog(QStringLiteral("Args : ") + LogOutsideText(commandLine));
            told = true;
        }
        rc = FindShowPrevInstance(address.path, commandLine, &claim.backupPid);
        // A copy busy with many starts at once may not answer a first call at
        // once: nothing was sent, so the start looks again within the bound
        // (and becomes the program if the copy has ended meanwhile).
        if (rc != kNothingAnswered || deadline.hasExpired())
            break;
        QThread::msleep(kClaimRetryMs);
    }
    if (rc == kStartWaitsForBackup) {
        claim.backupUnderWay = true;
        claim.socketPath = address.path;
        return claim;
    }
    if (rc == 2) {
        std::fprintf(stderr, "%s: the command line is too long to hand to the running copy (at most 254 bytes)\n",
                     qPrintable(program));
    } else if (rc == kBackupRefusedThere) {
        std::fprintf(stderr, "%s: backup refused: another backup is under way; log: %s\n", qPrintable(program),
                     qPrintable(LogFilePath(QDate::currentDate())));
    } else if (rc == kCopyDoesNotAnswer || rc == kNothingAnswered) {
        WriteLog(QStringLiteral("Démarrage abandonné : la copie en cours du logiciel ne répond pas"));
        std::fprintf(stderr, "%s: the running copy does not answer; this start is given up\n", qPrintable(program));
        claim.copyHangs = true;
    } else if (rc != 0) {
        std::fprintf(stderr, "%s: the running copy did not take the command line\n", qPrintable(program));
    }
    claim.lock.reset();
    claim.exitCode = StartExitCode(rc);
    return claim;
}

std::optional<int> WaitForBackupToEnd(platform::file_lock& lock, const QString& socketPath, const QString& commandLine,
                                      qint64 backupPid)
{
    WriteLog(QStringLiteral("Démarrage en attente de la fin de la sauvegarde en cours"));
    Frm_Patientez window(nullptr, 3050);
    window.Label1->setWordWrap(true);
    // As wide as a short line of the user's language, as high as its text needs.
    window.Label1->setFixedWidth(window.fontMetrics().averageCharWidth() * 48);
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    QEventLoop loop;
    bool taken = false;
    std::optional<int> handedOver;
    // The backup has stopped listening: whoever listens next is a program
    // (another start that waited too took the root first). Another process
    // answering tells it too, when this start did not look in between.
    bool backupGone = false;
    const auto look = [&] {
        if (lock.try_lock()) {
            taken = true;
            loop.quit();
            return;
        }
        const platform::instance_probe probe = platform::probeInstance(socketPath, 200);
        const platform::instance_state state = probe.state;
        if (state == platform::instance_state::none) {
            backupGone = true;
        } else if (state == platform::instance_state::ours
                   && (backupGone || (backupPid != 0 && probe.pid != backupPid))) {
            qint64 answeredBy = 0;
            const int rc = FindShowPrevInstance(socketPath, commandLine, &answeredBy);
            if (rc == kStartWaitsForBackup) {
                backupGone = false; // another backup began meanwhile
                backupPid = answeredBy;
                return;
            }
            if (rc == kNothingAnswered)
                return; // looked at again at the next tick
            handedOver = StartExitCode(rc);
            loop.quit();
        }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, look);
    QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    poll.start(kWaitPollMs);
    window.show();
    look();
    if (!taken && !handedOver)
        loop.exec();
    poll.stop();
    if (handedOver)
        return handedOver;
    if (!taken) {
        WriteLog(QStringLiteral("Démarrage abandonné pendant la sauvegarde en cours"));
        return 0;
    }
    WriteLog(QStringLiteral("Sauvegarde terminée : démarrage du logiciel"));
    return std::nullopt;
}

int Main(QApplication& app, const QString& commandLine)
{
    app.setApplicationName(ProgramTitle());
    app.setApplicationVersion(ProgramVersionText());
    LoadMessageTexts();
    InstallConfigReport();

    Frm_Principal window;
    platform::dialog_prompt dialogs(&window);
    unattended_prompt unattended;
    const bool unseen = QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
    platform::set_prompt(unseen ? static_cast<platform::user_prompt*>(&unattended) : &dialogs);
    // The program ends when its close has run in its order, whatever window
    // is still open then (a dialog whose job was under way, a message), and
    // never earlier because its last window went (the main window hidden in
    // the tray, say).
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &Frm_Principal::closing, &window, [&unattended] {
        // From the close on nobody is asked: each question goes to the log
        // with the answer that changes nothing (No, Cancel), as the dialogs
        // open get it when they are dismissed. A close never says Yes to a
        // recorder's erase or to a write.
        unattended.set_dismissing(true);
        platform::set_prompt(&unattended);
        DismissModalDialogs();
    });
    QObject::connect(&window, &Frm_Principal::shut_down, &app, [] { QCoreApplication::exit(0); });
    quit_as_close sessionEnd(window);
    app.installEventFilter(&sessionEnd);
    // SIGTERM, SIGINT and SIGHUP ask the main window to close, in its own order.
    platform::on_close_signals(&window, [&window](int signo) {
        WriteLog(QStringLiteral("Signal de fin reçu (") + platform::signal_name(signo) + QLatin1Char(')'));
        window.close_without_asking();
    });
    const bool goOn = window.Load(commandLine);
    MainIcon() = window.windowIcon();
    const int rc = goOn ? app.exec() : 0;
    app.removeEventFilter(&sessionEnd);
    platform::set_prompt(nullptr);
    return rc;
}

} // namespace tessaly
