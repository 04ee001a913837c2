// A full data log (530000 records of 16 channels, version with hundredths) written
// to workbook sheets of 60000 rows through DtlToSheet, as XLSX and as XLS, beside a
// bare libxlsxwriter program writing the same cells in constant-memory mode. Both
// sides get the same log, made once before any run, and decode it in their timed
// loop; each run happens in its own child process (its peak memory is its own), the
// two XLSX sides in pairs, and the median of the pairs' ratios is kept.
#include "bench_report.h"
#include "engine/dtl_to_sheet.h"
#include "platform/book.h"
#include "shell/console_ui.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// 530000 records at 60000 data rows per sheet make nine sheets per workbook: eight full sheets and
// one of 50000 rows.
constexpr int kRecords = 530000;
constexpr int kChannels = 16;
constexpr int kRowsPerSheet = 60000;
constexpr int kPairs = 3;
constexpr uint32_t kStart = 1709625600; // 2024-03-05 08:00:00 as the panel stores it

using clock_source = std::chrono::steady_clock;

// Holds only plain fields, so inChild can send it through a pipe as raw bytes. ok stays 0 on any
// failure, including a child that sends nothing.
struct Figures {
    double seconds = 0;
    long peakMiB = 0;
    double fileMiB = 0;
    int ok = 0;
};

// Appends v little-endian, lowest byte first: v = 258 goes in as 02 01 00 00.
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Channel c of record r: 8 REAL32 channels then 8 INT16 channels.
float realValue(int r, int c)
{
    // Repeats every 1000 records in steps of 0.25, offset by the channel: record 1234, channel 3
    // gives 234 * 0.25 + 3 = 61.5.
    return static_cast<float>((r % 1000) * 0.25 + c);
}
int16_t intValue(int r, int c)
{
    // Stays in -15000..14999 for non-negative r: record 1000, channel 8 gives (7000 + 8) % 30000 -
    // 15000 = -7992.
    return static_cast<int16_t>((r * 7 + c) % 30000 - 15000);
}

std::vector<uint8_t> makeLog()
{
    std::vector<uint8_t> b = {'_', 'd', 't', 'l'};
    put32(b, 0x12000);
    put32(b, 0);
    put32(b, kChannels);
    put32(b, 8 * 2 + 8 * 1);
    for (int c = 0; c < kChannels; ++c) {
        // Two 32-bit words per channel, 128 bytes for 16 channels, which is the 8 * kChannels that
        // the bare side skips.
        put32(b, c < 8 ? 6 : 3);
        put32(b, c < 8 ? 2 : 1);
    }
    // Each record takes 4 + 1 + 8*4 + 8*2 = 53 bytes, the same as 5 + 2*24, so the record loop
    // never reallocates.
    b.reserve(b.size() + size_t{kRecords} * (5 + 2 * 24));
    for (int r = 0; r < kRecords; ++r) {
        put32(b, kStart + static_cast<uint32_t>(r));
        b.push_back(static_cast<uint8_t>(r % 100));
        for (int c = 0; c < kChannels; ++c) {
            if (c < 8) {
                const float f = realValue(r, c);
                uint32_t bits;
                // memcpy takes the float's bit pattern without breaking aliasing rules; put32 then
                // stores it little-endian.
                std::memcpy(&bits, &f, 4);
                put32(b, bits);
            } else {
                const auto v = static_cast<uint16_t>(intValue(r, c));
                b.push_back(static_cast<uint8_t>(v));
                b.push_back(static_cast<uint8_t>(v >> 8));
            }
        }
    }
    return b;
}

long peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is in KiB on Linux, and integer division rounds down to whole MiB.
    return u.ru_maxrss / 1024;
}

// The log both sides convert, made before any run.
const std::vector<uint8_t>& theLog()
{
    // Built on the first call. main calls this before forking, so each child inherits the finished
    // log and no timed section includes building it.
    static const std::vector<uint8_t> log = makeLog();
    return log;
}

Figures throughDtlToSheet(const std::filesystem::path& out)
{
    const std::vector<uint8_t>& log = theLog();
    Figures f;
    const auto t0 = clock_source::now();
    tabulon::platform::BookPtr book = tabulon::platform::CreateBookForFile(out);
    tabulon::DtlConverter converter;
    int rows = 0;
    std::uint16_t all = 0;
    tabulon::ConsoleConversionUi ui;
    tabulon::ConversionContext ctx(ui);
    // save runs only if the conversion succeeded. release runs either way, before the clock stops.
    f.ok = tabulon::DtlToSheet(ctx, converter, log.data(), log.size(), book.get(), rows, "bench", {}, all, 1)
           && book->save(out);
    book->release();
    f.seconds = std::chrono::duration<double>(clock_source::now() - t0).count();
    return f;
}

// The same cells straight through libxlsxwriter: header row, date, time, hundredths
// and 16 values per row, a new sheet every 60000 rows, decoded from the same log.
Figures bareLibxlsxwriter(const std::filesystem::path& out)
{
    const std::vector<uint8_t>& log = theLog();
    Figures f;
    const auto t0 = clock_source::now();
    lxw_workbook_options options{};
    // Constant-memory mode writes each finished row out at once, so rows must come in order, as
    // this loop writes them. zip64 lets the archive grow past 4 GiB.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(out.c_str(), &options);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_font_color(header, 0x800000);
    format_set_align(header, LXW_ALIGN_CENTER);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format_index(date, 14);
    lxw_format* time = workbook_add_format(wb);
    format_set_num_format_index(time, 46);
    lxw_worksheet* ws = nullptr;
    int row = 0;
    int sheet = 0;
    // Matches makeLog's layout: a 20 + 128 = 148-byte header, then 53 bytes per record, so record
    // r starts at 148 + 53 * r.
    const std::size_t header_bytes = 20 + 8 * kChannels;
    const std::size_t record = 5 + 8 * 4 + 8 * 2;
    for (int r = 0; r < kRecords; ++r) {
        // row starts at 1 and reaches 60001 after the 60000th record on a sheet, so the next
        // record opens a new sheet named bench-1, bench-2 and so on.
        if (!ws || row > kRowsPerSheet) {
            const std::string name = sheet == 0 ? "bench" : "bench-" + std::to_string(sheet);
            ws = workbook_add_worksheet(wb, name.c_str());
            ++sheet;
            worksheet_write_string(ws, 0, 0, "Date", header);
            worksheet_write_string(ws, 0, 1, "Time", header);
            worksheet_write_string(ws, 0, 2, "Millisecond", header);
            row = 1;
        }
        const uint8_t* p = log.data() + header_bytes + static_cast<std::size_t>(r) * record;
        uint32_t t;
        std::memcpy(&t, p, 4);
        const int hundredths = p[4];
        p += 5;
        // 25569 is the spreadsheet day number of 1970-01-01. For t = 1709625600, t / 86400 is
        // 19787 in integer division, so day is 45356 and tod is 28800 / 86400 = 0.3333.
        const double day = 25569.0 + t / 86400;
        const double tod = (t % 86400) / 86400.0;
        // The date cell carries the whole timestamp, with hundredths added as milliseconds:
        // hundredths 42 adds 420 / 86400000 of a day.
        worksheet_write_number(ws, row, 0, day + tod + hundredths * 10 / 86400000.0, date);
        worksheet_write_number(ws, row, 1, tod, time);
        worksheet_write_number(ws, row, 2, hundredths * 10, nullptr);
        for (int c = 0; c < kChannels; ++c) {
            double v;
            if (c < 8) {
                float fv;
                std::memcpy(&fv, p, 4);
                p += 4;
                v = fv;
            } else {
                int16_t iv;
                std::memcpy(&iv, p, 2);
                p += 2;
                v = iv;
            }
            worksheet_write_number(ws, row, 3 + c, v, nullptr);
        }
        ++row;
    }
    f.ok = workbook_close(wb) == LXW_NO_ERROR;
    f.seconds = std::chrono::duration<double>(clock_source::now() - t0).count();
    return f;
}

// Runs one measurement in a child process and collects its figures.
template <typename Fn>
Figures inChild(Fn fn, const std::filesystem::path& out)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        // Runs in the child, so the peakMiB below is this run's own peak.
        Figures f = fn(out);
        f.peakMiB = peakMiB();
        std::error_code ec;
        f.fileMiB = static_cast<double>(std::filesystem::file_size(out, ec)) / (1 << 20);
        if (write(pipeFd[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
            _exit(1);
        // _exit skips stdio flushing, so output the parent buffered before the fork is not printed
        // a second time.
        _exit(0);
    }
    // Closing the parent's write end lets read come back short if the child dies without writing;
    // the figures then stay zero and ok reads as a failure.
    close(pipeFd[1]);
    Figures f;
    if (read(pipeFd[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
        f = {};
    close(pipeFd[0]);
    waitpid(pid, nullptr, 0);
    std::error_code ec;
    // Removes the output so the temporary directory holds at most one workbook at a time.
    std::filesystem::remove(out, ec);
    return f;
}

void print(const char* what, const Figures& f)
{
    std::printf("  %-26s %7.2f s   peak %5ld MiB   file %6.1f MiB%s\n", what, f.seconds, f.peakMiB, f.fileMiB,
                f.ok ? "" : "   FAILED");
}

} // namespace

int main()
{
    char pattern[] = "/tmp/bench-workbook-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return 1;
    const std::filesystem::path base(dir);
    theLog();
    std::printf("bench_workbook: %d records x %d channels (+ date, time, ms), sheets of %d rows, %d pairs\n",
                kRecords, kChannels, kRowsPerSheet, kPairs);
    std::vector<double> ratios;
    Figures bare, xlsx;
    bool ok = true;
    for (int i = 0; i < kPairs; ++i) {
        bare = inChild(bareLibxlsxwriter, base / "bare.xlsx");
        xlsx = inChild(throughDtlToSheet, base / "log.xlsx");
        ok = ok && bare.ok && xlsx.ok;
        // A failed bare run has 0 seconds, so its pair adds no ratio rather than dividing by zero.
        if (bare.seconds > 0)
            ratios.push_back(xlsx.seconds / bare.seconds);
        print("bare libxlsxwriter XLSX", bare);
        print("DtlToSheet XLSX", xlsx);
    }
    const Figures xls = inChild(throughDtlToSheet, base / "log.xls");
    print("DtlToSheet XLS", xls);
    std::sort(ratios.begin(), ratios.end());
    // Index size / 2 is the middle of an odd count and the upper middle of an even one; with no
    // ratios the result is 0.
    const double ratio = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    std::printf("  XLSX time ratio to bare libxlsxwriter, median of the pairs: %.3f\n", ratio);
    bench::report_row("workbook XLSX time / bare libxlsxwriter", ratio, 1.0, 1.0);
    // xlsx holds the last pair's figures, so this peak is from that run.
    bench::report_row("workbook XLSX peak MiB", static_cast<double>(xlsx.peakMiB), 0, 100);
    bench::report_row("workbook XLS time / XLSX", xls.seconds, xlsx.seconds, 1.0);
    std::filesystem::remove_all(base);
    return ok && xls.ok ? 0 : 1;
}
