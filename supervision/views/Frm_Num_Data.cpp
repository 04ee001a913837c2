/*
 * Shows a data set as one list of fixed-width text lines and prints it. build turns the window's
 * record and the graph's time range into a numeric_table and hands it to lines_model, which gives
 * the list view only the rows it asks for. fixed_pitch_delegate draws each row character by
 * character, as the printout lays it out. Printing runs through print_choice: the printer choice,
 * a rebuild when the table has gone stale, then PrintTable. PrintTable feeds the lines to
 * PrintTableLines through line_printer_sink. ShowNumericTable keeps one such window per owner and
 * reuses it.
 */
#include "views/Frm_Num_Data.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "platform/fixed_pitch.h"
#include "platform/prompt.h"
#include "views/Dlg_Print_Cfg.h"
#include "views/table_printout.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetrics>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>
#include <limits>

namespace tessaly {

namespace {

// "Courier New" of the recorders' printouts: Liberation Mono has its metrics.
const QString kTableFont = QStringLiteral("Liberation Mono");

QFont tableFont(double points)
{
    // The monospace hint and fixed pitch steer font matching to a fixed-pitch face when this
    // family is not installed.
    QFont f(kTableFont);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(points);
    return f;
}

// Adapts the platform line printer to the sink PrintTableLines writes to. It holds only a
// reference, so the printer must outlive it; in PrintTable it is declared after the printer and is
// destroyed first.
class line_printer_sink final : public print_line_sink {
public:
    explicit line_printer_sink(platform::line_printer& out) : m_out(out) {}
    bool line(const QString& text) override { return m_out.line(text); }
    bool new_page() override { return m_out.new_page(); }

private:
    platform::line_printer& m_out;
};

// The rows as the printout lays them out: left to right whatever the
// language, each character at its column.
class fixed_pitch_delegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is taken out of the option so that drawControl paints only the row's frame; the
        // text is drawn below, one column per character.
        opt.text.clear();
        const QWidget* view = opt.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        // The row's background, selection and focus, without its text.
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        // One pixel past the style's focus-frame margin, so the first character clears the focus
        // rectangle.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QFontMetricsF fm(opt.font);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setClipRect(area);
        // The baseline, with the line's height centred in the text area. For example, an area 20
        // px high at top 100 with a font 16 px high and ascent 13 gives 100 + 2 + 13 = 115.
        const QPointF origin(area.left() + margin, area.top() + (area.height() - fm.height()) / 2 + fm.ascent());
        // Every character is placed at the advance of '0', the table's column width, whatever its
        // own advance.
        platform::draw_fixed_pitch_line(*painter, origin, fm.horizontalAdvance(QLatin1Char('0')), text);
        painter->restore();
    }
};

} // namespace

// The table's lines for the list view; only the rows on screen are read (and
// formatted). Once the data set under the table holds other entries, every
// row reads empty and the window builds the table again.
class Frm_Num_Data::lines_model final : public QAbstractListModel {
public:
    lines_model(QObject* parent, std::function<void()> onStale)
        : QAbstractListModel(parent), m_onStale(std::move(onStale))
    {
    }

    void set_table(numeric_table table, const QFont& font)
    {
        beginResetModel();
        m_table = std::move(table);
        const QFontMetrics fm(font);
        // One column more than the widest line, so the longest line is not cut at the row's edge.
        // For example, an 80-character view length at 8 px per column gives 648 px.
        m_rowSize = QSize(fm.horizontalAdvance(QLatin1Char('0')) * (m_table.lines.view_length() + 1), fm.height());
        // Cleared with each new table, so that a later stale table asks for a rebuild once again.
        m_staleSeen = false;
        endResetModel();
    }
    const numeric_table& table() const { return m_table; }

    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.isValid())
            return 0;
        // View rows are counted in int, so a longer table shows only its first INT_MAX lines.
        return static_cast<int>(std::min<std::size_t>(m_table.lines.size(), std::numeric_limits<int>::max()));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole) {
            if (m_table.lines.stale() && !m_staleSeen) {
                m_staleSeen = true;
                // Queued rather than called here: the rebuild resets this model, and that must not
                // happen while the view is reading a row. The flag keeps the many row reads of one
                // paint to a single rebuild.
                QMetaObject::invokeMethod(parent(), m_onStale, Qt::QueuedConnection);
            }
            return m_table.lines.at(static_cast<std::size_t>(index.row()));
        }
        if (role == Qt::SizeHintRole)
            return m_rowSize;
        return {};
    }

private:
    numeric_table m_table;
    QSize m_rowSize;
    std::function<void()> m_onStale;
    mutable bool m_staleSeen = false;
};

Frm_Num_Data::Frm_Num_Data(QWidget* owner, numeric_table_hooks hooks, global_data& data)
    : QMainWindow(owner), m_hooks(std::move(hooks)), m_data(data)
{
    setObjectName(QStringLiteral("Frm_Num_Data"));
    // A window of its own, even though it has an owner.
    setWindowFlag(Qt::Window, true);
    // The window is deleted on close, so ShowNumericTable creates a new one the next time it is
    // called.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ResText(1300));

    Mnu_Print = menuBar()->addMenu(WithMnemonic(ResText(1301)));
    Mnu_Print->setObjectName(QStringLiteral("Mnu_Print"));
    mnu_ImpAll = Mnu_Print->addAction(WithMnemonic(ResText(1303)), this, &Frm_Num_Data::mnu_ImpAll_Click);
    mnu_ImpAll->setObjectName(QStringLiteral("mnu_ImpAll"));
    mnu_ImpEvent = Mnu_Print->addAction(WithMnemonic(ResText(1304)), this, &Frm_Num_Data::mnu_ImpEvent_Click);
    mnu_ImpEvent->setObjectName(QStringLiteral("mnu_ImpEvent"));
    // Close is an action on the menu bar itself, not inside a menu.
    Mnu_Fermer = menuBar()->addAction(WithMnemonic(ResText(1302)));
    Mnu_Fermer->setObjectName(QStringLiteral("Mnu_Fermer"));
    connect(Mnu_Fermer, &QAction::triggered, this, &Frm_Num_Data::Mnu_Fermer_Click);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(7, 7, 7, 7);
    Lst_Data = new QListView(central);
    Lst_Data->setObjectName(QStringLiteral("Lst_Data"));
    // Rows of one size, laid out a batch at a time after the first paint: a
    // table of half a million lines shows at once and the window keeps answering.
    Lst_Data->setUniformItemSizes(true);
    Lst_Data->setLayoutMode(QListView::Batched);
    Lst_Data->setBatchSize(2000);
    Lst_Data->setSelectionMode(QAbstractItemView::SingleSelection);
    Lst_Data->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lst_Data->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette p = Lst_Data->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    Lst_Data->setPalette(p);
    // A fixed-pitch table reads left to right in every language.
    Lst_Data->setLayoutDirection(Qt::LeftToRight);
    Lst_Data->setItemDelegate(new fixed_pitch_delegate(Lst_Data));
    // The model's parent is the window, so the queued rebuild runs on the window's thread and is
    // dropped if the window has gone.
    m_model = new lines_model(this, [this] { build(); });
    Lst_Data->setModel(m_model);
    layout->addWidget(Lst_Data);
    setCentralWidget(central);
    if (m_hooks.apply_style)
        m_hooks.apply_style(this);
    // Set after the style hook, so that the table's fixed-pitch font is the last font the list
    // receives.
    Lst_Data->setFont(tableFont(10));
}

Frm_Num_Data::~Frm_Num_Data() = default;

const numeric_table& Frm_Num_Data::table() const
{
    return m_model->table();
}

void Frm_Num_Data::ChangeCurrentLogger(int index)
{
    // The slot index is kept; each later build reads CurrentLogger again only while this index is
    // valid.
    m_index = index;
    WriteLog(QStringLiteral("Mesures - Tableau numérique : Lancement"));
    build();
}

void Frm_Num_Data::build()
{
    // With an index that is not a valid slot, the record handed earlier is kept.
    if (m_data.LoggerList.valid(m_index))
        m_record = m_data.CurrentLogger;
    const bool talvo = FamilyOf(m_record.Type) == model_family::Talvo;
    mnu_ImpEvent->setEnabled(!talvo);
    // A Talvo table has no events part.
    mnu_ImpEvent->setStatusTip(talvo ? ResText(1308) : QString());
    if (m_hooks.wait)
        m_hooks.wait(true);
    // Without a range hook, both bounds are infinite and the whole data set goes into the table.
    const auto range = m_hooks.x_range ? m_hooks.x_range()
                                       : std::pair{-std::numeric_limits<double>::infinity(),
                                                   std::numeric_limits<double>::infinity()};
    const QFont font = tableFont(10);
    Lst_Data->setFont(font);
    // The same font is given to the list and to the model, so the row size matches what the
    // delegate draws.
    m_model->set_table(BuildNumericTable(m_record, m_data.DataSet, range.first, range.second, ExpertMode()), font);
    if (m_hooks.wait)
        m_hooks.wait(false);
}

void Frm_Num_Data::print_choice(bool all)
{
    // The printer is chosen first, so a cancelled choice leaves the table as it is and prints
    // nothing.
    const std::optional<platform::print_target> target =
        m_hooks.choose_printer ? m_hooks.choose_printer(this) : ChoosePrinter(this, m_hooks.apply_style);
    if (!target)
        return;
    // A set loaded since the last build (the table not drawn since) is
    // printed with its own header, channel table and events.
    if (table().lines.stale())
        build();
    WriteLog(all ? QStringLiteral("Mesures - Tableau numérique : Impression")
                 : QStringLiteral("Mesures - Tableau numérique : Impression du Journal des alarmes"));
    (void)PrintTable(all ? table().lines.size() : table().events_end, *target);
}

void Frm_Num_Data::mnu_ImpAll_Click()
{
    print_choice(true);
}

void Frm_Num_Data::mnu_ImpEvent_Click()
{
    print_choice(false);
}

bool Frm_Num_Data::PrintTable(std::size_t last, const platform::print_target& target)
{
    const table_page_format format = TablePageFormat(m_record.Type);
    const QString title = TablePrintTitle(platform::app_clock().now());
    platform::print_job job(target, ProgramTitle() + QStringLiteral(" - ") + ResText(1300));
    job.set_orientation(format.landscape ? platform::page_orientation::landscape : platform::page_orientation::portrait);
    platform::line_printer out(job);
    // Eight points, with the line width sized for the longer of the widest table line and the
    // title.
    out.set_font(kTableFont, 8, format.page_capacity(), std::max<int>(table().lines.max_length(), title.size()));
    line_printer_sink sink(out);
    // The job succeeds only when every line was written and the printer's end succeeded; any other
    // outcome aborts the job.
    if (PrintTableLines(table().lines, last, format, title, sink) && out.end())
        return true;
    out.abort();
    WriteLog(QStringLiteral("Mesures - Tableau numérique : échec de l'impression : ") + job.error());
    // The message shows text 503 followed by the job's own error.
    platform::prompt().message(ResText(503) + job.error(), ProgramTitle(), platform::prompt_icon::Critical,
                               platform::prompt_buttons::Ok);
    return false;
}

void Frm_Num_Data::Mnu_Fermer_Click()
{
    WriteLog(QStringLiteral("Mesures - Tableau numérique : Fermeture de la fenêtre"));
    close();
}

Frm_Num_Data* ShowNumericTable(QWidget* owner, int index, const numeric_table_hooks& hooks)
{
    // Only a direct child of the owner is reused. Without an owner, a new window is created on
    // every call.
    Frm_Num_Data* w = owner ? owner->findChild<Frm_Num_Data*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!w)
        w = new Frm_Num_Data(owner, hooks);
    else
        w->set_hooks(hooks);
    // This builds the table for the slot, in a new window as well as in a reused one.
    w->ChangeCurrentLogger(index);
    w->showMaximized();
    // Brings an existing window to the front even when it was already maximised.
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace tessaly
