#pragma once
// Reads CSV files back with Python's csv module, an independent reader.
#include "python_books.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <vector>

namespace tabulon::test {

using CsvRows = std::vector<QStringList>;

// Rows of every file in order, each file read with the given Python encoding
// ("utf-16", "utf-8-sig", "cp1252"). A failed read ends the calling test.
inline CsvRows ReadCsvWithPython(const QStringList& files, const QString& encoding, bool& ok)
{
    static const char* script = R"(
import csv, json, sys
enc = sys.argv[1]
out = []
for name in sys.argv[2:]:
    with open(name, encoding=enc, newline='') as f:
        out.append([row for row in csv.reader(f)])
sys.stdout.write(json.dumps(out))
)";
    const PythonResult r = RunPython(script, QStringList{encoding} + files, 120000);
    ok = r.ok;
    require_read_back(r);
    CsvRows rows;
    if (!ok)
        return rows;
    const QJsonArray perFile = QJsonDocument::fromJson(r.out.toUtf8()).array();
    for (const auto& f : perFile) {
        for (const auto& r : f.toArray()) {
            QStringList row;
            for (const auto& cell : r.toArray())
                row << cell.toString();
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace tabulon::test
