#pragma once
#include "core/model_type.h"
#include "core/one_based.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace tessaly {

constexpr int kMaxChannels = 16;
constexpr int kMaxLoggers = 20;
constexpr int kMaxMeasures = 530000;
constexpr int kMaxEvents = 13000;
constexpr int kMaxUsageLogs = 10000;
constexpr int kMaxRecipes = 99;
constexpr int kMaxRfModules = 16;
constexpr int kMaxRfGateways = 7;
constexpr int kMaxMbSlaves = 16;
constexpr int kMaxRepeaters = 128;

// Recorder state values of LoggerRecord::Etat.
constexpr std::uint8_t kEtatNeverFilled = 0;
constexpr std::uint8_t kEtatNotPresent = 1;
constexpr std::uint8_t kEtatPresent = 2;

// One channel of a recorder.
struct ChannelRecord {
    bool Valide = false;
    QString Nom;
    float Offset = 0;
    bool AlarmeValide = false;
    float SeuilHaut = 0;
    float SeuilBas = 0;
    std::uint8_t EtorNeutAlarme = 0;
    std::uint8_t EtorNeutEnreg = 0;
    std::uint8_t NatureCapteur = 0;
    float EchelleHaute = 0;
    float EchelleBasse = 0;
    std::uint8_t CodeUnite = 0;
    float ValeurCourante = 0;
    std::uint8_t EtatCourant = 0;
    std::uint8_t TempoAlarme = 0;
    std::int16_t TempoRappel = 0;
    std::uint8_t SortieAlarme = 0;
    std::uint8_t AdrSource = 0;
    std::uint8_t EntreeSource = 0;
    std::uint8_t OptionVoie = 0;
    std::int32_t IdSource = 0;
    std::uint8_t PeriodeVoie = 0;
    float NbMesuresVoie = 0;

    bool operator==(const ChannelRecord&) const = default;
};

// One recorder as the program knows it.
struct LoggerRecord {
    ModelType Type = ModelType::None;
    std::uint8_t IdSlave = 0;
    std::uint8_t NbVoies = 0;
    one_based<ChannelRecord, kMaxChannels> Voies;
    QString VersionText;
    std::int16_t Version = 0;
    QString NumSerie;
    std::uint8_t Periode = 0;
    QString Entete1;
    QString Entete2;
    float NbMesures = 0;
    std::int16_t NbAlarmes = 0;
    std::int16_t NbLogs = 0;
    QString Commentaire;
    bool Buzzer = false;
    bool PrintOnTheFly = false;
    bool PrinterFitted = false;
    std::uint8_t OptionCode = 0;
    one_based<std::uint8_t, kMaxChannels> Relais;
    std::uint8_t Etat = kEtatNeverFilled;
    bool OptPasserelle = false;
    bool OptRappelAlarme = false;
    std::uint8_t NbModulesRf = 0;
    std::uint8_t NbPasserelles = 0;
    bool OptModbusMaitre = false;
    std::uint8_t NbEsclavesMb = 0;
    std::uint8_t TempoAlarmeGenerale = 0;
    double DateConfig = 0;
    std::uint8_t JourSemaine = 0;
    std::uint8_t AdressageModules = 0;
    QString Identite;
    QString UniteTexte;
    double DateDepart = 0;
    std::int16_t PeriodeTalvo = 0;
    std::uint8_t ModeDepart = 0;
    bool VeilleAuto = false;
    float SeuilHautTalvo = 0;
    float SeuilBasTalvo = 0;
    std::int32_t CapaciteTalvo = 0;
    // What the last configuration read found odd, for the user to be told
    // (never stored in files): the recorder's clock holds no date
    // (DateConfig is then 0); its channel-count register holds a count its
    // model cannot have (NbVoies is then the count a write gives it).
    bool clock_unset = false;
    bool channel_count_unreadable = false;

    bool operator==(const LoggerRecord&) const = default;
};

struct MeasureValue {
    float Valeur = 0;
    bool Alarme = false;
    bool operator==(const MeasureValue&) const = default;
};

// One line of measurements: a time stamp and a value per channel (0 = empty).
struct MeasureRecord {
    one_based<double, kMaxChannels> DateVoie;
    one_based<MeasureValue, kMaxChannels> Valeurs;
    bool operator==(const MeasureRecord&) const = default;
};

struct EventRecord {
    double DateEvt = 0;
    std::uint8_t Voie = 0;
    std::uint8_t Code = 0;
    QString Texte;
    bool operator==(const EventRecord&) const = default;
};

struct UsageLogRecord {
    double DateLog = 0;
    QString Texte;
    bool operator==(const UsageLogRecord&) const = default;
};

struct RecipeRecord {
    std::uint8_t Numero = 0;
    QString Nom;
    float Z = 0;
    float Tref = 0;
    float Tstart = 0;
    bool operator==(const RecipeRecord&) const = default;
};

struct RfModule {
    float Batterie = 0;
    std::uint8_t Modele = 0;
    std::uint8_t Adresse = 0;
    std::int32_t NumSerieRf = 0;
    QString Texte;
    bool EtatComm = false;
    std::uint8_t Alarme1 = 0;
    std::uint8_t Alarme2 = 0;
    std::uint8_t SortieAlarme = 0;
    float Signal = 0;
    std::uint8_t Passerelle = 0;
    bool operator==(const RfModule&) const = default;
};

// One repeater of a radio gateway's repeater table.
struct RfRepeater {
    std::uint8_t State = 255; // 1 answering, 255 empty slot, other values not answering
    std::uint8_t Model = 0;   // wireless-module type code
    QString Version;
    QString Mac;
    QString ShortId;
    std::uint8_t Hops = 0;
    float Signal = 0; // dB
    std::uint8_t NeighbourRouters = 0;
    std::uint8_t GoodNeighbourRouters = 0;
    std::uint8_t SensorsConnected = 0;
    std::int32_t KeepAlives = 0;
    bool operator==(const RfRepeater&) const = default;
};

struct RfGateway {
    std::uint8_t Adresse = 0;
    std::uint8_t Canal = 0;
    QString PanId;
    QString ExtPanId;
    std::uint8_t NbModules = 0;
    QString VersionPasserelle;
    std::uint8_t Etat = 0;
    one_based<RfRepeater, kMaxRepeaters> Repeteurs;
    bool operator==(const RfGateway&) const = default;
};

struct MbSlave {
    std::uint8_t Adresse = 0;
    std::int16_t CodeEsclave = 0;
    std::uint8_t SortieAlarme = 0;
    // The recorder polls this slave.
    bool Actif = false;
    bool operator==(const MbSlave&) const = default;
};

// The tables a radio-capable recorder's configuration carries beside its
// record (recorder reads and writes, its configuration files).
struct pelion_tables {
    one_based<RfGateway, kMaxRfGateways> RfGateways;
    one_based<RfModule, kMaxRfModules> RfModules;
    one_based<MbSlave, kMaxMbSlaves> MbSlaves;
    bool operator==(const pelion_tables&) const = default;
};

} // namespace tessaly
