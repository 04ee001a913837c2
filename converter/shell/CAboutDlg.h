/*
 * Declares the about dialog and the version line it shows.
 */
#pragma once
#include <QDialog>

namespace tabulon {

inline constexpr char kVersionLine[] = "Tabulon Version V1.13.1";

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace tabulon
