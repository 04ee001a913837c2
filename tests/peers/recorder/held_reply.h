#pragma once
#include "simulated_recorder.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the simulated recorder inside its first request of one function
// until the test releases it: the client is then inside an exchange for as
// long as the test needs, whatever the speed of the machine.
namespace tessaly::peers {

class held_reply {
public:
    // The map whose first request of that function waits for release().
    RegisterMap wrap(RegisterMap map, std::uint8_t function)
    {
        auto inner = map.execute;
        auto state = m_state;
        map.execute = [inner, state, function](RegisterImage& image, const Bytes& pdu) -> std::optional<Bytes> {
            if (!pdu.empty() && pdu[0] == function) {
                std::unique_lock lock(state->mutex);
                if (!state->held) {
                    state->held = true;
                    state->changed.notify_all();
                    state->changed.wait(lock, [&] { return state->released; });
                }
            }
            return inner ? inner(image, pdu) : std::nullopt;
        };
        return map;
    }

    // Waits until the request is held; false after 30 s (a hang).
    bool waitHeld()
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_state->held; });
    }

    void release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

    ~held_reply() { release(); }

private:
    struct state {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<state> m_state = std::make_shared<state>();
};

} // namespace tessaly::peers
