/*
 * Edits the weekly schedules held by a weekly_schedules object: a tab bar picks the schedule, a
 * line edit its name, and a table its start and end times per day. Every cell edit goes through
 * cell_editor, which calls store_cell. StoreScheduleCell writes into the current schedule, and
 * ShowPlanning then repaints the whole grid from that schedule, so the table holds no text of its
 * own. Typing on a selected cell opens the editor through the window's event filter, and arrow
 * keys inside the editor commit the edit and move through move_cell.
 */
#include "config_editor/Frm_Planning.h"

#include "core/Global_Texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace tessaly {

namespace {

// Two rows per period: one for its start and one for its end.
constexpr int kRows = 2 * kSchedulePeriods;

// The edit box of a cell: digits and ":" only; the arrows leave it (the
// edit stored) and ask for the next cell.
class cell_editor : public QStyledItemDelegate {
public:
    cell_editor(std::function<void(int, int, const QString&)> store, std::function<void(int, int)> move,
                QObject* parent)
        : QStyledItemDelegate(parent)
        , m_store(std::move(store))
        , m_move(std::move(move))
    {
    }

    // Each new box is remembered in m_box so that the window can place the caret after opening it;
    // QPointer clears it once the box is gone.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QLineEdit(parent);
        box->setObjectName(QStringLiteral("TB_EditCell"));
        m_box = box;
        // Only digits and ":" can be typed; whether the text is a time is decided when it is
        // stored.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]*")), box));
        return box;
    }
    // The text the next box starts with instead of the cell's.
    void start_with(const QString& text) { m_start = text; }
    // The box open now, if any.
    QLineEdit* box() const { return m_box; }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QLineEdit*>(editor);
        // A text set by start_with is used once and then dropped, so the next box opens on the
        // cell's own text.
        box->setText(m_start ? *m_start : index.data().toString());
        box->end(false);
        m_start.reset();
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // Row and column are passed 0-based; store_cell turns them into 1-based positions.
        m_store(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
    }

protected:
    // Example: Up on row 0 commits the text and stays on row 0, because move_cell clamps.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(object);
        if (box && event->type() == QEvent::KeyPress) {
            int rows = 0;
            int columns = 0;
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left: columns = -1; break;
            case Qt::Key_Right: columns = 1; break;
            case Qt::Key_Up: rows = -1; break;
            case Qt::Key_Down: rows = 1; break;
            // Any other key, Enter and Escape included, keeps the default handling.
            default: return QStyledItemDelegate::eventFilter(object, event);
            }
            // Order matters: commitData stores the text before closeEditor removes the box, and
            // only then does the current cell move.
            emit commitData(box);
            emit closeEditor(box, QAbstractItemDelegate::NoHint);
            m_move(rows, columns);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void(int, int, const QString&)> m_store;
    std::function<void(int, int)> m_move;
    mutable std::optional<QString> m_start;
    mutable QPointer<QLineEdit> m_box;
};

} // namespace

Frm_Planning::Frm_Planning(weekly_schedules& schedules, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , m_schedules(schedules)
{
    setObjectName(QStringLiteral("Frm_Planning"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The configuration window takes no input while the schedules are open.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(ResText(2700));
    if (owner)
        setWindowIcon(owner->windowIcon());

    TabStrip_Num_Planning = new QTabBar(this);
    TabStrip_Num_Planning->setObjectName(QStringLiteral("TabStrip_Num_Planning"));
    TabStrip_Num_Planning->setExpanding(false);
    // Tabs are numbered from 1 to match schedule().
    for (int s = 1; s <= kScheduleCount; ++s)
        TabStrip_Num_Planning->addTab(ScheduleTabCaption(s));
    TB_Planning_Name = new QLineEdit(this);
    TB_Planning_Name->setObjectName(QStringLiteral("TB_Planning_Name"));
    Lbl_Planning_Name = new QLabel(QLatin1Char('&') + ResText(2092), this);
    Lbl_Planning_Name->setBuddy(TB_Planning_Name);
    build_grid();

    auto* name = new QHBoxLayout;
    name->addWidget(Lbl_Planning_Name);
    name->addWidget(TB_Planning_Name, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(TabStrip_Num_Planning);
    all->addLayout(name);
    all->addWidget(FxG_Plannings);

    connect(TabStrip_Num_Planning, &QTabBar::currentChanged, this, [this] { ShowPlanning(); });
    connect(TB_Planning_Name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // EditScheduleName returns the name actually kept; when that differs from what was typed,
        // the box is rewritten with its signal blocked and the caret moved back one place, never
        // below 0.
        const QString kept = EditScheduleName(current(), text);
        if (kept != text) {
            const int caret = TB_Planning_Name->cursorPosition();
            const QSignalBlocker block(TB_Planning_Name);
            TB_Planning_Name->setText(kept);
            TB_Planning_Name->setCursorPosition(std::max(0, caret - 1));
        }
    });
    ShowPlanning();
    // A cell is current from the start, so a key typed at once opens it.
    FxG_Plannings->setCurrentCell(0, 0);
}

void Frm_Planning::build_grid()
{
    FxG_Plannings = new QTableWidget(kRows, kScheduleDays, this);
    FxG_Plannings->setObjectName(QStringLiteral("FxG_Plannings"));
    QStringList days;
    for (int d = 0; d < kScheduleDays; ++d)
        days << ResText(163 + d);
    FxG_Plannings->setHorizontalHeaderLabels(days);
    QStringList rows;
    for (int r = 1; r <= kRows; ++r)
        rows << ScheduleRowCaption(r);
    FxG_Plannings->setVerticalHeaderLabels(rows);
    FxG_Plannings->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only double-click and the platform edit key open a box through the table itself; typed keys
    // go through eventFilter.
    FxG_Plannings->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    FxG_Plannings->installEventFilter(this);
    for (int r = 0; r < kRows; ++r)
        for (int d = 0; d < kScheduleDays; ++d) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            FxG_Plannings->setItem(r, d, item);
        }
    // The delegate is parented to the table, which therefore deletes it.
    m_editor = new cell_editor([this](int r, int c, const QString& text) { store_cell(r, c, text); },
                                                   [this](int dr, int dc) { move_cell(dr, dc); }, FxG_Plannings);
    FxG_Plannings->setItemDelegate(m_editor);
    // Every day as wide as the widest, the whole grid shown.
    FxG_Plannings->resizeColumnsToContents();
    // Example: a widest column of 60 px gives every column 68 px.
    int widest = 0;
    for (int d = 0; d < kScheduleDays; ++d)
        widest = std::max(widest, FxG_Plannings->columnWidth(d));
    for (int d = 0; d < kScheduleDays; ++d)
        FxG_Plannings->setColumnWidth(d, widest + 8);
    FxG_Plannings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FxG_Plannings->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars off, the fixed size is made to show every row and column: header
    // width, the columns and both frame edges, and likewise for the height.
    const int width = FxG_Plannings->verticalHeader()->sizeHint().width() + kScheduleDays * (widest + 8)
        + 2 * FxG_Plannings->frameWidth();
    const int height = FxG_Plannings->horizontalHeader()->sizeHint().height()
        + kRows * FxG_Plannings->verticalHeader()->defaultSectionSize() + 2 * FxG_Plannings->frameWidth();
    FxG_Plannings->setFixedSize(width, height);
}

bool Frm_Planning::eventFilter(QObject* object, QEvent* event)
{
    // A key typed on a cell opens its box: a character starts it, a blank
    // opens it on the cell's text.
    if (object == FxG_Plannings && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        const QModelIndex at = FxG_Plannings->currentIndex();
        // Control keys below 32 and empty texts keep their normal handling. A space (32) opens the
        // box on the cell's text, and any character above starts the box with that character
        // alone.
        if (!text.isEmpty() && text.at(0).unicode() >= 32 && at.isValid()) {
            auto* editor = static_cast<cell_editor*>(m_editor);
            if (text.at(0).unicode() > 32)
                editor->start_with(text.left(1));
            FxG_Plannings->edit(at);
            // The caret after the text, nothing selected: typing goes on from there.
            if (QLineEdit* box = editor->box())
                box->end(false);
            // The key is consumed so that the table does not handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(object, event);
}

int Frm_Planning::schedule() const
{
    // Tab index 0 is schedule 1.
    return TabStrip_Num_Planning->currentIndex() + 1;
}

WeeklySchedule& Frm_Planning::current()
{
    return m_schedules(schedule());
}

void Frm_Planning::ShowPlanning()
{
    const WeeklySchedule& s = current();
    {
        const QSignalBlocker block(TB_Planning_Name);
        TB_Planning_Name->setText(s.Name);
    }
    for (int r = 0; r < kRows; ++r)
        for (int d = 0; d < kScheduleDays; ++d)
            FxG_Plannings->item(r, d)->setText(ScheduleCellText(s, r + 1, d + 1));
}

void Frm_Planning::store_cell(int row, int column, const QString& text)
{
    // A text that is no time of day keeps the stored time; the cell shows it again.
    (void)StoreScheduleCell(current(), row + 1, column + 1, text);
    // Repainting from the schedule shows what was actually kept.
    ShowPlanning();
}

void Frm_Planning::move_cell(int rows, int columns)
{
    // Both coordinates are clamped, so an arrow at the edge stays on the edge cell. Focus returns
    // to the table so that the next key reaches eventFilter.
    const int row = std::clamp(FxG_Plannings->currentRow() + rows, 0, kRows - 1);
    const int column = std::clamp(FxG_Plannings->currentColumn() + columns, 0, kScheduleDays - 1);
    FxG_Plannings->setCurrentCell(row, column);
    FxG_Plannings->setFocus();
}

} // namespace tessaly
