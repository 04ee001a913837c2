#pragma once
// The multi-file dialog: the logs to convert, an optional setting file for the data
// logs, and an optional merge workbook (one sheet per source or a single sheet).
#include "engine/convert_types.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tabulon {

class ConversionUi;
class Profile;

class CDlgMultiFile : public QDialog {
    Q_OBJECT
public:
    // Messages go through ui; the switches and paths live in the profile.
    CDlgMultiFile(ConversionUi& ui, Profile& profile, QWidget* parent = nullptr);

    // Results after OK.
    QStringList GetFileList() const { return m_chosenFiles; }
    // The setting file's channels; none when it is empty or the switch was off at OK.
    ChannelSettings GetChannels() const { return m_channels; }
    bool IsCombineToFile() const { return m_combine; }
    bool IsMergeIntoSingleSheet() const { return m_singleSheet; }
    QString GetMergeFileName() const { return m_mergePath; }

    // Reads the setting file into the channel list and stores its path in the
    // profile; 301 on failure (console in mode 7, else a message box).
    bool LoadSettingFile(const QString& path, int mode);

    // What the buttons do once their file dialog has answered.
    void AddFiles(const QStringList& paths);
    void DeleteFile();
    void ChooseMergeFile(const QString& path);
    // Files dropped on the list (onList) or elsewhere on the dialog.
    void DropFiles(const QStringList& paths, bool onList);
    void OnOkClicked();

    QListWidget* FileList() const { return m_list; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onUseSettingFile(bool on);
    void onCombine(bool on);
    bool CheckSettingFile();
    void message(int textId);
    static QString FileTitleOf(const QString& path);

    ConversionUi& m_ui;
    Profile& m_profile;
    QListWidget* m_list = nullptr;
    QCheckBox* m_useSetting = nullptr;
    QLineEdit* m_settingEdit = nullptr;
    QPushButton* m_settingBrowse = nullptr;
    QCheckBox* m_combineBox = nullptr;
    QCheckBox* m_singleBox = nullptr;
    QLineEdit* m_mergeEdit = nullptr;
    QPushButton* m_mergeBrowse = nullptr;

    QStringList m_chosenFiles;
    ChannelSettings m_channels;
    QString m_settingPath;
    QString m_mergePath;
    bool m_combine = false;
    bool m_singleSheet = false;
};

} // namespace tabulon
