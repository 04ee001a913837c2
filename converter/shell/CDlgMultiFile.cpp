/*
 * Lets the user list logs to convert, pick an optional .lgs setting file whose channels are read
 * into a list, and optionally combine all outputs into one workbook. The constructor restores
 * switches and paths from the profile's Settings section. Each switch toggle and each successful
 * setting-file load writes back to the profile at once, before OK. Files arrive by the Add button,
 * by dropping them, or through the public methods the buttons call. OnOkClicked checks the list,
 * the setting file, and then either the merge workbook or the output names, fills the result
 * members, and only then accepts.
 */
#include "shell/CDlgMultiFile.h"

#include "engine/conversion_context.h"
#include "engine/engine_texts.h"
#include "engine/lgs_file.h"
#include "shell/dialog_checks.h"
#include "shell/top_level.h"
#include "shell/window_texts.h"
#include "shell/path_helpers.h"
#include "shell/profile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {
const QString kSettings = QStringLiteral("Settings");
const QString kSettingFileKey = QStringLiteral("SETTING FILE NAME");
const QString kUseSettingKey = QStringLiteral("USE SETTING FILE");
const QString kMergeFileKey = QStringLiteral("MERGE FILE NAME");
const QString kCombineKey = QStringLiteral("COMBINE TO A FILE");
const QString kSingleSheetKey = QStringLiteral("MERGE INTO A SINGLE SHEET");
// Text ids handed to message(), shown through the conversion UI's message box.
constexpr int kEmptyList = 168, kInputFileName = 141, kMergeHasNoName = 167, kSameOutputName = 166;
// Dropped paths longer than this many characters are skipped.
constexpr int kMaxDropPath = 260;

} // namespace

CDlgMultiFile::CDlgMultiFile(ConversionUi& ui, Profile& profile, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_profile(profile)
{
    setObjectName(QStringLiteral("CDlgMultiFile"));
    setWindowTitle(WindowText("Multi-File Management"));
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(WindowText("Convert file list :")));
    auto* listRow = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1009"));
    // The list is kept sorted, so the chosen files come back in alphabetical order, not in the
    // order they were added.
    m_list->setSortingEnabled(true);
    m_list->setMinimumSize(380, 160);
    listRow->addWidget(m_list, 1);
    auto* listButtons = new QVBoxLayout;
    auto* add = NumberedButton(WindowText("Add File..."), 1010, this);
    auto* del = NumberedButton(WindowText("Delete File"), 1011, this);
    listButtons->addWidget(add);
    listButtons->addWidget(del);
    listButtons->addStretch();
    listRow->addLayout(listButtons);
    layout->addLayout(listRow);

    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    m_useSetting = new QCheckBox(WindowText("Enable setting file"), frame);
    m_useSetting->setObjectName(QStringLiteral("1016"));
    m_settingEdit = new QLineEdit(frame);
    m_settingEdit->setObjectName(QStringLiteral("1017"));
    m_settingBrowse = NumberedButton(QStringLiteral("..."), 1012, frame);
    m_combineBox = new QCheckBox(WindowText("Combine to a file"), frame);
    m_combineBox->setObjectName(QStringLiteral("1018"));
    m_singleBox = new QCheckBox(WindowText("Merge data into a single sheet"), frame);
    m_singleBox->setObjectName(QStringLiteral("1037"));
    m_mergeEdit = new QLineEdit(frame);
    m_mergeEdit->setObjectName(QStringLiteral("1019"));
    m_mergeBrowse = NumberedButton(QStringLiteral("..."), 1013, frame);
    grid->addWidget(m_useSetting, 0, 0, 1, 2);
    grid->addWidget(m_settingEdit, 1, 0);
    grid->addWidget(m_settingBrowse, 1, 1);
    grid->addWidget(m_combineBox, 2, 0);
    grid->addWidget(m_singleBox, 3, 0, 1, 2);
    grid->addWidget(m_mergeEdit, 4, 0);
    grid->addWidget(m_mergeBrowse, 4, 1);
    layout->addWidget(frame);
    // The boxes of a switch that is off are hidden; they keep their room, so
    // the dialog keeps its size and nothing moves under the pointer.
    for (QWidget* w : {static_cast<QWidget*>(m_settingEdit), static_cast<QWidget*>(m_settingBrowse),
                       static_cast<QWidget*>(m_mergeEdit), static_cast<QWidget*>(m_mergeBrowse),
                       static_cast<QWidget*>(m_singleBox)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }
    // Both groups start hidden; the calls to onUseSettingFile and onCombine below then show
    // whichever switch is on.
    for (QWidget* w : {static_cast<QWidget*>(m_settingEdit), static_cast<QWidget*>(m_settingBrowse),
                       static_cast<QWidget*>(m_mergeEdit), static_cast<QWidget*>(m_mergeBrowse)}) {
        w->setEnabled(false);
        w->setVisible(false);
    }

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(WindowText("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(WindowText("Cancel"));
    layout->addWidget(box);

    // The last choices, from the profile.
    m_settingPath = m_profile.GetProfileString(kSettings, kSettingFileKey);
    m_settingEdit->setText(m_settingPath);
    // A switch is restored only together with a non-empty path. If the profile has the switch set
    // but no path, it comes up off.
    m_useSetting->setChecked(m_profile.GetProfileInt(kSettings, kUseSettingKey, 0) != 0 && !m_settingPath.isEmpty());
    const QString merge = m_profile.GetProfileString(kSettings, kMergeFileKey);
    m_mergeEdit->setText(merge);
    m_combineBox->setChecked(m_profile.GetProfileInt(kSettings, kCombineKey, 0) != 0 && !merge.isEmpty());
    m_singleSheet = m_profile.GetProfileInt(kSettings, kSingleSheetKey, 0) != 0 && !merge.isEmpty();
    m_singleBox->setChecked(m_singleSheet);
    // These calls are made by hand because toggled is connected only afterwards. They also write a
    // switch forced off above back to the profile as 0.
    onUseSettingFile(m_useSetting->isChecked());
    onCombine(m_combineBox->isChecked());

    connect(m_useSetting, &QCheckBox::toggled, this, &CDlgMultiFile::onUseSettingFile);
    connect(m_combineBox, &QCheckBox::toggled, this, &CDlgMultiFile::onCombine);
    connect(m_singleBox, &QCheckBox::toggled, this, [this](bool on) {
        m_singleSheet = on;
        m_profile.WriteProfileInt(kSettings, kSingleSheetKey, on ? 1 : 0);
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const QStringList paths = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                                WindowText("Log Files (*.evt *.dtl *.db)"));
        if (!paths.isEmpty())
            AddFiles(paths);
    });
    connect(del, &QPushButton::clicked, this, &CDlgMultiFile::DeleteFile);
    // A failed load clears the edit and shows a message box, because mode 0 is not the
    // command-line mode.
    connect(m_settingBrowse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          WindowText("Tabulon Setting Files (*.lgs)"));
        if (!path.isEmpty())
            LoadSettingFile(path, 0);
    });
    connect(m_mergeBrowse, &QPushButton::clicked, this, [this] {
        // The suggested name comes from the first listed path, which is the alphabetically first
        // because of sorting; "run1.evt" suggests "run1".
        const QString first = m_list->count() > 0 ? FileTitleOf(m_list->item(0)->text()) : QString();
        QFileDialog dlg(this, QString(), first, WindowText("Excel files (*.xlsx *.xls)"));
        // The default suffix is added when the typed name has none. AnyFile lets the user name a
        // workbook that does not exist yet.
        dlg.setDefaultSuffix(QStringLiteral("xlsx"));
        dlg.setFileMode(QFileDialog::AnyFile);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            ChooseMergeFile(dlg.selectedFiles().first());
    });
    // OK goes through OnOkClicked, which calls accept() only when every check passes; a failed
    // check leaves the dialog open.
    connect(box, &QDialogButtonBox::accepted, this, &CDlgMultiFile::OnOkClicked);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    PrepareTopLevel(this);
}

// Only the last dot is cut: "a.b.evt" gives "a.b", a name with no dot is returned whole, and
// ".evt" gives an empty title.
QString CDlgMultiFile::FileTitleOf(const QString& path)
{
    const QString name = FileNameOfPath(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The controls of a switch show, enabled, while it is ticked, and are hidden
// otherwise (in their place: nothing moves under the pointer).
void CDlgMultiFile::onUseSettingFile(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(m_settingEdit), static_cast<QWidget*>(m_settingBrowse)}) {
        w->setEnabled(on);
        w->setVisible(on);
    }
    // The profile is written on each call, including the two calls in the constructor.
    m_profile.WriteProfileInt(kSettings, kUseSettingKey, on ? 1 : 0);
}

void CDlgMultiFile::onCombine(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(m_mergeEdit), static_cast<QWidget*>(m_mergeBrowse),
                       static_cast<QWidget*>(m_singleBox)}) {
        w->setEnabled(on);
        w->setVisible(on);
    }
    m_profile.WriteProfileInt(kSettings, kCombineKey, on ? 1 : 0);
}

void CDlgMultiFile::message(int textId)
{
    m_ui.MessageBox(textId);
}

// LoadLgsFile fills m_channels from the file. On success, the path goes to the edit box and the
// profile. On failure, the edit box is cleared, and the error goes to the console in command-line
// mode and to a message box otherwise.
bool CDlgMultiFile::LoadSettingFile(const QString& path, int mode)
{
    if (LoadLgsFile(path, m_channels)) {
        m_settingPath = path;
        m_settingEdit->setText(path);
        m_profile.WriteProfileString(kSettings, kSettingFileKey, path);
        return true;
    }
    m_settingEdit->clear();
    if (mode == kModeCommandLine)
        m_ui.ConsoleMessage(text::kArgumentsInvalid);
    else
        m_ui.MessageBox(text::kArgumentsInvalid);
    return false;
}

// No duplicate check is made. Because the list is sorted, the row selected afterwards is the last
// in sort order, not necessarily a path just added.
void CDlgMultiFile::AddFiles(const QStringList& paths)
{
    for (const QString& p : paths)
        m_list->addItem(p);
    if (m_list->count() > 0)
        m_list->setCurrentRow(m_list->count() - 1);
}

// The selection moves to the row above: deleting row 3 of 5 selects row 2, and deleting row 0
// selects the new row 0.
void CDlgMultiFile::DeleteFile()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    delete m_list->takeItem(row);
    if (m_list->count() > 0)
        m_list->setCurrentRow(row > 0 ? row - 1 : 0);
}

// OnOkClicked rereads the path from the edit box, so text typed there later takes its place.
void CDlgMultiFile::ChooseMergeFile(const QString& path)
{
    m_mergePath = MergePathWithExtension(path);
    m_mergeEdit->setText(m_mergePath);
}

void CDlgMultiFile::DropFiles(const QStringList& paths, bool onList)
{
    if (onList) {
        for (const QString& p : paths) {
            // A path of fewer than 3 characters ends the loop, so the paths after it in the same
            // drop are not added either.
            if (p.size() < 3)
                break;
            // Longer paths, and names IsMultiFileLogName rejects, are skipped one by one without a
            // message.
            if (p.size() <= kMaxDropPath && IsMultiFileLogName(p))
                m_list->addItem(p);
        }
    } else if (m_useSetting->isChecked() && !paths.isEmpty()) {
        // A drop outside the list loads only its first path as the setting file, and only while
        // that switch is on.
        LoadSettingFile(paths.first(), 0);
    }
}

bool CDlgMultiFile::CheckSettingFile()
{
    if (!m_useSetting->isChecked())
        return true;
    const QString path = m_settingEdit->text();
    if (path.isEmpty()) {
        message(kInputFileName);
        m_settingBrowse->setFocus();
        return false;
    }
    // The file is read again at every OK, so a path typed by hand is what gets loaded.
    if (!LoadSettingFile(path, 0)) {
        // LoadSettingFile cleared the edit box on failure; the typed path is put back so the user
        // can correct it.
        m_settingEdit->setText(path);
        return false;
    }
    return true;
}

void CDlgMultiFile::OnOkClicked()
{
    if (m_list->count() == 0) {
        message(kEmptyList);
        return;
    }
    if (!CheckSettingFile())
        return;
    // The source paths are gathered in the list's sorted order.
    m_combine = m_combineBox->isChecked();
    m_chosenFiles.clear();
    for (int i = 0; i < m_list->count(); ++i)
        m_chosenFiles << m_list->item(i)->text();
    if (m_combine) {
        if (m_mergeEdit->text().isEmpty()) {
            message(kInputFileName);
            m_mergeBrowse->setFocus();
            return;
        }
        m_mergePath = m_mergeEdit->text();
        m_singleSheet = m_singleBox->isChecked();
        // The extension is compared in upper case, so "Out.Xlsx" passes and "out.csv" is refused.
        const QString ext = UpperExtension(m_mergePath);
        if (ext != QLatin1String("XLS") && ext != QLatin1String("XLSX")) {
            message(text::kMergeNotWorkbook);
            return;
        }
        if (MergeFileHasNoName(m_mergePath)) {
            message(kMergeHasNoName);
            return;
        }
        // Putting more than one .db source into a single sheet needs the user's confirmation;
        // Cancel keeps the dialog open.
        if (m_singleSheet && CountDbFiles(m_chosenFiles) > 1
            && m_ui.MessageBox(text::kDbNotSingleSheet, MessageButtons::OkCancel) != MessageAnswer::Ok)
            return;
        // Whether the folder takes a workbook, by a probe file of our own: whatever
        // stands at the merge path is left alone, and replaced only when confirmed.
        int error = 0;
        if (!ProbeMergePath(m_mergePath, error)) {
            ConversionOptions options;
            options.mode = kModeMultiFile;
            // The probe's error number is reported through a conversion context set to multi-file
            // mode, and the dialog stays open.
            ConversionContext(m_ui, options).FileError(FileErrorFromErrno(error), m_mergePath);
            return;
        }
        // A workbook already at the merge path is replaced only after the user confirms.
        if (QFileInfo::exists(m_mergePath)
            && m_ui.MessageBox(text::kFileExists, MessageButtons::OkCancel) != MessageAnswer::Ok)
            return;
    } else {
        // Without combining, GetMergeFileName returns empty and each source writes its own output,
        // so two sources that would give the same output name are refused.
        m_mergePath.clear();
        if (HasDuplicateOutputNames(m_chosenFiles)) {
            message(kSameOutputName);
            return;
        }
    }
    // With the switch off, channels loaded earlier are dropped, so GetChannels returns none.
    if (!m_useSetting->isChecked())
        m_channels.clear();
    accept();
}

void CDlgMultiFile::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying URLs are accepted; without this, dropEvent is never called.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CDlgMultiFile::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& u : event->mimeData()->urls())
        paths << u.toLocalFile();
    // The drop point is mapped into the list's coordinates to decide whether the files landed on
    // the list or elsewhere on the dialog.
    const QPoint at = m_list->mapFrom(this, event->position().toPoint());
    DropFiles(paths, m_list->rect().contains(at));
    event->acceptProposedAction();
}

} // namespace tabulon
