#pragma once
// Seed inputs of the fuzzing targets, made by the project's own writers and fixture
// generators: the libFuzzer corpora (fuzz_seed_gen) and the randomized passes of the
// test suite start from them.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tabulon::fuzz {

using Seed = std::vector<std::uint8_t>;

// The seeds of a target (dtl, evt, xlsx, xls, cfb, lgs, excel_csv, command_line, conf_ini,
// modbus, ftp_listing, discovery, data_files, sqlite, config_files, firmware, settings_files);
// none for an unknown name.
std::vector<Seed> SeedsOf(std::string_view target);

} // namespace tabulon::fuzz
