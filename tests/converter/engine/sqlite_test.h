#pragma once
// The fixture of the SQLite readers' tests.
#include "engine/sqlite_convert.h"
#include "scripted_ui.h"
#include "sqlite_fixture.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tabulon::test {

// A test of the SQLite readers: a folder for its databases, US English dates,
// a scripted interface and the readers.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The database name made in the folder by the SQL text.
    QString Db(const QString& name, const QString& sql)
    {
        const QString path = m_dir.filePath(name);
        QString error;
        EXPECT_TRUE(RunSqlite(path, sql, &error)) << error.toStdString();
        return path;
    }

    QTemporaryDir m_dir;
    ScriptedConversionUi m_ui;
    DbConverters m_converters;
};

} // namespace tabulon::test
