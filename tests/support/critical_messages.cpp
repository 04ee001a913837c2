/*
 * Turns every Qt critical message into a gtest failure unless an expected_critical object has
 * granted an allowance, and passes every message on to the handler installed before.
 * install_critical_check must run first. expected_critical sets the shared atomic counters that
 * the handler decrements and counts.
 */
#include "critical_messages.h"

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace tessaly::testing {

namespace {
std::atomic<int> g_allowed{0};
std::atomic<int> g_seen{0};
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtCriticalMsg) {
        int allowed = g_allowed.load();
        // Takes one allowance atomically, so two threads cannot both use the last one. If the
        // exchange fails, allowed is reloaded and the loop retries, stopping at zero.
        while (allowed > 0 && !g_allowed.compare_exchange_weak(allowed, allowed - 1)) {
        }
        if (allowed > 0)
            ++g_seen;
        else
            ADD_FAILURE() << "critical message: " << (context.category ? context.category : "") << ": "
                          << text.toStdString();
    }
    if (g_previous)
        g_previous(type, context, text);
}
} // namespace

void install_critical_check()
{
    g_previous = qInstallMessageHandler(handler);
}

expected_critical::expected_critical(int count)
{
    // This replaces, rather than adds to, any allowance still left.
    g_seen = 0;
    g_allowed = count;
}

expected_critical::~expected_critical()
{
    g_allowed = 0;
}

int expected_critical::seen() const
{
    return g_seen.load();
}

} // namespace tessaly::testing
