#pragma once
// The show engine as the cue inputs see it: Art-Net, DMX serial, OSC and remote-control cues
// select lines and send them through the one show-next action. What needs the window (a key
// pressed on the main window, the quick-text box, loading a script with its progress display
// and caption) goes through hooks the main window sets; without them the core does the work.

#include "cues/CueTarget.h"

#include <functional>

class TSession;

class TSessionCueTarget : public TCueTarget {
public:
    explicit TSessionCueTarget(TSession& session) : FSession(session) {}

    std::function<void(Qt::Key, Qt::KeyboardModifiers)> OnMainWindowKeyPress;
    std::function<void(const QString&)> OnQuickTextSend;
    std::function<void(const QString&)> OnLoadScriptFile;

    bool IsShowMode() const override;
    void ShowCueByNumber(int act, int scene, int cue, bool useRowNumber) override;
    int RowCount() const override;
    QString LineCell(int row) const override;
    QString CueCell(int row) const override;
    int FirstRowWithLine(const QString& text) const override;
    int FirstRowWithCue(const QString& text) const override;
    void SelectRow(int row) override;
    void GridRightArrowPress() override;
    void MainWindowKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void QuickTextSend(const QString& text) override;
    void ClearDisplayClick() override;
    void LoadScriptFile(const QString& path) override;

private:
    TSession& FSession;
};
