#!/usr/bin/python3
"""Writes the golden recorder files of tests/data/data_files from the file
layouts alone (Windows-1252, CR LF), independently of the program's writers.
Dates of the golden text rows are ISO dates, the form the program writes; the
french.* and english.* files hold the dates a French and an English machine
write. Run it to regenerate the files: python3 make_golden.py OUTDIR
("--sample OUTDIR" writes the sample data file of samples/ instead)."""
import os
import sys


def cks(text):
    return "%02X" % ((-sum(text.encode("cp1252"))) % 256)


def hexline(body):
    return body + cks(body)


def packed(y, mo, d, h, mi):
    return "%08X" % (((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5))


def s16(v):
    return "%04X" % (v & 0xFFFF)


def write(out, name, lines):
    with open(os.path.join(out, name), "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1252"))


# Wireless-module rows 1 and 2 as the golden files hold them (the battery
# grouped as under English regional settings).
GOLDEN_MODULES = ["1;5;3;3,600;RF 1.2;2;1234;", "2;0;9;1;x;1;0;"]


def pelion_block(version, channels, names, gateways=True, mbus=False, col20=False, e_cfgv=False,
                 modules=GOLDEN_MODULES):
    lines = ["[FWV]", version, "[NBV]", str(channels), "[PENR]", "15", "[S/N]", "PN-0042",
             "[OPT]", "0;1;0;0;1;%d;" % (1 if mbus else 0)]
    if gateways:
        lines += ["[CFGGW]", "11;1A2B;00112233;2;GW 1.3;", "0;;;0;;", "15;;;0;GW 2.0;", "[CFGRF]"]
        lines += modules
        lines += ["%d;0;0;0;0.0;0;0;" % m for m in range(len(modules) + 1, 17)]
    if mbus:
        lines += ["[CFGMBUS]", "1;17;-300;2;"] + ["%d;0;0;2;" % s for s in range(2, 17)]
    lines.append("E[CFGV]" if e_cfgv else "[CFGV]")
    for n in range(1, channels + 1):
        row = [str(n), names[n - 1], "1", "1" if n == 1 else "0", "-20.5", "8.25", "30", "10", "1",
               "0.5", "-100", "250", "0", "60", "2", "0", "0", "0", "0"]
        if col20:
            row.append(str(n % 3))
        lines.append(";".join(row) + ";")
    lines += ["[CFGR]", ";".join(["0", "3"] + ["0"] * 14) + ";", "[ETL]", "Société Dupré", "Entrepôt Nord",
              "[COMM]"]
    return lines


def main(out):
    names5 = ["Température", "Hygrométrie", "Congélateur", "Entrée", "Réserve"]
    # Radio-capable data file, firmware 2.5, five channels.
    pnd = pelion_block("V 2.5", 5, names5)
    pnd += ["Chambre froide été", "[JALM]",
            hexline(packed(2026, 2, 13, 15, 17) + "0302"),
            hexline(packed(2026, 2, 13, 15, 18) + "1001"),
            packed(2026, 2, 13, 15, 19) + "0101" + "00",  # wrong checksum: skipped
            "[DATAS]",
            hexline(packed(2026, 2, 13, 15, 17) + "0004" + s16(-125) + s16(215) + s16(0) + s16(32767) + s16(-32767)),
            hexline(packed(2026, 2, 13, 15, 18) + "001F" + s16(1) + s16(-1) + s16(10) + s16(-10) + s16(999)),
            hexline(packed(2026, 2, 13, 15, 19) + "0000" + s16(5) + s16(5) + s16(5) + s16(5)),  # 4 channels: skipped
            "[LOG]", "2026-02-13 15:20:00;Démarrage; manuel", "2026-02-14;Arrêt"]
    write(out, "golden.pnd", pnd)
    # Radio-capable configuration, firmware 6.0, eight channels, MODBUS slaves.
    names8 = ["Voie %d é" % n for n in range(1, 9)]
    write(out, "golden.pnc", pelion_block("V6.0", 8, names8, gateways=False, mbus=True, col20=True, e_cfgv=True))
    write(out, "golden.pnl", pelion_block("V 2.5", 5, names5) + ["...", "[LOG]", "2026-02-13 08:00:00;Mise en route"])

    def sorvex_block(n, relays, outputs=None, num=str):
        lines = ["[Version du Module]", "SV 3.1", "[Nombre de voie]", str(n), "[Période d'enregistrement]", "10",
                 "[Voies valides]"] + ["Vrai"] * n
        lines += ["[Noms des voies]"] + ["Sonde été %d" % k for k in range(1, n + 1)]
        lines += ["[Code de la nature du capteur]"] + ["1"] * n + ["[Code de l'unité de mesure]"] + ["0"] * n
        lines += ["[Echelle haute du capteur]"] + ["300"] * n + ["[Echelle basse du capteur]"] + ["-50"] * n
        lines += ["[Numéro du planning de neutralisation des enregistrements]"] + ["0"] * n
        lines += ["[Numéro du contact ETOR de neutralisation des enregistrements]"] + ["2"] * n
        lines += ["[Alarmes Valides valides]"] + ["Faux", "Vrai"][:n] + ["Faux"] * max(0, n - 2)
        lines += ["[Seuils bas d'alarme]"] + [num("-18.5")] * n + ["[Seuils haut d'alarme]"] + [num("4.5")] * n
        lines += ["[Temporisation d'alarme]"] + ["15"] * n
        lines += ["[Numéro du planning de neutralisation des alarmes]"] + ["0"] * n
        lines += ["[Numéro du contact ETOR de neutralisation des alarmes]"] + ["1"] * n
        lines += ["[Activation du Buzzer]", "Vrai", "[Activation de l'impression au fil de l'eau]", "Faux"]
        lines += ["[Offsets]"] + [num("0.2")] * n + ["[Entete ticket]", "SORVEX", "Dépôt"]
        lines += ["[Code config relais alm]"] + [str(r) for r in relays]
        if outputs is not None:
            lines += ["[Num STOR alm]"] + [str(o) for o in outputs]
        return lines

    write(out, "golden.soc", sorvex_block(2, [0, 3], [1, 2]))
    body = ["[Nombre d'alarme]", "2", "Date et heure de l'alarme;Numéro de la voie;Code de l'alarme",
            "2010-05-12 10:00:00;1;3", "2010-05-12 10:05:00;2;4", "[Nombre de mesure]", "3",
            "Date heure;Température;Alarme"]
    write(out, "golden.sod", sorvex_block(2, [3]) + ["42"] + body + [
        "2010-05-12 10:00:00;21.5;Faux;-3.2;Vrai",
        "E2010-05-12 10:01:00;21.6;Faux;;",
        "2010-05-12 10:02:00;2010-05-12 10:02:00;21.7;Vrai;-3;Faux",
        "[LOG]", "2010-05-12 09:00:00;Programmation"])
    write(out, "golden.so2", sorvex_block(2, [3]) + ["..."] + body + [
        "E3CAC5000000200D7FFF6", "3CAC5020000300D8FFF", "3CAC5040000000D9FFF4", "[LOG]"])

    def qv8_block(typ5, num=str):
        lines = ["[Version du Module]", "QV 1.0", "[Période d'enregistrement]", "5", "[Temporisation d'alarme]", "20",
                 "[Voies valides]"] + ["Vrai", "Vrai", "Faux", "True", "1"]
        lines += ["[Alarmes Valides valides]"] + ["Faux"] * 5 + ["[Seuils bas d'alarme]"] + ["-10"] * 5
        lines += ["[Seuils haut d'alarme]"] + [num("10.5")] * 5 + ["[Offsets]"] + ["0"] * 5
        lines += ["[Noms des voies]"] + ["Fût n°%d" % k for k in range(1, 6)] + ["[Entete ticket]", "QV8", "Cave"]
        if typ5:
            lines += ["[Num Sortie Relais Alarme]"] + ["1", "2", "1", "2", "1"]
            lines += ["[Configuration Sortie Relais]", "0", "3", "[Tempo Alm Voies]"] + ["30"] * 5
        return lines

    write(out, "golden.qvc", qv8_block(False))
    write(out, "golden.qvd", qv8_block(True) + ["Chai été"] + [
        "[Nombre d'alarme]", "1", "Date et heure de l'alarme;Numéro de la voie;Code de l'alarme",
        "2011-07-01 12:00:00;3;1", "[Nombre de mesure]", "2", "Date heure;Température;Alarme",
        "2011-07-01 12:00:00;12.5;Vrai;13;Faux;14;Faux;15;Faux;16;Faux",
        "2011-07-01 12:10:00;12.6;Faux;13.1;Faux;;Faux;15.1;True;16.1;False",
        "[LOG]"])
    tad = ["[Identité du Logger]", "TV-77 Étuve", "[Version du Logger]", "8829", "[Recette]", " 1 ",
           "[Période d'enregistrement]", " 120 ", "[Nombre de mesure]", "2", "Four à pain",
           "Date heure;Température;Hygrométrie", "2012-01-05 08:00:00;61.5;40.2", "2012-01-05 08:02:00;62;41", ""]
    write(out, "golden.tad", tad)
    french(out, sorvex_block, qv8_block)
    english(out, sorvex_block, qv8_block)


# One record in the dates each machine writes: rows on 5 March 08:00, 13 March
# 15:17 and 1 December 2026 at midnight (no time written), two alarm events and
# two usage-log entries; a Talvo file and a usage-log file.
FRENCH_DATES = ["05/03/2026 08:00:00", "13/03/2026 15:17:00", "01/12/2026"]
ENGLISH_DATES = ["3/5/2026 8:00:00 AM", "3/13/2026 3:17:00 PM", "12/1/2026"]
# Every day below 13: the file does not tell its order.
ENGLISH_EARLY_DATES = ["3/5/2026 8:00:00 AM", "3/12/2026 3:17:00 PM", "12/1/2026"]


def french(out, sorvex_block, qv8_block):
    """Files as the original system writes them on a French machine: dates
    day first (05/03/2026 08:00:00, no time at midnight), the battery of a
    wireless module with its digits grouped by a no-break space (0xA0), the
    Sorvex and QV8 numbers with a decimal comma and the flags "Vrai"/"Faux",
    and a Talvo file saved with a date window (its count is the record's, its
    rows fewer)."""
    comma = lambda t: t.replace(".", ",")
    d = FRENCH_DATES
    modules = ["1;5;3;4\u00a0095;RF 1.2;2;1234;", "2;6;3;3\u00a0600;RF 1.3;1;1235;", "3;7;2;980;0.0;0;0;"]
    names4 = ["Chambre froide", "Hygrométrie", "Congélateur", "Quai"]
    pnd = pelion_block("V 2.5", 4, names4, modules=modules) + [
        "Semaine d'été", "[JALM]", hexline(packed(2026, 2, 13, 15, 17) + "1002"), "[DATAS]",
        hexline(packed(2026, 2, 13, 15, 15) + "0000" + s16(35) + s16(820) + s16(-185) + s16(1234)),
        hexline(packed(2026, 2, 13, 15, 30) + "0001" + s16(75) + s16(825) + s16(-186) + s16(1240)),
        "[LOG]", d[0] + ";Démarrage", d[1] + ";Arrêt"]
    write(out, "french.pnd", pnd)
    names8 = ["Voie %d é" % n for n in range(1, 9)]
    write(out, "french.pnc", pelion_block("V6.0", 8, names8, mbus=True, col20=True, modules=modules))
    write(out, "french.pnl", pelion_block("V 2.5", 4, names4, modules=modules) + [
        "...", "[LOG]", d[0] + ";Démarrage", d[1] + ";Arrêt", d[2] + ";Reprise"])
    events = ["[Nombre d'alarme]", "2", "Date et heure de l'alarme;Numéro de la voie;Code de l'alarme",
              d[0] + ";1;3", d[1] + ";2;4", "[Nombre de mesure]", "3", "Date heure;Température;Alarme"]
    log = ["[LOG]", d[0] + ";Programmation", d[1] + ";Arrêt"]
    write(out, "french.sod", sorvex_block(2, [3], num=comma) + ["Cave à vin"] + events + [
          d[0] + ";21,5;Faux;-3,2;Vrai", d[1] + ";1234,5;Vrai;-0,1;Faux", d[2] + ";0;Faux;5,5;Faux"] + log)
    write(out, "french.qvd", qv8_block(True, num=comma) + ["Chai"] + events + [
          d[0] + ";12,5;Vrai;13;Faux;-14,2;Faux;15,1;Vrai;1016,7;Faux",
          d[1] + ";12,6;Faux;13,1;Faux;-14,3;Faux;15,2;Faux;1016,8;Faux",
          d[2] + ";12,7;Faux;13,2;Faux;-14,4;Faux;15,3;Faux;1016,9;Vrai"] + log)
    write(out, "french.tad", ["[Identité du Logger]", "TV-12 Étuve", "[Version du Logger]", "8828", "[Recette]", " 1 ",
                              "[Période d'enregistrement]", " 60 ", "[Nombre de mesure]", "96", "[Mesures]",
                              "Date heure;Température", d[0] + ";61.5", d[1] + ";62", d[2] + ";-0.5"])


def english(out, sorvex_block, qv8_block):
    """The same record as the original system writes it on an English
    machine: dates month first with AM/PM (3/13/2026 3:17:00 PM, no time at
    midnight), the QV8 flags "True"/"False"; and a Sorvex file whose days are
    all below 13, whose dates do not tell their order."""
    def files(prefix, d):
        events = ["[Nombre d'alarme]", "2", "Date et heure de l'alarme;Numéro de la voie;Code de l'alarme",
                  d[0] + ";1;3", d[1] + ";2;4", "[Nombre de mesure]", "3", "Date heure;Température;Alarme"]
        log = ["[LOG]", d[0] + ";Programming", d[1] + ";Stop"]
        write(out, prefix + ".sod", sorvex_block(2, [3]) + ["Wine cellar"] + events + [
              d[0] + ";21.5;Faux;-3.2;Vrai", d[1] + ";1234.5;Vrai;-0.1;Faux", d[2] + ";0;Faux;5.5;Faux"] + log)
        return events, log
    events, log = files("english", ENGLISH_DATES)
    files("english_early", ENGLISH_EARLY_DATES)
    d = ENGLISH_DATES
    write(out, "english.qvd", qv8_block(True) + ["Cellar"] + events + [
          d[0] + ";12.5;True;13;False;-14.2;False;15.1;True;1016.7;False",
          d[1] + ";12.6;False;13.1;False;-14.3;False;15.2;False;1016.8;False",
          d[2] + ";12.7;False;13.2;False;-14.4;False;15.3;False;1016.9;True"] + log)
    write(out, "english.tad", ["[Identité du Logger]", "TV-12 Oven", "[Version du Logger]", "8829", "[Recette]", " 1 ",
                               "[Période d'enregistrement]", " 60 ", "[Nombre de mesure]", "3", "[Mesures]",
                               "Date heure;Température;Hygrométrie", d[0] + ";61.5;40.2", d[1] + ";62;41",
                               d[2] + ";-0.5;38"])
    names4 = ["Cold room", "Humidity", "Freezer", "Dock"]
    pnd = pelion_block("V 2.5", 4, names4) + [
        "Summer week", "[JALM]", hexline(packed(2026, 3, 13, 15, 17) + "1002"), "[DATAS]",
        hexline(packed(2026, 3, 5, 8, 0) + "0000" + s16(35) + s16(820) + s16(-185) + s16(1234)),
        "[LOG]", d[0] + ";Start", d[1] + ";Stop"]
    write(out, "english.pnd", pnd)
    write(out, "english.pnl", pelion_block("V 2.5", 4, names4) + [
        "...", "[LOG]", d[0] + ";Start", d[1] + ";Stop", d[2] + ";Restart"])


def sample(out):
    """A clean radio-capable data file for samples/: four channels over a day,
    one record every 15 minutes, two alarms and a usage-log entry."""
    names = ["Chambre froide", "Hygrométrie", "Congélateur", "Quai"]
    lines = pelion_block("V 2.5", 4, names) + ["Semaine d'essai", "[JALM]",
                                               hexline(packed(2024, 3, 9, 10, 0) + "0102"),
                                               hexline(packed(2024, 3, 9, 11, 0) + "0101"), "[DATAS]"]
    for i in range(96):
        h, m = divmod(15 * i, 60)
        door = 10 <= h < 11
        values = [35 + (i % 8) * 2 + (40 if door else 0), 820 + (i % 12) * 5, -180 - (i % 5), 120 + (i % 24)]
        mask = "0001" if door else "0000"
        lines.append(hexline(packed(2024, 3, 9, h, m) + mask + "".join(s16(v) for v in values)))
    lines += ["[LOG]", "2024-03-09 08:00:00;Mise en route"]
    write(out, "Chambre-froide.pnd", lines)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--sample":
        sample(sys.argv[2])
    else:
        main(sys.argv[1])
