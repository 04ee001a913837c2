#pragma once
#include <atomic>

// A critical message of a logging category (qCCritical, qCritical) fails the
// test that was running, from whatever thread it came, unless the test
// announced it with expected_critical.
namespace tessaly::testing {

void install_critical_check();

// While it lives, up to count critical messages are expected and do not fail
// the test; seen() tells how many came.
class expected_critical {
public:
    explicit expected_critical(int count = 1);
    ~expected_critical();
    expected_critical(const expected_critical&) = delete;
    expected_critical& operator=(const expected_critical&) = delete;
    int seen() const;
};

} // namespace tessaly::testing
