#include "core/Global_Records.h"

#include "core/Global_Texts.h"
#include "core/global_data.h"
#include "platform/clock.h"

namespace tessaly {

namespace {

struct ModelDefaults {
    int channels;
    float seuilHaut, seuilBas, echelleHaute, echelleBasse;
    const char* entete1;
    const char* entete2;
    std::uint8_t relais1, relais2;
};

// Defaults of the MODBUS models; nullptr for the others.
const ModelDefaults* modbusDefaults(std::uint8_t model)
{
    static const ModelDefaults m1{16, 250, -100, 250, -100, "Velka", "", 0, 3};
    static const ModelDefaults m2{16, 300, -50, 300, -50, "SORVEX", "", 3, 0};
    static const ModelDefaults m3{5, 220, -50, 220, -50, "QV8", "", 0, 3};
    static const ModelDefaults m4{16, 300, -50, 250, -100, "SORV N", "", 0, 3};
    static const ModelDefaults m5{5, 220, -50, 220, -50, "QV8 N", "", 0, 3};
    static const ModelDefaults m8{16, 250, -100, 250, -100, "OSTREL", "Velka", 0, 3};
    switch (model) {
    case 1: return &m1;
    case 2: return &m2;
    case 3: return &m3;
    case 4:
    case 9: return &m4;
    case 5:
    case 10: return &m5;
    case 8: return &m8;
    default: return nullptr;
    }
}

void setTalvoChannel(ChannelRecord& c, std::uint8_t unit, const QString& name)
{
    c.Valide = true;
    c.AlarmeValide = false;
    c.NatureCapteur = 0;
    c.CodeUnite = unit;
    c.Nom = name;
}

} // namespace

void InitLoggerDefaults(LoggerRecord& r, std::uint8_t modelCode)
{
    const std::uint8_t model = modelCode == 0 ? 1 : modelCode;
    r.Type = model;
    const QDateTime now = platform::appClock().now();

    if (const ModelDefaults* d = modbusDefaults(model)) {
        r.Periode = 30;
        if (model != 1)
            r.TempoAlarmeGenerale = 30;
        for (int k = 1; k <= d->channels; ++k) {
            ChannelRecord& c = r.Voies(k);
            c.Valide = true;
            c.AlarmeValide = false;
            c.Offset = 0;
            c.ValeurCourante = 0;
            c.SeuilHaut = d->seuilHaut;
            c.SeuilBas = d->seuilBas;
            c.EchelleHaute = d->echelleHaute;
            c.EchelleBasse = d->echelleBasse;
            c.Nom = ResText(2013) + QLatin1Char(' ') + QString::number(k);
            c.TempoAlarme = 30;
            c.NatureCapteur = model == 1 ? 9 : 0;
            c.EtorNeutAlarme = 0;
            c.EtorNeutEnreg = 0;
            c.SortieAlarme = model == 8 ? 3 : 2;
            c.TempoRappel = 60;
            c.AdrSource = 0;
            c.EntreeSource = 0;
            if (model == 8)
                c.PeriodeVoie = 30;
        }
        r.Entete1 = QString::fromLatin1(d->entete1);
        r.Entete2 = QString::fromLatin1(d->entete2);
        r.DateConfig = platform::toOleDate(now);
        r.JourSemaine = static_cast<std::uint8_t>(now.date().dayOfWeek() % 7 + 1);
        r.Buzzer = true;
        r.PrintOnTheFly = !(model == 3 || model == 5 || model == 10);
        r.PrinterFitted = true;
        r.OptPasserelle = model == 1;
        r.OptModbusMaitre = model == 1;
        r.OptRappelAlarme = false;
        r.Relais(1) = d->relais1;
        r.Relais(2) = d->relais2;
        r.NbVoies = static_cast<std::uint8_t>(d->channels);
        r.NbModulesRf = 0;
        r.NbEsclavesMb = 0;
        r.NbAlarmes = 0;
        r.NbLogs = 0;
        r.NbMesures = 0;
        r.AdressageModules = 2;
        return;
    }

    if (model == 6 || model == 7) {
        setTalvoChannel(r.Voies(1), 0, ResText(2139));
        if (model == 6) {
            r.NbVoies = 1;
            if (gd().CookingOption) {
                r.NbVoies = 2;
                setTalvoChannel(r.Voies(2), 4, ResText(2140));
            }
            r.VersionText = QStringLiteral("8828");
        } else {
            r.NbVoies = 2;
            setTalvoChannel(r.Voies(2), 1, ResText(2141));
            r.VersionText = QStringLiteral("8829");
        }
        r.Identite = QStringLiteral("123456789");
        r.NbMesures = 0;
        r.PeriodeTalvo = 60;
        r.UniteTexte = ResText(107);
        r.DateDepart = platform::toOleDate(now);
        r.Commentaire = QString();
        r.ModeDepart = 1;
        r.VeilleAuto = true;
        r.SeuilHautTalvo = 100;
        r.SeuilBasTalvo = 0;
        r.CapaciteTalvo = 1000;
    }
}

void ClearSlave(MbSlave& entry)
{
    entry.Adresse = 0;
    entry.CodeEsclave = 0;
    entry.SortieAlarme = 2;
    entry.Actif = false;
}

MbSlave FindSlave(std::uint8_t address)
{
    for (const MbSlave& s : gd().MbSlaves) {
        if (s.Adresse == address)
            return s;
    }
    MbSlave cleared;
    ClearSlave(cleared);
    return cleared;
}

void RemoveDuplicateSlaves()
{
    auto& slaves = gd().MbSlaves;
    for (std::size_t i = 1; i <= slaves.size(); ++i) {
        for (std::size_t j = i + 1; j <= slaves.size(); ++j) {
            if (slaves(j).Adresse == slaves(i).Adresse)
                ClearSlave(slaves(j));
        }
    }
}

} // namespace tessaly
