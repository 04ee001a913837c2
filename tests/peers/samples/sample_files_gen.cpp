// Writes the small sample logs of the repository's samples/ folder with the
// test generators: a panel data log (.dtl), an event log (.evt) and a SQLite
// data log (.db, through the sqlite3 tool). Run by samples/make-samples.
#include "dtl_fixture.h"
#include "evt_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A day of a cold room at 15-minute steps: temperature, humidity and the door.
double temperature(int i)
{
    return 3.5 + 1.5 * std::sin(i / 8.0) + (i >= 40 && i < 44 ? 4.0 : 0.0);
}
double humidity(int i)
{
    return 82.0 + 6.0 * std::cos(i / 11.0);
}

bool writeDataLog(const std::string& path)
{
    using namespace dtlfixture;
    DtlBuilder log(0x11100);
    log.names(true).channel(REAL32, 2, "Température").channel(REAL32, 2, "Hygrométrie").channel(UINT16, 1, "Porte");
    for (int i = 0; i < 96; ++i)
        log.record(storedTime(2024, 3, 9, i / 4, (i % 4) * 15, 0), 0,
                   cat({real32(static_cast<float>(temperature(i))), real32(static_cast<float>(humidity(i))),
                        u16(i >= 40 && i < 44 ? 1 : 0)}));
    return log.write(path);
}

bool writeEventLog(const std::string& path)
{
    return evtfixture::sampleLog(evtfixture::kLayoutB, 12).write(path);
}

// The panel's data-log schema (data_format describes the value columns).
bool writeSqliteLog(const std::string& path)
{
    std::remove(path.c_str());
    std::string sql = "CREATE TABLE data_format(id INTEGER PRIMARY KEY, name TEXT, type TEXT, size INTEGER);\n"
                      "CREATE TABLE data(data_index INTEGER PRIMARY KEY, time TEXT, v1, v2, v3);\n"
                      "INSERT INTO data_format VALUES(0,'Température','REAL32',2),(1,'Hygrométrie','REAL32',2),"
                      "(2,'Porte','INT16',1);\n";
    for (int i = 0; i < 96; ++i) {
        char row[160];
        // Seconds since 1970 (UTC) of 2024-03-09, 15 minutes apart.
        std::snprintf(row, sizeof row, "INSERT INTO data(time, v1, v2, v3) VALUES('%lld', %.2f, %.1f, %d);\n",
                      1709942400LL + 900LL * i, temperature(i), humidity(i), i >= 40 && i < 44 ? 1 : 0);
        sql += row;
    }
    const std::string command = "sqlite3 -batch -bail '" + path + "'";
    FILE* p = popen(command.c_str(), "w");
    if (!p)
        return false;
    std::fputs(sql.c_str(), p);
    return pclose(p) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    return logfixture::folderWriterMain(argc, argv, [](const std::string& folder) {
        int failures = 0;
        failures += writeDataLog(folder + "/Temperatures.dtl") ? 0 : 1;
        failures += writeEventLog(folder + "/Evenements.evt") ? 0 : 1;
        failures += writeSqliteLog(folder + "/Donnees.db") ? 0 : 1;
        return failures;
    });
}
