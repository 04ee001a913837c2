#pragma once
#include "main_window/progress_rules.h"
#include "platform/progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace tessaly {

// The one progress window of the program: a percentage label, a bar and the
// remaining-time line. The object lives as long as the main window; Unload
// only hides it, and the next report loads it again. It is also the program's
// progress sink (platform/progress.h), so file readers and recorder jobs
// report to it. It shows without taking the keyboard from the window the
// user works in.
class Frm_Download : public QDialog, public platform::progress_sink {
    Q_OBJECT
public:
    explicit Frm_Download(QWidget* parent = nullptr);

    // Shows the window when it is not loaded: a new run, the line hidden.
    void Load();
    void Unload();
    bool loaded() const { return m_loaded; }

    void setRemainingTimeVisible(bool visible) { m_state.RemainingTimeVisible = visible; }
    bool remainingTimeVisible() const { return m_state.RemainingTimeVisible; }
    // Shows or hides the bar (loads the window).
    void Affiche_Progress_Bar(bool visible);
    // Sets the title (loads the window).
    void setCaptionText(const QString& caption);
    // Reports a percentage (loads the window); above 100 becomes 100 in value.
    void Progress_Bar_Value(float& value);

    // platform::progress_sink
    void set_caption(const QString& caption) override;
    void set_percent(float percent) override;

    QLabel* Lbl_Taux_Telechargement = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* Lbl_Tps_Restant = nullptr;
    const progress_state& state() const { return m_state; }

private:
    void setLineShown(bool shown);
    // As wide as the title needs in the title bar.
    void fitTitle(const QString& caption);
    progress_state m_state;
    bool m_loaded = false;
};

} // namespace tessaly
