/*
 * Loads and saves the synoptic page table in a profile file, and keeps the program's own copy of
 * that table. LoadSynoDef first checks the file and its section names. It then reads each page
 * section into a fresh table through syno_reader, which falls back to defaults and adds every
 * dropped value to one shared problem list. The caller's table is replaced only once the whole
 * read has ended. SaveSynoDef loads the existing file first so its other lines survive, overwrites
 * every page's keys, then saves. Small helpers name sections, count and list the pages in use, and
 * find a free page.
 */
#include "live/Global_Syno.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Log.h"
#include "core/damage_log.h"
#include "core/private_profile.h"
#include "core/regular_file.h"
#include "live/syno_view.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cmath>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcSyno, "tessaly.live.syno")

namespace tessaly {

namespace {

// A value longer than this is cut by the reader's buffer.
constexpr int kValueChars = private_profile::kDefaultBuffer - 1;
// Large enough to see whether a value was cut.
constexpr int kWholeValue = 1 << 16;

// Builds a panel key from a two-digit panel number and a suffix: panel 3 with "Top" gives
// "PV03Top", and panel 12 with "" gives "PV12", which names the whole panel in a problem line.
QString panelKey(int panel, const char* name)
{
    return QStringLiteral("PV%1%2").arg(panel, 2, 10, QLatin1Char('0')).arg(QLatin1String(name));
}

// A whole number as the file writes it; a decimal one is rounded half to even.
std::optional<long long> readNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    if (ok)
        return n;
    // Whole numbers are parsed as integers first, so large values stay exact. Only then is the
    // text tried as a double, rounded by nearbyint under the default mode: "12.5" gives 12 and
    // "13.5" gives 14. The 4e18 bound keeps the cast below long long's limit of about 9.2e18, and
    // NaN and infinity are refused.
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > 4e18)
        return std::nullopt;
    return static_cast<long long>(std::nearbyint(d));
}

// Reads the keys of one file into a table, noting every value it drops.
class syno_reader {
public:
    syno_reader(const private_profile& profile, QStringList& problems) : m_profile(profile), m_problems(problems) {}

    QString text(const QString& section, const QString& key)
    {
        // Reads the value twice. The first read uses a 64K buffer, only to see whether the default
        // buffer would cut it. The returned value comes from the default-buffer read, so an
        // over-long value is noted and then still used in its cut form.
        const QString whole = m_profile.value(section, key, QString(), kWholeValue);
        if (whole.size() > kValueChars)
            drop(section, key, QStringLiteral("value longer than %1 characters, cut").arg(kValueChars));
        return m_profile.value(section, key, QString());
    }

    // Goes through text, so an over-long flag value is noted as well.
    bool flag(const QString& section, const QString& key) { return ParseBoolText(text(section, key)); }

    // The key's number when it fits [low, high]; fallback otherwise (or when missing).
    template <typename T>
    T number(const QString& section, const QString& key, T fallback, long long low, long long high, bool* bad = nullptr)
    {
        // A missing key gives the fallback silently; only a value that is present but unreadable
        // or out of range is listed.
        if (!m_profile.has_key(section, key))
            return fallback;
        const QString raw = text(section, key);
        const auto n = readNumber(raw);
        // Example: NCh "17" against 1..16 lists "\"17\" is not a number from 1 to 16", sets bad
        // and returns the fallback 1.
        if (!n || *n < low || *n > high) {
            drop(section, key, QStringLiteral("\"%1\" is not a number from %2 to %3").arg(raw).arg(low).arg(high));
            if (bad)
                *bad = true;
            return fallback;
        }
        // Every caller passes T's own limits or narrower ones, so the checked value fits T.
        return static_cast<T>(*n);
    }

    void drop(const QString& section, const QString& key, const QString& why)
    {
        // One problem line per drop, such as "[PAGE02] PV05Top: …".
        m_problems << QStringLiteral("[%1] %2: %3").arg(section, key, why);
    }

private:
    // Both are held by reference: the reader must not outlive the profile or the list it writes
    // into.
    const private_profile& m_profile;
    QStringList& m_problems;
};

void readPage(syno_reader& in, const QString& s, SynoPage& page)
{
    constexpr long long i16min = std::numeric_limits<std::int16_t>::min();
    constexpr long long i16max = std::numeric_limits<std::int16_t>::max();
    constexpr long long i32min = std::numeric_limits<std::int32_t>::min();
    constexpr long long i32max = std::numeric_limits<std::int32_t>::max();
    page.visible = in.flag(s, QStringLiteral("visiblepage"));
    page.imagePath = in.text(s, QStringLiteral("imagepath"));
    page.textVisible = in.flag(s, QStringLiteral("visiblepagetext"));
    page.pageText = in.text(s, QStringLiteral("pagetext"));
    page.textTop = in.number<std::int16_t>(s, QStringLiteral("toptext"), 0, i16min, i16max);
    page.textLeft = in.number<std::int16_t>(s, QStringLiteral("lefttext"), 0, i16min, i16max);
    page.backColor = in.number<std::int32_t>(s, QStringLiteral("backcolor"), kSynoDefaultBackColor, i32min, i32max);
    for (int n = 1; n <= kSynoPanelCount; ++n) {
        SynoPanel& p = page.panels(n);
        // One flag is shared by the slot and the channel, so either one out of range marks the
        // panel.
        bool bad = false;
        // The slot and channel index the recorder table: a panel naming
        // neither a slot 1..20 nor a channel 1..16 is left out of use.
        p.recorder = in.number<std::uint8_t>(s, panelKey(n, "Index"), 1, 1, 20, &bad);
        p.channel = in.number<std::uint8_t>(s, panelKey(n, "NCh"), 1, 1, 16, &bad);
        p.top = in.number<std::int16_t>(s, panelKey(n, "Top"), 0, i16min, i16max);
        p.left = in.number<std::int16_t>(s, panelKey(n, "Left"), 0, i16min, i16max);
        p.visible = in.flag(s, panelKey(n, "Visible"));
        // Only a panel in use is reported and switched off. A panel not in use keeps its fallback
        // slot and channel 1 without a problem line.
        if (bad && p.visible) {
            in.drop(s, panelKey(n, ""), QStringLiteral("panel left out"));
            p.visible = false;
        }
    }
}

QString boolText(bool b)
{
    // Flags are written as "1" and "0".
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void ClearSynoPanel(SynoPanel& panel)
{
    panel = SynoPanel{};
}

void ClearSynoPage(SynoPage& page)
{
    page = SynoPage{};
}

void InitSynoPages(syno_table& pages)
{
    for (SynoPage& p : pages)
        ClearSynoPage(p);
    pages(1).visible = true;
}

bool LoadSynoDef(const QString& path, syno_table& pages, QStringList* problems, QString* error)
{
    private_profile profile;
    QString why;
    // Sets error, writes the reason to the program log and to the Qt category, and returns false;
    // pages are not touched.
    const auto refuse = [&](const QString& reason) {
        if (error)
            *error = reason;
        WriteLog(QStringLiteral("Synoptique : lecture impossible de %1 : %2").arg(path, LogOutsideText(reason)));
        qCWarning(lcSyno) << "cannot read" << path << reason;
        return false;
    };
    if (!profile.load(path, kSynoDefMaxBytes, &why)) {
        // A missing file only sets error and is not logged, so a start without a definition file
        // stays quiet.
        if (profile.state() == profile_state::missing) {
            if (error)
                *error = why;
            return false;
        }
        return refuse(why);
    }
    QStringList dropped;
    // Lines cut by the reader are reported once, as a count.
    if (profile.cut_lines() > 0)
        dropped << QStringLiteral("%1 lines longer than %2 bytes, cut")
                       .arg(profile.cut_lines())
                       .arg(private_profile::kMaxLineBytes);
    bool anyPage = false;
    for (const QString& section : profile.sections()) {
        bool page = false;
        // Section names are matched against PAGE01..PAGE20 ignoring case, so "page03" is a page
        // while "PAGE21" or "Options" is listed as passed over.
        for (int p = 1; p <= kSynoPageCount && !page; ++p)
            page = section.compare(SynoSectionName(p), Qt::CaseInsensitive) == 0;
        anyPage = anyPage || page;
        if (!page)
            dropped << QStringLiteral("[%1]: not a page from %2 to %3, passed over")
                           .arg(section, SynoSectionName(1), SynoSectionName(kSynoPageCount));
    }
    // A file with no page section at all is refused before anything is read into the table.
    if (!anyPage)
        return refuse(QStringLiteral("no page section %1 to %2: not a synoptic definition")
                          .arg(SynoSectionName(1), SynoSectionName(kSynoPageCount)));
    syno_reader in(profile, dropped);
    syno_table fresh;
    // The fresh table starts cleared, so a page absent from the file comes back empty and not in
    // use.
    InitSynoPages(fresh);
    for (int p = 1; p <= kSynoPageCount; ++p)
        readPage(in, SynoSectionName(p), fresh(p));
    // Set after reading, so a file with visiblepage=0 in PAGE01 still shows page 1.
    fresh(1).visible = true;
    for (int p = 1; p <= kSynoPageCount; ++p) {
        const SynoPage& page = fresh(p);
        // Pictures are checked only for pages in use that name one. A bad picture is listed, but
        // its path stays in the table.
        if (!page.visible || page.imagePath.isEmpty())
            continue;
        // The page is shown without it.
        if (const QString problem = RegularFileProblem(SynoPicturePath(page.imagePath), kSynoPictureMaxBytes);
            !problem.isEmpty())
            in.drop(SynoSectionName(p), QStringLiteral("imagepath"), QStringLiteral("picture passed over: ") + problem);
    }
    // The first drops are logged and listed, the others counted.
    constexpr qsizetype kListed = 20;
    damage_log log(QStringLiteral("Synoptique : "));
    QStringList listed;
    for (const QString& d : std::as_const(dropped)) {
        log.add(LogOutsideText(d));
        if (listed.size() < kListed)
            listed << d;
    }
    // Example: 25 problems give 20 listed lines and then "5 more problems".
    if (dropped.size() > listed.size())
        listed << QStringLiteral("%1 more problems").arg(dropped.size() - listed.size());
    if (!dropped.isEmpty())
        qCWarning(lcSyno) << path << dropped.size() << "problems; first:" << dropped.first();
    // The caller's table is replaced only here, after every check has passed.
    pages = std::move(fresh);
    if (problems)
        *problems = listed;
    return true;
}

bool SaveSynoDef(const QString& path, const syno_table& pages, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is made before the file is read or written.
    if (!platform::ensureFolder(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    private_profile profile;
    QString why;
    // The existing file is loaded so its other lines and key order survive. A failed load in any
    // state other than unreadable goes on with the empty profile and writes a new file.
    if (!profile.load(path, kSynoDefMaxBytes, &why) && profile.state() == profile_state::unreadable) {
        // Never replace a file we could not read with one that lost its lines.
        if (error)
            *error = why;
        return false;
    }
    for (int p = 1; p <= kSynoPageCount; ++p) {
        const SynoPage& page = pages(p);
        // Seven page keys, then five keys for each of the 50 panels: 257 keys per section.
        QList<std::pair<QString, QString>> keys = {
            {QStringLiteral("visiblepage"), boolText(page.visible)},
            {QStringLiteral("imagepath"), page.imagePath},
            {QStringLiteral("visiblepagetext"), boolText(page.textVisible)},
            {QStringLiteral("pagetext"), page.pageText},
            {QStringLiteral("toptext"), QString::number(page.textTop)},
            {QStringLiteral("lefttext"), QString::number(page.textLeft)},
            {QStringLiteral("backcolor"), QString::number(page.backColor)},
        };
        for (int n = 1; n <= kSynoPanelCount; ++n) {
            const SynoPanel& pv = page.panels(n);
            keys.append({{panelKey(n, "Index"), QString::number(pv.recorder)},
                         {panelKey(n, "NCh"), QString::number(pv.channel)},
                         {panelKey(n, "Top"), QString::number(pv.top)},
                         {panelKey(n, "Left"), QString::number(pv.left)},
                         {panelKey(n, "Visible"), boolText(pv.visible)}});
        }
        profile.set_values(SynoSectionName(p), keys);
    }
    // A failed save is logged and its reason returned.
    if (!profile.save(path, &why)) {
        WriteLog(QStringLiteral("Synoptique : enregistrement impossible de %1 : %2").arg(path, LogOutsideText(why)));
        if (error)
            *error = why;
        return false;
    }
    return true;
}

QString ReadSynoKey(const QString& section, const QString& key, const QString& path, const QString& fallback)
{
    private_profile profile;
    if (!profile.load(path, kSynoDefMaxBytes))
        return private_profile().value(section, key, fallback);
    return profile.value(section, key, fallback);
}

int CountVisibleSynoPages(const syno_table& pages)
{
    return static_cast<int>(VisibleSynoPageNumbers(pages).size());
}

// Page numbers start at 1, so -1 cannot be taken for a page.
int FirstFreeSynoPage(const syno_table& pages)
{
    for (int p = 1; p <= kSynoPageCount; ++p)
        if (!pages(p).visible)
            return p;
    return -1;
}

QList<int> VisibleSynoPageNumbers(const syno_table& pages)
{
    QList<int> out;
    for (int p = 1; p <= kSynoPageCount; ++p)
        if (pages(p).visible)
            out << p;
    return out;
}

QString SynoSectionName(int page)
{
    // Example: 7 gives "PAGE07".
    return QStringLiteral("PAGE%1").arg(page, 2, 10, QLatin1Char('0'));
}

QString SynoDefPath()
{
    return platform::rootPath(QStringLiteral("syno/syno.def"));
}

syno_table& SynoPages()
{
    // Built on the first call with page 1 in use, then shared by every later caller.
    static syno_table pages = [] {
        syno_table t;
        InitSynoPages(t);
        return t;
    }();
    return pages;
}

} // namespace tessaly
