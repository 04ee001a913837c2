#pragma once
#include <memory>
#include <string>

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace qzn {

// The conversion settings store: one SQLite file with the table Registry of
// text keys and text values. Keys and values only ever reach SQLite as bound
// parameters. Each user opens the store, reads or writes a few keys and drops
// the pointer, which closes the file.
class GuiRegistry {
public:
    // Opens the file read-write, creating it when needed, and makes sure the
    // table exists. Empty when the path is empty or the file is not a usable
    // database.
    static std::shared_ptr<GuiRegistry> Open(const QString& path);

    ~GuiRegistry();
    GuiRegistry(const GuiRegistry&) = delete;
    GuiRegistry& operator=(const GuiRegistry&) = delete;

    // True and the value when the key exists.
    bool GetString(const std::string& key, std::string& value);
    // Inserts the key, or updates it when its value differs.
    void SetString(const std::string& key, const std::string& value);
    // False, out unchanged, when the key is missing or not a whole number.
    bool GetInt(const std::string& key, int& value);
    void SetInt(const std::string& key, int value);

private:
    struct Private;
    explicit GuiRegistry(std::unique_ptr<Private> p);
    std::unique_ptr<Private> m_d;
};

} // namespace qzn
