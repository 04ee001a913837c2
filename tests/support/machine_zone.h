#pragma once
// The machine's time zone for the span of a scope: TZ set and the C library
// told (tzset); the zone before is given back at the end. The zones whose
// summer time a recorder's dates must pass through unchanged: the hour it
// skips in spring and the hour it repeats in autumn.
#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QtGlobal>
#include <ctime>

namespace tessaly::testing {

class machine_zone {
public:
    explicit machine_zone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~machine_zone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    machine_zone(const machine_zone&) = delete;
    machine_zone& operator=(const machine_zone&) = delete;

private:
    bool m_had;
    QByteArray m_saved;
};

// A zone with summer time, a clock time its spring change skips and one its
// autumn change repeats (2026).
struct summer_time_zone {
    const char* zone;
    QDate springDay;
    QTime skipped;
    QDate autumnDay;
    QTime repeated;
};
inline const summer_time_zone kSummerTimeZones[] = {
    {"Europe/Paris", QDate(2026, 3, 29), QTime(2, 30), QDate(2026, 10, 25), QTime(2, 30)},
    {"America/New_York", QDate(2026, 3, 8), QTime(2, 30), QDate(2026, 11, 1), QTime(1, 30)},
};

} // namespace tessaly::testing
