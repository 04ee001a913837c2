#pragma once
// Imports of another product's exports: its comma-separated event lists and
// data logs (".csv") and its workbooks (".xls", first worksheet). Each import
// reads into fresh arrays and hands them over only when it succeeded.
#include "data_files/file_common.h"

namespace tessaly {

// 1 events read, 2 data read, 0 not importable or failed (detail in status).
std::int16_t OpenUmbrinCsvFile(const QString& path, LoggerRecord& record, data_set& set,
                               file_result* status = nullptr);

// False when the workbook was read, true on failure (detail in status): no
// workbook, a sheet whose cell A1 does not hold "Date", a date that does not
// convert.
[[nodiscard]] bool OpenUmbrinXlsFile(const QString& path, LoggerRecord& record, data_set& set, file_result* status = nullptr);

} // namespace tessaly
