#pragma once
#include <QMainWindow>

namespace tabulon {

// The main window of the windowed program: title, menu with the About box,
// status line. The document, view and toolbars come with their own modules.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

private:
    void OnAppAbout();
};

} // namespace tabulon
