#pragma once
#include "config_editor/weekly_schedules.h"

#include <QWidget>

class QAbstractItemDelegate;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;

namespace tessaly {

// The weekly schedules window: one tab per schedule, its name, and a grid of
// the days (columns) by period start and end (rows). A cell is edited in a
// box that takes digits and ":" only; Enter or leaving the box stores a time
// of day ("hh:mm"), a text that is no time keeps the old one, Escape keeps
// the cell, the arrows move to the next cell. Window-modal to its owner (the
// configuration window), which takes input again when it closes.
class Frm_Planning : public QWidget {
    Q_OBJECT
public:
    Frm_Planning(weekly_schedules& schedules, QWidget* owner);

    QTabBar* TabStrip_Num_Planning = nullptr;
    QLabel* Lbl_Planning_Name = nullptr;
    QLineEdit* TB_Planning_Name = nullptr;
    QTableWidget* FxG_Plannings = nullptr;

    // The schedule shown (1..4).
    int schedule() const;
    // Shows the selected schedule again.
    void ShowPlanning();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void build_grid();
    void store_cell(int row, int column, const QString& text);
    void move_cell(int rows, int columns);
    WeeklySchedule& current();

    weekly_schedules& m_schedules;
    QAbstractItemDelegate* m_editor = nullptr;
};

} // namespace tessaly
