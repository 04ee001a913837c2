#pragma once
#include "program_state/global_data.h"
#include "views/Graphique.h"
#include "views/cooking_value.h"
#include "views/tools_rules.h"

#include <QString>
#include <optional>

// What the tools window does to the graph and the program's data, without
// the window: its own copy of the recorder record, the threshold lines, the
// scale and date boxes' effects, curve visibility and colours, the zoom reset
// and the cooking-value calculation. The window (Frm_Outils) holds one and
// calls it from its controls' handlers.
namespace tessaly {

struct file_result;

// The calculation choices of the cooking-value panel and their coefficients
// as the panel's boxes show them.
enum class cooking_choice { pasteurisation, sterilisation, custom };
struct coefficient_texts {
    QString tref;
    QString z;
    QString tstart;
    bool operator==(const coefficient_texts&) const = default;
};
// "70", "10", "55" and "121", "10", "100"; nothing fixed for custom.
coefficient_texts FixedCoefficients(cooking_choice choice);
// A recipe's coefficients in their shortest form (70.0 gives "70").
coefficient_texts RecipeCoefficients(const RecipeRecord& recipe);
// The three boxes as coefficients, or the number of the text that tells why
// they cannot be used (a box that is not a number, a z of 0 or below). In
// French a box takes "," as well as "." as its decimal separator.
struct parsed_coefficients {
    std::optional<cooking_coefficients> coefficients;
    int refusalText = 0;
};
parsed_coefficients ParseCoefficients(const coefficient_texts& texts);

class tools_actions {
public:
    explicit tools_actions(Graphique& graph, global_data& data = gd());

    // Copies CurrentLogger into the window's record when index is 1..20;
    // otherwise leaves it. Lays out and draws nothing.
    void ChangeCurrentLogger(int index);
    LoggerRecord& record() { return m_record; }
    const LoggerRecord& record() const { return m_record; }
    Graphique& graph() { return m_graph; }
    global_data& data() { return m_data; }

    // The threshold lines of channel k (1..16; anything else only erases
    // them). Models 6 and 7: at the typed values, against the temperature
    // axis for channel 1 and the humidity axis otherwise, from start to end
    // (the date boxes); nothing when a text does not convert. Other models:
    // at channel k's thresholds over the time axis' range; nothing for a
    // contact input. True when the window's date boxes are to be refreshed
    // from the axis.
    bool Affiche_Seuils(int k, const QString& lowText, const QString& highText, double start, double end);
    void Efface_Seuils();

    // A scale box of a pair changed: the axis limit (and for temperature the
    // stored scale) follows by the pair rule.
    enum class scale_pair { temperature, humidity };
    void ScaleBoxChanged(scale_pair pair, pair_box changed, const QString& minText, const QString& maxText);
    // Whether a change of a threshold box redraws the lines (the pair rule).
    static bool ThresholdBoxApplies(const QString& minText, const QString& maxText);

    // A date box changed: the axis takes the value, or the other box is to
    // be corrected (the axis left alone); the scrollbar follows.
    date_box_outcome StartDateChanged(double start, double end);
    date_box_outcome EndDateChanged(double start, double end);

    // A channel box changed: the curve is shown or hidden, the choice kept
    // for Conf.ini; in cursor mode the cursors stay where they are and the
    // read-out follows the visible curves.
    void ChannelBoxChanged(int channel, bool checked, bool cursorMode);
    // A colour chosen for a channel: curve, stored colour, legend.
    void ColourChosen(int channel, std::int32_t colour);
    // The full time range of the window's record.
    void ResetZoom();

    // Stores coefficients and a name as recipe n (1..99) and writes the
    // recipe file; the result tells whether the file was written.
    file_result StoreRecipe(int n, const QString& name, const cooking_coefficients& c);
    // The cooking value of the window's record into the data set's channel
    // 2, then its curve.
    float CalculateCookingValue(const cooking_coefficients& c);
    void RemoveCookingValueCurve();

private:
    Graphique& m_graph;
    global_data& m_data;
    LoggerRecord m_record;
};

} // namespace tessaly
