/*
 * Progress dialog and edit view whose methods record every call in public fields for tests to
 * inspect. FakeProgress counts as cancelled once more than cancelAfter positions were posted; -1
 * turns cancelling off. FakeView keeps the text as a view would after a set or an append, and
 * lists the calls in order.
 */
#pragma once
// Recording stand-ins for the progress dialog and the edit view.
#include "engine/conversion_ui.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace tabulon::test {

class FakeProgress : public ProgressDialog {
public:
    void PostProgressPos(int position) override { posted.push_back(position); }
    void SetStatusText(int percent, int stage) override { status.push_back({percent, stage}); }
    void DisableCancel() override { ++cancelDisabled; }
    // With cancelAfter 0 this is false before the first PostProgressPos and true after it.
    bool IsCancelled() const override { return cancelAfter >= 0 && static_cast<int>(posted.size()) > cancelAfter; }
    void HoldFor(int milliseconds) override { holds.push_back(milliseconds); }

    std::vector<int> posted;
    std::vector<std::pair<int, int>> status;
    int cancelDisabled = 0;
    std::vector<int> holds;
    int cancelAfter = -1;  // cancelled once more than this many positions were posted
};

class FakeView : public EditView {
public:
    void SetWholeText(const QString& text) override { calls << QStringLiteral("set"); this->text = text; }
    void AppendAtCaret(const QString& t) override { calls << QStringLiteral("append"); text += t; }
    QString text;
    QStringList calls;
};

} // namespace tabulon::test
