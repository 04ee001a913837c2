/*
 * Lets the user edit a caller's list of channel settings in place through a grid with one row per
 * channel, plus a scaling panel for one channel's A, B and C. Every grid edit or drop-down choice
 * is written into the list first, and then the row is refilled from the list with m_filling
 * raised, so refused edits revert and the refill's own itemChanged signals are ignored. Moving to
 * a row shows its scaling numbers and formula when its scaling is on, or "N/A" otherwise. A
 * setting file replaces the whole list only when its channel layout matches, and the millisecond
 * check box writes straight to the profile.
 */
#include "shell/CDlgDataSeries.h"

#include "engine/conversion_context.h"
#include "engine/engine_texts.h"
#include "engine/lgs_file.h"
#include "shell/data_series_rules.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tabulon {

namespace {

// Text channels (the three string kinds) get a kind drop-down, a read-only digits cell and a
// disabled scaling drop-down.
bool isTextType(std::int32_t type)
{
    return type == kString || type == kUnicode || type == kReverseString;
}

// The widest the names' column is made for its longest name.
constexpr int kLongestNameWidth = 600;

// A cell that shows text but cannot be edited; used for the row numbers, which FillChannelRows
// never rewrites.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}
} // namespace

CDlgDataSeries::CDlgDataSeries(ChannelSettings& channels, bool namesKnown, ConversionUi& ui, Profile& profile,
                               QWidget* parent)
    : QDialog(parent), m_channels(channels), m_namesKnown(namesKnown), m_ui(ui), m_profile(profile)
{
    setObjectName(QStringLiteral("CDlgDataSeries"));
    setWindowTitle(WindowText("Sampling Data Information"));
    setAcceptDrops(true);

    // The millisecond switch follows the profile each time the dialog opens.
    LoadOutputMillisecond(m_profile);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(WindowText("Select number of digits after decimal point :")));

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("1001"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSortingEnabled(false);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Typing starts an edit, but only cells that setCell makes editable accept it, which are the
    // digits of non-text channels.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->setHorizontalHeaderLabels({LoadText(130), LoadText(131), LoadText(135),
                                       LoadText(136), LoadText(137), LoadText(138)});
    // The name column is kept but hidden when names are unknown; its cells are then filled with
    // empty text.
    m_grid->setColumnHidden(ColName, !m_namesKnown);
    m_grid->setRowCount(static_cast<int>(m_channels.size()));
    // Row numbers are 1-based and set once here; refills leave ColNo alone.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        auto* no = fixedItem(QString::number(r + 1));
        no->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(r, ColNo, no);
    }
    // A negative index fills every row.
    FillChannelRows(-1);
    // One line a channel: a long name is not wrapped, and the grid is made wide enough
    // for the names (up to a screen's width; longer ones end in "...").
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->resizeColumnsToContents();
    // The contents width is capped, so a name measuring 900 pixels leaves the column at 600 and
    // the rest of the name is elided.
    m_grid->setColumnWidth(ColName, std::min(m_grid->columnWidth(ColName), kLongestNameWidth));
    // The grid's minimum width is the sum of the visible columns plus both frame edges and a
    // vertical scroll bar, so no horizontal scrolling is needed at first; it is never below 520.
    int width = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < ColumnCount; ++c)
        width += m_grid->isColumnHidden(c) ? 0 : m_grid->columnWidth(c);
    // Stretch is set only after measuring, so the type column takes any extra width when the
    // dialog is widened.
    m_grid->horizontalHeader()->setSectionResizeMode(ColType, QHeaderView::Stretch);
    m_grid->setMinimumSize(std::max(width, 520), 220);
    layout->addWidget(m_grid, 1);

    // The title shows its "&" as written, not as a shortcut mark.
    auto* frame = new QGroupBox(WindowText("Scaling & Offset").replace(QLatin1Char('&'), QStringLiteral("&&")), this);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(new QLabel(WindowText("new value = (( value + A ) x B ) + C")));
    m_formula = new QLabel(WindowText("= (( value + A ) x B ) + C"), frame);
    m_formula->setObjectName(QStringLiteral("1003"));
    frameLayout->addWidget(m_formula);
    m_scaling = new QTableWidget(1, 3, frame);
    m_scaling->setObjectName(QStringLiteral("1002"));
    m_scaling->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    m_scaling->verticalHeader()->setVisible(false);
    m_scaling->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_scaling->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_scaling->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scaling->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exactly one row high: the header, one default-height row and the frame on both sides, with
    // both scroll bars off.
    m_scaling->setFixedHeight(m_scaling->horizontalHeader()->sizeHint().height() + m_scaling->verticalHeader()->defaultSectionSize() + 2 * m_scaling->frameWidth());
    // The three items must exist before ShowScaling and onScalingItemChanged use item(0, c).
    for (int c = 0; c < 3; ++c) {
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        m_scaling->setItem(0, c, item);
    }
    m_na = new QLabel(QStringLiteral("N/A"), frame);
    m_na->setObjectName(QStringLiteral("1004"));
    m_na->setAlignment(Qt::AlignCenter);
    // The same height as the scaling grid, so swapping the two does not resize the frame.
    m_na->setFixedHeight(m_scaling->height());
    // The grid and "N/A" take the same place: one of them is shown.
    frameLayout->addWidget(m_scaling);
    frameLayout->addWidget(m_na);
    // No channel is chosen at start, so "N/A" is what shows first.
    m_scaling->hide();
    layout->addWidget(frame);

    m_millisecond = new QCheckBox(WindowText("Include millisecond information"), this);
    m_millisecond->setObjectName(QStringLiteral("1024"));
    // Reads the value LoadOutputMillisecond just took from the profile.
    m_millisecond->setChecked(OutputMillisecond());
    layout->addWidget(m_millisecond);

    auto* buttons = new QHBoxLayout;
    auto* load = new QPushButton(WindowText("Load Setting..."), this);
    load->setObjectName(QStringLiteral("1008"));
    auto* save = new QPushButton(WindowText("Save Setting..."), this);
    save->setObjectName(QStringLiteral("1007"));
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(WindowText("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(WindowText("Cancel"));
    buttons->addWidget(box);
    layout->addLayout(buttons);

    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(load, &QPushButton::clicked, this, &CDlgDataSeries::onLoadClicked);
    connect(save, &QPushButton::clicked, this, &CDlgDataSeries::onSaveClicked);
    // Each toggle is stored in the profile at once, so Cancel does not undo it.
    connect(m_millisecond, &QCheckBox::toggled, this, [this](bool on) { StoreOutputMillisecond(m_profile, on); });
    connect(m_grid, &QTableWidget::itemChanged, this, &CDlgDataSeries::onChannelItemChanged);
    connect(m_scaling, &QTableWidget::itemChanged, this, &CDlgDataSeries::onScalingItemChanged);
    // Only the new row is used; a row with scaling off shows "N/A" but leaves m_scalingChannel at
    // the last channel shown.
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SelectScalingChannel(row); });
    PrepareTopLevel(this);
}

void CDlgDataSeries::setCell(int row, int column, const QString& text, bool editable)
{
    // Items are kept and only their text changes: an edit's own item is never
    // replaced while the grid reports that edit.
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (column != ColName && column != ColType)
            item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(row, column, item);
    }
    item->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                            : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    item->setText(text);
}

// Rewrites the cells of one row, or of every row when index is negative, from m_channels; an index
// past the end fills nothing. m_filling is raised for the whole pass so onChannelItemChanged
// ignores the itemChanged signals that setText raises.
void CDlgDataSeries::FillChannelRows(int index)
{
    m_filling = true;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? static_cast<int>(m_channels.size()) - 1 : index;
    for (int r = first; r <= last && r < static_cast<int>(m_channels.size()); ++r) {
        const ChannelSetting& c = m_channels[static_cast<std::size_t>(r)];
        const bool text = isTextType(c.Type);
        setCell(r, ColName, m_namesKnown ? c.Name : QString(), false);
        // The type text stays under the drop-down, so the cell reads the same as on non-text rows.
        setCell(r, ColType, DataTypeName(c.Type), false);
        // Text channels get a drop-down of the three string kinds over the type cell; a row whose
        // channel is not text loses any drop-down left on it from before.
        auto* kinds = qobject_cast<QComboBox*>(m_grid->cellWidget(r, ColType));
        if (text) {
            if (!kinds) {
                kinds = new QComboBox;
                kinds->addItems({DataTypeName(kString), DataTypeName(kUnicode), DataTypeName(kReverseString)});
                connect(kinds, &QComboBox::textActivated, this,
                        [this, r](const QString& t) { ChooseInCell(r, ColType, t); });
                m_grid->setCellWidget(r, ColType, kinds);
            }
            // setCurrentText only shows the channel's kind; textActivated fires on a user's
            // choice, not on this call.
            kinds->setCurrentText(DataTypeName(c.Type));
        } else if (kinds) {
            m_grid->removeCellWidget(r, ColType);
        }
        setCell(r, ColWordSize, QString::number(c.WordSize), false);
        // Digits are editable only for non-text channels.
        setCell(r, ColDigits, QString::number(c.Digits), !text);
        setCell(r, ColScaling, c.ScalingOn ? ScalingYesText() : ScalingNoText(), false);
        auto* scaling = qobject_cast<QComboBox*>(m_grid->cellWidget(r, ColScaling));
        // Every row has a scaling drop-down; on text channels it is disabled.
        if (!scaling) {
            scaling = new QComboBox;
            scaling->addItems({ScalingNoText(), ScalingYesText()});
            connect(scaling, &QComboBox::textActivated, this,
                    [this, r](const QString& t) { ChooseInCell(r, ColScaling, t); });
            m_grid->setCellWidget(r, ColScaling, scaling);
        }
        // Index 1 is the Yes text and 0 the No text, in the order they were added.
        scaling->setCurrentIndex(c.ScalingOn ? 1 : 0);
        scaling->setEnabled(!text);
    }
    m_filling = false;
}

// Only the digits of a non-text channel are taken, and only when the text's leading integer lies
// from 0 to kMaxDigits; otherwise the old digits stay.
void CDlgDataSeries::onChannelItemChanged(QTableWidgetItem* item)
{
    // m_filling keeps the refill below from re-entering this handler through its own itemChanged
    // signals.
    if (m_filling || !item)
        return;
    const int r = item->row();
    if (r < 0 || r >= static_cast<int>(m_channels.size()))
        return;
    ChannelSetting& c = m_channels[static_cast<std::size_t>(r)];
    if (item->column() == ColDigits && !isTextType(c.Type)) {
        const long long digits = LeadingInteger(item->text());
        if (digits >= 0 && digits <= kMaxDigits)
            c.Digits = static_cast<std::int32_t>(digits);
    }
    // Every other edit is refused: the cell shows the list's value again.
    FillChannelRows(r);
}

// A kind is applied only to a text channel and a Yes or No only to a non-text channel; a scaling
// choice also refreshes the scaling panel for that row, and the row is then refilled so a refused
// choice reverts.
void CDlgDataSeries::ChooseInCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= static_cast<int>(m_channels.size()))
        return;
    ChannelSetting& c = m_channels[static_cast<std::size_t>(row)];
    if (column == ColType && isTextType(c.Type)) {
        // A negative result means the text is not one of the string kinds, and the type stays as
        // it was.
        const int type = StringTypeFromName(text);
        if (type >= 0)
            c.Type = type;
    } else if (column == ColScaling && !isTextType(c.Type)) {
        // Any text other than the two labels keeps ScalingOn as it was.
        if (text == ScalingYesText())
            c.ScalingOn = 1;
        else if (text == ScalingNoText())
            c.ScalingOn = 0;
        SelectScalingChannel(row);
    }
    FillChannelRows(row);
}

void CDlgDataSeries::SelectScalingChannel(int index)
{
    // m_scalingChannel changes only for a row with scaling on, so edits in the scaling grid go to
    // the last channel whose numbers were shown.
    if (index >= 0 && index < static_cast<int>(m_channels.size()) && m_channels[static_cast<std::size_t>(index)].ScalingOn) {
        m_scalingChannel = index;
        ShowScaling(index);
        m_na->hide();
        m_scaling->show();
    } else {
        m_scaling->hide();
        m_na->show();
    }
}

bool CDlgDataSeries::ScalingShown() const
{
    // Both conditions are checked: the grid shown and "N/A" hidden.
    return !m_scaling->isHidden() && m_na->isHidden();
}

QString CDlgDataSeries::FormulaText() const
{
    return m_formula->text();
}

void CDlgDataSeries::ShowScaling(int index)
{
    // Out-of-range indices, including the initial -1, leave the panel as it is.
    if (index < 0 || index >= static_cast<int>(m_channels.size()))
        return;
    const ChannelSetting& c = m_channels[static_cast<std::size_t>(index)];
    // The numbers with the window's decimal mark, as the user types them.
    const QChar mark = WindowsInFrench() ? u',' : u'.';
    m_formula->setText(ScalingFormulaText(c.A, c.B, c.C, WindowText("value"), mark));
    // The blocker keeps these setText calls from raising itemChanged, which would call
    // onScalingItemChanged and re-enter this method.
    const QSignalBlocker block(m_scaling);
    m_scaling->item(0, 0)->setText(ScalingNumberText(c.A, mark));
    m_scaling->item(0, 1)->setText(ScalingNumberText(c.B, mark));
    m_scaling->item(0, 2)->setText(ScalingNumberText(c.C, mark));
}

// The edited cell is parsed by LeadingNumber into A, B or C of m_scalingChannel by column; the
// panel is then redrawn, so the cell shows the value as it was parsed, in the window's decimal
// mark.
void CDlgDataSeries::onScalingItemChanged(QTableWidgetItem* item)
{
    if (!item || m_scalingChannel < 0 || m_scalingChannel >= static_cast<int>(m_channels.size()))
        return;
    ChannelSetting& c = m_channels[static_cast<std::size_t>(m_scalingChannel)];
    const double v = LeadingNumber(item->text());
    if (item->column() == 0)
        c.A = v;
    else if (item->column() == 1)
        c.B = v;
    else
        c.C = v;
    ShowScaling(m_scalingChannel);
}

void CDlgDataSeries::LoadSettingFile(const QString& path)
{
    // The file is read into a separate list, so a failed read or a layout mismatch leaves
    // m_channels untouched and only shows the invalid-arguments message.
    ChannelSettings loaded;
    if (LoadLgsFile(path, loaded) && SameChannelLayout(m_channels, loaded)) {
        // Assigning through the reference replaces the caller's list, not a copy.
        m_channels = std::move(loaded);
        FillChannelRows(-1);
        // m_scalingChannel keeps its index across the load; ShowScaling ignores -1.
        ShowScaling(m_scalingChannel);
        return;
    }
    m_ui.MessageBox(text::kArgumentsInvalid);
}

bool CDlgDataSeries::SaveSettingFile(const QString& path)
{
    // An empty list returns false with no message; only a failed write is reported.
    if (m_channels.empty())
        return false;
    if (SaveLgsFile(path, m_channels))
        return true;
    m_ui.MessageBox(text::kSettingFileNotSaved);
    return false;
}

void CDlgDataSeries::onLoadClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      WindowText("Tabulon Setting Files (*.lgs)"));
    if (!path.isEmpty())
        LoadSettingFile(path);
}

void CDlgDataSeries::onSaveClicked()
{
    // No file dialog opens when there is nothing to save.
    if (m_channels.empty())
        return;
    QFileDialog dlg(this, QString(), QString(), QStringLiteral("LGS (*.lgs)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("lgs"));
    // The name field starts as the *.lgs pattern; setDefaultSuffix adds .lgs to a name typed
    // without it.
    dlg.selectFile(QStringLiteral("*.lgs"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        SaveSettingFile(dlg.selectedFiles().first());
}

void CDlgDataSeries::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying URLs are accepted, so only those can be dropped.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CDlgDataSeries::dropEvent(QDropEvent* event)
{
    // Only the first URL is used; a path shorter than three characters, such as the empty path of
    // a URL that is not a local file, is ignored, and the drop is accepted either way.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty()) {
        const QString path = urls.first().toLocalFile();
        if (path.size() >= 3)
            LoadSettingFile(path);
    }
    event->acceptProposedAction();
}

} // namespace tabulon
