// Fuzzing entries over the conversion program's shell: the setting-file (".lgs")
// reader and the command-line parser.
#include "shell/command_line.h"
#include "engine/lgs_file.h"
#include "scratch_file.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LgsFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tabulon;
    ChannelSettings channels(3);
    const ChannelSettings before = channels;
    const bool read = ParseLgsBytes(data, static_cast<qint64>(size), channels);
    if (!read && channels.size() != before.size())
        __builtin_trap();  // a refused file leaves the list as it was
    if (read && (channels.size() > kLgsMaxChannels || size < 8))
        __builtin_trap();
    return 0;
}

namespace {

// Files the command lines may name: "@" at the start of an argument stands for
// the folder holding them.
const QString& commandLineFolder()
{
    static const QString folder = [] {
        const QString f = QString::fromStdString(tabulon::fuzz::ScratchFolder()) + QStringLiteral("/cmd");
        QDir().mkpath(f + QStringLiteral("/out"));
        for (const char* name : {"a.dtl", "b.evt", "c.db", "d.lgs", "e.txt", "F.LGS"}) {
            QFile file(f + QLatin1Char('/') + QLatin1String(name));
            if (file.open(QIODevice::WriteOnly))
                file.write("_lgs\0\0\0\0", 8);
        }
        return f;
    }();
    return folder;
}

} // namespace

// The arguments are the input cut at each NUL or line feed (at most 16 of them).
extern "C" int CommandLineFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tabulon;
    QStringList args;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && args.size() < 16; ++i) {
        if (i == size || data[i] == 0 || data[i] == '\n') {
            QString arg = QString::fromUtf8(reinterpret_cast<const char*>(data + start), static_cast<qsizetype>(i - start));
            if (arg.startsWith(QLatin1Char('@')))
                arg.replace(0, 1, commandLineFolder());
            args << arg;
            start = i + 1;
        }
    }
    if (size == 0)
        args.clear();
    const ParsedCommandLine p = ParseCommandLine(args);
    switch (p.kind) {
    case ParsedCommandLine::Kind::Windowed:
        if (!args.isEmpty())
            __builtin_trap();  // only an empty command line opens the window
        break;
    case ParsedCommandLine::Kind::Message:
        if (p.message == 0)
            __builtin_trap();
        break;
    case ParsedCommandLine::Kind::Convert:
        if (p.request.source.isEmpty() || p.request.encoding < 0 || p.request.encoding > 2)
            __builtin_trap();
        break;
    case ParsedCommandLine::Kind::Help:
        break;
    }
    return 0;
}
