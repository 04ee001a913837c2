#pragma once
#include <functional>

// One user operation of the main window at a time (a download flow, an
// opening, a clear): while one runs, the event loop keeps turning, and the
// gate refuses a second. Its observer disables and enables the menus.
namespace tessaly {

class operation_gate {
public:
    // Called with true when an operation starts and false when it ends.
    void set_observer(std::function<void(bool busy)> observer) { m_observer = std::move(observer); }
    bool busy() const { return m_busy; }
    // True when the caller may run; false when another operation runs.
    bool try_enter()
    {
        if (m_busy)
            return false;
        m_busy = true;
        if (m_observer)
            m_observer(true);
        return true;
    }
    void leave()
    {
        if (!m_busy)
            return;
        m_busy = false;
        if (m_observer)
            m_observer(false);
    }

private:
    bool m_busy = false;
    std::function<void(bool)> m_observer;
};

// Holds the gate for a scope when it could enter.
class gate_pass {
public:
    explicit gate_pass(operation_gate& gate) : m_gate(gate), m_entered(gate.try_enter()) {}
    ~gate_pass()
    {
        if (m_entered)
            m_gate.leave();
    }
    gate_pass(const gate_pass&) = delete;
    gate_pass& operator=(const gate_pass&) = delete;
    explicit operator bool() const { return m_entered; }

private:
    operation_gate& m_gate;
    bool m_entered;
};

} // namespace tessaly
