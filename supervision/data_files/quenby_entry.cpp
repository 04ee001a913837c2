#include "data_files/quenby_entry.h"

namespace tessaly::quenby_entry {

namespace {
file_result notSupported()
{
    return file_result::failure(QStringLiteral("not supported"));
}
} // namespace

file_result OpenConfig(const QString&, LoggerRecord&) { return notSupported(); }
file_result OpenData(const QString&, LoggerRecord&, data_set&) { return notSupported(); }
file_result SaveConfig(const QString&, const LoggerRecord&) { return notSupported(); }
file_result SaveData(const QString&, const LoggerRecord&, const data_set&, double, double) { return notSupported(); }
file_result ImportFolder(const QString&, LoggerRecord&, data_set&) { return notSupported(); }

} // namespace tessaly::quenby_entry
