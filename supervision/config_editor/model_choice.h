#pragma once
#include "core/model_type.h"

#include <QStringList>

// The new-configuration choice: a model of the model list and its channel
// count. OK is possible exactly while a model and a count are chosen.
namespace tessaly {

class model_choice_state {
public:
    model_choice_state();

    // The model names (first field of every model-list row with a code).
    const QStringList& models() const { return m_models; }
    // "-" first, then the counts offered for the chosen model.
    const QStringList& counts() const { return m_counts; }
    int model_index() const { return m_modelIndex; }
    int count_index() const { return m_countIndex; }
    bool count_enabled() const { return m_countEnabled; }
    bool ok_enabled() const { return m_countIndex > 0; }

    void choose_model(int index);
    void choose_count(int index);

    ModelType model() const { return m_model; }
    // The chosen count; 0 while none is chosen.
    int channel_count() const;

private:
    QStringList m_models;
    QStringList m_counts;
    int m_modelIndex = 0;
    int m_countIndex = 0;
    bool m_countEnabled = false;
    ModelType m_model = ModelType::None;
};

// The channel counts offered for a model (without the leading "-"); a fixed
// count is one entry and the list cannot be changed.
QStringList ChannelCountsOf(ModelType type);

} // namespace tessaly
