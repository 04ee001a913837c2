#pragma once
#include "core/records.h"
#include "platform/printing.h"
#include "views/numeric_table.h"

#include <QMainWindow>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QListView;
class QMenu;

// The numeric table window: the data set of the record it was handed as one
// list of fixed-width lines (every line of it, read from the table's model
// as the view scrolls), with two printouts: the whole list ("All") and its
// first part, header, channel table and events ("Events log").
//
// The main window's Table command and the flows that show the table call
//   ShowNumericTable(owner, CurrentLoggerIndex, hooks);
// which finds or creates the owner's table window, hands it the record
// (ChangeCurrentLogger) and shows it maximised.
namespace tessaly {

struct global_data;
global_data& gd();

struct numeric_table_hooks {
    // The graph's time range when the table is built (minimum, maximum).
    std::function<std::pair<double, double>()> x_range;
    // The program's window style, applied when the window loads.
    std::function<void(QWidget*)> apply_style;
    // The wait window around the build.
    std::function<void(bool)> wait;
    // The printer choice; ChoosePrinter when not given.
    std::function<std::optional<platform::print_target>(QWidget*)> choose_printer;
};

class Frm_Num_Data : public QMainWindow {
    Q_OBJECT
public:
    explicit Frm_Num_Data(QWidget* owner, numeric_table_hooks hooks = {}, global_data& data = gd());
    ~Frm_Num_Data() override;

    // Copies CurrentLogger when index is a recorder slot (1..20), then builds
    // the list from the window's record and the graph's time range.
    void ChangeCurrentLogger(int index);

    // Print menus: the printer choice, then the whole list or its events part.
    void mnu_ImpAll_Click();
    void mnu_ImpEvent_Click();
    void Mnu_Fermer_Click();
    // Prints lines 0 to last on the target; a failure is logged and shown.
    bool PrintTable(std::size_t last, const platform::print_target& target);

    const numeric_table& table() const;
    const LoggerRecord& record() const { return m_record; }
    void set_hooks(numeric_table_hooks hooks) { m_hooks = std::move(hooks); }

    QListView* Lst_Data = nullptr;
    QMenu* Mnu_Print = nullptr;
    QAction* mnu_ImpAll = nullptr;
    QAction* mnu_ImpEvent = nullptr;
    QAction* Mnu_Fermer = nullptr;

private:
    class lines_model;
    void print_choice(bool all);
    // Builds the list from the window's record (CurrentLogger when the index
    // is a recorder slot) and the data set.
    void build();

    numeric_table_hooks m_hooks;
    global_data& m_data;
    LoggerRecord m_record;
    int m_index = 0;
    lines_model* m_model = nullptr;
};

// The owner's table window, created the first time, handed the record of
// slot index and shown.
Frm_Num_Data* ShowNumericTable(QWidget* owner, int index, const numeric_table_hooks& hooks);

} // namespace tessaly
