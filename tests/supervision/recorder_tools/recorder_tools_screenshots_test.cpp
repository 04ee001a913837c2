// Pictures of the recorder tools' windows, in English and French, offscreen:
// they land in build/<type>/screenshots/recorder_tools.
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "live/Monitoring.h"
#include "live/supervision_machine.h"
#include "recorder_access/recorder_session.h"
#include "recorder_tools/Frm_Cfg_Network.h"
#include "recorder_tools/Frm_Sniffer.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "recorder_tools/Frm_Upload_Talvo.h"
#include "supervision_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// TearDown restores monitoring and the text language before the base fixture tears down, so the
// next test starts from a fresh state.
class ToolScreenshots : public tessaly::testing::SupervisionTest {
protected:
    void TearDown() override
    {
        Init_Monitoring();
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }
    static void save(QWidget* w, const QString& name)
    {
        const QString folder = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/recorder_tools");
        QDir().mkpath(folder);
        // The window is sized to its contents, and the short wait lets pending layout and paint
        // events run before it is grabbed.
        w->adjustSize();
        QTest::qWait(50);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    }
    // A network as last read from the recorder, listed without reading (the recorder is absent).
    static void fixedNetwork()
    {
        // Slot 1 is a Pelion marked not present. Supervision holds its radio tables, so the
        // analysis window can list them without asking a recorder.
        LoggerRecord& r = gd().LoggerList(1);
        r.Type = ModelType::Pelion;
        r.Etat = kEtatNotPresent;
        r.NbModulesRf = 1;
        one_based<RfGateway, kMaxRfGateways> gateways;
        one_based<RfModule, kMaxRfModules> modules;
        RfGateway& g = gateways(1);
        g.Adresse = 1;
        g.Canal = 15;
        g.PanId = QStringLiteral("1A2B");
        g.ExtPanId = QStringLiteral("0011223344556677");
        g.VersionPasserelle = QStringLiteral("2.10");
        RfModule& m = modules(1);
        m.Adresse = 7;
        m.Modele = 1;
        m.Passerelle = 1;
        m.Batterie = 3300;
        m.Signal = -71;
        // The tables are handed over under recorder 1, the slot set up above.
        Supervision().take_radio_tables(1, gateways, modules);
    }

    QWidget mainWindow;
    recorder_session session;
};

} // namespace

TEST_F(ToolScreenshots, EnglishAndFrench)
{
    fixedNetwork();
    // Slot 2 is the recorder the firmware window is opened for below.
    LoggerRecord& pn = gd().LoggerList(2);
    pn.Type = ModelType::Pelion;
    pn.NumSerie = QStringLiteral("PN-004711");
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        const QString lang = language == text_language::French ? QStringLiteral("fr") : QStringLiteral("en");

        LoggerRecord talvo;
        InitLoggerDefaults(talvo, ModelType::TalvoTH);
        // The QPointer becomes null if the dialog deletes itself, so later uses can tell whether
        // it is still alive.
        QPointer<Frm_Upload_Talvo> t = ShowTalvoProgramming(&mainWindow, session, talvo);
        save(t, QStringLiteral("Frm_Upload_Talvo_") + lang);
        t->close();

        QPointer<Frm_Sniffer> s = ShowNetworkAnalysis(&mainWindow, session);
        // The refresh fills the list from the tables given to supervision.
        s->Btn_Refresh->click();
        save(s, QStringLiteral("Frm_Sniffer_") + lang);
        QPointer<Frm_Cfg_Network> c = ShowGatewaySettings(&mainWindow, session);
        // The fields are filled so the picture shows valid settings rather than empty boxes.
        c->Cb_Adr_Gw->setCurrentIndex(0);
        c->Cb_Channel->setCurrentText(QStringLiteral("15"));
        c->Txt_Pan_ID->setText(QStringLiteral("1A2B"));
        c->Txt_Ext_Pan_ID->setText(QStringLiteral("0011223344556677"));
        save(c, QStringLiteral("Frm_Cfg_Network_") + lang);
        c->close();
        s->close();

        QPointer<Frm_Update_PN> f = ShowFirmwareUpdate(&mainWindow, session, 2);
        f->model().set_path(dir.filePath(QStringLiteral("PELION_V7.BSA")));
        save(f, QStringLiteral("Frm_Update_PN_") + lang);
        f->close();
        // With every window closed, the pause each one took on monitoring must be released.
        EXPECT_EQ(MonitoringPauseCount(), 0);
    }
}
