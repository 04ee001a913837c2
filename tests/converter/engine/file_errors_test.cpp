// Why a file operation failed, from the system's error number to the text the user
// reads: each cause gets the closest text of the program.
#include "engine/conversion_context.h"
#include "engine/engine_texts.h"
#include "scripted_ui.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace tabulon;

// Each errno is wrapped by FileErrorFromErrno and reported through FileError, and it must yield
// exactly one console line with its expected text. Several errnos share a text, such as ENOENT and
// ENOTDIR. EIO has no closer text and falls to the generic one.
TEST(FileErrors, EachErrnoGetsItsText)
{
    const struct { int error; const char* text; } cases[] = {
        {ENOENT, "System cannot find the path specified."},
        {ENOTDIR, "System cannot find the path specified."},
        {EACCES, "You do not have sufficient privileges to access the destination file."},
        {EROFS, "You do not have sufficient privileges to access the destination file."},
        {EISDIR, "The file is currently opened, or a folder with the same name already exists."},
        {EEXIST, "Unable to create directory or file."},
        {ENOSPC, "There is not enough space on the disk."},
        {EDQUOT, "There is not enough space on the disk."},
        {EFBIG, "The file is too large for the destination file system."},
        {EPERM, "Permission denied."},
        {EIO, "Unknown error"},
    };
    for (const auto& c : cases) {
        // A fresh UI and context per case keep lines from earlier cases out of the one-line check,
        // and streaming the errno names the failing case.
        ScriptedConversionUi ui;
        ConversionContext ctx = MakeContext(ui);
        ctx.FileError(FileErrorFromErrno(c.error));
        ASSERT_EQ(ui.consoleLines.size(), 1u) << c.error;
        EXPECT_EQ(ui.consoleLines[0], QString::fromUtf8(c.text)) << c.error;
    }
}
