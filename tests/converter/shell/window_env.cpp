// The environment of the window tests, set before the application object exists: a
// configuration folder and a runtime folder of the test's own (the profile and the
// settings store never touch the user's), and every Qt warning fatal.
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

struct WindowTestEnvironment {
    WindowTestEnvironment()
    {
        char pattern[] = "/tmp/tabulon-window-test-XXXXXX";
        if (const char* dir = mkdtemp(pattern)) {
            const std::string base(dir);
            const std::string config = base + "/config", runtime = base + "/runtime";
            mkdir_p(config);
            mkdir_p(runtime);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        setenv("QT_FATAL_WARNINGS", "1", 1);
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static void mkdir_p(const std::string& path)
    {
        const std::string command = path;
        ::mkdir(command.c_str(), 0700);
    }
};

const WindowTestEnvironment g_environment;

} // namespace
