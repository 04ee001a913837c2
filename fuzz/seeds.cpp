#include "seeds.h"

#include "dtl_fixture.h"
#include "evt_fixture.h"
#include "platform/book.h"
#include "scratch_file.h"

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>

#include <unzip.h>
#include <zip.h>

namespace tabulon::fuzz {

namespace {

Seed readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Seed(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Seed bytesOf(std::string_view text)
{
    return Seed(text.begin(), text.end());
}

// A small book of two sheets: texts (accents, a long one), numbers, a date and a time.
Seed smallBook(bool xls)
{
    using namespace platform;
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
        s->writeNum(r, 0, book->datePack(2024, 3, r, 13, 5, 0), date);
        s->writeNum(r, 1, 20.5 + r);
        s->writeStr(r, 2, r % 2 ? L"a\"b" : L"東京 ok");
    }
    Sheet* t = book->addSheet(L"second");
    t->writeNum(2, 3, -1.25);
    t->writeStr(3, 1, std::wstring(300, L'x'));
    const std::string path = ScratchFolder() + (xls ? "/seed.xls" : "/seed.xlsx");
    if (!book->save(path))
        return {};
    return readFile(path);
}

// The same zip with every entry stored uncompressed, so that the fuzzer sees the XML.
Seed storedCopy(const Seed& book)
{
    const std::string in = ScratchFolder() + "/deflated.xlsx";
    const std::string out = ScratchFolder() + "/stored.xlsx";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(book.data()), static_cast<std::streamsize>(book.size()));
    unzFile src = unzOpen64(in.c_str());
    zipFile dst = zipOpen64(out.c_str(), APPEND_STATUS_CREATE);
    bool good = src && dst && unzGoToFirstFile(src) == UNZ_OK;
    while (good) {
        char name[512];
        unz_file_info64 info{};
        good = unzGetCurrentFileInfo64(src, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK
               && unzOpenCurrentFile(src) == UNZ_OK;
        std::string data(static_cast<size_t>(info.uncompressed_size), '\0');
        good = good && (data.empty() || unzReadCurrentFile(src, data.data(), static_cast<unsigned>(data.size()))
                                            == static_cast<int>(data.size()));
        good = good && unzCloseCurrentFile(src) == UNZ_OK;
        zip_fileinfo zi{};
        good = good && zipOpenNewFileInZip64(dst, name, &zi, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK
               && zipWriteInFileInZip(dst, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK
               && zipCloseFileInZip(dst) == ZIP_OK;
        if (good && unzGoToNextFile(src) != UNZ_OK)
            break;
    }
    if (src)
        unzClose(src);
    if (dst)
        zipClose(dst, nullptr);
    return good ? readFile(out) : Seed{};
}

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
    if (complete)
        t += "[Limites Echelles Y]\r\n-40\r\n120\r\n";
    return bytesOf(t);
}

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

} // namespace

std::vector<Seed> SeedsOf(std::string_view target)
{
    std::vector<Seed> seeds;
    if (target == "dtl") {
        for (std::uint32_t v : {0x10000u, 0x11000u, 0x11100u, 0x12000u})
            for (bool names : {false, true})
                seeds.push_back(dtlfixture::everyTypeLog(v, names, 3).bytes());
    } else if (target == "evt") {
        for (std::uint32_t v : {evtfixture::kLayoutA, evtfixture::kLayoutB}) {
            seeds.push_back(evtfixture::sampleLog(v, 6).bytes());
            seeds.push_back(evtfixture::sampleLog(v, 0).bytes());
        }
    } else if (target == "xlsx") {
        const Seed book = smallBook(false);
        seeds.push_back(book);
        seeds.push_back(storedCopy(book));
    } else if (target == "xls" || target == "cfb") {
        seeds.push_back(smallBook(true));
    } else if (target == "lgs") {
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
        seeds = {text(0, "2024/03/09 13:05:00\r\r\n\"Event\",\"Category\",\"Date\",\"Time\",\"Message\"\r\n"
                         "\"1\",\"2\",\"2024/03/09\",\"13:05:00\",\"Door \"\"B\"\" open, alarm\"\r\n\r\n"
                         "3,4,2024/3/9,13:6:0,\"two\nlines\"\r\n"),
                 text(1, "\"Date\",\"Time\",\"Millisecond\"\r\n\"2024/03/09\",\"13:05:07\",\"250\",\"1234\",\"12345678\","
                         "\"65535\",\"-2\",\"4294967295\",\"-7\",\"1.5\",\"ab\",\"w\",\"abc\",\"t\"\r\n"),
                 text(2, "Date,Time\n2024/03/09,13:05:07,1,2,3,4,5,6,7.25,x,y,z,q\n,,\n2024/13/01,0:0:0,1,2,3,4,5,6,7,x,y,z,q\n")};
    } else if (target == "conf_ini") {
        seeds = {confIni(4, true), confIni(1, false), confIni(0, true)};
    }
    // A seed that could not be made is a fault of the generator.
    for (const Seed& s : seeds) {
        if (s.empty())
            return {};
    }
    return seeds;
}

} // namespace tabulon::fuzz
