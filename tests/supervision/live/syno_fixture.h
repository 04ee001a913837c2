#pragma once
// Recorders and definition files shared by the synoptic tests.
#include "core/records.h"
#include "live/Global_Syno.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tessaly::testing {

// A present recorder of the Sorvex family (state 1..4 alarms, 5 a sensor
// fault) with named channels holding values and states.
inline LoggerRecord SynoRecorder(std::uint8_t idSlave, const QString& prefix, int channels = 4)
{
    LoggerRecord r;
    r.Type = ModelType::Sorvex;
    r.IdSlave = idSlave;
    r.NbVoies = static_cast<std::uint8_t>(channels);
    r.Etat = kEtatPresent;
    r.Entete1 = prefix;
    for (int c = 1; c <= channels; ++c) {
        ChannelRecord& ch = r.Voies(c);
        ch.Valide = true;
        ch.Nom = QStringLiteral("%1 %2").arg(prefix).arg(c);
        ch.AlarmeValide = true;
        ch.ValeurCourante = 20.5f + c;
    }
    return r;
}

// Writes a definition file with Debian's python (an independent writer):
// every key of the 20 pages in the file's order, Windows-1252, CR LF. The
// description maps a page number to (image path, page text, back colour, panels:
// list of (index, channel, top, left)).
inline bool WriteSynoByPython(const QString& path, const QString& pagesJson)
{
    const QString script = QStringLiteral(R"PY(
import json, sys
pages = json.loads(sys.argv[2])
out = []
for p in range(1, 21):
    d = pages.get(str(p))
    out.append("[PAGE%02d]" % p)
    out.append("visiblepage=%s" % ("1" if d else "0"))
    out.append("imagepath=%s" % (d["image"] if d else ""))
    out.append("visiblepagetext=0")
    out.append("pagetext=%s" % (d["text"] if d else ""))
    out.append("toptext=0")
    out.append("lefttext=0")
    out.append("backcolor=%d" % (d["back"] if d else 12632256))
    panels = {}
    if d:
        for n, (idx, ch, top, left) in enumerate(d["panels"], 1):
            panels[n] = (idx, ch, top, left)
    for n in range(1, 51):
        idx, ch, top, left = panels.get(n, (1, 1, 0, 0))
        out.append("PV%02dIndex=%d" % (n, idx))
        out.append("PV%02dNCh=%d" % (n, ch))
        out.append("PV%02dTop=%d" % (n, top))
        out.append("PV%02dLeft=%d" % (n, left))
        out.append("PV%02dVisible=%s" % (n, "1" if n in panels else "0"))
with open(sys.argv[1], "wb") as f:
    f.write(("\r\n".join(out) + "\r\n").encode("cp1252"))
)PY");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, pagesJson});
    return py.waitForFinished(60000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
}

} // namespace tessaly::testing
