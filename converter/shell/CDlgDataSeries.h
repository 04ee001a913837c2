#pragma once
// The data-series dialog: how each channel of a data log is written out (digits,
// scaling, text kind), setting files, and the millisecond switch.
#include "engine/convert_types.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace tabulon {

class ConversionUi;
class Profile;

class CDlgDataSeries : public QDialog {
    Q_OBJECT
public:
    enum Column { ColNo = 0, ColName, ColType, ColWordSize, ColDigits, ColScaling, ColumnCount };

    // Edits the list in place; messages go through ui.
    CDlgDataSeries(ChannelSettings& channels, bool namesKnown, ConversionUi& ui, Profile& profile,
                   QWidget* parent = nullptr);

    // A setting file in place of the list when its layout fits (else 301).
    void LoadSettingFile(const QString& path);
    // Writes the list to a setting file (nothing when the list is empty); false
    // (reported) when it cannot be written.
    bool SaveSettingFile(const QString& path);
    // The scaling view follows the channel (its A, B, C while its scaling is on).
    void SelectScalingChannel(int index);
    int ScalingChannel() const { return m_scalingChannel; }
    QTableWidget* ChannelGrid() const { return m_grid; }
    QTableWidget* ScalingGrid() const { return m_scaling; }
    QString FormulaText() const;
    bool ScalingShown() const;
    // A choice in the Type or Scaling drop-down of a row.
    void ChooseInCell(int row, int column, const QString& text);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillChannelRows(int index);
    void setCell(int row, int column, const QString& text, bool editable);
    void ShowScaling(int index);
    void onChannelItemChanged(QTableWidgetItem* item);
    void onScalingItemChanged(QTableWidgetItem* item);
    void onLoadClicked();
    void onSaveClicked();

    ChannelSettings& m_channels;
    bool m_namesKnown;
    ConversionUi& m_ui;
    Profile& m_profile;
    int m_scalingChannel = -1;
    bool m_filling = false;
    QTableWidget* m_grid = nullptr;
    QTableWidget* m_scaling = nullptr;
    QLabel* m_na = nullptr;
    QLabel* m_formula = nullptr;
    QCheckBox* m_millisecond = nullptr;
};

} // namespace tabulon
