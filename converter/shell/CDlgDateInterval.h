#pragma once
// The date-range dialog of SQLite logs: start and end year, month and day among
// the values found in the log.
#include "engine/convert_types.h"

#include <QDialog>
#include <array>
#include <vector>

class QComboBox;

namespace tabulon {

class CDlgDateInterval : public QDialog {
    Q_OBJECT
public:
    enum Combo { StartYear = 0, StartMonth, StartDay, EndYear, EndMonth, EndDay };

    explicit CDlgDateInterval(QWidget* parent = nullptr);

    // Set before the run: the values of the log (sorted) and the source's file title.
    void SetLists(std::vector<std::int32_t> years, std::vector<std::int32_t> months, std::vector<std::int32_t> days);
    void SetTitleSuffix(const QString& title) { m_title = title; }

    // The modal run; OK always closes, valid or not.
    int exec() override;
    // True when the last OK found the end not before the start.
    bool IsRangeValid() const { return m_valid; }
    // The values chosen at the last valid OK.
    DateYmd GetStart() const { return m_start; }
    DateYmd GetEnd() const { return m_end; }
    // What the last OK read, valid or not.
    DateYmd ChosenStart() const { return m_chosenStart; }
    DateYmd ChosenEnd() const { return m_chosenEnd; }

    QComboBox* ComboBox(Combo which) const { return m_combos[which]; }
    // Fills the lists and the caption (done by exec; the tests call it without a run).
    void OnInitDialog();
    void OnOkClicked();

private:
    std::array<QComboBox*, 6> m_combos{};
    std::vector<std::int32_t> m_years, m_months, m_days;
    QString m_title;
    bool m_valid = false;
    DateYmd m_start, m_end, m_chosenStart, m_chosenEnd;
};

} // namespace tabulon
