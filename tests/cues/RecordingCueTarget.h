#pragma once
// Stands in for the show engine, which is built elsewhere: a small script (Line and CUE columns),
// the show mode flag, and a record of every call the cue inputs make, in order, as text.

#include "cues/CueTarget.h"

#include <QKeySequence>
#include <QStringList>

#include <functional>

class TRecordingCueTarget : public TCueTarget {
public:
    struct TRow {
        QString Line;
        QString Cue;
    };
    bool ShowMode = true;
    QList<TRow> Rows; // script lines 1..n (row 0, the title row, is implied)
    QStringList Calls;
    int SelectedRow = 1;
    // Called with each call's text just before it is recorded (to look at the world as the
    // call happens).
    std::function<void(const QString&)> OnCall;

    bool IsShowMode() const override { return ShowMode; }
    void ShowCueByNumber(int act, int scene, int cue, bool useRowNumber) override {
        Record(QStringLiteral("ShowCueByNumber %1 %2 %3 %4")
                   .arg(act)
                   .arg(scene)
                   .arg(cue)
                   .arg(useRowNumber ? "row" : "cue"));
    }
    int RowCount() const override { return int(Rows.size()) + 1; }
    QString LineCell(int row) const override { return Rows.at(row - 1).Line; }
    QString CueCell(int row) const override { return Rows.at(row - 1).Cue; }
    void SelectRow(int row) override {
        SelectedRow = row;
        Record(QStringLiteral("SelectRow %1").arg(row));
    }
    void GridRightArrowPress() override { Record(QStringLiteral("GridRightArrowPress")); }
    void MainWindowKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers) override {
        Record(QStringLiteral("MainWindowKeyPress %1")
                   .arg(QKeySequence(QKeyCombination(modifiers, key)).toString()));
    }
    void QuickTextSend(const QString& text) override { Record(QStringLiteral("QuickTextSend ") + text); }
    void ClearDisplayClick() override { Record(QStringLiteral("ClearDisplayClick")); }
    void LoadScriptFile(const QString& path) override { Record(QStringLiteral("LoadScriptFile ") + path); }

private:
    void Record(const QString& call) {
        if (OnCall) OnCall(call);
        Calls << call;
    }
};
