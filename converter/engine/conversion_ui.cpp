#include "conversion_ui.h"

#include "engine_texts.h"
#include "scripted_ui.h"

#include <QTextStream>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace tabulon {

std::atomic<int> g_bMillisecond{1};

bool SameChannelLayout(const ChannelSettings& a, const ChannelSettings& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].WordSize != b[i].WordSize)
            return false;
        if (a[i].Type != b[i].Type && !(a[i].Type >= 7 && b[i].Type >= 7))
            return false;
    }
    return true;
}

DataSeriesDialog::DataSeriesDialog(int channelCount, bool namesGiven)
    : m_channels(static_cast<std::size_t>(channelCount > 0 ? channelCount : 0)), m_namesGiven(namesGiven)
{
}

void DataSeriesDialog::SetChannel(int index, const QString* name, int type, int wordSize)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_channels.size())
        return;
    ChannelSetting& c = m_channels[static_cast<std::size_t>(index)];
    if (m_namesGiven && name)
        c.Name = *name;
    c.Type = type;
    c.WordSize = wordSize;
    if (type == kReal32)
        c.Digits = 3;
}

bool DateIntervalDialog::IsRangeValid() const
{
    const DateYmd s = GetStart();
    const DateYmd e = GetEnd();
    const long long sk = (static_cast<long long>(s.year) * 100 + s.month) * 100 + s.day;
    const long long ek = (static_cast<long long>(e.year) * 100 + e.month) * 100 + e.day;
    return ek >= sk;
}

namespace {

// Headless runs: console lines on standard output, boxes on standard error,
// dialogs confirmed with their defaults.
class DefaultUi final : public ScriptedConversionUi {
public:
    void ConsoleMessage(int textId, const QString& text1, const QString& text2) override
    {
        ScriptedConversionUi::ConsoleMessage(textId, text1, text2);
        consoleIds.clear();
        QTextStream(stdout) << consoleLines.back() << '\n';
        consoleLines.clear();
    }
    MessageAnswer MessageBox(int textId, MessageButtons buttons) override
    {
        QTextStream(stderr) << LoadText(textId) << '\n';
        (void)buttons;
        return MessageAnswer::Ok;
    }
};

DefaultUi& defaultUi()
{
    static DefaultUi ui;
    return ui;
}

std::atomic<ConversionUi*> g_ui{nullptr};

} // namespace

ConversionUi& conversionUi()
{
    ConversionUi* ui = g_ui.load();
    return ui ? *ui : defaultUi();
}

ConversionUi* setConversionUi(ConversionUi* ui)
{
    ConversionUi* previous = g_ui.exchange(ui);
    return previous;
}

void ShowMessage(int textId, ConvertMode mode)
{
    if (mode == kModeCommandLine)
        conversionUi().ConsoleMessage(textId);
    else
        conversionUi().MessageBox(textId, MessageButtons::Ok);
}

void ReportFileError(int errorCode, ConvertMode mode)
{
    int id = text::kUnknownError;
    switch (errorCode) {
    case 3: id = text::kPathNotFound; break;
    case 5: id = text::kNoPrivileges; break;
    case 32: id = text::kFileInUse; break;
    case 82: id = text::kCannotCreate; break;
    case 112: id = text::kDiskFull; break;
    case 122: id = text::kPermissionDenied; break;
    case 223: id = text::kFileTooLarge; break;
    default: break;
    }
    ShowMessage(id, mode);
}

int FileErrorFromErrno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;
    case EACCES:
    case EROFS:
        return 5;
    case EBUSY:
    case EISDIR:
    case ETXTBSY:
        return 32;
    case EEXIST:
        return 82;
    case ENOSPC:
    case EDQUOT:
        return 112;  // ERROR_DISK_FULL
    case EFBIG:
        return 223;  // ERROR_FILE_TOO_LARGE
    case EPERM:
        return 122;
    default:
        return 0;
    }
}

} // namespace tabulon
