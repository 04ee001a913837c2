/*
 * Lets the user pick a recorder slot and then one of its channels. The constructor fills the
 * device list with signals blocked and then calls device_chosen(0) itself. device_chosen refills
 * the channel list for that slot and hands off to channel_chosen, which enables OK. ok and cancel
 * store the outcome in the public fields, and ChooseSynoChannel turns those into a (slot, channel)
 * pair.
 */
#include "live/Dlg_Choice_Ch_Name.h"

#include "core/Global_Texts.h"
#include "live/syno_view.h"
#include "views/Dlg_Print_Cfg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaly {

Dlg_Choice_Ch_Name::Dlg_Choice_Ch_Name(QWidget* owner, const syno_live_source& live) : QDialog(owner), m_live(live)
{
    if (owner)
        setWindowIcon(owner->windowIcon());
    setWindowTitle(ResText(400));
    Lbl_Device = new QLabel(WithMnemonic(ResText(401)), this);
    Cb_Device = new QComboBox(this);
    Lbl_Device->setBuddy(Cb_Device);
    Lbl_Info = new QLabel(WithMnemonic(ResText(402)), this);
    Cb_Choice_Name = new QComboBox(this);
    Lbl_Info->setBuddy(Cb_Choice_Name);
    Cmd_OK = new QPushButton(ResText(162), this);
    Cmd_OK->setDefault(true);
    Cmd_OK->setEnabled(false);
    Cmd_Cancel = new QPushButton(ResText(161), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Lbl_Device, 0, 0);
    grid->addWidget(Cb_Device, 1, 0);
    grid->addWidget(Lbl_Info, 2, 0);
    grid->addWidget(Cb_Choice_Name, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_OK);
    buttons->addWidget(Cmd_Cancel);
    grid->addLayout(buttons, 4, 0);
    Cb_Device->setMinimumWidth(320);

    connect(Cb_Device, &QComboBox::currentIndexChanged, this, &Dlg_Choice_Ch_Name::device_chosen);
    connect(Cb_Choice_Name, &QComboBox::currentIndexChanged, this, &Dlg_Choice_Ch_Name::channel_chosen);
    connect(Cmd_OK, &QPushButton::clicked, this, &Dlg_Choice_Ch_Name::ok);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &Dlg_Choice_Ch_Name::cancel);

    {
        // Blocked so that filling the list does not fire device_chosen early; it runs once,
        // explicitly, after the block ends.
        const QSignalBlocker block(Cb_Device);
        Cb_Device->addItems(SynoDeviceEntries(m_live));
        Cb_Device->setCurrentIndex(0);
    }
    device_chosen(0);
}

void Dlg_Choice_Ch_Name::device_chosen(int index)
{
    Cb_Device->setToolTip(Cb_Device->itemText(index));
    {
        const QSignalBlocker block(Cb_Choice_Name);
        Cb_Choice_Name->clear();
        // Combo index 0 is slot 1, so index + 1 gives the one-based slot.
        Cb_Choice_Name->addItems(SynoChannelEntries(m_live, index + 1));
        // An empty channel list leaves the index at -1, which keeps OK disabled through
        // channel_chosen.
        Cb_Choice_Name->setCurrentIndex(Cb_Choice_Name->count() > 0 ? 0 : -1);
    }
    channel_chosen(Cb_Choice_Name->currentIndex());
}

void Dlg_Choice_Ch_Name::channel_chosen(int index)
{
    // A "-" entry is no channel: the selection falls back to the first entry. That change fires
    // channel_chosen again, unblocked, and that call sets OK.
    if (index > 0 && Cb_Choice_Name->itemText(index) == QStringLiteral("-")) {
        Cb_Choice_Name->setCurrentIndex(0);
        return;
    }
    Cmd_OK->setEnabled(Cb_Choice_Name->currentIndex() >= 0);
}

void Dlg_Choice_Ch_Name::ok()
{
    if (Cb_Choice_Name->currentIndex() < 0) {
        Tag_Channel = -1;
        IndexLogger = -1;
    } else {
        // Both indexes are zero-based, so the third channel of the first device gives slot 1,
        // channel 3.
        Tag_Channel = Cb_Choice_Name->currentIndex() + 1;
        IndexLogger = Cb_Device->currentIndex() + 1;
    }
    Executed = true;
    Cancelled = false;
    accept();
}

void Dlg_Choice_Ch_Name::cancel()
{
    Cancelled = true;
    Executed = false;
    reject();
}

std::optional<std::pair<int, int>> ChooseSynoChannel(QWidget* owner, const syno_live_source& live)
{
    Dlg_Choice_Ch_Name dialog(owner, live);
    dialog.exec();
    // Closing by the title bar leaves Executed false, so it yields nothing, as Cancel does.
    if (!dialog.Executed || dialog.Tag_Channel < 1 || dialog.IndexLogger < 1)
        return std::nullopt;
    return std::make_pair(dialog.IndexLogger, dialog.Tag_Channel);
}

} // namespace tessaly
