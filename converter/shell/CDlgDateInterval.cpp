/*
 * Lets the user pick a start and an end date from six combo boxes filled with the year, month and
 * day values found in a log. exec fills the boxes first, the start boxes at their first value and
 * the end boxes at their last. OK reads the six choices and accepts the dialog whether or not the
 * range is in order, keeping the last valid range apart from what was read.
 */
#include "shell/CDlgDateInterval.h"

#include "engine/engine_texts.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// Drops only adjacent repeats, so the input must be sorted for each value to appear once; 1, 1, 2,
// 1 gives 1, 2, 1.
std::vector<std::int32_t> withoutRepeats(std::vector<std::int32_t> values)
{
    std::vector<std::int32_t> out;
    for (std::int32_t v : values)
        if (out.empty() || out.back() != v)
            out.push_back(v);
    return out;
}

// An index out of range, such as -1 from an empty box, reads as 0.
int valueAt(const std::vector<std::int32_t>& values, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0;
}
} // namespace

CDlgDateInterval::CDlgDateInterval(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgDateInterval"));
    setWindowTitle(WindowText("Date Range Setting"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(WindowText("Please select exporting date range")));
    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(WindowText("Year")), 0, 1);
    grid->addWidget(new QLabel(WindowText("Month")), 0, 2);
    grid->addWidget(new QLabel(WindowText("Day")), 0, 3);
    grid->addWidget(new QLabel(WindowText("Start Date :")), 1, 0);
    grid->addWidget(new QLabel(WindowText("End Date :")), 2, 0);
    // Boxes 0 to 2 are the start year, month and day and 3 to 5 the end ones; i / 3 picks the grid
    // row and i % 3 the column and the value list. Year boxes are wider.
    for (int i = 0; i < 6; ++i) {
        m_combos[i] = new QComboBox(frame);
        m_combos[i]->setObjectName(QString::number(1026 + i));
        m_combos[i]->setMinimumWidth(i % 3 == 0 ? 90 : 60);
        grid->addWidget(m_combos[i], 1 + i / 3, 1 + i % 3);
    }
    layout->addWidget(frame);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(WindowText("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(WindowText("Cancel"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgDateInterval::OnOkClicked);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    PrepareTopLevel(this);
}

void CDlgDateInterval::SetLists(std::vector<std::int32_t> years, std::vector<std::int32_t> months,
                                std::vector<std::int32_t> days)
{
    m_years = withoutRepeats(std::move(years));
    m_months = withoutRepeats(std::move(months));
    m_days = withoutRepeats(std::move(days));
}

void CDlgDateInterval::OnInitDialog()
{
    setWindowTitle(LoadText(160) + QStringLiteral(" - ") + m_title);
    const std::vector<std::int32_t>* lists[] = {&m_years, &m_months, &m_days};
    for (int i = 0; i < 6; ++i) {
        QComboBox* c = m_combos[i];
        c->clear();
        for (std::int32_t v : *lists[i % 3])
            c->addItem(QString::number(v));
        // On an empty list the index becomes -1 and the box stays blank.
        c->setCurrentIndex(i < 3 ? 0 : c->count() - 1);
    }
}

int CDlgDateInterval::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CDlgDateInterval::OnOkClicked()
{
    m_valid = false;
    const std::vector<std::int32_t>* lists[] = {&m_years, &m_months, &m_days};
    int v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = valueAt(*lists[i % 3], m_combos[i]->currentIndex());
    m_chosenStart = {v[0], v[1], v[2]};
    m_chosenEnd = {v[3], v[4], v[5]};
    // Each date is packed as (year x 100 + month) x 100 + day, giving month and day two decimal
    // places each so one comparison orders the dates; long long keeps a large year from
    // overflowing.
    const long long start = (static_cast<long long>(v[0]) * 100 + v[1]) * 100 + v[2];
    const long long end = (static_cast<long long>(v[3]) * 100 + v[4]) * 100 + v[5];
    // An end equal to the start counts as valid; an invalid range keeps the previous m_start and
    // m_end.
    if (end >= start) {
        m_valid = true;
        m_start = m_chosenStart;
        m_end = m_chosenEnd;
    }
    accept();
}

} // namespace tabulon
