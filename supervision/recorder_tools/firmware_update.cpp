/*
 * Runs a recorder's firmware update. UploadFirmware is the job body: it checks field sizes against
 * the link, erases, then writes each field. firmware_update_model holds the chosen path, checks
 * the file, asks the user, submits that job to the recorder session and shows its answer. Its
 * pause is released by finish, which the destructor also calls.
 */
#include "recorder_tools/firmware_update.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/recorder_session.h"

#include <QFileInfo>

namespace tessaly {

namespace {

using platform::prompt_answer;
using platform::prompt_buttons;
using platform::prompt_icon;

void log(const QString& text)
{
    WriteLog(QStringLiteral("MAJ Firmware : ") + text);
}

// The serial number as the recorder's text field holds it: its text up to
// the first NUL of the padding.
QString serialText(const QString& stored)
{
    // Keeps the text before the first NUL: "AB12" followed by NUL padding gives "AB12", and a text
    // with no NUL comes back whole.
    return stored.section(QChar(0), 0, 0);
}

} // namespace

firmware_upload UploadFirmware(std::uint8_t idSlave, const QStringList& fields)
{
    firmware_upload out;
    recorder_session& s = session();
    // This check comes before the erase request, so a field the link cannot carry leaves the
    // recorder untouched; status 1 with oversized marks this case.
    if (const int at = FirstOversizedField(fields, REQ_PELION::FirmwareLineLimit(idSlave)); at != 0) {
        out.status = 1;
        out.oversized = true;
        out.failedField = at;
        return out;
    }
    out.status = REQ_PELION::StartFirmwareUpdate(idSlave);
    if (out.status != kMbOk)
        return out;
    // A later failure leaves erased set, with written counting the fields that went through.
    out.erased = true;
    s.report_caption(ResText(1914));
    // With 100 steps of 80 ms the wait is about 8 s, and each step reports that many percent.
    for (int step = 1; step <= kFirmwareEraseSteps; ++step) {
        platform::app_clock().sleep_ms(kFirmwareEraseStepMs);
        s.report_percent(static_cast<float>(step));
    }
    s.report_caption(ResText(1915));
    s.report_percent(0);
    const auto count = static_cast<float>(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        // The record number is the zero-based index; the file check keeps the count below 32768,
        // so it fits 16 bits.
        std::int16_t record = static_cast<std::int16_t>(i);
        out.status = REQ_PELION::WriteFirmwareLine(idSlave, fields[i], record);
        if (out.status != kMbOk) {
            out.failedField = i + 1;
            return out;
        }
        ++out.written;
        platform::app_clock().sleep_ms(kFirmwareFieldPauseMs);
        // Percent is this index over the count: with 4 fields it reports 0, 25, 50, 75.
        s.report_percent(static_cast<float>(i) / count * 100.0f);
    }
    return out;
}

firmware_update_model::firmware_update_model(recorder_session& session, const LoggerRecord& record,
                                             monitoring_pause pause, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_record(record)
    , m_pause(std::move(pause))
{
}

firmware_update_model::~firmware_update_model()
{
    // finish returns early once the pause is no longer held, so a call after the window's own
    // finish does not release it again.
    finish();
}

void firmware_update_model::finish()
{
    if (m_busy)
        platform::progress().set_caption(QString());
    if (!m_pause.held())
        return;
    // The recorder may be restarting with another firmware: supervision
    // resumes 25 s later, as the log says, as after a download, and begins
    // with the configuration pass.
    m_pause.set_resume_delay(-1);
    m_pause.release();
    start_monitoring_after_wait();
}

void firmware_update_model::set_busy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busy_changed(busy);
}

void firmware_update_model::set_path(const QString& path)
{
    // A path typed in the box counts as one chosen by Browse: Update is on
    // while it names an existing firmware file.
    const bool exists = HasFirmwareExtension(path) && QFileInfo(path).isFile();
    // busy_changed also fires when the file's existence flips, since update_enabled reads
    // m_fileExists.
    const bool changed = path != m_path;
    const bool refresh = exists != m_fileExists;
    m_path = path;
    m_fileExists = exists;
    if (changed)
        emit path_changed(path);
    if (refresh)
        emit busy_changed(m_busy);
}

void firmware_update_model::browse()
{
    const std::optional<QString> chosen = platform::prompt().choose_open_file(
        ResText(1908), platform::rootFolder(), QStringLiteral("Firmware Pelion (*.BSA)"));
    // A cancelled dialog yields an empty path, which fails the extension test, so the current path
    // stays.
    const QString path = chosen.value_or(QString());
    if (!HasFirmwareExtension(path))
        return;
    set_path(path);
}

bool firmware_update_model::start_update()
{
    if (m_busy)
        return false;
    log(QStringLiteral("Début"));
    log(QStringLiteral("Fichier ") + m_path);
    // The whole file is read and checked before the recorder is touched.
    const firmware_fields checked = ReadFirmwareFile(m_path);
    if (!checked.ok()) {
        const QString why = FirmwareFaultText(checked, m_path);
        log(QStringLiteral("fichier refusé, rien n'est envoyé : ") + why);
        platform::prompt().message(ResText(1904) + QLatin1Char('\n') + why + QLatin1Char('\n') + ResText(1927),
                                   ResText(1905), prompt_icon::None, prompt_buttons::Ok);
        return false;
    }
    const QString question = ResText(1916) + QLatin1Char('\n') + ResText(1917) + ModelName(m_record.Type)
                             + QLatin1Char('\n') + ResText(1918) + serialText(m_record.NumSerie);
    // Any answer but Yes cancels before the recorder is touched.
    if (platform::prompt().message(question, ResText(1900), prompt_icon::Question, prompt_buttons::YesNo)
        != prompt_answer::Yes) {
        log(QStringLiteral("annulée"));
        return false;
    }
    set_busy(true);
    // The job captures the id and a copy of the checked fields, not the model; the answer runs
    // with this as context.
    m_session.submit(
        QStringLiteral("UploadFirmware"),
        [id = m_record.IdSlave, fields = checked.fields] { return UploadFirmware(id, fields); }, this,
        [this](firmware_upload r) {
            platform::progress().set_caption(QString());
            set_busy(false);
            // failedField is added only when known; the oversized case adds the link-size text
            // with that field's number.
            if (r.status != 0) {
                QString detail = ResText(1928) + QString::number(r.status);
                if (r.failedField != 0)
                    detail += ResText(1929) + QString::number(r.failedField);
                log(QString::number(r.status) + QStringLiteral(" erreurs"));
                QString text = ResText(1904) + QLatin1Char('\n') + detail;
                if (r.oversized)
                    text += QLatin1Char('\n') + ResText(1926) + QString::number(r.failedField) + QLatin1Char('\n')
                            + ResText(1927);
                platform::prompt().message(text, ResText(1905), prompt_icon::None, prompt_buttons::Ok);
            } else {
                log(QStringLiteral("OK"));
                platform::prompt().message(ResText(1906), ResText(1907), prompt_icon::None, prompt_buttons::Ok);
            }
            // Either outcome asks the window to close, where the pause is released.
            emit close_requested();
        });
    return true;
}

} // namespace tessaly
