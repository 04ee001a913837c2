#pragma once
#include <functional>

namespace tessaly {

// Marks a long operation (a recorder exchange, a download, a backup) as
// running for its lifetime. Work handed in meanwhile waits for its end.
class OperationScope {
public:
    OperationScope();
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
};

bool OperationRunning();

// Runs fn from the event loop once no operation is running: never nested
// inside the handler that asked for it, nor inside a running operation. fn
// itself runs as an operation, so work handed in meanwhile waits for its end.
void RunWhenIdle(std::function<void()> fn);

} // namespace tessaly
