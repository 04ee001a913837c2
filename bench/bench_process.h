#pragma once
// Whole programs run as the benchmarks' sides: each run a process of its own (its
// wall time, CPU time and peak memory are its alone), the sides taken in turn after
// a warm-up round, and the median of each side's rounds kept.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

struct ProcessRun {
    bool ok = false;
    double wall = 0;    // seconds
    double cpu = 0;     // seconds, user and system
    long peakKiB = 0;
};

// Runs the program (argv[0], looked up in PATH) with its standard output in the
// file (none: /dev/null); ok when it exits with 0.
inline ProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& output = {})
{
    ProcessRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::close(fd);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The medians of one side's rounds; ok when every round succeeded.
struct Side {
    bool ok = true;
    double wall = 0;
    double cpu = 0;
    long peakKiB = 0;
};

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs each side once to warm the caches, then rounds of every side in turn;
// the runs of each side, round by round.
inline std::vector<std::vector<ProcessRun>> AlternateRuns(const std::vector<std::function<ProcessRun()>>& sides,
                                                          int rounds)
{
    for (const auto& side : sides)
        side();
    std::vector<std::vector<ProcessRun>> runs(sides.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t s = 0; s < sides.size(); ++s)
            runs[s].push_back(sides[s]());
    return runs;
}

// The medians of each side's runs.
inline std::vector<Side> Medians(const std::vector<std::vector<ProcessRun>>& runs)
{
    std::vector<Side> out;
    for (const auto& side : runs) {
        Side m;
        std::vector<double> wall, cpu, peak;
        for (const ProcessRun& r : side) {
            m.ok = m.ok && r.ok;
            wall.push_back(r.wall);
            cpu.push_back(r.cpu);
            peak.push_back(static_cast<double>(r.peakKiB));
        }
        m.wall = Median(wall);
        m.cpu = Median(cpu);
        m.peakKiB = static_cast<long>(Median(peak));
        out.push_back(m);
    }
    return out;
}

inline std::vector<Side> Alternate(const std::vector<std::function<ProcessRun()>>& sides, int rounds)
{
    return Medians(AlternateRuns(sides, rounds));
}

// The median over the rounds of the ratio of side a's CPU time to side b's in
// the same round (each pair run one after the other).
inline double MedianCpuRatio(const std::vector<ProcessRun>& a, const std::vector<ProcessRun>& b)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i].cpu > 0)
            ratios.push_back(a[i].cpu / b[i].cpu);
    return Median(ratios);
}

// The folder of this program (where the build puts tabulon beside the benchmarks).
inline std::string ProgramFolder()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

} // namespace bench
