#pragma once
#include "live/syno_live.h"

#include <QDialog>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;

namespace tessaly {

// The channel of a new synoptic panel: a recorder slot among the 20, then one
// of its channels. After the dialog closes, Executed and Cancelled tell how;
// IndexLogger (slot 1..20) and Tag_Channel (1..16) the choice, -1 when none.
class Dlg_Choice_Ch_Name : public QDialog {
    Q_OBJECT
public:
    Dlg_Choice_Ch_Name(QWidget* owner, const syno_live_source& live);

    int Tag_Channel = -1;
    int IndexLogger = -1;
    bool Executed = false;
    bool Cancelled = false;

    QLabel* Lbl_Device = nullptr;
    QComboBox* Cb_Device = nullptr;
    QLabel* Lbl_Info = nullptr;
    QComboBox* Cb_Choice_Name = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

private:
    void device_chosen(int index);
    void channel_chosen(int index);
    void ok();
    void cancel();

    const syno_live_source& m_live;
};

// Shows the dialog modally over owner: (slot, channel) after OK, nothing
// after Cancel or when nothing was chosen.
std::optional<std::pair<int, int>> ChooseSynoChannel(QWidget* owner, const syno_live_source& live);

} // namespace tessaly
