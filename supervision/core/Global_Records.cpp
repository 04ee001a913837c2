/*
 * Fills a recorder configuration with its model's defaults, and clears slave and channel entries
 * in place. The cooking option is a process-wide flag that InitLoggerDefaults reads to give a
 * Talvo-family recorder a second channel. Entries are cleared rather than removed, so tables keep
 * their size and a cleared slave has address 0.
 */
#include "core/Global_Records.h"

#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "platform/clock.h"

#include <atomic>

namespace tessaly {

namespace {
// Atomic, so any thread may read or set it.
std::atomic<bool> g_cooking{false};
} // namespace

bool CookingOption()
{
    return g_cooking.load();
}

void SetCookingOption(bool on)
{
    g_cooking = on;
}

namespace {

// Only these fields are set; the rest of the channel keeps its previous values.
void setTalvoChannel(ChannelRecord& c, std::uint8_t unit, const QString& name)
{
    c.Valide = true;
    c.AlarmeValide = false;
    c.NatureCapteur = 0;
    c.CodeUnite = unit;
    c.Nom = name;
}

} // namespace

void InitLoggerDefaults(LoggerRecord& r, ModelType type)
{
    // ModelType::None falls back to Pelion, and Type records that choice.
    const ModelType model = type == ModelType::None ? ModelType::Pelion : type;
    r.Type = model;
    const model_traits& traits = modelTraits(model);
    const model_defaults& d = traits.defaults;
    const QDateTime now = platform::app_clock().now();

    // Models with channels take this branch and return. Otherwise only Talvo-family models get
    // defaults, and any other model ends with only Type set.
    if (d.channels > 0) {
        r.Periode = 30;
        if (d.generalAlarmDelay)
            r.TempoAlarmeGenerale = 30;
        // Channels are numbered from 1; each is named string 2013, a blank and its number.
        for (int k = 1; k <= d.channels; ++k) {
            ChannelRecord& c = r.Voies(k);
            c.Valide = true;
            c.AlarmeValide = false;
            c.Offset = 0;
            c.ValeurCourante = 0;
            c.SeuilHaut = d.seuilHaut;
            c.SeuilBas = d.seuilBas;
            c.EchelleHaute = d.echelleHaute;
            c.EchelleBasse = d.echelleBasse;
            c.Nom = ResText(2013) + QLatin1Char(' ') + QString::number(k);
            c.TempoAlarme = 30;
            c.NatureCapteur = d.natureCapteur;
            c.EtorNeutAlarme = 0;
            c.EtorNeutEnreg = 0;
            c.SortieAlarme = d.sortieAlarme;
            c.TempoRappel = 60;
            c.AdrSource = 0;
            c.EntreeSource = 0;
            if (d.periodeVoie != 0)
                c.PeriodeVoie = d.periodeVoie;
        }
        r.Entete1 = QString::fromLatin1(d.entete1);
        r.Entete2 = QString::fromLatin1(d.entete2);
        r.DateConfig = platform::toOleDate(now);
        // Qt counts Monday 1 to Sunday 7; % 7 + 1 turns this into Sunday 1, Monday 2 and so on up
        // to Saturday 7.
        r.JourSemaine = static_cast<std::uint8_t>(now.date().dayOfWeek() % 7 + 1);
        r.clock_unset = false;
        r.channel_count_unreadable = false;
        r.Buzzer = true;
        r.PrintOnTheFly = d.printOnTheFly;
        r.PrinterFitted = true;
        // The option byte says the same (2: a printer is fitted), so that a
        // saved configuration reads back with its print-out choice.
        r.OptionCode = 2;
        r.OptPasserelle = d.radioAndSlaves;
        r.OptModbusMaitre = d.radioAndSlaves;
        r.OptRappelAlarme = false;
        r.Relais(1) = d.relais1;
        r.Relais(2) = d.relais2;
        r.NbVoies = static_cast<std::uint8_t>(d.channels);
        r.NbModulesRf = 0;
        r.NbEsclavesMb = 0;
        r.NbAlarmes = 0;
        r.NbLogs = 0;
        r.NbMesures = 0;
        r.AdressageModules = 2;
        return;
    }

    if (traits.family == model_family::Talvo) {
        setTalvoChannel(r.Voies(1), 0, ResText(2139));
        r.NbVoies = 1;
        // Channel 2 exists when the model always has it, or when the cooking option is on.
        if (d.talvoChannel2Always || CookingOption()) {
            r.NbVoies = 2;
            setTalvoChannel(r.Voies(2), d.talvoChannel2Unit, ResText(d.talvoChannel2Text));
        }
        r.VersionText = QString::fromLatin1(d.talvoVersion);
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
    // A free entry has address 0, code 0, alarm output 2 and is inactive.
    entry.SortieAlarme = 2;
    entry.Actif = false;
}

void ClearChannelConfig(ChannelRecord& c)
{
    // Only thresholds, scale, validity, alarm delay, sensor kind and unit are reset; the name and
    // the other fields stay as they were.
    c.SeuilHaut = 250;
    c.SeuilBas = -100;
    c.Valide = false;
    c.AlarmeValide = false;
    c.EchelleBasse = -100;
    c.EchelleHaute = 250;
    c.EtorNeutAlarme = 0;
    c.TempoAlarme = 30;
    c.NatureCapteur = 0;
    c.CodeUnite = 0;
}

MbSlave FindSlave(const slave_table& slaves, std::uint8_t address)
{
    // The first entry with the address wins, and the result is a copy. A search for address 0 can
    // match a cleared entry.
    for (const MbSlave& s : slaves) {
        if (s.Adresse == address)
            return s;
    }
    MbSlave cleared;
    ClearSlave(cleared);
    return cleared;
}

void RemoveDuplicateSlaves(slave_table& slaves)
{
    // The table is indexed from 1 here. Each later entry with an address seen earlier is cleared,
    // so the first one stays; cleared entries keep their place and take address 0.
    for (std::size_t i = 1; i <= slaves.size(); ++i) {
        for (std::size_t j = i + 1; j <= slaves.size(); ++j) {
            if (slaves(j).Adresse == slaves(i).Adresse)
                ClearSlave(slaves(j));
        }
    }
}

} // namespace tessaly
