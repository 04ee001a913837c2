/*
 * Writes and reads the Pelion configuration block: section headers from "[FWV]" to "[COMM]", each
 * followed by its value lines, with tables written as rows of fields each ended by ";".
 * WritePelionConfigSections puts the sections in a fixed order, adds the radio tables only when
 * the gateway option is set and the slave table only when the Modbus master option is set, and
 * uses the firmware version to pick the serial-number form and whether channel rows carry column
 * 20. ReadPelionConfigSections walks the lines, checks every table row with the valid* helpers
 * before reading its fields, and keeps a bit set of the required sections it has met. Serial
 * numbers in later rows are read with the version held at the time, so "[FWV]" has to come before
 * the rows it governs. LeftOutRowsText turns the rows the reader passed over into a message.
 */
#include "data_files/Pelion_Config_Sections.h"

#include "core/Global_Helpers.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"

#include <array>
#include <bit>

namespace tessaly {

namespace {

// The "1"/"0" form that isFlag and flagValue read back.
QString flag(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// Serial numbers and identifiers: decimal of 8 digits when bit 11 of the
// firmware version is set, else hexadecimal.
QString serialText(std::int32_t value, std::int16_t version)
{
    // 2048 is bit 11; with it set, 1234 is written "00001234", otherwise in hexadecimal.
    if (version & 2048)
        return QString::number(value).rightJustified(8, QLatin1Char('0'));
    return ToHex(value);
}
// Reads back what serialText wrote, using the same version bit; decimal text that does not convert
// gives 0.
std::int32_t serialValue(const QString& text, std::int16_t version)
{
    const QString t = text.trimmed();
    if (version & 2048) {
        bool ok = false;
        const long long v = t.toLongLong(&ok);
        return ok ? static_cast<std::int32_t>(v) : 0;
    }
    return HexToLong(t);
}

// Each field is followed by ";", so {"1", "a"} gives "1;a;", and a split row has a last part that
// field() cleans.
QString row(const QStringList& fields)
{
    QString r;
    for (const QString& f : fields) {
        r += f;
        r += QLatin1Char(';');
    }
    return r;
}

// Any number is accepted as a flag, not only 0 or 1; flagValue treats every nonzero value, such as
// "2", as set.
bool isFlag(const QString& t)
{
    float v = 0;
    return ParseSingle(t, v);
}
bool flagValue(const QString& t)
{
    float v = 0;
    return ParseSingle(t, v) && v != 0;
}
bool isByte(const QString& t)
{
    std::uint8_t b = 0;
    return ParseByte(t, b);
}
bool isSingle(const QString& t)
{
    float v = 0;
    return ParseSingle(t, v);
}
bool isInt16(const QString& t)
{
    std::int16_t v = 0;
    return ParseInt16(t, v);
}
// Returns keep when t does not convert, so readers can keep the record's value.
std::uint8_t byteOf(const QString& t, std::uint8_t keep)
{
    std::uint8_t b = keep;
    (void)ParseByte(t, b); // a field that does not convert keeps the value given
    return b;
}
// Field n (from 1), empty when absent; a trailing ";" of the last part is dropped.
QString field(const QStringList& f, int n)
{
    if (n > f.size())
        return QString();
    QString v = f[n - 1];
    if (n == f.size() && v.endsWith(QLatin1Char(';')))
        v.chop(1);
    return v;
}
// A section header ("[CFGV]"), also behind the letter E.
bool isSectionHeader(const QString& line)
{
    return line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1String("E["));
}

// One of the block's own headers, also behind the letter E.
bool isBlockHeader(QString line)
{
    // Only one leading E is removed, and the comparison is exact, so a header followed by blanks
    // is not a block header.
    if (line.startsWith(QLatin1Char('E')))
        line.remove(0, 1);
    static const QStringList headers{
        QStringLiteral("[FWV]"),   QStringLiteral("[NBV]"),   QStringLiteral("[PENR]"),    QStringLiteral("[S/N]"),
        QStringLiteral("[OPT]"),   QStringLiteral("[CFGGW]"), QStringLiteral("[CFGRF]"),   QStringLiteral("[CFGMBUS]"),
        QStringLiteral("[CFGV]"),  QStringLiteral("[CFGR]"),  QStringLiteral("[ETL]"),     QStringLiteral("[COMM]")};
    return headers.contains(line);
}

// Field 1 as a table index 1..16, or 0.
int indexOf(const QString& t)
{
    // A byte of 0 or above 16 gives 0, which the table readers take as a row they cannot place.
    std::uint8_t b = 0;
    if (!ParseByte(t, b) || b < 1 || b > 16)
        return 0;
    return b;
}

bool validOption(const QStringList& f)
{
    // Five parts at least: the sixth field (Modbus master) may be missing or blank.
    if (f.size() < 5 || f[0].isEmpty() || !isByte(field(f, 1)))
        return false;
    for (int i = 2; i <= 5; ++i)
        if (!isFlag(field(f, i)))
            return false;
    const QString f6 = field(f, 6).trimmed();
    return f6.isEmpty() || isFlag(f6);
}
bool validGateway(const QStringList& f)
{
    return f.size() >= 5 && !f[0].isEmpty() && isByte(field(f, 1)) && isByte(field(f, 4));
}
bool validModule(const QStringList& f)
{
    // The battery may carry digit groups, so it is checked with ParseGroupedSingle; the text of
    // field 5 and the serial of field 7 are not checked.
    float b = 0;
    return f.size() >= 7 && !f[0].isEmpty() && isByte(field(f, 2)) && isByte(field(f, 3)) && isByte(field(f, 6))
           && ParseGroupedSingle(field(f, 4), b);
}
bool validSlave(const QStringList& f)
{
    return f.size() >= 4 && !f[0].isEmpty() && isByte(field(f, 2)) && isInt16(field(f, 3)) && isByte(field(f, 4));
}
bool validChannel(const QStringList& f)
{
    // Field 19 (the serial) is not checked, and column 20 is optional.
    if (f.size() < 19 || f[0].isEmpty())
        return false;
    for (int c : {3, 4, 9, 13, 15, 16, 17, 18})
        if (!isByte(field(f, c)))
            return false;
    // Sensor and unit codes are written plus one: 0 is no code.
    std::uint8_t nature = 0, unit = 0;
    // A sensor or unit field of 0 would read back as 255, so 0 is refused.
    if (!ParseByte(field(f, 8), nature) || nature < 1 || !ParseByte(field(f, 9), unit) || unit < 1)
        return false;
    for (int c : {5, 6, 10, 11, 12})
        if (!isSingle(field(f, c)))
            return false;
    std::int16_t tempo = 0;
    // Checked as a 16-bit number but held to 0..255, because readChannel stores it through byteOf.
    if (!ParseInt16(field(f, 7), tempo) || tempo < 0 || tempo > 255)
        return false;
    return isInt16(field(f, 14));
}

// The row passed validChannel: the fields parsed here convert.
void readChannel(const QStringList& f, ChannelRecord& c, int major, std::int16_t version)
{
    // Only "1" makes a channel or its alarm valid: "2", which isFlag would take, reads as off
    // here.
    c.Nom = field(f, 2).trimmed();
    c.Valide = field(f, 3).trimmed() == QLatin1String("1");
    c.AlarmeValide = field(f, 4).trimmed() == QLatin1String("1");
    (void)ParseSingle(field(f, 5), c.SeuilBas);
    (void)ParseSingle(field(f, 6), c.SeuilHaut);
    c.TempoAlarme = byteOf(field(f, 7), c.TempoAlarme);
    // Undoes the writer's plus one: field "3" gives code 2.
    c.NatureCapteur = static_cast<std::uint8_t>(byteOf(field(f, 8), 1) - 1);
    c.CodeUnite = static_cast<std::uint8_t>(byteOf(field(f, 9), 1) - 1);
    (void)ParseSingle(field(f, 10), c.Offset);
    (void)ParseSingle(field(f, 11), c.EchelleBasse);
    (void)ParseSingle(field(f, 12), c.EchelleHaute);
    c.EtorNeutAlarme = byteOf(field(f, 13), c.EtorNeutAlarme);
    (void)ParseInt16(field(f, 14), c.TempoRappel);
    c.SortieAlarme = byteOf(field(f, 15), c.SortieAlarme);
    c.AdrSource = byteOf(field(f, 16), c.AdrSource);
    c.EntreeSource = byteOf(field(f, 17), c.EntreeSource);
    c.OptionVoie = byteOf(field(f, 18), c.OptionVoie);
    c.IdSource = serialValue(field(f, 19), version);
    const QString col20 = field(f, 20).trimmed();
    // Column 20 counts only under major firmware 6; otherwise, or when blank, the value is 0.
    c.EtorNeutEnreg = (major == 6 && !col20.isEmpty()) ? byteOf(col20, 0) : 0;
}

// A channel whose row cannot be read: the settings of a channel never set
// up, and nothing of what the record held.
void clearChannel(ChannelRecord& c)
{
    // Also clears what ClearChannelConfig leaves, so no value of the channel shown before stays
    // behind.
    ClearChannelConfig(c);
    c.Nom.clear();
    c.Offset = 0;
    c.TempoRappel = 60;
    c.SortieAlarme = 2;
    c.AdrSource = 0;
    c.EntreeSource = 0;
    c.OptionVoie = 0;
    c.IdSource = 0;
    c.EtorNeutEnreg = 0;
}

} // namespace

QString PelionFirmwareText(const LoggerRecord& record)
{
    const ModelType t = model_of(record);
    // For these two models a record without a version text gets "V6.0", so the file always names a
    // firmware.
    if (record.VersionText.isEmpty() && (t == ModelType::PelionSorvexN || t == ModelType::PelionDunmarkN))
        return QStringLiteral("V6.0");
    return record.VersionText;
}

bool WritePelionConfigSections(text_writer& out, const LoggerRecord& r, const pelion_tables& tables)
{
    // Refused before any line is written: the reader would refuse a count above 16 as well.
    if (r.NbVoies > kMaxChannels) {
        out.fail(QStringLiteral("channel count %1 above 16").arg(r.NbVoies));
        return false;
    }
    // The version the reader will see: it picks the serial form and column 20.
    const QString firmware = PelionFirmwareText(r);
    const std::int16_t version = ParseVersion(firmware);
    // The major version is the high byte of the parsed version.
    const int major = (version >> 8) & 0xFF;

    out.line(QStringLiteral("[FWV]"));
    out.line(firmware); // written even when empty: the reader always takes this line
    out.line(QStringLiteral("[NBV]"));
    out.line(IntText(r.NbVoies));
    out.line(QStringLiteral("[PENR]"));
    out.line(IntText(r.Periode));
    out.line(QStringLiteral("[S/N]"));
    out.line(r.NumSerie);
    out.line(QStringLiteral("[OPT]"));
    // Print on the fly is written as set only when a printer is fitted; the reader sets
    // PrinterFitted from option code 2.
    out.line(row({IntText(r.OptionCode), flag(r.OptPasserelle), flag(r.PrinterFitted && r.PrintOnTheFly),
                  flag(r.OptRappelAlarme), flag(r.Buzzer), flag(r.OptModbusMaitre)}));
    if (r.OptPasserelle) {
        out.line(QStringLiteral("[CFGGW]"));
        // Every gateway row is written, used or not, because the reader takes up to kMaxRfGateways
        // rows.
        for (int g = 1; g <= kMaxRfGateways; ++g) {
            const RfGateway& gw = tables.RfGateways(g);
            out.line(row({IntText(gw.Canal), gw.PanId, gw.ExtPanId, IntText(gw.NbModules), gw.VersionPasserelle}));
        }
        out.line(QStringLiteral("[CFGRF]"));
        for (int m = 1; m <= kMaxRfModules; ++m) {
            const RfModule& mod = tables.RfModules(m);
            // The battery without digit groups: read right under any regional settings.
            out.line(row({IntText(m), IntText(mod.Adresse), IntText(mod.Modele), SingleText(std::nearbyint(mod.Batterie)),
                          mod.Texte.isEmpty() ? QStringLiteral("0.0") : mod.Texte, IntText(mod.SortieAlarme),
                          serialText(mod.NumSerieRf, version)}));
        }
    }
    if (r.OptModbusMaitre) {
        out.line(QStringLiteral("[CFGMBUS]"));
        for (int s = 1; s <= kMaxMbSlaves; ++s) {
            const MbSlave& sl = tables.MbSlaves(s);
            out.line(row({IntText(s), IntText(sl.Adresse), IntText(sl.CodeEsclave), IntText(sl.SortieAlarme)}));
        }
    }
    out.line(QStringLiteral("[CFGV]"));
    // Rows only for channels 1..NbVoies, and the reader takes exactly that many lines.
    for (int n = 1; n <= r.NbVoies; ++n) {
        const ChannelRecord& c = r.Voies(n);
        QStringList f{IntText(n), c.Nom.trimmed(), flag(c.Valide), flag(c.AlarmeValide), SingleText(c.SeuilBas),
                      SingleText(c.SeuilHaut), IntText(c.TempoAlarme), IntText(c.NatureCapteur + 1),
                      IntText(c.CodeUnite + 1), SingleText(c.Offset), SingleText(c.EchelleBasse),
                      SingleText(c.EchelleHaute), IntText(c.EtorNeutAlarme), IntText(c.TempoRappel), IntText(c.SortieAlarme),
                      IntText(c.AdrSource), IntText(c.EntreeSource), IntText(c.OptionVoie), serialText(c.IdSource, version)};
        // The reader takes column 20 whenever the major firmware is 6.
        if (major == 6)
            f.append(IntText(c.EtorNeutEnreg));
        out.line(row(f));
    }
    out.line(QStringLiteral("[CFGR]"));
    QStringList relays;
    // All kMaxChannels relay codes, whatever the channel count: the reader requires each of them.
    for (int i = 1; i <= kMaxChannels; ++i)
        relays.append(IntText(r.Relais(i)));
    out.line(row(relays));
    out.line(QStringLiteral("[ETL]"));
    out.line(r.Entete1.trimmed());
    out.line(r.Entete2.trimmed());
    // "[COMM]" ends the block; the reader takes the line after it, if any, as the comment.
    out.line(QStringLiteral("[COMM]"));
    return !out.failed();
}

file_result ReadPelionConfigSections(line_reader& in, LoggerRecord& r, pelion_tables& tables, invalid_rows rows,
                                     QList<left_out_row>* leftOutRows)
{
    QList<left_out_row> leftOut;
    const auto corrupted = [](const QString& why, file_damage damage = file_damage::unreadable_line) {
        return file_result::failure(why, damage);
    };
    // The sections every block holds; the block is whole only when each was read.
    enum : unsigned { FWV = 1, NBV = 2, PENR = 4, SN = 8, OPT = 16, CFGV = 32, CFGR = 64, ETL = 128 };
    unsigned seen = 0;
    QString line;
    bool first = true;
    bool sawComm = false;
    // One of the block's headers was read: the file is of this kind.
    bool sawSection = false;
    // Lines that match no header, blank ones among them, are passed over.
    while (in.next(line)) {
        // "E[CFGV]" is read as "[CFGV]"; the E is removed before any comparison.
        if (line.startsWith(QLatin1Char('E')))
            line.remove(0, 1);
        first = false;
        sawSection = sawSection || isBlockHeader(line);
        QString value;
        // False only at the end of the file: every caller turns that into damage.
        const auto takeValue = [&](QString& v) {
            if (!in.next(v))
                return false;
            return true;
        };
        if (line == QLatin1String("[FWV]")) {
            if (!in.peek(value))
                return corrupted(QStringLiteral("no firmware line"));
            // A record without a version text may be written without its
            // line: the next section's header then stands here.
            if (isBlockHeader(value))
                value.clear();
            else
                (void)in.next(value);
            r.VersionText = value;
            r.Version = ParseVersion(value);
            seen |= FWV;
        } else if (line == QLatin1String("[NBV]")) {
            // A count no file can hold (2147483647, text) is damage wherever it stands.
            std::uint8_t n = 0;
            // ParseByte refuses anything past 255, and counts 17..255 are refused next, so
            // r.NbVoies stays within 0..16.
            if (!takeValue(value) || !ParseByte(value, n))
                return corrupted(QStringLiteral("unreadable channel count \"%1\"").arg(value.left(40)));
            if (n > kMaxChannels)
                return corrupted(QStringLiteral("channel count %1 above 16").arg(n));
            r.NbVoies = n;
            seen |= NBV;
        } else if (line == QLatin1String("[PENR]")) {
            if (!takeValue(value) || !ParseByte(value, r.Periode))
                return corrupted(QStringLiteral("unreadable recording period \"%1\"").arg(value.left(40)));
            seen |= PENR;
        } else if (line == QLatin1String("[S/N]")) {
            if (!takeValue(value))
                return corrupted(QStringLiteral("no serial number line"));
            r.NumSerie = value;
            seen |= SN;
        } else if (line == QLatin1String("[OPT]")) {
            if (!takeValue(value))
                return corrupted(QStringLiteral("no option line"));
            // At most seven parts: anything past field 6 stays in the seventh and is not read.
            const QStringList f = SplitMax(value, QLatin1Char(';'), 7);
            if (!validOption(f))
                return corrupted(QStringLiteral("invalid option row"));
            (void)ParseByte(field(f, 1).trimmed(), r.OptionCode); // validated by validOption
            r.OptPasserelle = flagValue(field(f, 2));
            // The print-on-the-fly flag counts only with option code 2; with any other code it is
            // cleared.
            r.PrintOnTheFly = r.OptionCode == 2 ? flagValue(field(f, 3)) : false;
            r.OptRappelAlarme = flagValue(field(f, 4));
            r.Buzzer = flagValue(field(f, 5));
            // A blank sixth field leaves the record's Modbus master flag as it was.
            if (!field(f, 6).trimmed().isEmpty())
                r.OptModbusMaitre = flagValue(field(f, 6));
            r.PrinterFitted = r.OptionCode == 2;
            seen |= OPT;
        } else if (line == QLatin1String("[CFGGW]")) {
            // The count starts at zero and grows only for gateways whose channel is not 0.
            r.NbPasserelles = 0;
            bool modulesNext = false;
            for (int g = 1; g <= kMaxRfGateways; ++g) {
                if (!in.next(value))
                    return corrupted(QStringLiteral("file ends in the gateway rows"), file_damage::ends_early);
                // The modules' header has already been consumed here, so line is set to it below
                // and the "[CFGRF]" branch that follows takes the modules.
                if (value == QLatin1String("[CFGRF]")) {
                    modulesNext = true;
                    break;
                }
                const QStringList f = SplitMax(value, QLatin1Char(';'), 6);
                if (!validGateway(f))
                    return corrupted(QStringLiteral("invalid gateway row"));
                RfGateway& gw = tables.RfGateways(g);
                gw.Adresse = static_cast<std::uint8_t>(g);
                // Fields validated by validGateway.
                (void)ParseByte(field(f, 1), gw.Canal);
                gw.PanId = field(f, 2).trimmed();
                gw.ExtPanId = field(f, 3).trimmed();
                (void)ParseByte(field(f, 4), gw.NbModules);
                gw.VersionPasserelle = field(f, 5).trimmed();
                if (gw.Canal != 0)
                    ++r.NbPasserelles;
            }
            if (modulesNext)
                line = QStringLiteral("[CFGRF]");
        }
        // A separate if, not an else: it picks up the header that the gateway rows ended on.
        if (line == QLatin1String("[CFGRF]")) {
            // Module rows up to the one of module 16 (16 rows at most; a
            // section header ends them early).
            int count = 0;
            for (int k = 1; k <= kMaxRfModules; ++k) {
                // A peek, so a header that ends the rows stays for the outer loop to read.
                if (!in.peek(value))
                    return corrupted(QStringLiteral("file ends in the module rows"), file_damage::ends_early);
                const QStringList f = SplitMax(value, QLatin1Char(';'), 8);
                const int m = validModule(f) ? indexOf(field(f, 1)) : 0;
                if (m == 0) {
                    // When refusing, a header that ends the table before module 16 fails too, as
                    // any row that cannot be placed does.
                    if (rows == invalid_rows::refuse)
                        return corrupted(QStringLiteral("invalid module row %1").arg(k));
                    if (isSectionHeader(value))
                        break;
                    (void)in.next(value);
                    // A row that names its module leaves that module out.
                    if (const int named = indexOf(field(f, 1)))
                        tables.RfModules(named).Adresse = 0;
                    leftOut.append({left_out_row::module, k, value});
                    continue;
                }
                (void)in.next(value);
                RfModule& mod = tables.RfModules(m); // fields validated by validModule
                (void)ParseByte(field(f, 2), mod.Adresse);
                // An address of 0 marks an unused module: its other fields keep their values and
                // it is not counted.
                if (mod.Adresse != 0) {
                    ++count;
                    (void)ParseByte(field(f, 3), mod.Modele);
                    (void)ParseGroupedSingle(field(f, 4), mod.Batterie);
                    mod.Texte = field(f, 5);
                    (void)ParseByte(field(f, 6), mod.SortieAlarme);
                    mod.NumSerieRf = serialValue(field(f, 7), r.Version);
                }
                // The row of module 16 ends the table even when rows before it were missing: rows
                // for 1, 2, 3 and 16 take four lines.
                if (m == kMaxRfModules)
                    break;
            }
            r.NbModulesRf = static_cast<std::uint8_t>(count);
            // Decided from module 1's serial only.
            if (tables.RfModules(1).NumSerieRf == 0)
                r.AdressageModules = 1;
        } else if (line == QLatin1String("[CFGMBUS]")) {
            // Slave rows up to the one of slave 16, as the module rows.
            int count = 0;
            for (int k = 1; k <= kMaxMbSlaves; ++k) {
                if (!in.peek(value))
                    return corrupted(QStringLiteral("file ends in the slave rows"), file_damage::ends_early);
                const QStringList f = SplitMax(value, QLatin1Char(';'), 5);
                const int s = validSlave(f) ? indexOf(field(f, 1)) : 0;
                if (s == 0) {
                    if (rows == invalid_rows::refuse)
                        return corrupted(QStringLiteral("invalid slave row %1").arg(k));
                    if (isSectionHeader(value))
                        break;
                    (void)in.next(value);
                    if (const int named = indexOf(field(f, 1)))
                        tables.MbSlaves(named).Adresse = 0;
                    leftOut.append({left_out_row::slave, k, value});
                    continue;
                }
                (void)in.next(value);
                MbSlave& sl = tables.MbSlaves(s); // fields validated by validSlave
                (void)ParseByte(field(f, 2), sl.Adresse);
                if (sl.Adresse != 0) {
                    ++count;
                    (void)ParseInt16(field(f, 3), sl.CodeEsclave);
                    (void)ParseByte(field(f, 4), sl.SortieAlarme);
                }
                if (s == kMaxMbSlaves)
                    break;
            }
            r.NbEsclavesMb = static_cast<std::uint8_t>(count);
        } else if (line == QLatin1String("[CFGV]")) {
            // Taken from the version set by "[FWV]", or the record's own when that section comes
            // later.
            const int major = (r.Version >> 8) & 0xFF;
            // Each channel takes the one row that names it; a row that
            // cannot be read, or names a channel another row filled, is
            // passed over (and told), and a channel no row filled takes the
            // settings of a channel never set up, never what was shown before.
            std::array<bool, kMaxChannels + 1> filled{};
            // Exactly NbVoies lines are taken, without peeking, so a header met here is left out
            // as a row; the count is the one read from "[NBV]" if it came first.
            for (int k = 1; k <= r.NbVoies; ++k) {
                if (!in.next(value))
                    return corrupted(QStringLiteral("file ends in the channel rows"), file_damage::ends_early);
                const QStringList f = SplitMax(value, QLatin1Char(';'), 20);
                const int n = validChannel(f) ? indexOf(field(f, 1)) : 0;
                // Example: with two rows naming channel 3 the second is left out, and the channel
                // that got no row is cleared below.
                if (n == 0 || n > r.NbVoies || filled[static_cast<std::size_t>(n)]) {
                    leftOut.append({left_out_row::channel, k, value});
                    continue;
                }
                readChannel(f, r.Voies(n), major, r.Version);
                filled[static_cast<std::size_t>(n)] = true;
            }
            for (int n = 1; n <= r.NbVoies; ++n)
                if (!filled[static_cast<std::size_t>(n)])
                    clearChannel(r.Voies(n));
            seen |= CFGV;
        } else if (line == QLatin1String("[CFGR]")) {
            if (!in.next(value))
                return corrupted(QStringLiteral("no relay row"));
            // At most 17 parts, so field 16 keeps no text of a seventeenth; each of the 16 codes
            // has to convert.
            const QStringList f = SplitMax(value, QLatin1Char(';'), kMaxChannels + 1);
            for (int i = 1; i <= kMaxChannels; ++i)
                if (i > f.size() || !ParseByte(field(f, i), r.Relais(i)))
                    return corrupted(QStringLiteral("invalid relay code %1").arg(i));
            seen |= CFGR;
        } else if (line == QLatin1String("[ETL]")) {
            QString e1, e2;
            if (!in.next(e1) || !in.next(e2))
                return corrupted(QStringLiteral("file ends in the header lines"), file_damage::ends_early);
            // NUL characters become blanks before trimming, so a header line padded with NULs
            // reads as its text.
            r.Entete1 = e1.replace(QChar(0), QLatin1Char(' ')).trimmed();
            r.Entete2 = e2.replace(QChar(0), QLatin1Char(' ')).trimmed();
            seen |= ETL;
        } else if (line == QLatin1String("[COMM]")) {
            sawComm = true;
            break;
        }
    }
    // first stays true only when not one line could be read.
    if (first)
        return corrupted(QStringLiteral("empty file"), file_damage::other_kind);
    // Not one header of the block: a file of another kind, not one cut short.
    if (!sawSection)
        return corrupted(QStringLiteral("no section of the configuration block: it is no file of this kind"),
            file_damage::other_kind);
    // The loop ran to the end of the file without meeting "[COMM]".
    if (!sawComm)
        return corrupted(QStringLiteral("the configuration block has no end"), file_damage::ends_early);
    // The radio and slave tables are optional: a file may leave them out.
    const unsigned needed = FWV | NBV | PENR | SN | OPT | CFGV | CFGR | ETL;
    // Example: a block without "[CFGR]" reports "7 of 8".
    if ((seen & needed) != needed)
        return corrupted(QStringLiteral("the configuration block lacks sections (%1 of %2 read): it is no file of "
                                        "this kind or was cut").arg(std::popcount(seen & needed)).arg(std::popcount(needed)),
                         file_damage::other_kind);
    // The left-out rows are handed over only when the block was read whole.
    if (leftOutRows)
        *leftOutRows = leftOut;
    QString comment;
    // The one line after "[COMM]", when there is one, becomes the comment.
    if (!in.atEnd() && in.next(comment))
        r.Commentaire = comment;
    // Under major firmware 6 the model follows the channel count: 8 or 16, 5, or any other count;
    // other versions leave the model as it was.
    if (((r.Version >> 8) & 0xFF) == 6) {
        if (r.NbVoies == 8 || r.NbVoies == 16)
            set_model(r, ModelType::PelionSorvexN);
        else if (r.NbVoies == 5)
            set_model(r, ModelType::PelionDunmarkN);
        else
            set_model(r, ModelType::Pelion);
    }
    return {};
}

QString LeftOutRowsText(const QList<left_out_row>& rows)
{
    QString text = ResText(3070);
    // Rows longer than 60 characters are cut and followed by "...".
    constexpr qsizetype kShown = 60; // characters of a row shown
    for (const left_out_row& row : rows) {
        // The text line of each row depends on its kind (channel, module or slave) and is filled
        // with the row's position in its table.
        const int kind = row.kind == left_out_row::channel ? 3071 : row.kind == left_out_row::module ? 3072 : 3073;
        text += QLatin1Char('\n') + ResText(kind).arg(row.position)
                + (row.text.size() > kShown ? row.text.left(kShown) + QStringLiteral("...") : row.text);
    }
    return text;
}

} // namespace tessaly
