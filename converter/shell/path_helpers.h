#pragma once
#include <QString>

namespace tabulon {

// Path helpers of the conversion driver. A path separator is "/" or "\".

// Drops the extension (from a last "." after the first character and after the
// last separator) and appends the given one.
QString ReplaceExtension(const QString& path, const QString& extension);
// The text before the last separator; the whole path when there is none.
QString DirectoryOfPath(const QString& path);
// The text after the last separator; the whole path when there is none.
QString FileNameOfPath(const QString& path);
// The text after the last "." of the file name, upper case; empty without ".".
QString UpperExtension(const QString& path);
// True when the file is absent, or can be opened for reading and writing.
bool IsFileFreeOrAbsent(const QString& path);
// True when, once the allowed characters are removed, none of \ / : * ? " < > |
// is left.
bool HasNoForbiddenNameChars(const QString& text, const QString& allowed);
// Creates every missing level of the folder. True when the last level exists
// afterwards; otherwise errorCode holds the errno of the failed creation.
bool CreateFolderPath(const QString& folder, int* errorCode = nullptr);
// True when the file name begins with its last "." (no name before the
// extension).
bool MergeFileHasNoName(const QString& path);

} // namespace tabulon
