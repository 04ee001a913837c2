// The configuration window: captions and layout by model, showing the copy
// (which never writes into it), the handlers that edit it, and the commands.
#include "config_editor/Frm_Select_Rem_Drive.h"
#include "config_editor/Frm_UpLoad.h"

#include "config_editor/channel_cascade.h"
#include "config_editor/wireless_mapping.h"
#include "config_editor/config_report_slot.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "core/recorder_notes.h"
#include "platform/prompt.h"
#include "platform/shown_number.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <algorithm>

namespace tessaly {

namespace {

// A caption with a keyboard mnemonic: "&" before its first letter not yet
// taken among its neighbours.
QString withMnemonic(const QString& caption, QString& taken)
{
    // Letters are compared lower-cased and added to taken. With taken "f", "Fichier" becomes
    // "F&ichier" and taken becomes "fi". If no letter is free, the caption is returned unchanged.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i).toLower();
        if (c.isLetter() && !taken.contains(c)) {
            taken += c;
            return caption.left(i) + QLatin1Char('&') + caption.mid(i);
        }
    }
    return caption;
}

void fill(QComboBox* box, const QStringList& entries, int position)
{
    // Signals are blocked so that refilling a box never reaches its edit handler. A position out
    // of range, including -1, leaves no item current rather than the first one.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(position >= 0 && position < entries.size() ? position : -1);
}

// Shows a stored value: the box's range is the allowed one, widened to hold
// the stored value, so that what is shown is what is stored.
void showValue(QDoubleSpinBox* box, float value, const value_limits& limits)
{
    const QSignalBlocker block(box);
    // If the limits are 0..100 and 120 is stored, the range becomes 0..120. The box then shows 120
    // rather than clamping it to 100.
    box->setRange(std::min<double>(limits.minimum, value), std::max<double>(limits.maximum, value));
    // Rounded from its decimal text, as the box rounds what is typed.
    box->setValue(platform::round_as_shown(value, box->decimals()));
}

void showMinutes(QSpinBox* box, int value)
{
    // Sets the value without emitting valueChanged, so showing a value never writes it back into
    // the copy.
    const QSignalBlocker block(box);
    box->setValue(value);
}

void showChecked(QAbstractButton* button, bool checked)
{
    // Blocked for the same reason: a shown state must not reach the toggled handlers.
    const QSignalBlocker block(button);
    button->setChecked(checked);
}

// One of two option buttons chosen; neither reports it.
void showChoice(QRadioButton* yes, QRadioButton* no, bool chosen)
{
    // Both buttons are blocked because checking one unchecks its partner, and the partner would
    // otherwise emit toggled.
    const QSignalBlocker blockYes(yes);
    const QSignalBlocker blockNo(no);
    (chosen ? yes : no)->setChecked(true);
}

void showText(QLineEdit* box, const QString& text)
{
    // Text is set only when it differs. setText moves the caret to the end, so leaving equal text
    // alone keeps the caret where the user is typing.
    if (box->text() != text) {
        const QSignalBlocker block(box);
        box->setText(text);
    }
}

} // namespace

QString Frm_UpLoad::title() const
{
    // Without a name, the title is the caption alone. With a name, it is the caption, a dash, then
    // the name.
    return m_recorderName.isEmpty() ? ResText(2056) : ResText(2056) + QStringLiteral(" - ") + m_recorderName;
}

void Frm_UpLoad::set_recorder_name(const QString& name)
{
    // Trimmed, so a name made only of spaces counts as empty in title().
    m_recorderName = name.trimmed();
    // A window closing once its job has answered keeps saying so.
    setWindowTitle(m_closeAfterJob ? title() + QStringLiteral(" - ") + ResText(2094) : title());
}

void Frm_UpLoad::apply_captions()
{
    setWindowTitle(title());
    // Each menu level has its own taken string (bar, file, settings). Mnemonics are therefore
    // unique among siblings but may repeat across levels.
    QString bar;
    Mnu_Fichier->setTitle(withMnemonic(ResText(2000), bar));
    Mnu_ReglagesAvances->setTitle(withMnemonic(ResText(2007), bar));
    QString file;
    Mnu_Restaure->setText(withMnemonic(ResText(2001), file));
    Mnu_Save->setText(withMnemonic(ResText(2002), file));
    Mnu_Send_USBKey->setText(withMnemonic(ResText(2003), file));
    Mnu_Programmer->setText(withMnemonic(ResText(2004), file));
    Mnu_Print->setText(withMnemonic(ResText(2005), file));
    Mnu_Quit->setText(withMnemonic(ResText(2006), file));
    QString settings;
    Chk_Avances->setText(withMnemonic(ResText(2008), settings));
    Mnu_Plannnig->setText(withMnemonic(ResText(2700), settings));

    Frame_Per_Enreg->setTitle(ResText(2009));
    Frame_Chan_Per_Enreg->setTitle(ResText(2009));
    // These labels are looked up by object name, and a name with no matching label is skipped.
    for (const char* name : {"Label1", "Label2", "Label3", "Lbl_Unit_TAlm", "Lbl_Unit_TRappelAlm"})
        if (auto* l = findChild<QLabel*>(QLatin1String(name)))
            l->setText(ResText(2010));
    Frame_Tempo_Alm->setTitle(ResText(2011));
    Frm_Tempo->setTitle(ResText(2011));
    Frame2->setTitle(ResText(2012));
    Frame_Date_Time->setTitle(ResText(2054));
    // The clock button's caption ends with the model name of the recorder type in the copy.
    Cmd_Date_Time->setText(ResText(2060) + ModelName(m_model->record().Type));
    Opt_Valide_Voie->setText(ResText(2014));
    Opt_Non_Valide_Voie->setText(ResText(2015));
    Frm_NomVoie->setTitle(ResText(2016));
    Frame_Alarme->setTitle(ResText(2017));
    Frame_Seuil_Haut->setTitle(ResText(2020));
    Frame_Seuil_Bas->setTitle(ResText(2021));
    Opt_Valide_Alrm->setText(ResText(2018));
    Opt_Non_Valide_Alrm->setText(ResText(2019));
    Frame_Num_STOR->setTitle(ResText(2022));
    Frm_Tempo_Rappel_Alm->setTitle(ResText(2057));
    Frm_NatureCapteur->setTitle(ResText(2023));
    Lbl_Unite->setText(ResText(2024));
    Frm_Offset->setTitle(ResText(2025));
    Frm_EchelleBasse->setTitle(ResText(2026));
    Frm_EchelleHaute->setTitle(ResText(2027));
    Frm_NeutralEnr->setTitle(ResText(2036));
    Frm_NeutralAlarm->setTitle(ResText(2035));
    Frm_EtorNeutralisation->setTitle(ResText(2053));
    Frm_EtorNeutralEnr->setTitle(ResText(2053));
    Frame_Options->setTitle(ResText(2037));
    Frm_Relais->setTitle(ResText(2038));
    Frm_Config_Relais[0]->setTitle(ResText(2039));
    Frm_Config_Relais[1]->setTitle(ResText(2040));
    Frm_STOR_Alm_Mod_RF->setTitle(ResText(2041));
    Chk_ImpFilDeLeau->setText(ResText(2042));
    Chk_Buz_Actif->setText(ResText(2043));
    Chk_Opt_Rappel_Alm->setText(ResText(2044));
    apply_mapping_captions();
}

void Frm_UpLoad::apply_layout()
{
    const editor_layout l = m_model->layout();
    // Each setting here exists recorder-wide or per channel. The layout says which, and exactly
    // one of the two frames shows.
    Frame_Per_Enreg->setVisible(!l.channelPeriod);
    Frame_Chan_Per_Enreg->setVisible(l.channelPeriod);
    Frame_Tempo_Alm->setVisible(!l.channelAlarmDelay);
    Frm_Tempo->setVisible(l.channelAlarmDelay);
    Frame_Num_STOR->setVisible(l.outputRows);
    Frm_NeutralAlarm->setVisible(l.alarmInhibition);
    Frm_EtorNeutralisation->setVisible(l.alarmInhibitionInput);
    Frm_NeutralEnr->setVisible(l.recordInhibition);
    // The second relay frame shows only when the layout gives exactly two relays. The relay combos
    // are enabled together or not at all.
    Frm_Config_Relais[1]->setVisible(l.relaysShown == 2);
    for (QComboBox* relay : Cmb_Relais)
        relay->setEnabled(l.relaysEditable);
    Chk_Opt_Rappel_Alm->setVisible(l.snoozeOption);
    Txt_Entete_Ligne1->setMaxLength(l.headerLength);
    Txt_Entete_Ligne2->setMaxLength(l.headerLength);
    // The clock frame shows only when the model reports a recorder present.
    Frame_Date_Time->setVisible(m_model->present());
    // The combos are refilled with their first entry current. show_options then selects the stored
    // values, so it must run after this.
    fill(Cmb_Relais[0], RelayModeTexts(), 0);
    fill(Cmb_Relais[1], RelayModeTexts(), 0);
    fill(Cmb_Num_STOR_Alm_Mod_RF, OutputTexts(m_model->record()), 0);
    fill(Cmb_Unite, UnitTexts(), 0);
}

void Frm_UpLoad::ShowAll()
{
    // Order matters: captions and layout first, then tabs, then values, because show_options
    // selects entries in the combos that apply_layout filled.
    apply_captions();
    apply_layout();
    {
        // Blocked so that removing and adding tabs does not fire currentChanged. That signal would
        // switch the model's shown channel to whichever tab is current part-way through.
        const QSignalBlocker block(TabStrip1);
        while (TabStrip1->count() > 0)
            TabStrip1->removeTab(0);
        for (const QString& caption : ChannelTabCaptions(m_model->record().NbVoies))
            TabStrip1->addTab(caption);
        // Channels count from 1 and tabs from 0, so shown channel 3 selects tab 2.
        TabStrip1->setCurrentIndex(m_model->shown_channel() - 1);
    }
    show_options();
    // Runs on every full refresh, so an empty first header line is flagged again after each read
    // or open.
    check_header_line();
    emit shown();
}

void Frm_UpLoad::show_options()
{
    const LoggerRecord& r = m_model->record();
    const editor_layout l = m_model->layout();
    showMinutes(CW_Per_Enreg, r.Periode);
    showMinutes(CW_Tempo_Alm_Gal, r.TempoAlarmeGenerale);
    showText(Txt_Entete_Ligne1, r.Entete1);
    showText(Txt_Entete_Ligne2, r.Entete2);
    showChecked(Chk_ImpFilDeLeau, r.PrintOnTheFly);
    showChecked(Chk_Buz_Actif, r.Buzzer);
    showChecked(Chk_Opt_Rappel_Alm, r.OptRappelAlarme);
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker block(Cmb_Relais[i]);
        // Relays are numbered 1 and 2 in the record. A stored mode above 3 is shown at position 3;
        // for example, mode 5 shows as 3.
        Cmb_Relais[i]->setCurrentIndex(std::min<int>(r.Relais(i + 1), 3));
    }
    {
        const QSignalBlocker block(Cmb_Num_STOR_Alm_Mod_RF);
        Cmb_Num_STOR_Alm_Mod_RF->setCurrentIndex(m_model->module_alarm_output_position());
    }
    // A clock with no date is said, with the button that sets it.
    if (r.clock_unset) {
        const QStringList lines = ClockUnsetLines();
        Lbl_Date_Module->setText(lines.value(0));
        Lbl_Jour->setText(lines.value(1));
    } else {
        // A DateConfig of zero shows no date.
        Lbl_Date_Module->setText(r.DateConfig != 0 ? DateTimeText(r.DateConfig) : QString());
        // The day label is cleared only if it still holds the unset-clock wording from an earlier
        // refresh. Any other text stays.
        if (Lbl_Jour->text() == ClockUnsetLines().value(1))
            Lbl_Jour->clear();
    }
    // The channel is shown before the visibility and command updates below.
    show_channel();
    // Print-on-the-fly shows only when the layout allows printing and the record says a printer is
    // fitted.
    Chk_ImpFilDeLeau->setVisible(l.printOutPossible && r.PrinterFitted);
    Chk_Buz_Actif->setVisible(l.buzzerShown);
    update_commands();
}

void Frm_UpLoad::show_channel()
{
    const LoggerRecord& r = m_model->record();
    // A record with no channels leaves the channel panel showing whatever it last showed.
    if (r.NbVoies == 0)
        return;
    // PresentChannel supplies everything shown for the channel: values, their limits, list entries
    // and positions, and which controls are enabled or visible.
    const channel_view v = PresentChannel(r, m_model->shown_channel());
    showChoice(Opt_Valide_Voie, Opt_Non_Valide_Voie, v.valid);
    showChoice(Opt_Valide_Alrm, Opt_Non_Valide_Alrm, v.alarmsValid);
    showValue(CW_SeuilBas, v.lowThreshold, v.limits.lowThreshold);
    showValue(CW_SeuilHaut, v.highThreshold, v.limits.highThreshold);
    showValue(CW_EchelleBasse, v.lowScale, v.limits.lowScale);
    showValue(CW_EchelleHaute, v.highScale, v.limits.highScale);
    showMinutes(CW_Tempo, v.alarmDelay);
    {
        const QSignalBlocker block(CW_Tempo_Rappel_Alm);
        CW_Tempo_Rappel_Alm->setValue(v.recallDelay);
    }
    showMinutes(CW_Chan_Per_Enreg, v.period);
    fill(Cmb_Num_STOR, v.outputEntries, v.outputPosition);
    // A stored name longer than the recorder keeps (from a file, or another
    // model) shows whole, and says what Configure will write of it.
    const int nameLength = m_model->layout().nameLength;
    // With nameLength 16 and a stored 20-character name, the maximum length becomes 20. The note
    // then shows 16 and the name's first 16 characters.
    Txt_Nom_Voie->setMaxLength(std::max<int>(nameLength, static_cast<int>(v.name.size())));
    showText(Txt_Nom_Voie, v.name);
    Lbl_Nom_Coupe->setVisible(v.name.size() > nameLength);
    if (v.name.size() > nameLength)
        Lbl_Nom_Coupe->setText(ResText(3222).arg(nameLength).arg(v.name.left(nameLength)));
    fill(Cmb_EtorNeutralisation, v.inhibitAlarmEntries, v.inhibitAlarmPosition);
    fill(Cmb_EtorNeutEnr, v.inhibitRecordEntries, v.inhibitRecordPosition);
    fill(Cmb_NatureCapteur, v.sensorEntries, v.sensorIndex);
    {
        const QSignalBlocker block(Cmb_Unite);
        // The unit box keeps the entries apply_layout gave it; only its position changes per
        // channel.
        Cmb_Unite->setCurrentIndex(v.unitPosition);
    }
    Lbl_Unit_SH->setText(v.unitText);
    Lbl_Unit_SB->setText(v.unitText);
    Lbl_Offset->setText(v.offsetText);

    // Enabled and shown as the stored values give them.
    for (QWidget* w : std::initializer_list<QWidget*>{Frm_NomVoie, Frm_Offset, Frame_Alarme, Frm_NeutralAlarm,
                                                     Frm_NeutralEnr, Frame_Chan_Per_Enreg})
        w->setEnabled(v.channelControls);
    // The sensor choice is enabled on its own, apart from the channel controls above.
    Cmb_NatureCapteur->setEnabled(v.sensorChoice);
    // Every control that belongs to the channel's alarms follows alarmControls.
    for (QWidget* w : std::initializer_list<QWidget*>{Frame_Seuil_Bas, Frame_Seuil_Haut, Frame_Num_STOR, Frm_Tempo,
                                                     Frm_Tempo_Rappel_Alm, Frm_EtorNeutralisation})
        w->setEnabled(v.alarmControls);
    for (QWidget* w : std::initializer_list<QWidget*>{Frm_EchelleBasse, Frm_EchelleHaute, Cmb_Unite})
        w->setEnabled(v.scaleControls);
    // The unit box and its label are hidden, not just disabled, when the scale controls are off.
    Cmb_Unite->setVisible(v.scaleControls);
    Lbl_Unite->setVisible(v.scaleControls);
    Frame_Seuil_Haut->setVisible(v.thresholdFrames);
    Frame_Seuil_Bas->setVisible(v.thresholdFrames);
    Frm_Offset->setVisible(v.offsetAndScaleFrames);
    Frm_EchelleBasse->setVisible(v.offsetAndScaleFrames);
    Frm_EchelleHaute->setVisible(v.offsetAndScaleFrames);
    // The recall delay needs both the channel's permission and a layout with output rows.
    Frm_Tempo_Rappel_Alm->setVisible(v.recallDelayShown && m_model->layout().outputRows);
    Frm_Mapping_Rf_Mb_Dev->setVisible(v.mappingShown);
    // This title may be overwritten by show_mapping below when the channel has a mapping.
    Frm_Mapping_Rf_Mb_Dev->setTitle(ResText(v.mappingCaption));
    Frm_STOR_Alm_Mod_RF->setVisible(v.moduleOutputShown);
    // Called last so that its title, when there is one, wins.
    show_mapping();
}

void Frm_UpLoad::apply_mapping_captions()
{
    Frm_Mft->setTitle(ResText(2029));
    Frm_Mdl->setTitle(ResText(2030));
    Frm_Num_Voie->setTitle(ResText(2032));
}

void Frm_UpLoad::show_mapping()
{
    const mapping_view v = PresentMapping(m_model->record(), m_model->tables(), m_model->shown_channel());
    // With no mapping, the mapping boxes keep their last contents. Only show_channel's visibility
    // of the frame hides them.
    if (v.kind == mapping_kind::none)
        return;
    // A controller is given by maker, model and a MODBUS address in a spin box. A wireless module
    // is picked from a list by address or serial number.
    const bool controller = v.kind == mapping_kind::controller;
    Mapping_Panel->setEnabled(v.enabled);
    Frm_Mapping_Rf_Mb_Dev->setTitle(ResText(v.caption));
    Frm_Num_Module_RF->setTitle(ResText(v.addressCaption));
    Frm_Mft->setVisible(controller);
    Frm_Mdl->setVisible(controller);
    CW_Adr_MB_Slave->setVisible(controller);
    Cmb_Adr_Module_RF_Mb_Dev->setVisible(!controller);
    if (controller) {
        fill(Cmb_Mft, v.makerEntries, v.makerPosition);
        fill(Cmb_Mdl, v.modelEntries, v.modelPosition);
        showMinutes(CW_Adr_MB_Slave, v.address);
    } else {
        fill(Cmb_Adr_Module_RF_Mb_Dev, v.moduleEntries, v.modulePosition);
    }
    // The input list is shared by both kinds. It may be shown yet disabled when inputEnabled is
    // false.
    fill(Cmb_Num_Voie_RF_Mb_Dev, v.inputEntries, v.inputPosition);
    Cmb_Num_Voie_RF_Mb_Dev->setEnabled(v.inputEnabled);
}

void Frm_UpLoad::connect_mapping()
{
    // Each handler writes into the copy, then refreshes only the mapping panel. The refresh
    // refills the boxes with signals blocked, so it never re-enters these handlers.
    auto& m = *m_model;
    auto refresh = [this] { show_mapping(); };
    connect(Cmb_Adr_Module_RF_Mb_Dev, &QComboBox::currentIndexChanged, this, [this, &m, refresh](int p) {
        // The module is chosen by the text of its entry, not its position.
        ChooseModule(m.record(), m.shown_channel(), Cmb_Adr_Module_RF_Mb_Dev->itemText(p));
        refresh();
    });
    // A maker chosen leaves its model unchosen: the slave code is the maker's alone.
    connect(Cmb_Mft, &QComboBox::currentIndexChanged, this, [this, &m, refresh] {
        ChooseSlave(m.record(), m.tables(), m.shown_channel(), Cmb_Mft->currentText(), QStringLiteral("-"));
        refresh();
    });
    connect(Cmb_Mdl, &QComboBox::currentIndexChanged, this, [this, &m, refresh] {
        // The model is stored together with the maker currently shown.
        ChooseSlave(m.record(), m.tables(), m.shown_channel(), Cmb_Mft->currentText(), Cmb_Mdl->currentText());
        refresh();
    });
    connect(CW_Adr_MB_Slave, &QSpinBox::valueChanged, this, [this, &m, refresh](int address) {
        // The address is stored with the maker and model currently shown, since the copy needs all
        // three together.
        SetControllerAddress(m.record(), m.tables(), m.shown_channel(), address, Cmb_Mft->currentText(),
                             Cmb_Mdl->currentText());
        refresh();
    });
    connect(Cmb_Num_Voie_RF_Mb_Dev, &QComboBox::currentIndexChanged, this, [this, &m, refresh](int p) {
        // ChooseInput receives both the position and the text of the chosen input.
        ChooseInput(m.record(), m.shown_channel(), p, Cmb_Num_Voie_RF_Mb_Dev->itemText(p));
        refresh();
    });
}

void Frm_UpLoad::update_commands()
{
    // The model decides Save, USB, Configure and the clock. This is called again on each
    // first-header-line edit so these states follow that line.
    const command_state c = m_model->commands();
    Mnu_Save->setEnabled(c.save);
    Mnu_Send_USBKey->setEnabled(c.usb);
    Mnu_Programmer->setEnabled(c.configure);
    Cmd_Date_Time->setEnabled(c.clock);
    // Print needs a report function in the slot (InstallConfigReport puts one there) and a model
    // that is not busy. Without one, the tooltip says why.
    const bool report = static_cast<bool>(config_report());
    Mnu_Print->setEnabled(report && !m_model->busy());
    Mnu_Print->setToolTip(report ? QString() : ResText(2090));
    // The status tip copies the tooltip, so it is empty whenever a report function is installed.
    Mnu_Print->setStatusTip(Mnu_Print->toolTip());
}

void Frm_UpLoad::check_header_line()
{
    // An empty first line is refused: the box turns red and says why; the
    // commands that need it are off until it is filled.
    const bool empty = m_model->record().Entete1.isEmpty();
    // An empty style sheet gives the box back its normal look.
    Txt_Entete_Ligne1->setStyleSheet(empty ? QStringLiteral("QLineEdit { background: #ff0000; }") : QString());
    update_commands();
    // After the message, focus returns to the first line so the user can fill it.
    if (empty) {
        platform::prompt().message(ResText(2065), ResText(2066), platform::prompt_icon::Exclamation,
                                   platform::prompt_buttons::Ok);
        Txt_Entete_Ligne1->setFocus();
    }
}

void Frm_UpLoad::choose_sensor(int index)
{
    LoggerRecord& r = m_model->record();
    const int n = m_model->shown_channel();
    // A question is asked only when SensorChangeQuestion returns one for this change. On Cancel
    // nothing is written, and showing the channel again puts the combo back on the stored sensor.
    if (const std::optional<int> question = SensorChangeQuestion(r, n, index)) {
        if (platform::prompt().message(ResText(*question), ProgramTitle(), platform::prompt_icon::Exclamation,
                                       platform::prompt_buttons::OkCancel)
            != platform::prompt_answer::Ok) {
            show_channel();
            return;
        }
    }
    // ApplySensorChoice runs only when no question was needed or the user answered Ok.
    ApplySensorChoice(r, n, index);
    show_channel();
}

void Frm_UpLoad::connect_handlers()
{
    auto& m = *m_model;
    // The channel is read at each edit rather than captured, so handlers follow tab changes.
    auto channel = [this] { return m_model->shown_channel(); };
    // edit wraps a setter so that every channel edit redisplays the channel. A change can enable,
    // hide or refill other controls.
    auto edit = [this](auto fn) {
        return [this, fn](auto value) {
            fn(value);
            show_channel();
        };
    };
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int index) {
        // Tab index 0 is channel 1.
        m_model->show_channel(index + 1);
        show_channel();
    });
    // Only the first button of each pair is connected. toggled fires on unchecking too, so on is
    // false when the other option is picked.
    connect(Opt_Valide_Voie, &QRadioButton::toggled, this, edit([&m, channel](bool on) { SetChannelValid(m.record(), channel(), on); }));
    connect(Opt_Valide_Alrm, &QRadioButton::toggled, this, edit([&m, channel](bool on) { SetAlarmsValid(m.record(), channel(), on); }));
    // Spin values arrive as double and are stored as float.
    connect(CW_SeuilBas, &QDoubleSpinBox::valueChanged, this, edit([&m, channel](double v) { SetLowThreshold(m.record(), channel(), float(v)); }));
    connect(CW_SeuilHaut, &QDoubleSpinBox::valueChanged, this, edit([&m, channel](double v) { SetHighThreshold(m.record(), channel(), float(v)); }));
    connect(CW_EchelleBasse, &QDoubleSpinBox::valueChanged, this, edit([&m, channel](double v) { SetLowScale(m.record(), channel(), float(v)); }));
    connect(CW_EchelleHaute, &QDoubleSpinBox::valueChanged, this, edit([&m, channel](double v) { SetHighScale(m.record(), channel(), float(v)); }));
    connect(CW_Tempo, &QSpinBox::valueChanged, this, edit([&m, channel](int v) { SetAlarmDelay(m.record(), channel(), v); }));
    connect(CW_Tempo_Rappel_Alm, &QSpinBox::valueChanged, this, edit([&m, channel](int v) { SetRecallDelay(m.record(), channel(), v); }));
    connect(CW_Chan_Per_Enreg, &QSpinBox::valueChanged, this, edit([&m, channel](int v) { SetChannelPeriod(m.record(), channel(), v); }));
    connect(Cmb_Num_STOR, &QComboBox::currentIndexChanged, this, edit([&m, channel](int p) { SetOutputPosition(m.record(), channel(), p); }));
    connect(Cmb_Unite, &QComboBox::currentIndexChanged, this, edit([&m, channel](int p) { SetUnit(m.record(), channel(), p); }));
    connect(Cmb_EtorNeutralisation, &QComboBox::currentIndexChanged, this, edit([&m, channel](int p) { SetInhibitAlarmPosition(m.record(), channel(), p); }));
    connect(Cmb_EtorNeutEnr, &QComboBox::currentIndexChanged, this, edit([&m, channel](int p) { SetInhibitRecordPosition(m.record(), channel(), p); }));
    // choose_sensor may refuse the change after a question, so it does not go through edit.
    connect(Cmb_NatureCapteur, &QComboBox::currentIndexChanged, this, &Frm_UpLoad::choose_sensor);
    connect(Txt_Nom_Voie, &QLineEdit::textEdited, this, [this](const QString& text) {
        // EditChannelName returns the text the copy keeps. When that differs from the typed text,
        // the box is set back to it and the caret steps back one place, as if the refused
        // character had not been typed.
        const QString kept = EditChannelName(m_model->record(), m_model->shown_channel(), text, Txt_Nom_Voie->maxLength());
        if (kept != text) {
            const int caret = Txt_Nom_Voie->cursorPosition();
            showText(Txt_Nom_Voie, kept);
            Txt_Nom_Voie->setCursorPosition(std::max(0, caret - 1));
        }
    });
    connect(Txt_Nom_Voie, &QLineEdit::editingFinished, this, [this] {
        // Once editing ends, the channel is shown again, so the box and the truncation note
        // reflect the finished name.
        FinishChannelName(m_model->record(), m_model->shown_channel());
        show_channel();
    });

    // These recorder-wide edits write without redisplaying. Only the recall-alarm option goes
    // through edit, because it changes the channel panel.
    connect(CW_Per_Enreg, &QSpinBox::valueChanged, this, [&m](int v) { SetRecordingPeriod(m.record(), v); });
    connect(CW_Tempo_Alm_Gal, &QSpinBox::valueChanged, this, [&m](int v) { SetGeneralAlarmDelay(m.record(), v); });
    connect(Chk_Buz_Actif, &QCheckBox::toggled, this, [&m](bool on) { m.record().Buzzer = on; });
    connect(Chk_ImpFilDeLeau, &QCheckBox::toggled, this, [&m](bool on) { m.record().PrintOnTheFly = on; });
    connect(Chk_Opt_Rappel_Alm, &QCheckBox::toggled, this, edit([&m](bool on) { m.record().OptRappelAlarme = on; }));
    for (int i = 0; i < 2; ++i)
        connect(Cmb_Relais[i], &QComboBox::currentIndexChanged, this, [&m, i](int p) { SetRelayMode(m.record(), i + 1, p); });
    connect(Cmb_Num_STOR_Alm_Mod_RF, &QComboBox::currentIndexChanged, this, [&m](int p) { m.set_module_alarm_output(p); });
    for (int line : {1, 2}) {
        QLineEdit* box = line == 1 ? Txt_Entete_Ligne1 : Txt_Entete_Ligne2;
        // The same rule as the channel name applies here: refused text is put back and the caret
        // steps back one place.
        connect(box, &QLineEdit::textEdited, this, [this, box, line](const QString& text) {
            const QString kept = EditHeaderLine(m_model->record(), line, text);
            if (kept != text) {
                const int caret = box->cursorPosition();
                showText(box, kept);
                box->setCursorPosition(std::max(0, caret - 1));
            }
            // Typing in the first line clears its red mark at once and updates the commands. The
            // full check and its message wait for editingFinished.
            if (line == 1) {
                box->setStyleSheet(QString());
                update_commands();
            }
        });
        connect(box, &QLineEdit::editingFinished, this, [this, box, line] {
            FinishHeaderLine(m_model->record(), line);
            // The box then shows the line as stored after FinishHeaderLine, which may differ from
            // what was typed.
            showText(box, line == 1 ? m_model->record().Entete1 : m_model->record().Entete2);
            if (line == 1)
                check_header_line();
        });
    }
    connect(Cmd_Date_Time, &QPushButton::clicked, this, &Frm_UpLoad::Cmd_Date_Time_Click);
}

void Frm_UpLoad::Mnu_Restaure_Click()
{
    m_model->open_file();
}

void Frm_UpLoad::Mnu_Save_Click()
{
    m_model->save();
}

void Frm_UpLoad::Mnu_Send_USBKey_Click()
{
    // Checked again so that the command does nothing whenever the model disallows it, however it
    // was triggered.
    if (!m_model->commands().usb)
        return;
    const std::vector<removable_drive> drives = m_model->usb_drives();
    // The drive choice may answer after the window is gone. The QPointer is then null and nothing
    // is exported.
    QPointer<Frm_UpLoad> self(this);
    ChooseRemovableDrive(this, drives, [self](const removable_drive& drive) {
        if (self)
            self->m_model->export_to_drive(drive);
    });
}

void Frm_UpLoad::Mnu_Programmer_Click()
{
    m_model->configure();
}

void Frm_UpLoad::Cmd_Date_Time_Click()
{
    m_model->set_clock();
}

} // namespace tessaly
