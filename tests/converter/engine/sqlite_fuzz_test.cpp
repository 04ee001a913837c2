// Damaged SQLite logs of the three kinds through the readers' fuzzing entry, under
// the sanitizers: bytes flipped, files cut, tables dropped, columns missing. Each
// must give a result or a message, never a crash.
#include "sqlite_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" int SqliteFuzzOne(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;
using tabulon::test::RunSqlite;

// Small logs of each kind, each also with one structural fault.
std::vector<Bytes> Seeds(const QTemporaryDir& dir)
{
    QString events = tabulon::test::EventLogSchema();
    events += QStringLiteral("INSERT INTO event_log VALUES(1, 4, 'x', 'M %(WATCH1)d', 'N', '', '', '', '', '', '');\n"
                             "INSERT INTO event VALUES(1, 1, 1700000000.5, 1700000010, 1700000020, 1,2,3,4,5,6,7,8,"
                             "9,10,11,12,13,14,15,16);\n");
    const QString data = QStringLiteral(
        "CREATE TABLE data_format(i, name, type, size); INSERT INTO data_format VALUES(0,'a','INT16',1),"
        "(1,'b','STRING',2),(2,'c','REAL64',4);\nCREATE TABLE data(i INTEGER PRIMARY KEY, t, a, b, c);\n"
        "INSERT INTO data(t,a,b,c) VALUES('1700000000.5', 1, 'xyzw', 2.5), ('1700086400', NULL, NULL, NULL);\n");
    const QString ops = tabulon::test::OpLogDataSchema()
                        + QStringLiteral("INSERT INTO data VALUES(1, 1700000000, 'u', 1, 2, 'o', 'c', 'a', 't', 'i', "
                                         "'ip', 'h', 'p');\n");
    const QString table = tabulon::test::OpLogTableSchema()
                          + QStringLiteral("INSERT INTO operationlog VALUES(1, 1700000000, 0, 'u', 1, 2, 'o', 'c', "
                                           "'a', 't', 'i', 0);\n");
    const QString sqls[] = {
        events,
        data,
        ops,
        table,
        events + QStringLiteral("DROP TABLE event_log;"),
        events + QStringLiteral("ALTER TABLE event DROP COLUMN recover_watch8;"),
        data + QStringLiteral("ALTER TABLE data DROP COLUMN c;"),
        data + QStringLiteral("DROP TABLE data;"),
        ops + QStringLiteral("ALTER TABLE data DROP COLUMN platform;"),
        table + QStringLiteral("ALTER TABLE operationlog DROP COLUMN information;"),
    };
    std::vector<Bytes> seeds;
    int i = 0;
    for (const QString& sql : sqls) {
        const QString path = dir.filePath(QStringLiteral("seed%1.db").arg(i++));
        QString error;
        EXPECT_TRUE(RunSqlite(path, sql, &error)) << error.toStdString();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        seeds.emplace_back(b.begin(), b.end());
    }
    return seeds;
}

} // namespace

TEST(SqliteFuzz, SeedsAndStructuralFaults)
{
    QTemporaryDir dir;
    for (const Bytes& seed : Seeds(dir))
        SqliteFuzzOne(seed.data(), seed.size());
}

TEST(SqliteFuzz, RandomDamage)
{
    QTemporaryDir dir;
    const std::vector<Bytes> seeds = Seeds(dir);
    std::mt19937 rng(20261214);
    for (int i = 0; i < 1500; ++i) {
        Bytes b = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            switch (rng() % 4) {
            case 0:  // anywhere, the header included
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
                break;
            case 1:  // inside the pages (the schema page and the tables' pages)
                if (b.size() > 100)
                    b[100 + rng() % (b.size() - 100)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 2:  // a cut at a page boundary or anywhere
                b.resize(rng() % 2 ? (b.size() / 4096) * 4096 : rng() % (b.size() + 1));
                break;
            default:  // a byte of the schema's text or of the cells near the page ends
                if (b.size() > 4096)
                    b[4096 - 1 - rng() % 600] = static_cast<std::uint8_t>(rng());
                break;
            }
        }
        SqliteFuzzOne(b.data(), b.size());
    }
}
