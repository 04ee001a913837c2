#include "engine/conversion_ui.h"

#include "engine/conversion_context.h"
#include "engine/engine_texts.h"

#include <cerrno>

namespace tabulon {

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

void ConversionContext::Message(int textId, bool consoleOnly)
{
    m_messages.push_back({textId, consoleOnly});
    if (consoleOnly || Mode() == kModeCommandLine)
        m_ui.ConsoleMessage(textId);
    else
        m_ui.MessageBox(textId, MessageButtons::Ok);
}

void ConversionContext::DetailedMessage(int textId, const QString& detail)
{
    Message(textId);
    if (!detail.isEmpty())
        m_ui.DetailText(detail, Mode() == kModeCommandLine);
}

int FileErrorText(int errorCode)
{
    switch (errorCode) {
    case 3: return text::kPathNotFound;
    case 5: return text::kNoPrivileges;
    case 32: return text::kFileInUse;
    case 82: return text::kCannotCreate;
    case 122: return text::kPermissionDenied;
    default: return text::kUnknownError;
    }
}

void ConversionContext::FileError(int errorCode)
{
    Message(FileErrorText(errorCode));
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
    case ENOSPC:
    case EDQUOT:
    case EEXIST:
        return 82;
    case EPERM:
        return 122;
    default:
        return 0;
    }
}

} // namespace tabulon
