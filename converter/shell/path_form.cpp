/*
 * Tells whether a path has the absolute form of a Windows path with backslashes or of a POSIX path
 * starting at the root.
 */
#include "path_form.h"

#include <QRegularExpression>

namespace tabulon {

bool IsAbsoluteFilePath(const QString& path)
{
    static const QRegularExpression windows(QStringLiteral(
        R"(^(?:[a-zA-Z]:)?\\(?:[^\\?/*|<>:"]+\\)*[^\\?/*|<>:"]+?.[^.\\?/*|<>:"]+$)"));
    static const QRegularExpression posix(QStringLiteral(R"(^/(?:[^/\x00]+/)*[^/\x00]+$)"));
    return windows.match(path).hasMatch() || posix.match(path).hasMatch();
}

} // namespace tabulon
