#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The firmware file (".BSA"): Windows-1252 text read field by field, one
// field per record of the transfer. A field ends at a comma or a line end
// (CR LF, LF or CR); a field in double quotes is taken without them and may
// hold commas; blanks before a field and after an unquoted one are skipped;
// blank lines hold no field.
//
// The whole file is read and checked before anything is sent: the
// extension, that it can be read, every field (not empty, a closed quote,
// at most kMaxFirmwareFieldChars characters) and the count of fields (at
// least one, below kMaxFirmwareFields).
namespace tessaly {

constexpr int kMaxFirmwareFieldChars = 148;
constexpr int kMaxFirmwareFields = 32768;
// The largest file that can hold a valid firmware: every field at its
// longest, in quotes, on a line of its own (CR LF). A larger file is refused
// before it is read.
constexpr qint64 kMaxFirmwareFileBytes = qint64(kMaxFirmwareFields - 1) * (kMaxFirmwareFieldChars + 2 + 2);

enum class firmware_fault {
    none,
    extension,       // the name does not end in ".bsa" (any case)
    unreadable,      // the file cannot be opened or read, or is no regular file
    too_large,       // larger than kMaxFirmwareFileBytes
    empty,           // no field at all
    empty_field,     // ",," or "" : a field with nothing to send
    open_quote,      // a quote that no quote closes
    field_too_long,  // more than kMaxFirmwareFieldChars characters
    too_many_fields, // kMaxFirmwareFields fields or more
    frame_too_large, // longer than the recorder's link carries in one request
};

struct firmware_fields {
    QStringList fields;
    firmware_fault fault = firmware_fault::none;
    // The field (from 1) the fault is about, 0 when the fault is the file's.
    int at = 0;
    bool ok() const { return fault == firmware_fault::none; }
};

// True when the name ends in ".bsa", in any case.
bool HasFirmwareExtension(const QString& path);

// Splits the bytes into fields and checks them; stops at the first fault.
firmware_fields ReadFirmwareFields(const QByteArray& bytes);

// The extension, that the path is a regular file of at most
// kMaxFirmwareFileBytes (a pipe or a device is refused without waiting on
// it), the file's bytes, then ReadFirmwareFields.
firmware_fields ReadFirmwareFile(const QString& path);

// The first field (from 1) whose bytes, made even with a NUL, exceed
// largestBytes; 0 when every field fits.
int FirstOversizedField(const QStringList& fields, int largestBytes);

// What a fault means to the user (the string table's text, with the field
// number or the path where it helps).
QString FirmwareFaultText(const firmware_fields& checked, const QString& path);

} // namespace tessaly
