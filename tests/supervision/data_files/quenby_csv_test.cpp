// Imports of the conversion program's CSV files: encodings, quoted fields,
// bad rows, capacity and the configuration keys.
#include "data_files/Import_Export_QUENBY.h"
#include "data_files/converter_csv.h"

#include "platform/clock.h"
#include "platform/text_codec.h"
#include "supervision_fixture.h"

#include <QFile>
#include <QStringEncoder>

namespace tessaly {
namespace {

// Turns a local calendar date and time into the OLE date double that the records store, so that
// expected dates can be compared with EXPECT_DOUBLE_EQ.
double at(int y, int mo, int d, int h, int mi, int s)
{
    return platform::toOleDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// Each test writes its CSV files into the fixture's dir and imports them into set or into a local
// data_set, so rows from one import do not reach another.
class QuenbyCsvTest : public testing::SupervisionTest {
protected:
    // Utf16 and Utf8 get a byte-order mark in write, but Ansi is written as Windows-1252 with no
    // mark, so the importer has to tell the three apart by their first bytes.
    enum class Encoding { Utf16, Utf8, Ansi };

    // Writes the lines (CR LF after each) in an encoding, with its mark.
    QString write(const QString& name, const QStringList& lines, Encoding enc = Encoding::Ansi)
    {
        // Every line ends in CR LF, the last one included; the text is built once and then encoded
        // in the chosen form.
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        QByteArray bytes;
        switch (enc) {
        case Encoding::Utf16: {
            QStringEncoder e(QStringEncoder::Utf16LE);
            // FF FE, the UTF-16 little-endian mark, is put in front of the encoded text by hand.
            bytes = QByteArray("\xFF\xFE") + QByteArray(e(text));
            break;
        }
        case Encoding::Utf8:
            bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
            break;
        case Encoding::Ansi:
            bytes = platform::toWindows1252(text);
            break;
        }
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        // This is EXPECT and not ASSERT because a fatal assertion cannot return from a function
        // that returns a value; if the open fails, the import that follows fails too.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Most tests import into this set; a test that imports several times uses its own data_set so
    // the results do not pile up.
    data_set set;
};

TEST_F(QuenbyCsvTest, SameRowsFromEveryEncodingWithQuotedFields)
{
    // The header comes first. The first data row has a comma and doubled quotes inside a quoted
    // field, the second is category 4 and is dropped, and the third has accented letters that
    // every encoding must carry.
    const QStringList lines{
        QStringLiteral("\"Event\",\"Category\",\"Date\",\"Time\",\"Message\""),
        QStringLiteral("\"0\",\"3\",\"2024/03/15\",\"14:05:00\",\"Door opened, \"\"north\"\" side\""),
        QStringLiteral("\"0\",\"4\",\"2024/03/15\",\"14:06:00\",\"skipped category\""),
        QStringLiteral("\"0\",\"3\",\"2024/03/15\",\"14:07:00\",\"Température élevée\""),
    };
    // Each pass overwrites the same file name and imports into a fresh data_set, so all three
    // encodings must give the same rows.
    for (auto enc : {Encoding::Utf16, Encoding::Utf8, Encoding::Ansi}) {
        data_set s;
        // The third argument is 4, and the two kept rows land in slots 4 and 5; count reports the
        // two rows imported, not a total.
        const csv_import_result r = ImportEventCsv(write(QStringLiteral("e.csv"), lines, enc), s, 4);
        ASSERT_TRUE(r.read);
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.badRows, 0);
        EXPECT_EQ(s.UsageLogData(4).Texte, QStringLiteral("Door opened, \"north\" side"));
        EXPECT_DOUBLE_EQ(s.UsageLogData(4).DateLog, at(2024, 3, 15, 14, 5, 0));
        EXPECT_EQ(s.UsageLogData(5).Texte, QStringLiteral("Température élevée"));
        EXPECT_EQ(s.UsageLogData(3).Texte, QString()); // nothing before first
    }
}

TEST_F(QuenbyCsvTest, DataRowsGoAfterTheCountWithinTheWindow)
{
    const QString path = write(QStringLiteral("V01.csv"),
                               {QStringLiteral("\"Date\",\"Time\",\"Value\",\"Alarm\""),
                                QStringLiteral("\"2024/03/01\",\"12:00:00\",\"-125\",\"0\""),
                                QStringLiteral("\"2024/03/02\",\"00:00:00\",\"250\",\"1\""),
                                QStringLiteral("\"2024/03/02\",\"00:00:01\",\"7\",\"-1\"")},
                               Encoding::Utf16);
    // The start count is 2 on channel 3, so the three rows go to slots 3, 4 and 5, and count
    // reports the new total, 5.
    csv_import_result r = OpenDataCsvFile(path, set, 3, -1, -1, 2);
    ASSERT_TRUE(r.read);
    EXPECT_EQ(r.count, 5);
    // Values are read in tenths, so -125 gives -12.5 and 250 gives 25.0; an alarm field of 0 is
    // false, and both 1 and -1 give true.
    EXPECT_FLOAT_EQ(set.MeasureData(3).Valeurs(3).Valeur, -12.5f);
    EXPECT_FALSE(set.MeasureData(3).Valeurs(3).Alarme);
    EXPECT_TRUE(set.MeasureData(4).Valeurs(3).Alarme);
    EXPECT_TRUE(set.MeasureData(5).Valeurs(3).Alarme);
    EXPECT_DOUBLE_EQ(set.MeasureData(4).DateVoie(3), at(2024, 3, 2, 0, 0, 0));

    data_set windowed;
    // The window runs from 1 March 00:00 to 2 March 00:00 with a start count of 0. The 12:00 row
    // is kept, and so is the row exactly at the end, so the end bound is inclusive.
    r = OpenDataCsvFile(path, windowed, 1, at(2024, 3, 1, 0, 0, 0), at(2024, 3, 2, 0, 0, 0), 0);
    EXPECT_EQ(r.count, 2); // the row one second after the end is left out

    // Each of these is refused with read false: channel 17, a name that does not end in .csv, and
    // a file that does not exist.
    EXPECT_FALSE(OpenDataCsvFile(path, set, 17, -1, -1, 0).read);
    EXPECT_FALSE(OpenDataCsvFile(path + QStringLiteral(".txt"), set, 1, -1, -1, 0).read);
    EXPECT_FALSE(OpenDataCsvFile(dir.path() + QStringLiteral("/missing.csv"), set, 1, -1, -1, 4).read);
}

TEST_F(QuenbyCsvTest, BadRowIsSkippedAndLoggedAndTheCountKept)
{
    const QString path = write(QStringLiteral("V02.csv"),
                               {QStringLiteral("header"), QStringLiteral("\"2024/03/01\",\"12:00:00\",\"10\",\"0\""),
                                QStringLiteral("\"2024/13/01\",\"12:00:00\",\"10\",\"0\""),
                                QStringLiteral("\"2024/03/01\",\"12:01:00\",\"abc\",\"0\""),
                                QStringLiteral("\"2024/03/01\",\"12:02:00\",\"30\""),
                                QStringLiteral(""),
                                QStringLiteral("\"2024/03/01\",\"12:03:00\",\"40\",\"0\"")});
    const csv_import_result r = OpenDataCsvFile(path, set, 2, -1, -1, 0);
    ASSERT_TRUE(r.read);
    EXPECT_EQ(r.count, 2);
    // There are three bad rows, not four, because the empty line is skipped without being counted.
    EXPECT_EQ(r.badRows, 3);
    // The second stored row is the last line, 40 in tenths; the bad rows take no slot.
    EXPECT_FLOAT_EQ(set.MeasureData(2).Valeurs(2).Valeur, 4.0f);
    EXPECT_TRUE(todaysLog().contains("ligne 3 ignor")) << todaysLog().toStdString();
}

TEST_F(QuenbyCsvTest, ImportsStopAtCapacityAndReportTheCut)
{
    QStringList lines{QStringLiteral("header")};
    // Five rows at 12:00 to 12:04, each with the value 773 and a channel field equal to its index.
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral("\"2024/03/01\",\"12:0%1:00\",\"773\",\"%2\"").arg(i).arg(i);
    const QString path = write(QStringLiteral("Alarmes.csv"), lines);
    // There is room for three events only, so the import fills them and sets cut instead of
    // failing.
    one_based_vector<EventRecord> events(3);
    const csv_import_result r = ImportAlarmCsv(path, events, -1, -1);
    EXPECT_EQ(r.count, 3);
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(events(1).Code, 53); // 0x0305: 3 x 16 + 5
    // The channel field counts from zero: field 0 gives Voie 1 and field 2 gives Voie 3.
    EXPECT_EQ(events(1).Voie, 1);
    EXPECT_EQ(events(3).Voie, 3);

    // Four slots with a start count of 2 leave room for rows 3 and 4 only, so count ends at 4 and
    // cut is set.
    set.MeasureData = one_based_vector<MeasureRecord>(4);
    const csv_import_result d = OpenDataCsvFile(path, set, 1, -1, -1, 2);
    EXPECT_EQ(d.count, 4);
    EXPECT_TRUE(d.cut);
}

TEST_F(QuenbyCsvTest, AlarmChannelOutsideTheSixteenIsRefused)
{
    // The upper-case .CSV extension is accepted. The first row (channel field 16) and the second
    // (value 40000) are refused, so the only event kept is the third row, where field 15 gives
    // Voie 16.
    const QString path = write(QStringLiteral("alarmes.CSV"),
                               {QStringLiteral("h"), QStringLiteral("\"2024/03/01\",\"12:00:00\",\"1\",\"16\""),
                                QStringLiteral("\"2024/03/01\",\"12:00:00\",\"40000\",\"0\""),
                                QStringLiteral("\"2024/03/01\",\"12:00:00\",\"-1\",\"15\"")});
    one_based_vector<EventRecord> events(kMaxEvents);
    const csv_import_result r = ImportAlarmCsv(path, events, -1, -1);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.badRows, 2);
    EXPECT_EQ(events(1).Voie, 16);
    EXPECT_EQ(events(1).Code, 16 * 3 + 15);
}

TEST_F(QuenbyCsvTest, ConfigurationKeysFillTheRecord)
{
    // Builds a quoted row of date, time, key and sixteen values. When fewer than sixteen values
    // are given, the rest repeat the first, so {"1","0"} makes channel 1 valid, channel 2 not
    // valid, and channels 3 to 16 valid again.
    auto row = [](const QString& key, const QStringList& values) {
        QStringList f{QStringLiteral("2024/03/01"), QStringLiteral("12:00:00"), key};
        for (int i = 0; i < 16; ++i)
            f << (i < values.size() ? values[i] : values.value(0));
        QStringList quoted;
        // Every field is quoted and any quote inside it is doubled, the same way as the files
        // under test.
        for (const QString& v : f)
            quoted << QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return quoted.join(QLatin1Char(','));
    };
    QStringList names;
    for (int i = 1; i <= 16; ++i)
        names << QStringLiteral(" Cuve, %1 ").arg(i);
    // The last row has only two fields, and the import as a whole still reports read.
    const QString path = write(QStringLiteral("config.csv"),
                               {QStringLiteral("header"), row(QStringLiteral("NbVoiesMax_u16"), {"8"}),
                                row(QStringLiteral("NomVoie_str20"), names),
                                row(QStringLiteral("SeuilBas_s16"), {"-125"}),
                                row(QStringLiteral("NumVersion_u16"), {"515"}),
                                row(QStringLiteral("ValiditeVoie_bit"), {"1", "0"}),
                                row(QStringLiteral("CfgRelais2_u16"), {"2"}),
                                row(QStringLiteral("Entete1_str20"), {"Site \"A\""}),
                                row(QStringLiteral("OptionUSB_bit"), {"1"}), QStringLiteral("\"short\",\"row\"")},
                               Encoding::Utf16);
    LoggerRecord record;
    ASSERT_TRUE(ImportConfigCsv(path, record).read);
    // A configuration import sets the record's model to Quenby.
    EXPECT_EQ(record.Type, ModelType::Quenby);
    EXPECT_EQ(record.NbVoies, 8);
    EXPECT_EQ(record.Voies(16).Nom, QStringLiteral("Cuve, 16"));
    // SeuilBas -125 was repeated for every channel and is read in tenths, so channel 5 holds
    // -12.5.
    EXPECT_FLOAT_EQ(record.Voies(5).SeuilBas, -12.5f);
    EXPECT_EQ(record.Version, 515);
    // 515 is 0x0203, and the expected text shows those two bytes as 2 and 3.
    EXPECT_EQ(record.VersionText, QStringLiteral("V 2.3"));
    EXPECT_TRUE(record.Voies(1).Valide);
    EXPECT_FALSE(record.Voies(2).Valide);
    EXPECT_EQ(record.Relais(2), 2);
    // The quotes inside the header text are dropped, not kept.
    EXPECT_EQ(record.Entete1, QStringLiteral("Site A"));

    // A channel count above 16 is refused and the default kept.
    const QString bad = write(QStringLiteral("config2.csv"), {QStringLiteral("h"), row(QStringLiteral("NbVoiesMax_u16"), {"40"})});
    LoggerRecord other;
    const csv_import_result r = ImportConfigCsv(bad, other);
    // The count of 40 is one bad row, and NbVoies keeps the 16 that a new LoggerRecord starts
    // with.
    EXPECT_EQ(r.badRows, 1);
    EXPECT_EQ(other.NbVoies, 16);
}

TEST(ConverterCsv, ParsesQuotedFieldsAsRfc4180)
{
    QList<QStringList> rows;
    // The input holds a quoted comma, a doubled quote, a CR LF inside quotes, an empty line and a
    // last record with no line end.
    ForEachCsvRecord(QStringLiteral("a,\"b,c\",\"d\"\"e\"\r\n\"multi\r\nline\",x\r\n\r\nlast"),
                     [&](const QStringList& f, int) { rows << f; });
    // There are three records: the empty line yields none, and the unterminated last line still
    // yields one.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"a", "b,c", "d\"e"}));
    EXPECT_EQ(rows[1], (QStringList{"multi\r\nline", "x"}));
    EXPECT_EQ(rows[2], (QStringList{"last"}));
}

} // namespace
} // namespace tessaly
