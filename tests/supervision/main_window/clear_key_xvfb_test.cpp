// File > Clear by its key, Ctrl+E, on a real desktop (Xvfb and openbox,
// started by the test): after an opening the keyboard is in the comment box,
// whose line editing must leave the menus' keys to the menus.
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "data_files/File_Dispatch.h"
#include "main_window/Frm_Principal.h"
#include "platform/clock.h"
#include "program_state/global_data.h"
#include "supervision_fixture.h"
#include "views/Frm_Graph.h"
#include "x_display.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::InXChild;
using tessaly::testing::SaveScreen;
using tessaly::testing::XdoTool;

namespace {

class ClearKeyChild : public tessaly::testing::EnglishSupervisionTest {};

// A data file of a 4-channel recorder with a day of samples, named and commented.
QString dataFile(const QString& folder)
{
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::QV8);
    r.Entete1 = QStringLiteral("Cold room B");
    r.Commentaire = QStringLiteral("Checked");
    r.NbMesures = 24;
    data_set set;
    const double start = platform::toOleDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    for (int c = 1; c <= r.NbVoies; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).Nom = QStringLiteral("Probe %1").arg(c);
        r.Voies(c).NbMesuresVoie = r.NbMesures;
        for (int k = 1; k <= 24; ++k) {
            set.MeasureData(k).DateVoie(c) = start + (k - 1) / 24.0;
            set.MeasureData(k).Valeurs(c).Valeur = static_cast<float>(c + k / 10.0);
        }
    }
    QString path = QDir(folder).filePath(QStringLiteral("cold.qvd"));
    EXPECT_TRUE(SaveFileByExtension(path, r, set, {}, -1.0, -1.0));
    return path;
}

} // namespace

TEST(ClearKeyUnderX, CtrlEClearsWhileTheCommentBoxHasTheKeyboard)
{
    tessaly::testing::RunChildOnOwnDisplay("ClearKeyChild.DISABLED_OnTheDesktop",
                                           {{"openbox", {"--sm-disable"}}}, {"xdotool"});
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(ClearKeyChild, DISABLED_OnTheDesktop)
{
    if (!InXChild())
        GTEST_SKIP() << "started by ClearKeyUnderX only";
    const QString file = dataFile(dir.path());
    Frm_Principal w;
    w.set_device_probe([] { return device_table {}; });
    ASSERT_TRUE(w.Load(QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busy(); }, 30000));
    w.setGeometry(60, 60, 760, 520);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.OpenFileRoutine(file);
    ASSERT_EQ(w.Lbl_Caption->text(), LoggerDisplayName(gd().CurrentLogger, true));
    ASSERT_FALSE(w.graph_area()->legend().empty());

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Txt_Commentaire->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Txt_Commentaire->hasFocus(); }, 30000));
    w.Txt_Commentaire->setCursorPosition(0);
    ASSERT_TRUE(XdoTool({"key", "ctrl+e"})) << "xdotool (Debian package xdotool) types the keys";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Lbl_Caption->text().isEmpty(); }, 30000))
        << "the comment box kept the key";
    EXPECT_TRUE(w.Txt_Commentaire->text().isEmpty());
    EXPECT_TRUE(w.graph_area()->legend().empty());
    EXPECT_TRUE(todaysLog().contains("Effacement Ecran"));
    QTest::qWait(200);
    SaveScreen(QStringLiteral("main-window-cleared-by-ctrl-e.png"));

    // Plain typing still goes into the box.
    ASSERT_TRUE(XdoTool({"type", "ok"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Txt_Commentaire->text() == "ok"; }, 30000));
}
