/*
 * Records each message a conversion raises and passes it to the shell's interface. The console
 * takes it in command-line mode or for console-only messages; otherwise it goes to a message box
 * or a detail text. FileErrorFromErrno maps errno to Windows-style codes, FileErrorText turns
 * those into text numbers, and FileError pairs the reason with a path.
 */
#include "engine/conversion_context.h"

#include "engine/engine_texts.h"

#include <cerrno>

namespace tabulon {

void ConversionContext::Message(int textId, bool consoleOnly)
{
    // The message is recorded before it is shown, so Messages() holds it whatever the interface
    // does.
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

void ConversionContext::TextMessage(int textId, const QString& text)
{
    // Recorded like Message, but shown only as a detail text, never in a message box.
    m_messages.push_back({textId, false});
    QString line = LoadText(textId);
    // Only the first "%s" is replaced. A text without one is shown unchanged, and the argument is
    // dropped.
    const qsizetype at = line.indexOf(QLatin1String("%s"));
    if (at >= 0)
        line.replace(at, 2, text);
    m_ui.DetailText(line, Mode() == kModeCommandLine);
}

int FileErrorText(int errorCode)
{
    switch (errorCode) {
    case 3: return text::kPathNotFound;
    case 5: return text::kNoPrivileges;
    case 32: return text::kFileInUse;
    case 82: return text::kCannotCreate;
    case 112: return text::kDiskFull;
    case 122: return text::kPermissionDenied;
    case 223: return text::kFileTooLarge;
    default: return text::kUnknownError;
    }
}

void ConversionContext::FileError(int errorCode, const QString& path)
{
    const int reason = FileErrorText(errorCode);
    if (path.isEmpty()) {
        Message(reason);
        return;
    }
    // Messages() keeps the reason's number, not the combined path text.
    m_messages.push_back({reason, false});
    if (Mode() == kModeCommandLine)
        m_ui.ConsoleMessage(text::kFileAndReason, path, LoadText(reason));
    else
        m_ui.DetailText(FormatText(text::kFileAndReason, path, LoadText(reason)), false);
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
        // Unmapped values give 0, which FileErrorText turns into kUnknownError. ENOSPC, for
        // example, gives 112, then kDiskFull.
        return 0;
    }
}

} // namespace tabulon
