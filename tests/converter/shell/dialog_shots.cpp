// Grabs a PNG of each dialog of the conversion program, filled with sample values,
// into the folder given: "tabulon_dialog_shots <folder>". The windows' language
// follows the locale (LANG=fr_FR.UTF-8 for French). Run offscreen.
#include "dtl_fixture.h"
#include "scripted_ui.h"
#include "shell/CDlgDataSeries.h"
#include "shell/CDlgDateInterval.h"
#include "shell/CDlgExceltoLog.h"
#include "shell/CDlgMultiFile.h"
#include "shell/profile.h"
#include "shell/window_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

using namespace tabulon;

namespace {

// Sizes, shows and grabs the widget into <folder>/<name>.png and prints "wrote" or "FAILED" with
// the name. It then hides the widget so the next dialog is grabbed on its own, and returns whether
// the PNG was saved.
bool save(QWidget& w, const QString& folder, const QString& name)
{
    // At least its size hint: adjustSize keeps a window within two thirds of the
    // (small) offscreen screen.
    w.adjustSize();
    w.resize(w.size().expandedTo(w.sizeHint()));
    w.show();
    // Lets the newly shown window lay out and paint before it is grabbed.
    QApplication::processEvents();
    const bool ok = w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(name));
    w.hide();
    return ok;
}

// Builds a sample channel with a name, type, word size and digits; every other field keeps its
// default.
ChannelSetting channel(const char* name, std::int32_t type, std::int32_t words, int digits = 0)
{
    ChannelSetting c;
    c.Name = QString::fromUtf8(name);
    c.Type = type;
    c.WordSize = words;
    c.Digits = digits;
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // With no folder argument the program prints its usage and exits with status 2.
    if (argc < 2) {
        std::fputs("usage: tabulon_dialog_shots <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());  // the user's profile is left alone
    InstallWindowLanguage();
    // The shot names end in "fr" or "en", following the language InstallWindowLanguage chose from
    // the locale.
    const QString lang = WindowsInFrench() ? QStringLiteral("fr") : QStringLiteral("en");
    ScriptedConversionUi ui;
    Profile profile;
    bool ok = true;

    ChannelSettings channels{channel("Flow", kUint16, 1), channel("Temperature", kReal32, 2, 3),
                             channel("Tag", kString, 4), channel("Pressure", kInt32, 2, 1),
                             channel("Oven outlet temperature, upper zone (line 2)", kReal32, 2, 1)};
    // Channel 3 gets scaling on with A 1.5 and B 2, and the current cell is put on that row, so
    // the shot shows a channel with filled scaling values.
    channels[3].ScalingOn = 1;
    channels[3].A = 1.5;
    channels[3].B = 2;
    {
        CDlgDataSeries dlg(channels, true, ui, profile);
        dlg.ChannelGrid()->setCurrentCell(3, CDlgDataSeries::ColDigits);
        dlg.resize(640, 520);
        ok &= save(dlg, folder, QStringLiteral("data_series_") + lang);
    }
    {
        // Nothing ticked: the setting-file and merge controls are hidden.
        CDlgMultiFile dlg(ui, profile);
        dlg.AddFiles({QStringLiteral("/data/logs/line1.dtl")});
        ok &= save(dlg, folder, QStringLiteral("multi_file_unticked_") + lang);
    }
    {
        CDlgMultiFile dlg(ui, profile);
        dlg.AddFiles({QStringLiteral("/data/logs/line1.dtl"), QStringLiteral("/data/logs/alarms.evt"),
                      QStringLiteral("/data/logs/plant.db")});
        // Controls are found by object name. Ticking both switches shows the setting-file and
        // merge controls that the unticked shot leaves hidden.
        dlg.findChild<QCheckBox*>(QStringLiteral("1016"))->setChecked(true);
        dlg.findChild<QLineEdit*>(QStringLiteral("1017"))->setText(QStringLiteral("/data/formats/line1.lgs"));
        dlg.findChild<QCheckBox*>(QStringLiteral("1018"))->setChecked(true);
        dlg.ChooseMergeFile(QStringLiteral("/data/out/all"));
        ok &= save(dlg, folder, QStringLiteral("multi_file_") + lang);
    }
    {
        CDlgDateInterval dlg;
        // OnInitDialog fills the combo boxes from the lists set before it, so SetLists and
        // SetTitleSuffix must come first.
        dlg.SetLists({2023, 2024}, {1, 2, 3, 12}, {1, 15, 31});
        dlg.SetTitleSuffix(QStringLiteral("plant"));
        dlg.OnInitDialog();
        ok &= save(dlg, folder, QStringLiteral("date_interval_") + lang);
    }
    {
        CDlgExceltoLog dlg(ui);
        dlg.ChooseTemplate(QStringLiteral("/data/templates/Line1.dtl"));
        dlg.ChooseImport(QStringLiteral("/data/sheets/line1-edited.xlsx"));
        dlg.resize(560, dlg.sizeHint().height());
        ok &= save(dlg, folder, QStringLiteral("excel_to_log_") + lang);
    }
    // Exits with status 1 if any PNG failed to save.
    return ok ? 0 : 1;
}
