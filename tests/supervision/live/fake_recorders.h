#pragma once
// A recorder model of the tests' own behind the supervision reads: per slot
// (the record's IdSlave), channel values and states, modules, events, and
// whether the link answers at all. Reads run on the session's thread; the
// test sets the model between steps.
#include "live/live_recorder.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessaly::testing {

struct fake_recorders final : live_recorder {
    struct one {
        bool silent = false;
        std::array<float, 17> value{};
        std::array<std::uint8_t, 17> state{};
        std::vector<EventRecord> events;
        std::uint8_t channels = 2;
        std::uint8_t modules = 0;
    };
    std::map<int, one> slot;
    // Every read asked, as "slot:what:index".
    std::vector<std::string> asked;
    // Beside each: whether its requests were sent once.
    std::vector<bool> askedOnce;
    int acknowledged = 0;
    int acknowledgeStatus = 0;
    bool once = false;
    // Called at each read with whether it will go unanswered (the test's
    // clock moves by what the read costs).
    std::function<void(bool silent, bool once)> onRead;

    one& of(const LoggerRecord& r) { return slot[r.IdSlave]; }
    void note(const LoggerRecord& r, const char* what, int i)
    {
        asked.push_back(std::to_string(r.IdSlave) + ":" + what + ":" + std::to_string(i));
        askedOnce.push_back(once);
        if (onRead)
            onRead(of(r).silent, once);
    }
    int read_config(LoggerRecord& r, pelion_tables& t) override
    {
        note(r, "config", 0);
        if (of(r).silent)
            return 15;
        r.NbVoies = of(r).channels;
        r.NbModulesRf = of(r).modules;
        r.OptPasserelle = of(r).modules > 0;
        for (int m = 1; m <= 16; ++m)
            t.RfModules(m).Adresse = static_cast<std::uint8_t>(m);
        return 0;
    }
    int read_value(const LoggerRecord& r, float& v, std::uint8_t c) override
    {
        note(r, "value", c);
        if (of(r).silent)
            return 15;
        v = of(r).value[c];
        return 0;
    }
    int read_state(const LoggerRecord& r, std::uint8_t& s, std::uint8_t c) override
    {
        note(r, "state", c);
        if (of(r).silent)
            return 15;
        s = of(r).state[c];
        return 0;
    }
    module_reading read_module(const LoggerRecord& r, int m) override
    {
        note(r, "module", m);
        module_reading x;
        x.status.fill(of(r).silent ? 15 : 0);
        x.battery = 3000;
        x.communicating = true;
        return x;
    }
    int read_new_events(LoggerRecord& r, std::span<EventRecord> out, std::int16_t& n) override
    {
        note(r, "events", 0);
        n = 0;
        if (of(r).silent)
            return 15;
        const auto& all = of(r).events;
        if (static_cast<std::int16_t>(all.size()) == r.NbAlarmes)
            return 0;
        r.NbAlarmes = static_cast<std::int16_t>(all.size());
        const std::size_t take = std::min(all.size(), out.size());
        for (std::size_t i = 0; i < take; ++i)
            out[i] = all[all.size() - take + i];
        n = static_cast<std::int16_t>(take);
        return 0;
    }
    int acknowledge(const LoggerRecord&) override { return ++acknowledged, acknowledgeStatus; }
    void set_single_attempt(bool single) override { once = single; }
};

} // namespace tessaly::testing
