/*
 * Builds the state of the new-configuration choice: the constructor gathers model names from the
 * shared model list and selects the first, choose_model rebuilds the count list for that model,
 * and choose_count moves within it. The count list always begins with "-", so position 0 means no
 * count is chosen and OK stays off until a later position is picked.
 */
#include "config_editor/model_choice.h"

#include "core/Global_Helpers.h"
#include "core/IDevices_Models.h"

namespace tessaly {

// Models not listed here, None included, get an empty list, which leaves only "-" and keeps OK
// off.
QStringList ChannelCountsOf(ModelType type)
{
    switch (type) {
    case ModelType::Pelion:
        return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("8"), QStringLiteral("16")};
    case ModelType::Sorvex:
    case ModelType::SorvexN:
    case ModelType::Quenby:
    case ModelType::PelionSorvexN:
        return {QStringLiteral("8"), QStringLiteral("16")};
    case ModelType::QV8:
    case ModelType::DunmarkN:
    case ModelType::PelionDunmarkN:
        return {QStringLiteral("5")};
    case ModelType::TalvoT:
        return {QStringLiteral("1")};
    case ModelType::TalvoTH:
        return {QStringLiteral("2")};
    default:
        return {};
    }
}

model_choice_state::model_choice_state()
{
    // The shared model list is filled on first use; rows with no ';' separator contribute no name.
    if (ModelList().isEmpty())
        FillModelList();
    for (const QString& row : ModelList())
        if (row.count(QLatin1Char(';')) >= 1)
            m_models << GetField(1, row, QLatin1Char(';'));
    choose_model(0);
}

void model_choice_state::choose_model(int index)
{
    // An index out of range falls back to 0, and an empty name list yields ModelType::None.
    m_modelIndex = index >= 0 && index < m_models.size() ? index : 0;
    m_model = m_models.isEmpty() ? ModelType::None : ModelTypeFromName(m_models.at(m_modelIndex));
    const QStringList offered = ChannelCountsOf(m_model);
    m_counts = QStringList{QStringLiteral("-")} + offered;
    // A single count is chosen at once and cannot be changed.
    m_countEnabled = offered.size() > 1;
    // Example: TalvoT offers {"1"}, so the counts become {"-", "1"}, position 1 is chosen and the
    // box is disabled; Pelion's five counts leave position 0 until the user picks one.
    m_countIndex = offered.size() == 1 ? 1 : 0;
}

void model_choice_state::choose_count(int index)
{
    if (!m_countEnabled)
        return;
    // Choosing "-" or an index out of range clears the count, which turns OK off again.
    m_countIndex = index > 0 && index < m_counts.size() ? index : 0;
}

int model_choice_state::channel_count() const
{
    // Position 0 yields 0, in step with ok_enabled being false.
    return m_countIndex > 0 ? m_counts.at(m_countIndex).toInt() : 0;
}

} // namespace tessaly
