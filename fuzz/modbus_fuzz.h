#pragma once
// The MODBUS fuzzing entry's driver, shared with its seed generator: the plan byte's
// requests run over an in-memory serial link whose far end is the function (each
// request frame in, the reply bytes out; nothing: no reply).
#include <QByteArray>

#include <cstdint>
#include <functional>

namespace tabulon::fuzz {

void RunModbusPlan(std::uint8_t plan, const std::function<QByteArray(const QByteArray&)>& farEnd);

} // namespace tabulon::fuzz
