#pragma once
// SQLite log fixtures made with the sqlite3 command-line tool from the panel's
// schemas, and the tool's own CSV export of a table as the peer's view.
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace tabulon::test {

// Runs the SQL text on the database file (made when missing); true on success.
inline bool RunSqlite(const QString& db, const QString& sql, QString* error = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), db});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (error)
        *error = QString::fromUtf8(p.readAllStandardError());
    return ok;
}

// The rows of the query as "sqlite3 -csv" writes them (no header), read as text.
inline QString SqliteCsv(const QString& db, const QString& query)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-readonly"), db, query});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The schemas of the three logs.
inline QString DataLogSchema()
{
    return QStringLiteral("CREATE TABLE data_format(id INTEGER PRIMARY KEY, name TEXT, type TEXT, size INTEGER);\n"
                          "CREATE TABLE data(data_index INTEGER PRIMARY KEY, time TEXT");
}

// event: index, log index, 3 times, 16 watch values (21 columns);
// event_log: index, category, default text, 8 languages (11 columns).
inline QString EventLogSchema()
{
    QString sql = QStringLiteral("CREATE TABLE event(event_index INTEGER PRIMARY KEY, event_log_index INTEGER, "
                                 "[trigger_time@timestamp], [confirm_time@timestamp], [recover_time@timestamp]");
    for (int n = 1; n <= 8; ++n)
        sql += QStringLiteral(", trigger_watch%1").arg(n);
    for (int n = 1; n <= 8; ++n)
        sql += QStringLiteral(", recover_watch%1").arg(n);
    sql += QStringLiteral(");\n"
                          "CREATE TABLE event_log(event_log_index INTEGER, category INTEGER, text");
    for (int n = 1; n <= 8; ++n)
        sql += QStringLiteral(", message%1").arg(n);
    sql += QStringLiteral(");\n");
    return sql;
}

inline QString OpLogDataSchema()
{
    return QStringLiteral("CREATE TABLE data(data_index INTEGER, [time@timestamp], user_name, user_class, "
                          "window_id, object_name, object_comment, action, tag_name, information, ip_address, "
                          "hostname, platform);\n");
}

inline QString OpLogTableSchema()
{
    return QStringLiteral("CREATE TABLE operationlog(id INTEGER, time, time2, user_name, user_class, window_id, "
                          "object_name, object_comment, action, tag_name, information, [Date@timestamp]);\n");
}

// Seconds since 1970 of a UTC time.
inline qint64 Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch();
}

} // namespace tabulon::test
