#include "data_files/Import_Export_TALVO.h"

#include "core/IDevices_Models.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/private_profile.h"
#include "platform/paths.h"
#include "platform/progress.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// A number as a text file prints it: the sign position (a blank when
// positive) and a blank behind.
QString printedNumber(long long v)
{
    return (v >= 0 ? QStringLiteral(" ") : QString()) + QString::number(v) + QLatin1Char(' ');
}

file_result failRead(const QString& path, const QString& why, file_damage damage = file_damage::unreadable_line)
{
    return FailedRead("OpenTalvoDataFile", path, why, false, damage);
}

} // namespace

file_result SaveTalvoDataFile(const QString& path, const LoggerRecord& r, const data_set& set, double start,
                              double end)
{
    const bool humidity = model_of(r) == ModelType::TalvoTH;
    text_writer out(path);
    if (out.open()) {
        out.line(QStringLiteral("[Identité du Logger]"));
        out.line(r.Identite);
        out.line(QStringLiteral("[Version du Logger]"));
        out.line(r.VersionText.left(4));
        out.line(QStringLiteral("[Recette]"));
        out.line(printedNumber(1));
        out.line(QStringLiteral("[Période d'enregistrement]"));
        out.line(printedNumber(r.PeriodeTalvo));
        // The record's count, also when the date window leaves rows out.
        out.line(QStringLiteral("[Nombre de mesure]"));
        out.line(SingleText(static_cast<float>(count_of(r.NbMesures, kMaxMeasures))));
        out.line(r.Commentaire.isEmpty() ? QStringLiteral("[Mesures]") : r.Commentaire);
        out.line(humidity ? QStringLiteral("Date heure;Température;Hygrométrie")
                          : QStringLiteral("Date heure;Température"));
        const auto rows = set.MeasureData.first(count_of(r.NbMesures, kMaxMeasures));
        QString line;
        for (const MeasureRecord& m : rows) {
            if (!InDateWindow(m.DateVoie(1), start, end))
                continue;
            line = FileDateText(m.DateVoie(1)) + QLatin1Char(';') + SingleText(m.Valeurs(1).Valeur);
            if (humidity)
                line += QLatin1Char(';') + SingleText(m.Valeurs(2).Valeur);
            out.line(line);
        }
    }
    return FinishSave(out, path, "SaveTalvoDataFile");
}

file_result OpenTalvoDataFile(const QString& path, LoggerRecord& record, data_set& set)
{
    // Twelve lines of head, then a date and one or two values a row.
    constexpr qint64 maxBytes = 12 * (kMaxLineBytes + 2) + qint64(kMaxMeasures) * (kMaxDateBytes + 2 * (kMaxNumberBytes + 1) + 2);
    line_reader in;
    QString why;
    if (!in.open(path, &why, maxBytes))
        return failRead(path, why, in.openDamage());
    QString head[12];
    for (QString& l : head)
        if (!in.next(l))
            return in.tooLong() ? failRead(path, in.tooLongText(), in.stopDamage())
                                : failRead(path, QStringLiteral("the file ends before the measurements"),
                                           file_damage::ends_early);
    // A file's record owes nothing to the record shown before (its counts
    // of alarm events and usage-log entries among them).
    LoggerRecord work;
    const ModelType model = head[3].left(4) == QLatin1String("8829") ? ModelType::TalvoTH : ModelType::TalvoT;
    init_model_defaults(work, model);
    const bool humidity = model == ModelType::TalvoTH;
    work.Identite = head[1];
    work.Entete1 = ModelName(model);
    work.Entete2 = work.Identite;
    if (!ParseInt16(head[7], work.PeriodeTalvo))
        return failRead(path, QStringLiteral("unreadable recording period"));
    // The record's count: a file saved with a date window holds fewer rows.
    // Only a count no record can have is damage.
    float count = 0;
    if (!ParseSingle(head[9], count) || count < 0 || count > kMaxMeasures || count != std::floor(count))
        return failRead(path, QStringLiteral("measurement count \"%1\" outside 0..%2").arg(head[9].left(40)).arg(kMaxMeasures));
    work.Commentaire = head[10] == QLatin1String("[Mesures]") ? QString() : head[10];

    data_set fresh;
    // Room for every line the rest of the file can hold, reserved once.
    fresh.MeasureData.reserve(static_cast<std::size_t>(in.remainingBytes() / 4) + 1);
    MeasureRecord m;
    long long cut = 0;
    QString line;
    auto& progress = platform::progress();
    while (in.next(line)) {
        // Empty lines (a final line end, say) carry no record.
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(';'));
        double date = 0;
        float v1 = 0, v2 = 0;
        if (f.size() < (humidity ? 3 : 2) || !in.dates().read(f[0], date) || !ParseSingle(f[1], v1)
            || (humidity && !ParseSingle(f[2], v2)))
            return failRead(path, QStringLiteral("unreadable measurement line: %1").arg(line));
        m.DateVoie(1) = date;
        m.Valeurs(1).Valeur = v1;
        if (humidity) {
            m.DateVoie(2) = date;
            m.Valeurs(2).Valeur = v2;
        }
        if (!fresh.MeasureData.append(m)) {
            ++cut;
            continue;
        }
        if ((fresh.MeasureData.stored() & 0xFFF) == 0)
            progress.set_percent(in.percent());
    }
    if (in.tooLong())
        return failRead(path, in.tooLongText(), in.stopDamage());
    // A last row cut short would read as a shorter value.
    file_damage kind = file_damage::unknown;
    if (const QString damage = RowsFileDamage(in, &kind); !damage.isEmpty())
        return failRead(path, damage, kind);
    const std::size_t stored = fresh.MeasureData.stored();
    file_result result;
    left_out_entries left;
    left.rowsPast = cut;
    if (cut)
        result.warnings.append(QStringLiteral("%1 measurement lines past %2 left out").arg(cut).arg(kMaxMeasures));
    work.NbMesures = static_cast<float>(stored);
    work.Voies(1).NbMesuresVoie = static_cast<float>(stored);
    if (humidity)
        work.Voies(2).NbMesuresVoie = static_cast<float>(stored);
    record = std::move(work);
    set.swap(fresh);
    LogFileResult("OpenTalvoDataFile", path, result);
    TellLeftOutEntries(left);
    return result;
}

QString RecipeFilePath()
{
    return platform::rootPath(QStringLiteral("recettes.ini"));
}

void DefaultRecipes(recipe_table& recipes, float tref, float z, float tstart)
{
    for (int i = 1; i <= kMaxRecipes; ++i) {
        RecipeRecord& r = recipes(i);
        r.Numero = static_cast<std::uint8_t>(i);
        r.Nom = ResText(2515) + QString::number(i);
        r.Tref = tref;
        r.Z = z;
        r.Tstart = tstart;
    }
}

namespace {

QString RecipeSection(int i)
{
    return QStringLiteral("Recette %1").arg(i);
}

} // namespace

file_result SaveRecipes(const recipe_table& recipes)
{
    private_profile file;
    for (int i = 1; i <= kMaxRecipes; ++i) {
        const RecipeRecord& r = recipes(i);
        file.set_section_lines(RecipeSection(i), {QString::number(r.Numero), r.Nom, SingleText(r.Tref),
                                                  SingleText(r.Z), SingleText(r.Tstart)});
    }
    file_result result;
    QString why;
    if (!file.save(RecipeFilePath(), &why))
        result = file_result::failure(why);
    LogFileResult("SaveRecipes", RecipeFilePath(), result);
    return result;
}

file_result LoadRecipes(recipe_table& recipes)
{
    const QString path = RecipeFilePath();
    private_profile file;
    QString why;
    if (!file.load(path, kRecipeFileMaxBytes, &why)) {
        if (file.state() != profile_state::missing) {
            // The recipes keep their values: a file that cannot be read is
            // passed over, and said in the log.
            WriteLog(QStringLiteral("Recettes : lecture impossible, recettes inchangées : ") + LogOutsideText(why));
            file_result passed;
            passed.warnings << why;
            return passed;
        }
        DefaultRecipes(recipes, 70.0f, 10.0f, 55.0f);
        if (file_result saved = SaveRecipes(recipes); !saved)
            return saved;
        if (!file.load(path, kRecipeFileMaxBytes, &why))
            return file_result::failure(why);
    }
    if (file.cut_lines() > 0)
        WriteLog(QStringLiteral("Recettes : %1 lignes de plus de %2 octets coupées (%3)")
                     .arg(file.cut_lines())
                     .arg(private_profile::kMaxLineBytes)
                     .arg(LogOutsideText(path)));
    // Each recipe is the block under its own header; a short block or a
    // value that does not convert leaves the fields concerned as they were.
    for (int i = 1; i <= kMaxRecipes; ++i) {
        RecipeRecord& r = recipes(i); // a line that does not convert keeps the recipe's value
        const QStringList lines = file.section_lines(RecipeSection(i));
        if (lines.size() > 0)
            (void)ParseByte(lines[0], r.Numero);
        if (lines.size() > 1)
            r.Nom = lines[1];
        if (lines.size() > 2)
            (void)ParseSingle(lines[2], r.Tref);
        if (lines.size() > 3)
            (void)ParseSingle(lines[3], r.Z);
        if (lines.size() > 4)
            (void)ParseSingle(lines[4], r.Tstart);
    }
    return {};
}

} // namespace tessaly
