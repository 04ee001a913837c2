#pragma once
#include "core/one_based.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The synoptic pages: up to 20 pages, each a background picture with up to 50
// value panels on it, every panel showing one channel of one recorder slot;
// and their definition file "syno.def" (a profile file, Windows-1252, one
// section "PAGE01".."PAGE20" per page). Positions are kept in twips at a fixed
// 15 per pixel, so files stay exchangeable between screens; colours are
// decimal BGR (red 255).
namespace tessaly {

constexpr int kSynoPageCount = 20;
constexpr int kSynoPanelCount = 50;
constexpr int kTwipsPerPixel = 15;
constexpr std::int32_t kSynoDefaultBackColor = 12632256; // light grey, &HC0C0C0
// What syno.def can hold: 20 pages of 7 keys and 50 panels of 5 keys each
// take some 140 KB with every text at its 254 characters; the rest is room
// for comments and lines of the user's own.
constexpr qint64 kSynoDefMaxBytes = qint64(1) << 20;
// A page's picture: an uncompressed picture far larger than the 800 x 600
// the page shows still fits.
constexpr qint64 kSynoPictureMaxBytes = qint64(64) << 20;

struct SynoPanel {
    std::uint8_t recorder = 1; // recorder slot 1..20
    std::uint8_t channel = 1;  // channel 1..16
    std::int16_t top = 0;      // twips
    std::int16_t left = 0;     // twips
    bool visible = false;      // in use
    bool operator==(const SynoPanel&) const = default;
};

struct SynoPage {
    QString imagePath;
    QString pageText;
    std::int16_t textTop = 0;
    std::int16_t textLeft = 0;
    bool textVisible = false;
    one_based<SynoPanel, kSynoPanelCount> panels;
    bool visible = false; // in use
    std::int32_t backColor = kSynoDefaultBackColor;
    bool operator==(const SynoPage&) const = default;
};

using syno_table = one_based<SynoPage, kSynoPageCount>;

void ClearSynoPanel(SynoPanel& panel);
void ClearSynoPage(SynoPage& page);
// Every page cleared, then page 1 in use.
void InitSynoPages(syno_table& pages);

// Reads the file into a fresh table and puts it in place of pages only when
// the file could be read; a missing or unreadable file (not a regular file,
// larger than kSynoDefMaxBytes) and a file with no page section
// "PAGE01".."PAGE20" (no synoptic at all) leave pages as they were and return
// false (error says why; all but a missing file are logged). Inside a
// readable file a value that does not read as its field (not a number, out of
// the field's range, longer than 254 characters) is dropped for its cleared
// value, and a panel naming a recorder slot outside 1..20 or a channel outside
// 1..16 is dropped (left out of use); a section that is no page, a line
// longer than the reader takes and a page picture that is missing or no
// picture file are passed over. Each drop is listed in problems with its
// section and key (the first 20, then a count); the first ones are logged, the
// others counted. Page 1 is in use after a load, whatever the file says.
[[nodiscard]] bool LoadSynoDef(const QString& path, syno_table& pages, QStringList* problems = nullptr,
                               QString* error = nullptr);
// Writes every key of every page into the file: an existing file keeps its
// other lines and the places of its keys; the folder is created when
// missing; the file is written under a temporary name and renamed. False,
// with the reason, on any failure (the file at path is then untouched).
[[nodiscard]] bool SaveSynoDef(const QString& path, const syno_table& pages, QString* error = nullptr);

// The key's value (up to its first NUL, at most 254 characters), or
// fallback when the file, the section or the key is missing.
QString ReadSynoKey(const QString& section, const QString& key, const QString& path, const QString& fallback);

int CountVisibleSynoPages(const syno_table& pages);
// The lowest page number not in use; -1 when all 20 are.
int FirstFreeSynoPage(const syno_table& pages);
// The numbers of the pages in use, in order.
QList<int> VisibleSynoPageNumbers(const syno_table& pages);

// "PAGE01".."PAGE20".
QString SynoSectionName(int page);
// The definition file under the install root: "syno/syno.def".
QString SynoDefPath();

// The program's page table (window thread), and the edit mode set by
// "-editsyno".
syno_table& SynoPages();

} // namespace tessaly
