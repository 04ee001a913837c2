// The synoptic window offscreen: the editor driven by the mouse, live
// values and blinking alarms, the acknowledgement through the recorder
// session, the printout, the channel choice; pictures in English and French.
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "live/Dlg_Choice_Ch_Name.h"
#include "live/Frm_Syno.h"
#include "live/syno_view.h"
#include "recorder_access/recorder_session.h"
#include "syno_fixture.h"

#include "hostile_files.h"

#include "../../support/supervision_fixture.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <mutex>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Each test starts with recorder 11 (Cold) in slot 1, recorder 12 (Hall) in slot 2 and an empty
// page table. The definition path lies under the fixture's folder and exists only once something
// saves it.
class SynoWindowTest : public SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        definition = dir.filePath(QStringLiteral("syno/syno.def"));
        live.set_recorder(1, SynoRecorder(11, QStringLiteral("Cold")));
        live.set_recorder(2, SynoRecorder(12, QStringLiteral("Hall")));
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown, and English is set back for the next
        // test.
        window.reset();
        SetTextLanguage(text_language::English);
        SupervisionTest::TearDown();
    }
    // Builds the window over the fixture's table, feed and session with owner as its parent, then
    // waits until it is exposed so that geometry and clicks apply.
    Frm_Syno* open(bool edit)
    {
        window = std::make_unique<Frm_Syno>(&owner, pages, definition, live, session, edit);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    // PV counts panels from 0 while a page's panels(k) counts from 1, so panel(0) is panels(1).
    QLabel* panel(int i) const { return window->PV[static_cast<std::size_t>(i)]; }
    void grabTo(const QString& name)
    {
        // Pictures are saved only when TESSALY_GRAB_DIR is set; pending events run first so the
        // grab shows the latest state.
        const QString out = qEnvironmentVariable("TESSALY_GRAB_DIR");
        if (out.isEmpty())
            return;
        QDir().mkpath(out);
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(out).filePath(name)));
    }

    QWidget owner;
    syno_table pages;
    QString definition;
    syno_live_feed live;
    recorder_session session;
    // Reset between languages so that each language opens a new window.
    std::unique_ptr<Frm_Syno> window;
};

} // namespace

TEST_F(SynoWindowTest, EditorAddsMovesAndRemovesPanelsWithTheMouseAndSavesThem)
{
    Frm_Syno* w = open(true);
    EXPECT_TRUE(w->MnuEdit->menuAction()->isVisible());
    // The choices are taken in order: the first panel added gets slot 2, channel 3, and the second
    // gets slot 1, channel 4.
    QList<std::pair<int, int>> choices{{2, 3}, {1, 4}};
    w->set_channel_chooser([&](QWidget* o) -> std::optional<std::pair<int, int>> {
        EXPECT_EQ(o, w);
        return choices.takeFirst();
    });

    // Right click on the page, "Add a panel", then a click where it goes.
    QTest::mouseClick(w->Background_Image, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_TRUE(w->mPopContextMenuEditPage->isVisible());
    w->mPopContextMenuEditPage->hide();
    w->MnuNewLabel->trigger();
    EXPECT_TRUE(w->AddingPanel);
    EXPECT_EQ(w->Lbl_Info->text(), ResText(1826));
    // The click at (200, 100) is the panel's centre: 3000-600 = 2400 twips across and 1500-142 =
    // 1358 down, stored top first. Shown in pixels that is 2400/15 = 160 and 1358/15 = 90.53,
    // rounded to 91.
    QTest::mouseClick(w->Background_Image, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_FALSE(w->AddingPanel);
    ASSERT_TRUE(panel(0)->isVisible());
    EXPECT_EQ(panel(0)->geometry(), QRect(160, 91, 80, 19));
    EXPECT_EQ(pages(1).panels(1), (SynoPanel{2, 3, 1358, 2400, true}));

    w->MnuNewLabel->trigger();
    // A click on the area places a panel too: (400, 400) gives 6000-142 = 5858 down and 6000-600 =
    // 5400 across.
    QTest::mouseClick(w->Area, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_EQ(pages(1).panels(2), (SynoPanel{1, 4, 5858, 5400, true}));

    // Move the first panel: a right click on it, "Move", a click elsewhere.
    QTest::mouseClick(panel(0), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->SelectedPanel, 0);
    w->mPopContextMenuEditLabel->hide();
    w->MnuMoveLabel->trigger();
    // Moved to (600, 50), the left edge is 9000-600 = 8400 twips and the top 750-142 = 608, shown
    // at 560 and 40.53 rounded to 41.
    QTest::mouseClick(w->Area, Qt::LeftButton, {}, QPoint(600, 50));
    EXPECT_EQ(panel(0)->pos(), QPoint(560, 41));
    EXPECT_EQ(pages(1).panels(1).left, 8400);

    // Move, then Escape: the panel stays.
    w->MnuMoveLabel->trigger();
    // Escape ends the move, so the click after it leaves the panel where it was.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->MovingPanel);
    QTest::mouseClick(w->Area, Qt::LeftButton, {}, QPoint(100, 500));
    EXPECT_EQ(panel(0)->pos(), QPoint(560, 41));

    // Remove the second panel (answered Yes).
    QTest::mouseClick(panel(1), Qt::RightButton, {}, QPoint(5, 5));
    w->mPopContextMenuEditLabel->hide();
    // Removal asks first, so Yes is queued before the trigger.
    answers.push_answer(platform::prompt_answer::Yes);
    w->MnuRemoveLabel->trigger();
    EXPECT_FALSE(panel(1)->isVisible());
    EXPECT_FALSE(pages(1).panels(2).visible);
    EXPECT_EQ(pages(1).panels(2).recorder, 1); // the entry keeps its slot

    // A second page with its own back colour.
    w->ssMenu_Add_Page->trigger();
    EXPECT_EQ(w->CurPage, 2);
    // The colour is stored with blue in the high byte: QColor(0, 0, 255) gives 0xFF0000.
    w->set_color_chooser([](QWidget*, QColor) { return QColor(0, 0, 255); });
    w->MnuChangeBackColor->trigger();
    EXPECT_EQ(pages(2).backColor, 0xFF0000);

    // Saved and read back, the moved panel keeps its twips, the removed one stays hidden and page
    // 2 keeps its colour.
    ASSERT_TRUE(w->save());
    syno_table saved;
    ASSERT_TRUE(LoadSynoDef(definition, saved));
    EXPECT_EQ(saved(1).panels(1), (SynoPanel{2, 3, 608, 8400, true}));
    EXPECT_FALSE(saved(1).panels(2).visible);
    EXPECT_TRUE(saved(2).visible);
    EXPECT_EQ(saved(2).backColor, 0xFF0000);
}

TEST_F(SynoWindowTest, AllPanelsInUseAndPagesAddedAndDeleted)
{
    syno_table full;
    InitSynoPages(full);
    // Every panel of page 1 is in use, 150 twips (10 px) apart down the left edge.
    for (int k = 1; k <= kSynoPanelCount; ++k)
        full(1).panels(k) = SynoPanel{1, 1, static_cast<std::int16_t>(k * 150), 0, true};
    ASSERT_TRUE(SaveSynoDef(definition, full));
    Frm_Syno* w = open(true);
    // With no panel free, adding only shows message 1827, answered by the queued Ok, and no adding
    // starts.
    answers.push_answer(platform::prompt_answer::Ok);
    w->MnuNewLabel->trigger();
    EXPECT_FALSE(w->AddingPanel);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(1827));

    // Pages 2 to the last are added; one more shows message 1814.
    for (int p = 2; p <= kSynoPageCount; ++p)
        w->ssMenu_Add_Page->trigger();
    answers.push_answer(platform::prompt_answer::Ok);
    w->ssMenu_Add_Page->trigger();
    EXPECT_EQ(answers.asked().back().text, ResText(1814));

    // Deleting page 20 shows page 19; deleting page 1 leaves it cleared and shown.
    w->ShowSynoPage(20);
    answers.push_answer(platform::prompt_answer::Yes);
    w->MnuDelPage->trigger();
    EXPECT_EQ(w->CurPage, 19);
    w->ShowSynoPage(1);
    answers.push_answer(platform::prompt_answer::Yes);
    w->MnuDelPage->trigger();
    EXPECT_EQ(w->CurPage, 1);
    EXPECT_FALSE(panel(0)->isVisible());
    // Pages 2 to 19 are still in use, so the right button still shows.
    EXPECT_TRUE(w->Cmd_RightPage->isVisible());
}

TEST_F(SynoWindowTest, OutsideEditModeNothingIsEdited)
{
    Frm_Syno* w = open(false);
    EXPECT_FALSE(w->MnuEdit->menuAction()->isVisible());
    EXPECT_FALSE(w->ssMenuSave->isEnabled());
    QTest::mouseClick(w->Background_Image, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_FALSE(w->mPopContextMenuEditPage->isVisible());
    // Called directly, new_panel still refuses, and save writes nothing.
    w->new_panel();
    EXPECT_FALSE(w->AddingPanel);
    EXPECT_FALSE(w->save());
    EXPECT_FALSE(QFile::exists(definition));
}

TEST_F(SynoWindowTest, LivePageBlinksItsAlarmsInBothLanguages)
{
    // A picture, three pages, panels on every kind of state.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("syno"))));
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(200, 220, 240));
    {
        QPainter p(&picture);
        p.setPen(QPen(Qt::darkGray, 6));
        p.drawRect(40, 40, 260, 300);
        p.drawRect(340, 40, 260, 300);
    }
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("syno/plan.bmp")), "BMP"));
    // Pages 1, 2 and 4 are defined, so three pages are in use. Each panel is slot, channel, top
    // and left in twips, and page 1's picture is named by a Windows path.
    const QString json = QStringLiteral(
        R"({"1": {"image": "C:\\Tessaly\\syno\\plan.bmp", "text": "", "back": 8421504,)"
        R"( "panels": [[1, 1, 1800, 1500], [1, 2, 2400, 1500], [1, 3, 3000, 1500], [2, 1, 1800, 6000], [2, 2, 2400, 6000]]},)"
        R"( "2": {"image": "", "text": "", "back": 16777215, "panels": []},)"
        R"( "4": {"image": "", "text": "", "back": 12632256, "panels": []}})");
    ASSERT_TRUE(WriteSynoByPython(definition, json));
    LoggerRecord cold = SynoRecorder(11, QStringLiteral("Cold"));
    // Panels in order: Cold 1 at rest, Cold 2 in alarm, Cold 3 in fault, Hall 1 read, Hall 2 never
    // read.
    cold.Voies(2).EtatCourant = 1; // alarm: blinks
    cold.Voies(3).EtatCourant = 5; // sensor fault: red
    live.set_recorder(1, cold);
    // Recorder 2's second channel has not been read since the start.
    live.set_value_read(2, 2, false);
    QList<syno_event> events;
    // Five events on slot 1, channel 2, an hour apart (1/24 of a day), with codes 1, 0, 1, 0, 1.
    for (int i = 0; i < 5; ++i)
        events << syno_event{1, EventRecord{45356.25 + i / 24.0, 2, static_cast<std::uint8_t>(i % 2 ? 0 : 1), {}}};
    live.set_latest_events(events);

    for (const auto& [language, suffix] :
         {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        Frm_Syno* w = open(false);
        EXPECT_EQ(w->windowTitle(), ResText(1800));
        EXPECT_EQ(w->Lbl_Nav->text(), QStringLiteral("1 / 3"));
        // 640x400 fitted into 800x600 is 800x500, centred (600-500)/2 = 50 down.
        EXPECT_EQ(w->Background_Image->geometry(), QRect(0, 50, 800, 500));
        // On the first refresh the alarm panel turns red, as the fault panel does.
        w->refresh_display();
        EXPECT_EQ(panel(0)->text(), ChannelValueText(cold, 1));
        EXPECT_EQ(panel(0)->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_EQ(panel(1)->palette().color(QPalette::Window), QColor(Qt::red));
        EXPECT_EQ(panel(2)->palette().color(QPalette::Window), QColor(Qt::red));
        // No value yet: said so, neither white nor red.
        EXPECT_EQ(panel(4)->text(), QStringLiteral("---"));
        EXPECT_NE(panel(4)->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_NE(panel(4)->palette().color(QPalette::Window), QColor(Qt::red));
        EXPECT_NE(panel(3)->text(), QStringLiteral("---"));
        EXPECT_FALSE(w->Text_Events[0]->text().isEmpty());
        // The event lines' columns stay under one another: a fixed-pitch font,
        // whole in its line.
        for (QLineEdit* line : w->Text_Events) {
            const QFontInfo font(line->font());
            EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
            EXPECT_EQ(font.family(), QStringLiteral("Liberation Mono"));
            EXPECT_LE(QFontMetrics(line->font()).height(), line->height());
        }
        // Five events give a scroll maximum of 3, as SynoScrollMaximum(5) does.
        EXPECT_EQ(w->VScroll->maximum(), 3);
        grabTo(QStringLiteral("synoptic-live-%1.png").arg(QLatin1String(suffix)));
        // A second refresh turns the alarm panel white again, while the fault panel stays red.
        w->refresh_display();
        EXPECT_EQ(panel(1)->palette().color(QPalette::Window), QColor(Qt::white)); // blinks
        EXPECT_EQ(panel(2)->palette().color(QPalette::Window), QColor(Qt::red));   // stays
        grabTo(QStringLiteral("synoptic-blink-%1.png").arg(QLatin1String(suffix)));

        // Hover shows the recorder and the channel's alarm summary.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(panel(3), &enter);
        EXPECT_TRUE(w->Lbl_Info->text().contains(QStringLiteral("Hall")));

        // The page buttons: 1 -> 2 -> 4, never past the pages in use.
        QTest::mouseClick(w->Cmd_RightPage, Qt::LeftButton);
        QTest::mouseClick(w->Cmd_RightPage, Qt::LeftButton);
        EXPECT_EQ(w->CurPage, 4);
        EXPECT_FALSE(w->Cmd_RightPage->isEnabled());
        EXPECT_EQ(w->Lbl_Nav->text(), QStringLiteral("3 / 3"));
        QTest::mouseClick(w->Cmd_LeftPage, Qt::LeftButton);
        EXPECT_EQ(w->CurPage, 2);
        window.reset();
    }
}

TEST_F(SynoWindowTest, EditorPicturesInBothLanguages)
{
    for (const auto& [language, suffix] :
         {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        Frm_Syno* w = open(true);
        // Every panel added takes slot 1, channel 2.
        w->set_channel_chooser([](QWidget*) { return std::make_optional(std::pair{1, 2}); });
        // A picture from the file choice (Ctrl+U): a tall one stands 600 high, centred.
        QImage tall(300, 450, QImage::Format_RGB32);
        tall.fill(QColor(230, 230, 200));
        const QString bmp = dir.filePath(QStringLiteral("tall.bmp"));
        ASSERT_TRUE(tall.save(bmp, "BMP"));
        // The queued file answers the open dialog that Ctrl+U shows; that dialog is offered the
        // syno folder and has text 1815 as its caption.
        answers.push_choice(bmp);
        QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier);
        ASSERT_FALSE(answers.asked().empty());
        EXPECT_EQ(answers.asked().back().kind, QStringLiteral("open"));
        EXPECT_EQ(answers.asked().back().caption, ResText(1815));
        EXPECT_EQ(answers.asked().back().text, dir.filePath(QStringLiteral("syno"))); // the folder offered
        EXPECT_EQ(pages(1).imagePath, bmp);
        EXPECT_EQ(w->Background_Image->geometry(), QRect(200, 0, 400, 600));
        // A panel is added at (150, 150) and shown, then adding starts again so that the picture
        // shows the editor waiting for a click.
        w->MnuNewLabel->trigger();
        QTest::mouseClick(w->Area, Qt::LeftButton, {}, QPoint(150, 150));
        w->refresh_display();
        w->MnuNewLabel->trigger();
        grabTo(QStringLiteral("synoptic-edit-%1.png").arg(QLatin1String(suffix)));
        // The Edit menu's title, without its accelerator's &, is text 1803 in each language.
        EXPECT_EQ(w->MnuEdit->title().remove('&'), ResText(1803));
        window.reset();
    }
}

TEST_F(SynoWindowTest, AcknowledgementGoesToConfiguredSlotsThroughTheSessionWithOneMessage)
{
    LoggerRecord absent = SynoRecorder(13, QStringLiteral("Gone"));
    absent.Etat = kEtatNotPresent;
    live.set_recorder(3, absent);
    session.start();
    Frm_Syno* w = open(false);
    QList<int> asked;
    // The acknowledger is called through the session, so the list it fills is guarded by a lock.
    std::mutex m;
    w->set_acknowledger([&](LoggerRecord& r) {
        std::lock_guard lock(m);
        asked << r.IdSlave;
        return r.IdSlave == 12 ? 68 : 0;
    });
    const int pausesBefore = MonitoringPauseCount();
    QSignalSpy done(w, &Frm_Syno::acknowledged);
    // Yes answers the confirmation; Ok answers the one failure message, which names recorder 12.
    answers.push_answer(platform::prompt_answer::Yes);
    answers.push_answer(platform::prompt_answer::Ok); // the failure's message
    w->Mnu_Ack->trigger();
    // Monitoring is paused as soon as the acknowledgement starts, before any recorder answers.
    EXPECT_EQ(MonitoringPauseCount(), pausesBefore + 1);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(asked, (QList<int>{11, 12, 13})); // the absent recorder too
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].text, ResText(1809));
    EXPECT_TRUE(answers.asked()[1].text.startsWith(ResText(112)));
    EXPECT_TRUE(answers.asked()[1].text.contains(QStringLiteral("Hall")));
    // Once acknowledged is sent the pause has ended and the information line is cleared.
    EXPECT_EQ(MonitoringPauseCount(), pausesBefore);
    EXPECT_TRUE(w->Lbl_Info->text().isEmpty());

    // No: nothing is asked of the recorders and the pause ends too.
    answers.push_answer(platform::prompt_answer::No);
    w->Mnu_Ack->trigger();
    EXPECT_EQ(done.size(), 2);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(MonitoringPauseCount(), pausesBefore);
    // The window is destroyed before the session stops.
    window.reset();
    session.stop();
}

TEST_F(SynoWindowTest, PrintsTheWindowOnALandscapePage)
{
    Frm_Syno* w = open(false);
    const QString pdf = dir.filePath(QStringLiteral("syno.pdf"));
    // The printer choice is a PDF file, which is read back with pdfinfo and pdfimages.
    w->set_printer_chooser([&](QWidget*) { return std::make_optional(platform::print_target::pdf_file(pdf)); });
    QSignalSpy printed(w, &Frm_Syno::printed);
    w->PrintSyno->trigger();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0][0].toBool());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(info.readAllStandardOutput());
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
    const auto match = size.match(out);
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();
    EXPECT_GT(match.captured(1).toDouble(), match.captured(2).toDouble());
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(images.waitForFinished(60000));
    // pdfimages -list prints two header lines, so three or more lines mean at least one image on
    // the page.
    EXPECT_GE(QString::fromLocal8Bit(images.readAllStandardOutput()).count(QLatin1Char('\n')), 3);

    // Cancelled choice: nothing printed.
    w->set_printer_chooser([](QWidget*) { return std::optional<platform::print_target>(); });
    w->PrintSyno->trigger();
    EXPECT_EQ(printed.size(), 1);
}

TEST_F(SynoWindowTest, ChannelChoiceDialog)
{
    // Slot 2 is Hall with three channels, channel 2 not valid; slot 3 holds the free id 255.
    LoggerRecord hall = SynoRecorder(12, QStringLiteral("Hall"), 3);
    hall.Voies(2).Valide = false;
    live.set_recorder(2, hall);
    LoggerRecord free;
    free.IdSlave = 255;
    live.set_recorder(3, free);
    ClearAllDevices();
    // Devices are set for slots 1 and 2; slot 2 is reached over IfType 3 at Modbus address 2.
    for (int slot : {1, 2}) {
        DeviceRecord& d = ConnectedDevices()(slot);
        d.IdSlave = static_cast<std::uint8_t>(10 + slot);
        d.Model = ModelCode(ModelType::Sorvex);
        d.IfType = slot == 1 ? 1 : 3;
        d.ComPort = 2;
        d.IpAddress = QStringLiteral("127.0.0.1");
        d.ModbusAddress = static_cast<std::uint8_t>(slot);
    }
    for (const auto& [language, suffix] :
         {std::pair{text_language::English, "en"}, std::pair{text_language::French, "fr"}}) {
        SetTextLanguage(language);
        Dlg_Choice_Ch_Name dlg(&owner, live);
        EXPECT_EQ(dlg.windowTitle(), ResText(400));
        // There is one entry per slot; item 1 is slot 2 and item 2 is the free slot 3.
        EXPECT_EQ(dlg.Cb_Device->count(), 20);
        EXPECT_EQ(dlg.Cb_Device->itemText(2), QStringLiteral("-"));
        EXPECT_TRUE(dlg.Cb_Device->itemText(1).endsWith(QStringLiteral(" - IP : 127.0.0.1 - ADR 2")));
        EXPECT_TRUE(dlg.Cmd_OK->isEnabled());
        dlg.Cb_Device->setCurrentIndex(1);
        EXPECT_EQ(dlg.Cb_Choice_Name->count(), 3);
        dlg.Cb_Choice_Name->setCurrentIndex(1); // "-": the first is taken instead
        EXPECT_EQ(dlg.Cb_Choice_Name->currentIndex(), 0);
        // With Hall 3 chosen, OK answers slot 2 and channel 3, both counted from 1.
        dlg.Cb_Choice_Name->setCurrentIndex(2);
        dlg.show();
        const QString out = qEnvironmentVariable("TESSALY_GRAB_DIR");
        if (!out.isEmpty()) {
            QApplication::processEvents();
            dlg.grab().save(QDir(out).filePath(QStringLiteral("synoptic-channel-%1.png").arg(QLatin1String(suffix))));
        }
        QTest::mouseClick(dlg.Cmd_OK, Qt::LeftButton);
        EXPECT_TRUE(dlg.Executed);
        EXPECT_EQ(dlg.IndexLogger, 2);
        EXPECT_EQ(dlg.Tag_Channel, 3);
    }
    // Cancel leaves the channel at -1.
    Dlg_Choice_Ch_Name cancelled(&owner, live);
    QTest::mouseClick(cancelled.Cmd_Cancel, Qt::LeftButton);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Tag_Channel, -1);
    // The connected devices are cleared so later tests start with none.
    ClearAllDevices();
}

TEST_F(SynoWindowTest, OpenedOverTheMainWindowFromTheProgramsFileInEditMode)
{
    syno_table one;
    InitSynoPages(one);
    // Page 2 is in use along with page 1, saved at the program's own definition path.
    one(2).visible = true;
    ASSERT_TRUE(SaveSynoDef(SynoDefPath(), one));
    ASSERT_TRUE(SynoDefPath().startsWith(dir.path()));
    // Edit mode comes from the global setting, which is set back at the end.
    gd().SynoEditMode = true;
    owner.show();
    QPointer<Frm_Syno> w = OpenSynoptic(&owner, session);
    ASSERT_TRUE(w);
    EXPECT_TRUE(SynoWindowOpen());
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_TRUE(w->MnuEdit->menuAction()->isVisible());
    EXPECT_EQ(w->Lbl_Nav->text(), QStringLiteral("1 / 2"));
    EXPECT_EQ(OpenSynoptic(&owner, session), w.data()); // one window at a time
    EXPECT_EQ(SynopticWindow(), w.data());
    w->close();
    EXPECT_FALSE(SynoWindowOpen());
    // The window is deleted only after close returns, so the guarded pointer is waited on.
    QTRY_VERIFY(w.isNull()); // deleted on close
    EXPECT_EQ(SynopticWindow(), nullptr);
    gd().SynoEditMode = false;
}

// A page's picture that is a pipe or a device is never opened for reading:
// the window opens at once, the page shows without a picture, the log says why.
TEST_F(SynoWindowTest, PictureThatIsNoFileIsPassedOverWithoutWaiting)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("syno"))));
    // Each case puts something other than a plain file at the picture's path, which the definition
    // names by its Windows form.
    for (const hostile_case& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        const QString picture = dir.filePath(QStringLiteral("syno/plan.bmp"));
        ASSERT_TRUE(MakeHostileFile(picture, c.kind, kSynoPictureMaxBytes));
        ASSERT_TRUE(WriteSynoByPython(definition, QStringLiteral(
            R"({"1": {"image": "C:\\Tessaly\\syno\\plan.bmp", "text": "", "back": 255, "panels": []}})")));
        Frm_Syno* w = open(false);
        // The page shows with no picture, and the log's line says so with the case's own reason.
        EXPECT_TRUE(w->Background_Image->pixmap().isNull());
        const QByteArray log = todaysLog();
        EXPECT_TRUE(log.contains("Synoptique : image non affich")) << log.constData();
        EXPECT_TRUE(log.contains(c.said)) << log.constData();
        window.reset();
    }
}
