#pragma once
#include "live/Monitoring.h"
#include "recorder_tools/gateway_settings.h"
#include "recorder_tools/radio_network.h"

#include <QObject>
#include <QStringList>
#include <optional>

// The radio tools without their windows. Both address the recorder in
// position 1 of the program's list; their recorder work runs as jobs of the
// recorder session on copies, applied here on the window's thread. Each holds
// a supervision pause only while one of its exchanges runs (pause_held tells
// its window), never while it only stands open.
namespace tessaly {

class recorder_session;

// The pause of supervision a radio tool holds during one exchange.
class exchange_pause {
public:
    bool held() const { return m_pause.has_value(); }
    // Pauses supervision now (once).
    void take();
    // Ends the pause: polling goes on at once; after an exchange that may
    // have changed the radio network (opened, closed, the recorder restarted,
    // a gateway set), from the configuration pass.
    void end(bool networkChanged);

private:
    std::optional<monitoring_pause> m_pause;
};

class network_analysis_model : public QObject {
    Q_OBJECT
public:
    explicit network_analysis_model(recorder_session& session, QObject* parent = nullptr);
    ~network_analysis_model() override;

    const QStringList& lines() const { return m_lines; }
    bool busy() const { return m_busy; }

    // Update: reads the network of a present recorder (a job), else lists
    // the tables as they are.
    void refresh();
    // The three network commands, each after its question.
    void open_network();
    void close_network();
    void reboot();
    // The save dialog, then the lines to the file chosen; true when written.
    bool save();
    bool save_to(const QString& path);
    bool holds_pause() const { return m_pause.held(); }

    // The window closes: an exchange under way keeps going, its pause ends.
    void finish();

signals:
    void lines_changed();
    void busy_changed(bool busy);
    // A pause of supervision taken or ended for an exchange.
    void pause_held(bool held);

private:
    // busy and holding a pause of supervision for an exchange, or neither;
    // networkChanged as exchange_pause::end.
    void set_busy(bool busy, bool networkChanged = false);
    void network_command(int question, bool open);
    void set_lines(QStringList lines);

    recorder_session& m_session;
    exchange_pause m_pause;
    QStringList m_lines;
    bool m_busy = false;
    // The exchange under way may change the radio network.
    bool m_changes = false;
};

class gateway_settings_model : public QObject {
    Q_OBJECT
public:
    explicit gateway_settings_model(recorder_session& session, QObject* parent = nullptr);
    ~gateway_settings_model() override;

    bool busy() const { return m_busy; }
    // Checks the settings (a failed check says so and sends nothing), then
    // writes them (a job). False when nothing was started.
    bool configure(const gateway_settings& settings);
    bool holds_pause() const { return m_pause.held(); }

    // The window closes: a write under way keeps going, its pause ends.
    void finish();

signals:
    void busy_changed(bool busy);
    // A pause of supervision taken or ended for the write.
    void pause_held(bool held);
    // The job has ended and its message was shown; status 0 on success.
    void configured(int status);

private:
    void set_busy(bool busy);

    recorder_session& m_session;
    exchange_pause m_pause;
    bool m_busy = false;
};

} // namespace tessaly
