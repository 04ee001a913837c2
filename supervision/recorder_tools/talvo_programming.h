#pragma once
#include "core/model_type.h"
#include "core/recorder_identity.h"
#include "core/records.h"
#include "live/Monitoring.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

// The small model's programming (model types 6 and 7): its lists, limits and
// texts, and the dialog's view-model, which reads the recorder at load and
// writes the whole set with the small model's text protocol, each as a job
// of the recorder session on a copy of the record.
namespace tessaly {

class recorder_session;

constexpr int kTalvoPeriodMin = 1;
constexpr int kTalvoPeriodMax = 7200;
constexpr double kTalvoAlarmMin = -49;
constexpr double kTalvoAlarmMax = 194;
// The least gap between the low and the high alarm.
constexpr double kTalvoAlarmGap = 0.1;
constexpr int kTalvoIdentityLength = 8;

// The unit list: type 6 "°C", "°F"; type 7 "°C", "°C and %rH alarm", "°F", "°F and %rH alarm".
QStringList TalvoUnitTexts(ModelType type);
// The points list: 1000 to 8000, and 12000, 16000 for type 6.
QStringList TalvoPointChoices(ModelType type);
// The points shown first: 16000 (type 6) or 8000 (type 7).
QString TalvoDefaultPoints(ModelType type);
// The memory's duration at that period and count: "d j, h h et r min".
QString TalvoCapacityText(int periodSeconds, int points, ModelType type);
// The two threshold frames' captions for the unit chosen (humidity or temperature).
QString TalvoHighAlarmCaption(const QString& unitText);
QString TalvoLowAlarmCaption(const QString& unitText);
// Letters, digits, blank, "-" and "+" (the name's key rule), at most 8 characters.
bool TalvoIdentityAllowed(const QString& text);

// What the dialog's controls hold when OK is pressed.
struct talvo_entries {
    QString identity;
    int period = 60;
    QString points;
    bool startNow = true;
    QDateTime startDate;
    bool standby = true;
    QString unitText;
    double high = 100;
    double low = 0;
};

// The record the programming sends: the controls copied in, the start date
// without its seconds (now, when the start is now).
LoggerRecord TalvoRecordFromEntries(LoggerRecord record, const talvo_entries& e, const QDateTime& now);

class talvo_programming_model : public QObject {
    Q_OBJECT
public:
    // record: the copy the dialog works on (its type, link and state).
    talvo_programming_model(recorder_session& session, const LoggerRecord& record, monitoring_pause pause,
                            QObject* parent = nullptr);
    ~talvo_programming_model() override;

    const LoggerRecord& record() const { return m_record; }
    bool busy() const { return m_busy; }
    // The recorder the dialog was opened for, by its link (not listed: a
    // file's record); its reads and writes reach it wherever the list has
    // put it since.
    const recorder_identity& recorder() const { return m_identity; }
    void set_recorder(const recorder_identity& identity) { m_identity = identity; }
    // The list has changed: the recorder is now the entry idSlave.
    void follow_recorder(std::uint8_t idSlave, const recorder_identity& now);

    // Resets the copy to its type's defaults, then reads a present recorder
    // (a job; record_loaded follows). False when nothing is read.
    bool load();
    // Writes the entries into the recorder (a job); an empty identity is
    // refused with a message. On success the dialog closes; on failure it
    // stays open with the entries, so the user can try again.
    bool program(const talvo_entries& entries);

    // The end of the dialog: its pause is released and supervision starts
    // again from the configurations when no other pause is held.
    void finish();

signals:
    void record_loaded();
    void busy_changed(bool busy);
    void programmed();
    void programming_failed(int status);
    // A read or a programming has ended, its message (if any) answered.
    void job_ended();

private:
    void set_busy(bool busy);

    recorder_session& m_session;
    LoggerRecord m_record;
    recorder_identity m_identity;
    monitoring_pause m_pause;
    bool m_busy = false;
    bool m_finished = false;
};

} // namespace tessaly
