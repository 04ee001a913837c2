#pragma once
#include "live/Monitoring.h"
#include "recorder_tools/gateway_settings.h"
#include "recorder_tools/radio_network.h"

#include <QObject>
#include <QStringList>

// The radio tools without their windows. Both address the recorder in
// position 1 of the program's list; their recorder work runs as jobs of the
// recorder session on copies, applied here on the window's thread. Each holds
// one supervision pause from its creation until finish() (its window's close).
namespace tessaly {

class recorder_session;

class network_analysis_model : public QObject {
    Q_OBJECT
public:
    network_analysis_model(recorder_session& session, monitoring_pause pause, QObject* parent = nullptr);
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

    void finish();

signals:
    void lines_changed();
    void busy_changed(bool busy);

private:
    void set_busy(bool busy);
    void network_command(int question, bool open);
    void set_lines(QStringList lines);

    recorder_session& m_session;
    monitoring_pause m_pause;
    QStringList m_lines;
    bool m_busy = false;
};

class gateway_settings_model : public QObject {
    Q_OBJECT
public:
    gateway_settings_model(recorder_session& session, monitoring_pause pause, QObject* parent = nullptr);
    ~gateway_settings_model() override;

    bool busy() const { return m_busy; }
    // Checks the settings (a failed check says so and sends nothing), then
    // writes them (a job). False when nothing was started.
    bool configure(const gateway_settings& settings);

    void finish();

signals:
    void busy_changed(bool busy);
    // The job has ended and its message was shown; status 0 on success.
    void configured(int status);

private:
    recorder_session& m_session;
    monitoring_pause m_pause;
    bool m_busy = false;
};

} // namespace tessaly
