#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A simulated Talvo recorder on a pseudo-terminal: answers the one-letter
// commands (Q, I, M, J, C, A, S, D) ended by CR, only while the line is set
// to 9600 baud, on a thread of its own. An answer can be made to pause after
// some of its bytes (until the test lets it go on) or to stop there for good,
// so that silences and cut answers reach the program as on a real line.
namespace tessaly::peers {

struct TalvoRecord {
    int temperature = 0; // tenths
    int humidity = 0;    // tenths, model type 7
};

struct TalvoSetup {
    std::string identity = "FRIDGE01";
    std::string version = "8828A"; // "8829..." is the temperature and humidity model
    int period = 600;
    char unit = 'C';
    // The start time stamp as the recorder writes it: hexadecimal high and low parts.
    std::string startHigh = "12";
    std::string startLow = "3456";
    // The count the status line announces (-1: the number of records).
    long long announced = -1;
    std::vector<TalvoRecord> records;
};

// What an answer does after `after` bytes.
enum class TalvoCut { None, Pause, Stop };

struct TalvoAnswerPlan {
    char command = 'D';
    TalvoCut cut = TalvoCut::None;
    std::size_t after = 0;
    int times = 1; // answers it applies to
};

class TalvoSimulator {
public:
    explicit TalvoSimulator(TalvoSetup setup);
    ~TalvoSimulator();
    TalvoSimulator(const TalvoSimulator&) = delete;
    TalvoSimulator& operator=(const TalvoSimulator&) = delete;

    // Opens the pseudo-terminal; returns the path of its serial side.
    std::string start();
    void stop();

    void plan(const TalvoAnswerPlan& p);
    // A paused answer goes on once this returns true (polled by the simulator's thread).
    void setResume(std::function<bool()> resume);

    // Commands received (without their CR), in order.
    std::vector<std::string> commands() const;
    // Receiving a command or sending its answer (not while paused or stopped by a plan).
    bool busy() const { return m_busy.load(); }
    // Milliseconds (real time) since answer bytes last left; very large when none has.
    long long quietMs() const;
    // The answer to a command that the simulator would send.
    std::string answerTo(const std::string& command);
    // Commands ignored because the line was not at 9600 baud.
    int wrongSpeed() const { return m_wrongSpeed.load(); }

private:
    void run();
    void send(const std::string& answer, char command);

    TalvoSetup m_setup;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_commands;
    std::vector<TalvoAnswerPlan> m_plans;
    std::function<bool()> m_resume;
    std::atomic<bool> m_busy{false};
    std::atomic<long long> m_lastWriteMs{-1}; // steady clock, -1 before any
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_wrongSpeed{0};
    int m_master = -1;
    int m_slave = -1;
    struct Thread;
    std::unique_ptr<Thread> m_thread;
};

} // namespace tessaly::peers
