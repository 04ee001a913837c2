#pragma once
// A file of the fuzzing process's own, for readers that take a path: each input is
// written to it before the reader runs. It lives in a private folder (in /dev/shm
// when there is one, else the temporary folder) that goes when the process ends.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tabulon::fuzz {

// The folder, made at the first call.
const std::string& ScratchFolder();
// Writes the bytes to ScratchFolder()/name and returns the path.
std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

} // namespace tabulon::fuzz
