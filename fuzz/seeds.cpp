/*
 * Each fuzzing target's seed inputs are built here, mostly by running the program's own writers,
 * minizip or SQLite into the scratch folder and reading the file back. Entries whose first input
 * byte picks a kind or parser get that byte put in front of the file's bytes. SeedsOf picks the
 * builders by target name; an unknown name gives no seeds, and so does any builder that came back
 * empty, which fuzz_seed_gen and the test pass both treat as a failure.
 */
#include "seeds.h"

#include "dtl_fixture.h"
#include "evt_fixture.h"
#include "modbus_fuzz.h"
#include "pelion_map.h"
#include "simulated_recorder.h"
#include "platform/book.h"
#include "scratch_file.h"
#include "sqlite_fixture.h"

#include "core/Global_Records.h"
#include "data_files/File_Dispatch.h"
#include "data_files/Import_Export_QUENBY.h"
#include "data_files/Import_Export_TALVO.h"
#include "live/Global_Syno.h"
#include "platform/clock.h"

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include <unzip.h>
#include <zip.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

namespace tabulon::fuzz {

namespace {

// A file that cannot be opened gives an empty seed, which SeedsOf turns into an empty list.
Seed readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Seed(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the view's bytes are kept, with no terminating zero.
Seed bytesOf(std::string_view text)
{
    return Seed(text.begin(), text.end());
}

// A small book of two sheets: texts (accents, a long one), numbers, a date and a time.
Seed smallBook(bool xls)
{
    using namespace platform;
    // The xls and xlsx books get the same content from the same calls.
    BookPtr book = xls ? createXlsBook() : createXlsxBook();
    Format* date = book->addFormat();
    date->setNumFormat(kNumFormatShortDate);
    Font* bold = book->addFont();
    bold->setBold(true);
    Format* header = book->addFormat();
    header->setFont(bold);
    Sheet* s = book->addSheet(L"Données");
    s->writeStr(0, 0, L"Date", header);
    s->writeStr(0, 1, L"Température", header);
    s->writeStr(0, 2, L"Note", header);
    for (int r = 1; r <= 4; ++r) {
        // Rows 1 to 4 hold dates in March (days 1 to 4) at 13:05, with the date format.
        s->writeNum(r, 0, book->datePack(2024, 3, r, 13, 5, 0), date);
        s->writeNum(r, 1, 20.5 + r);
        // Odd rows hold a text with a double quote, even rows a text outside Latin-1.
        s->writeStr(r, 2, r % 2 ? L"a\"b" : L"東京 ok");
    }
    Sheet* t = book->addSheet(L"second");
    t->writeNum(2, 3, -1.25);
    t->writeStr(3, 1, std::wstring(300, L'x'));
    const std::string path = ScratchFolder() + (xls ? "/seed.xls" : "/seed.xlsx");
    // A failed save gives an empty seed.
    if (!book->save(path))
        return {};
    return readFile(path);
}

// The same zip with every entry stored uncompressed, so that the fuzzer sees the XML.
Seed storedCopy(const Seed& book)
{
    // minizip works on files, so the deflated book is written out first.
    const std::string in = ScratchFolder() + "/deflated.xlsx";
    const std::string out = ScratchFolder() + "/stored.xlsx";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(book.data()), static_cast<std::streamsize>(book.size()));
    unzFile src = unzOpen64(in.c_str());
    zipFile dst = zipOpen64(out.c_str(), APPEND_STATUS_CREATE);
    // Every step is chained into good, so the first failure stops the loop and makes the seed
    // empty.
    bool good = src && dst && unzGoToFirstFile(src) == UNZ_OK;
    while (good) {
        char name[512];
        unz_file_info64 info{};
        good = unzGetCurrentFileInfo64(src, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK
               && unzOpenCurrentFile(src) == UNZ_OK;
        // The buffer is sized by the entry header's uncompressed size; a zero size skips the read.
        std::string data(static_cast<size_t>(info.uncompressed_size), '\0');
        good = good && (data.empty() || unzReadCurrentFile(src, data.data(), static_cast<unsigned>(data.size()))
                                            == static_cast<int>(data.size()));
        good = good && unzCloseCurrentFile(src) == UNZ_OK;
        zip_fileinfo zi{};
        // Method 0 and level 0: each entry is stored, not deflated.
        good = good && zipOpenNewFileInZip64(dst, name, &zi, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK
               && zipWriteInFileInZip(dst, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK
               && zipCloseFileInZip(dst) == ZIP_OK;
        // No next entry ends the loop with good still true.
        if (good && unzGoToNextFile(src) != UNZ_OK)
            break;
    }
    if (src)
        unzClose(src);
    if (dst)
        zipClose(dst, nullptr);
    return good ? readFile(out) : Seed{};
}

// A stored book made by hand: the 1904 date system, ISO date cells (one with
// impossible fields) and number cells whose texts are not all numbers.
Seed handBook()
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // One sheet row holds ISO date cells (B1's fields are out of range, C1 a bare time); the other
    // holds number cells with text that is a number, a number followed by letters, a blank and
    // "nan".
    const std::pair<const char*, std::string> entries[] = {
        {"xl/workbook.xml", "<workbook " + ns + "><workbookPr date1904=\"1\"/><sheets><sheet name=\"s\" sheetId=\"1\"/>"
                            "</sheets></workbook>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-09T12:00:00.5Z</v></c>"
         "<c r=\"B1\" t=\"d\"><v>2024-13-45T25:61</v></c><c r=\"C1\" t=\"d\"><v>13:45:30</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>43898.5</v></c><c r=\"B2\"><v>45360abc</v></c><c r=\"C2\"><v> </v></c>"
         "<c r=\"D2\"><v>nan</v></c></row></sheetData></worksheet>"},
    };
    const std::string out = ScratchFolder() + "/hand.xlsx";
    // Only these two entries are written, stored, in array order.
    zipFile dst = zipOpen64(out.c_str(), APPEND_STATUS_CREATE);
    bool good = dst != nullptr;
    for (const auto& [name, data] : entries) {
        zip_fileinfo zi{};
        good = good && zipOpenNewFileInZip64(dst, name, &zi, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK
               && zipWriteInFileInZip(dst, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK
               && zipCloseFileInZip(dst) == ZIP_OK;
    }
    if (dst)
        zipClose(dst, nullptr);
    return good ? readFile(out) : Seed{};
}

// Layout: "_lgs", a 4-byte channel count, then per channel a 2-byte name length, the name, four
// int32 (type, words, digits, 1) and three doubles, all in host byte order; one channel named
// "Level" gives 4+4+2+5+16+24 = 55 bytes.
Seed lgsFile(const std::vector<std::tuple<std::string, std::int32_t, std::int32_t, std::int32_t>>& channels)
{
    Seed b = bytesOf("_lgs");
    auto put = [&b](const void* p, size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    };
    const auto n = static_cast<std::uint32_t>(channels.size());
    put(&n, 4);
    for (const auto& [name, type, words, digits] : channels) {
        const auto len = static_cast<std::uint16_t>(name.size());
        put(&len, 2);
        put(name.data(), name.size());
        const std::int32_t ints[] = {type, words, digits, 1};
        put(ints, sizeof ints);
        const double abc[] = {1.0, 2.0, -3.0};
        put(abc, sizeof abc);
    }
    return b;
}

// A Conf.ini in its fixed line order, Windows-1252, CR LF.
Seed confIni(int devices, bool complete)
{
    std::string t = "[Option]\r\nCUISSON\r\n[Num\xe9ro du port de communication]\r\n3\r\n"
                    "[Adresse Modbus du module]\r\n1\r\n[Couleurs des courbes]\r\n";
    for (int k = 0; k < 16; ++k)
        t += std::to_string(k * 65793) + "\r\n";
    t += "[Visibilit\xe9 des courbes]\r\n";
    for (int k = 0; k < 16; ++k)
        t += k % 3 ? "1\r\n" : "0\r\n";
    t += "[Devices]\r\n";
    for (int i = 1; i <= devices; ++i) {
        const int kind = (i - 1) % 3 + 1;
        t += std::to_string(i) + ";" + std::to_string(kind == 3 ? 8 : 1) + ";S\xe9rie-" + std::to_string(1000 + i) + ";"
             + std::to_string(kind) + ";" + (kind == 1 ? std::to_string(i % 16 + 1) : "0") + ";"
             + (kind == 1 ? "0.0.0.0" : "127.0.0." + std::to_string(i)) + ";" + std::to_string(kind == 1 ? 1 : 502) + "\r\n";
    }
    // The incomplete form ends at the device lines.
    if (complete)
        t += "[Limites Echelles Y]\r\n-40\r\n120\r\n";
    return bytesOf(t);
}

// A settings file made by the program's own writers, behind its kind byte
// (0 syno.def, 1 recettes.ini).
Seed settingsFile(bool synoptic)
{
    using namespace tessaly;
    // The writers take their paths from TESSALY_ROOT, so it points at a scratch folder while they
    // run and is put back after.
    const QString root = QString::fromStdString(ScratchFolder()) + QStringLiteral("/settings_seeds");
    const QByteArray saved = qgetenv("TESSALY_ROOT");
    qputenv("TESSALY_ROOT", QFile::encodeName(root));
    bool ok = false;
    QString path;
    if (synoptic) {
        syno_table pages;
        InitSynoPages(pages);
        pages(1).imagePath = QStringLiteral("C:\\Tessaly\\syno\\plan.bmp");
        pages(1).pageText = QStringLiteral("Chambre froide n\u00b01");
        pages(1).textVisible = true;
        pages(1).backColor = 255;
        pages(3).visible = true;
        for (int n = 1; n <= 3; ++n) {
            SynoPanel& p = pages(1).panels(n);
            p.visible = true;
            p.recorder = static_cast<std::uint8_t>(n);
            p.channel = static_cast<std::uint8_t>(17 - n);
            p.top = static_cast<std::int16_t>(300 * n);
            p.left = static_cast<std::int16_t>(-15 * n);
        }
        path = SynoDefPath();
        ok = SaveSynoDef(path, pages);
    } else {
        recipe_table recipes;
        DefaultRecipes(recipes, 70.0f, 10.0f, 55.0f);
        recipes(2).Nom = QStringLiteral("R\u00f4ti");
        recipes(2).Tref = 121.1f;
        path = RecipeFilePath();
        ok = static_cast<bool>(SaveRecipes(recipes));
    }
    // Unset again if it was unset before, rather than left as an empty value.
    if (saved.isNull())
        qunsetenv("TESSALY_ROOT");
    else
        qputenv("TESSALY_ROOT", saved);
    // The kind byte comes first: 0 for the synoptic file, 1 for recipes.
    Seed seed{static_cast<std::uint8_t>(synoptic ? 0 : 1)};
    // path was taken while the scratch root was set, so it names the file the writer made.
    const Seed body = ok ? readFile(QFile::encodeName(path).toStdString()) : Seed();
    if (body.empty())
        return {};
    seed.insert(seed.end(), body.begin(), body.end());
    return seed;
}

// Arguments joined by one zero byte, none after the last: {"-h"} gives 2 bytes and {"/x", "y"}
// gives 4.
Seed args(std::initializer_list<std::string_view> list)
{
    Seed s;
    for (std::string_view a : list) {
        if (!s.empty())
            s.push_back(0);
        s.insert(s.end(), a.begin(), a.end());
    }
    return s;
}

// The replies of a simulated recorder of the radio-capable family to the plan's
// requests, in the MODBUS entry's chunk form (mode 1: the bytes after the address and
// function, the CRC left to the entry; mode 3: no reply).
Seed modbusSeed(std::uint8_t plan, bool wireless)
{
    using namespace tessaly::peers;
    PelionSetup setup;
    setup.channels = 4;
    setup.wireless = wireless;
    setup.moduleCount = wireless ? 2 : 0;
    // Four channels; the wireless recorder also has two radio modules.
    auto recorder = std::make_shared<PelionRecorder>(setup);
    for (int i = 0; i < 12; ++i) {
        recorder->addMeasure(PelionMeasureRecord(2025, 4, 1 + i, 8, 30, i == 2 ? 0x10 : 0,
                                                 {std::int16_t(i * 10), std::int16_t(-i), 250, -40}, 4));
        recorder->addEvent(PelionEventRecord(2025, 4, 1 + i, 9, 0, static_cast<std::uint8_t>(1 + i % 4), 3));
        recorder->addUsageLine(PelionUsageRecord(2025, 4, 1 + i, 10, 15, "Mise \xe0 l'heure"));
    }
    SimulatedRecorder sim(PelionRecorderMap(recorder));
    Seed seed{plan};
    // The real requests of the plan run against the simulator; each reply is recorded as one chunk
    // of the entry's input form and also returned, so the run goes on as it would against a
    // recorder.
    RunModbusPlan(plan, [&](const QByteArray& frame) {
        const Bytes reply = sim.answer(Bytes(frame.begin(), frame.end()));
        // Mode 3 with length 0 for a reply too short for a head and CRC, too long for the length
        // byte (a 257-byte mode 2 reply stores 255), or a request under two bytes.
        if (reply.size() < 4 || reply.size() > 255 + 2 || frame.size() < 2) {
            seed.insert(seed.end(), {3, 0});
            return QByteArray();
        }
        // An exception reply keeps its own function byte (mode 2).
        const bool sameHead = reply[0] == static_cast<std::uint8_t>(frame[0]) && reply[1] == static_cast<std::uint8_t>(frame[1]);
        // In mode 1 the entry puts back the request's two head bytes, so they are dropped here;
        // the two CRC bytes are dropped in both modes: a 9-byte reply with the same head stores 5
        // bytes.
        const std::size_t skip = sameHead ? 2 : 0;
        seed.push_back(sameHead ? 1 : 2);
        seed.push_back(static_cast<std::uint8_t>(reply.size() - 2 - skip));
        seed.insert(seed.end(), reply.begin() + static_cast<std::ptrdiff_t>(skip), reply.end() - 2);
        return QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<qsizetype>(reply.size()));
    });
    return seed;
}

// The kind byte, then a file from the source tree's test data; a missing file gives an empty seed.
Seed goldenDataFile(std::uint8_t kind, const char* name)
{
    Seed b{kind};
    const Seed file = readFile(std::string(TESSALY_SOURCE_DIR "/tests/data/data_files/") + name);
    if (file.empty())
        return {};
    b.insert(b.end(), file.begin(), file.end());
    return b;
}

// A small SQLite log made from the SQL text with the library itself, in
// 512-byte pages so that a whole log fits the fuzzer's input size.
Seed sqliteLog(const std::string& name, const QString& sql)
{
    // Removed first so SQLite makes a new database instead of opening the last run's file.
    const std::string path = ScratchFolder() + "/" + name;
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    // The page size takes effect because the database is new; a DELETE journal leaves no extra
    // file beside the log.
    const std::string text = "PRAGMA page_size=512; PRAGMA journal_mode=DELETE;\n" + sql.toStdString();
    ok = ok && sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // VACUUM rewrites the file into its final compact form before it is read.
    ok = ok && sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on every path, even when the open failed.
    sqlite3_close(db);
    return ok ? readFile(path) : Seed{};
}

// The four logs a panel writes: data (typed channels, a NULL row), events
// (their text table, a watch value in a message) and the operation log in its
// two table forms.
std::vector<Seed> sqliteSeeds()
{
    using namespace tabulon::test;
    // One message holds a watch placeholder; the second event has a NULL field and a fractional
    // time only in the first.
    QString events = EventLogSchema();
    events += QStringLiteral("INSERT INTO event_log VALUES(1, 4, 'x', 'M %(WATCH1)d', 'N', '', '', '', '', '', '');\n"
                             "INSERT INTO event_log VALUES(2, 3, 'y', 'Porte', 'Door', 'T\u00fcr', '', '', '', '', '');\n"
                             "INSERT INTO event VALUES(1, 1, 1700000000.5, 1700000010, 1700000020, 1,2,3,4,5,6,7,8,"
                             "9,10,11,12,13,14,15,16);\n"
                             "INSERT INTO event VALUES(2, 2, 1700086400, 0, NULL, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0);\n");
    // Four typed channels; the rows include an all-NULL row, a value past the int32 range and
    // -1e300.
    const QString data = QStringLiteral(
        "CREATE TABLE data_format(id INTEGER PRIMARY KEY, name TEXT, type TEXT, size INTEGER);\n"
        "INSERT INTO data_format VALUES(0,'a','INT16',1),(1,'b','STRING',2),(2,'c','REAL64',4),(3,'d','UINT32',2);\n"
        "CREATE TABLE data(data_index INTEGER PRIMARY KEY, time TEXT, a, b, c, d);\n"
        "INSERT INTO data(time,a,b,c,d) VALUES('1700000000.5', 1, 'xyzw', 2.5, 4000000000), "
        "('1700086400', NULL, NULL, NULL, NULL), ('1700090000.25', -3, 'ab', -1e300, 0);\n");
    const QString ops = OpLogDataSchema()
                        + QStringLiteral("INSERT INTO data VALUES(1, 1700000000, 'u', 1, 2, 'o', 'c', 'a', 't', 'i', "
                                         "'ip', 'h', 'p');\nINSERT INTO data VALUES(2, 1700000060.5, 'v\u00e9', 3, 4, "
                                         "'o2', '', 'b', '', 'j', '10.0.0.1', '', '');\n");
    const QString table = OpLogTableSchema()
                          + QStringLiteral("INSERT INTO operationlog VALUES(1, 1700000000, 0, 'u', 1, 2, 'o', 'c', "
                                           "'a', 't', 'i', 0);\nINSERT INTO operationlog VALUES(2, 1700000100, 5, 'w', "
                                           "0, 1, 'o', '', 'x', 'y', 'z', 45000.5);\n");
    // Each log has its own name, so the four files do not overwrite each other in the scratch
    // folder.
    return {sqliteLog("data.db", data), sqliteLog("events.db", events), sqliteLog("ops_data.db", ops),
            sqliteLog("ops_table.db", table)};
}

// A panel recorder's data (.qud) or configuration (.quc) file by the
// program's own writer, with its kind byte.
Seed quenbyFile(std::uint8_t kind, bool data)
{
    using namespace tessaly;
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Quenby);
    r.NbVoies = 2;
    r.VersionText = QStringLiteral("V 2.3");
    r.Commentaire = QStringLiteral("Chambre froide \u00e9t\u00e9");
    data_set set;
    // Measures lie one minute apart (i/1440 of a day): i = 2 is t0 plus two minutes.
    const double t0 = tessaly::platform::toOleDate(QDateTime(QDate(2024, 3, 9), QTime(12, 0)));
    for (int i = 1; i <= 3; ++i) {
        for (int ch = 1; ch <= 2; ++ch) {
            set.MeasureData(i).DateVoie(ch) = t0 + i / 1440.0;
            // Values i*ch - 2.5: i = 3 on channel 2 gives 3.5; the flag is set only on the second
            // measure.
            set.MeasureData(i).Valeurs(ch) = MeasureValue{static_cast<float>(i * ch) - 2.5f, i == 2};
        }
        // After the loop both channels count 3 measures, matching NbMesures.
        r.Voies(1).NbMesuresVoie = r.Voies(2).NbMesuresVoie = static_cast<float>(i);
    }
    r.NbMesures = 3;
    set.EventData(1).DateEvt = t0;
    set.EventData(1).Voie = 1;
    set.EventData(1).Code = 3;
    r.NbAlarmes = 1;
    set.UsageLogData(1).DateLog = t0;
    set.UsageLogData(1).Texte = QStringLiteral("Door opened");
    r.NbLogs = 1;
    const std::string path = ScratchFolder() + (data ? "/seed.qud" : "/seed.quc");
    const bool ok = data ? SaveQuenbyDataFile(QString::fromStdString(path), r, set, -1, -1)
                         : SaveQuenbyConfigFile(QString::fromStdString(path), r);
    if (!ok)
        return {};
    Seed b{kind};
    const Seed file = readFile(path);
    b.insert(b.end(), file.begin(), file.end());
    return b;
}

// A configuration of a model written by the project's own writer, behind
// its kind byte (the N models carry the sections the others leave out).
Seed writtenConfig(std::uint8_t kind, tessaly::ModelType type, const char* ext)
{
    using namespace tessaly;
    LoggerRecord r;
    InitLoggerDefaults(r, type);
    r.VersionText = QStringLiteral("V 6.1");
    r.Commentaire = QStringLiteral("Chambre froide");
    QString path = QString::fromStdString(ScratchFolder() + "/seed_config") + QLatin1String(ext);
    // path goes to the writer as a non-const argument; the file is read from the name asked for.
    const QString written = path;
    if (!SaveFileByExtension(path, r, data_set{}, pelion_tables{}, -1.0, -1.0))
        return {};
    Seed b{kind};
    const Seed file = readFile(written.toStdString());
    b.insert(b.end(), file.begin(), file.end());
    // An empty file gives an empty seed rather than a lone kind byte.
    return file.empty() ? Seed{} : b;
}

} // namespace

std::vector<Seed> SeedsOf(std::string_view target)
{
    std::vector<Seed> seeds;
    if (target == "dtl") {
        // Four versions, with and without names: eight seeds.
        for (std::uint32_t v : {0x10000u, 0x11000u, 0x11100u, 0x12000u})
            for (bool names : {false, true})
                seeds.push_back(dtlfixture::everyTypeLog(v, names, 3).bytes());
    } else if (target == "evt") {
        // Each of the two layouts with six records and with none.
        for (std::uint32_t v : {evtfixture::kLayoutA, evtfixture::kLayoutB}) {
            seeds.push_back(evtfixture::sampleLog(v, 6).bytes());
            seeds.push_back(evtfixture::sampleLog(v, 0).bytes());
        }
    } else if (target == "xlsx") {
        const Seed book = smallBook(false);
        seeds.push_back(book);
        // The same book as the one before it, with stored entries.
        seeds.push_back(storedCopy(book));
        seeds.push_back(handBook());
    } else if (target == "xls" || target == "cfb") {
        // The compound-file entry uses the xls book, itself a compound file.
        seeds.push_back(smallBook(true));
    } else if (target == "lgs") {
        // Tuples are name, type, words, digits; the second seed has an empty name.
        seeds.push_back(lgsFile({{"Level", 0, 1, 0}, {"T\xc3\xa9", 4, 2, 1}, {"Note", 7, 4, 0}}));
        seeds.push_back(lgsFile({{"", 8, 8, 0}, {"x", 9, 2, 0}}));
    } else if (target == "command_line") {
        seeds = {args({"/cu", "/t0", "@/a.dtl", "@/out/B.csv"}), args({"-h"}),
                 args({"/s", "@/d.lgs", "@/a.dtl", "@/out/x.xlsx"}), args({"@/b.evt"}),
                 args({"/c8", "@/a.dtl", "@/out/"}), args({"/ca", "/T1", "@/c.db", "C:\\out\\B\""}),
                 args({"@/a.dtl", "@/out/b.xls"}), args({"/x"})};
    } else if (target == "excel_csv") {
        // Kind byte (0 event log, 1 data log with hundredths, 2 without), then the text.
        const auto text = [](char kind, std::string_view csv) {
            Seed b{static_cast<std::uint8_t>(kind)};
            b.insert(b.end(), csv.begin(), csv.end());
            return b;
        };
        // Event seed: a stray CR, quoted quotes, a blank line, short date and time fields, a
        // newline inside a field; data seeds: one value per channel type, an empty line and an
        // impossible month.
        seeds = {text(0, "2024/03/09 13:05:00\r\r\n\"Event\",\"Category\",\"Date\",\"Time\",\"Message\"\r\n"
                         "\"1\",\"2\",\"2024/03/09\",\"13:05:00\",\"Door \"\"B\"\" open, alarm\"\r\n\r\n"
                         "3,4,2024/3/9,13:6:0,\"two\nlines\"\r\n"),
                 text(1, "\"Date\",\"Time\",\"Millisecond\"\r\n\"2024/03/09\",\"13:05:07\",\"250\",\"1234\",\"12345678\","
                         "\"65535\",\"-2\",\"4294967295\",\"-7\",\"1.5\",\"ab\",\"w\",\"abc\",\"t\"\r\n"),
                 text(2, "Date,Time\n2024/03/09,13:05:07,1,2,3,4,5,6,7.25,x,y,z,q\n,,\n2024/13/01,0:0:0,1,2,3,4,5,6,7,x,y,z,q\n")};
    } else if (target == "modbus") {
        // Plans: whole configuration, measures, events and usage lines, single values,
        // the usage-log download, bare requests; firmware from the plan's upper bits.
        for (std::uint8_t plan : {0 + 8 * 2, 0 + 8 * 1, 1 + 8 * 3, 2 + 8 * 2, 3 + 8 * 4, 4 + 8 * 2, 5 + 8 * 9})
            seeds.push_back(modbusSeed(plan, (plan & 7) == 3 || plan == 0 + 8 * 1));
    } else if (target == "ftp_listing") {
        const auto listing = [](std::uint8_t parser, std::string_view text) {
            Seed b{parser};
            b.insert(b.end(), text.begin(), text.end());
            return b;
        };
        // MLSD: a folder, a current-folder entry, capitalised facts and a blank name; LIST: a
        // total line, a folder, a name with two blanks and a link.
        seeds = {listing(0, "type=file;size=1200;modify=20250301120000; DATA_0001.evt\r\n"
                            "type=dir;modify=20250301120000; sub\r\ntype=cdir; .\r\n"
                            "Type=File;size=3; Donn\xc3\xa9\x65s 2.db\r\ntype=file; \r\n"),
                 listing(1, "total 12\r\n-rw-r--r--   1 owner group     1200 Mar 01 12:00 DATA_0001.evt\r\n"
                            "drwxr-xr-x   2 owner group     4096 Mar 01 12:00 sub\r\n"
                            "-rw-r--r-- 1 o g 5 Jan 01  2024 name with  blanks.db\n"
                            "lrwxrwxrwx 1 o g 5 Jan 01 00:00 link -> target\n")};
    } else if (target == "discovery") {
        // Answers of an address, a zero byte and a name, ended by 0xFF: a name padded with zeros,
        // a repeated address, an IPv6 address and a last unrelated name with no end byte.
        std::string answers = "192.168.1.20";
        answers += std::string("\0", 1) + "VELKASAS DRAV" + std::string(40, '\0') + "\xff";
        answers += "10.0.0.7" + std::string("\0", 1) + "drav velkasas panel\xff";
        answers += "192.168.1.20" + std::string("\0", 1) + "VELKASAS DRAV again\xff";
        answers += "fe80::1" + std::string("\0", 1) + "VELKASAS DRAV\xff";
        answers += "10.0.0.8" + std::string("\0", 1) + "other device";
        seeds = {bytesOf(answers)};
    } else if (target == "data_files") {
        // Kind byte (0 to 8 for .pnc .pnd .pnl .soc .sod .so2 .qvc .qvd .tad), then a golden file;
        // 11 .quc and 12 .qud from the panel's writer, 13 .txt (the small model's text form).
        const char* const golden[] = {"golden.pnc", "golden.pnd", "golden.pnl", "golden.soc", "golden.sod",
                                      "golden.so2", "golden.qvc", "golden.qvd", "golden.tad"};
        // Kinds 0 to 8 follow the golden array's order.
        for (std::uint8_t k = 0; k < 9; ++k)
            seeds.push_back(goldenDataFile(k, golden[k]));
        seeds.push_back(quenbyFile(11, false));
        seeds.push_back(quenbyFile(12, true));
        // Kind 13 reads the same golden.tad as kind 8.
        seeds.push_back(goldenDataFile(13, "golden.tad"));
    } else if (target == "config_files") {
        // Kind byte (0 to 3 for .pnc .soc .qvc .quc, 4 to 7 the same in capitals), then a file.
        seeds = {goldenDataFile(0, "golden.pnc"), goldenDataFile(1, "golden.soc"), goldenDataFile(2, "golden.qvc"),
                 quenbyFile(3, false), writtenConfig(1, tessaly::ModelType::SorvexN, ".soc"),
                 writtenConfig(6, tessaly::ModelType::DunmarkN, ".qvc"),
                 writtenConfig(4, tessaly::ModelType::PelionSorvexN, ".pnc")};
    } else if (target == "firmware") {
        // Quoted fields, stray text after a quote, blank lines, CR, LF and CR LF endings, an
        // unclosed quote, an empty field, a 149-character field (one under the 150 the entry
        // checks) and bytes that are not UTF-8.
        seeds = {bytesOf(":10000000C0E0FF1F,:1000100000000000\r\n:00000001FF\r\n"),
                 bytesOf("\"S0,1\",  S1 ,\"S2\"junk\r\n\r\nS3\nS4\rS5"), bytesOf("A\r\n\"B,C\r\n"),
                 bytesOf("A,,B\r\n"), bytesOf(std::string(149, 'F') + "\r\nG\r\n"),
                 bytesOf("\xe9t\xe9,\x80\r\n")};
    } else if (target == "sqlite") {
        seeds = sqliteSeeds();
    } else if (target == "conf_ini") {
        seeds = {confIni(4, true), confIni(1, false), confIni(0, true)};
    } else if (target == "settings_files") {
        // The third seed is kind 0 with a hand-written page text.
        seeds = {settingsFile(true), settingsFile(false),
                 bytesOf(std::string("\0", 1)
                         + "[PAGE21]\r\nvisiblepage=1\r\n[page02]\r\nvisiblepage=1\r\nPV01Index=21\r\n"
                           "PV01Visible=1\r\nbackcolor=1e99\r\n")};
    }
    // A seed that could not be made is a fault of the generator.
    for (const Seed& s : seeds) {
        // One failed builder empties the whole list.
        if (s.empty())
            return {};
    }
    return seeds;
}

} // namespace tabulon::fuzz
