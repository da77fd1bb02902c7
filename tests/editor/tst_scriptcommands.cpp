// The line, cell and column commands on a script without a window: a table of script before,
// current cell, command and script after; the undo point each command records (it must hold
// the script as it was before); and a long random run of insert, delete, break and cell shifts
// against a plain list of rows.
#include "editor/ScriptCommands.h"
#include "script/CaptionScript.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace {
using S = CaptionScript;
using Rows = std::vector<QStringList>;

// "a|b|c;d|e" -> rows of cells; the header row is added in front. Every row is padded to Cols.
Rows Parse(const QString& text, int cols) {
    // Row 0 holds the fixed headers, then a name "L<n>" for each column from kFixedColumns up to
    // cols - 1, so the header is cols wide and Load can take the column count from it. With cols
    // at or below kFixedColumns, only the fixed headers are used.
    Rows rows;
    QStringList header = S::FixedHeaders();
    for (int c = S::kFixedColumns; c < cols; ++c)
        header << QStringLiteral("L%1").arg(c);
    rows.push_back(header);
    // Each ';' gives one line and each '|' one cell, so an empty text still gives one line. Short
    // lines are padded with empty cells, and a line with more cells than cols is kept as it is;
    // for example "1|a" with cols 7 gives "1", "a" and five empty cells.
    for (const QString& line : text.split(QLatin1Char(';'))) {
        QStringList cells = line.split(QLatin1Char('|'));
        while (cells.size() < cols)
            cells << QString();
        rows.push_back(cells);
    }
    return rows;
}

// Reads the whole table back through Cell(col, row), column first and header row 0 included, so
// snapshots and comparisons see every cell the script holds.
Rows RowsOf(const CaptionScript& s) {
    Rows rows;
    for (int r = 0; r < s.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < s.ColCount(); ++c)
            cells << s.Cell(c, r);
        rows.push_back(cells);
    }
    return rows;
}

// Starts at row 1, so the header never takes part in a comparison and is checked by direct Cell
// reads where it matters. The same ';' and '|' separators as Parse are used, so a parsed table and
// a read-back compare as strings and a failure prints readable text.
QString Show(const Rows& rows) {
    QStringList lines;
    for (size_t r = 1; r < rows.size(); ++r)
        lines << rows[r].join(QLatin1Char('|'));
    return lines.join(QLatin1Char(';'));
}

// The column count comes from the first, header, row. The changed flag is cleared last because the
// rig's AddToUndo records only while it is set, so the first snapshot can only appear once a
// command has set the flag.
void Load(CaptionScript& s, const Rows& rows) {
    Rows copy = rows;
    const int cols = copy.empty() ? 0 : int(copy.front().size());
    s.ReplaceAll(std::move(copy), cols);
    s.SetChanged(false);
}

// A command object with every hook recorded: undo snapshots taken as the undo history takes
// them (only while the changed flag is set), editors hidden, cells selected again.
struct TRig {
    CaptionScript Script;
    // Declared after Script and built from it, so member order makes the script exist before the
    // commands object.
    TScriptCommands Commands{Script};
    // One entry for each AddToUndo call made while the changed flag was set, in call order;
    // front() is the first undo point a command recorded.
    std::vector<Rows> Snapshots;
    QStringList Calls;
    // The open caption editor's column, text and caret; when empty, no editor is open and the
    // commit hook writes nothing.
    std::optional<TScriptCommands::TCaptionEditorState> Editor;

    TRig() {
        Commands.AddToUndo = [this] {
            if (Script.Changed()) Snapshots.push_back(RowsOf(Script));
        };
        Commands.HideEditors = [this](unsigned mask) { Calls << QStringLiteral("hide:%1").arg(mask); };
        Commands.HideFocusedCaptionEditor = [this] { Calls << QStringLiteral("hideFocusedCaption"); };
        Commands.CommitCaptionEditor = [this] {
            Calls << QStringLiteral("commit");
            // The editor text goes to its own column in the script's current row, so a command
            // must commit while the current row is still the edited line.
            if (Editor) Script.SetCell(Editor->Col, Script.CurrentRow(), Editor->Text);
        };
        Commands.CaptionEditorState = [this] { return Editor; };
        Commands.SelectCell = [this](int col, int row) {
            Calls << QStringLiteral("select:%1,%2").arg(col).arg(row);
        };
        Commands.ShowCaptionEditor = [this](int col, int row, int caret) {
            Calls << QStringLiteral("showCaption:%1,%2,%3").arg(col).arg(row).arg(caret);
        };
    }
};
} // namespace

class TstScriptCommands : public QObject {
    Q_OBJECT
private slots:
    void commands_data() {
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        // The command is split on blanks: "InsertLineLeaveCol 7 2" passes column 7 and row 2.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("editor"); // "col:caret:text" of an open caption editor
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("afterRow");
        QTest::addColumn<bool>("changes"); // the command changes the table (one undo point before)

        const QString five = "1|a|Left|100|35||one;2|b|Right|90|30||two;3|c|Centre|80|25||three;"
                             "4|d|Left|70|22||four;5|12|Right|60|20|  1.000|five;6|f|Left|50|10||six";
        // The new line goes in at the current row. It copies CUE, brightness, speed and timing
        // from the line it pushes down, takes "Left" instead of that line's "Right", and has an
        // empty line number and caption; the current row stays 5, which is now the new line.
        QTest::newRow("insert line on line 5 keeps CUE, speed and timing")
            << 7 << five << 6 << 5 << "InsertLine"
            << ""
            << "1|a|Left|100|35||one;2|b|Right|90|30||two;3|c|Centre|80|25||three;4|d|Left|70|22||four;"
               "|12|Left|60|20|  1.000|;5|12|Right|60|20|  1.000|five;6|f|Left|50|10||six"
            << 5 << true;
        QTest::newRow("insert line on line 1 keeps the justification")
            << 7 << "1|a|Right|90|30||one;2|b|Left|100|35||two" << 6 << 1 << "InsertLine"
            << ""
            << "|a|Right|90|30||;1|a|Right|90|30||one;2|b|Left|100|35||two" << 1 << true;
        // Language column 7 is emptied just like the caption in column 6.
        QTest::newRow("insert line empties every language column")
            << 8 << "1|a|Right|90|30||one|un;2|b|Left|100|35||two|deux" << 6 << 2 << "InsertLine"
            << ""
            << "1|a|Right|90|30||one|un;|b|Left|100|35|||;2|b|Left|100|35||two|deux" << 2 << true;
        QTest::newRow("leave-col keeps the language column of the line above")
            << 8 << "1|a|Right|90|30||one|un;2|b|Left|100|35||two|deux" << 7 << 1 << "InsertLineLeaveCol 7 2"
            << ""
            << "1|a|Right|90|30||one|un;|a|Right|90|30|||un;2|b|Left|100|35||two|deux" << 2 << true;
        QTest::newRow("leave-col after the last line")
            << 7 << "1|a|Right|90|30||one;2|b|Left|100|35||two" << 6 << 2 << "InsertLineLeaveCol 6 3"
            << ""
            << "1|a|Right|90|30||one;2|b|Left|100|35||two;|b|Left|100|35||" << 3 << true;
        QTest::newRow("delete line") << 7 << five << 6 << 2 << "DeleteLine"
                                     << ""
                                     << "1|a|Left|100|35||one;3|c|Centre|80|25||three;4|d|Left|70|22||four;"
                                        "5|12|Right|60|20|  1.000|five;6|f|Left|50|10||six"
                                     << 2 << true;
        // The current row was the last line, so after the deletion it is pulled back to 1.
        QTest::newRow("delete the last line: the line above is current")
            << 7 << "1|a|Right|90|30||one;2|b|Left|100|35||two" << 6 << 2 << "DeleteLine"
            << ""
            << "1|a|Right|90|30||one" << 1 << true;
        // What remains is a default line: "Left", 100 and 35, with the CUE, the timing "  2.000"
        // and both text columns emptied.
        QTest::newRow("delete the only line leaves one empty line")
            << 8 << "1|a|Right|90|30|  2.000|one|un" << 6 << 1 << "DeleteLine"
            << ""
            << "||Left|100|35|||" << 1 << true;
        QTest::newRow("break line at the caret")
            << 7 << "1|a|Right|90|30||one two;2|b|Centre|80|25||three" << 6 << 1 << "BreakLine"
            << "6:4:one two"
            << "1|a|Right|90|30||one ;|b|Left|80|25||two;2|b|Centre|80|25||three" << 1 << true;
        QTest::newRow("break line at caret 0 moves the whole caption down")
            << 7 << "1|a|Right|90|30||one two;2|b|Centre|80|25||three" << 6 << 1 << "BreakLine"
            << "6:0:one two"
            << "1|a|Right|90|30||;|b|Left|80|25||one two;2|b|Centre|80|25||three" << 1 << true;
        // With no editor, caption column 6 is split at position 0 even though the current column
        // is 2.
        QTest::newRow("break line without an editor splits at the start")
            << 7 << "1|a|Right|90|30||one two;2|b|Centre|80|25||three" << 2 << 1 << "BreakLine"
            << ""
            << "1|a|Right|90|30||;|b|Left|80|25||one two;2|b|Centre|80|25||three" << 1 << true;
        QTest::newRow("break the last line appends a line and splits")
            << 7 << "1|a|Right|90|30||one;2|b|Centre|80|25||two three" << 6 << 2 << "BreakLine"
            << "6:3:two three"
            << "1|a|Right|90|30||one;2|b|Centre|80|25||two;||Left|100|35|| three;||Left|100|35||" << 2
            << true;
        // All 300 characters after the caret move to the new line uncut.
        QTest::newRow("break keeps a long tail whole")
            << 7 << "1|a|Left|100|35||x" << 6 << 1 << "BreakLine" << QString("6:1:x") + QString(300, 'y')
            << "1|a|Left|100|35||x;||Left|100|35||" + QString(300, 'y') + ";||Left|100|35||" << 1 << true;
        QTest::newRow("break a language column splits that column")
            << 8 << "1|a|Left|100|35||one|un deux;2|b|Left|100|35||two|trois" << 7 << 1 << "BreakLine"
            << "7:3:un deux"
            << "1|a|Left|100|35||one|un ;|b|Left|100|35|||deux;2|b|Left|100|35||two|trois" << 1 << true;
        QTest::newRow("insert cell shifts the column down, the last value drops")
            << 8 << "1|||||| a|x;2||||||b|y;3||||||c|z" << 6 << 2 << "InsertCell"
            << ""
            << "1|||||| a|x;2|||||||y;3||||||b|z" << 2 << true;
        QTest::newRow("insert cell in a language column")
            << 8 << "1||||||a|x;2||||||b|y;3||||||c|z" << 7 << 1 << "InsertCell"
            << ""
            << "1||||||a|;2||||||b|x;3||||||c|y" << 1 << true;
        // Column 4 is refused: InsertCell returns false and the table is unchanged.
        QTest::newRow("insert cell on the speed column does nothing")
            << 7 << "1||||5||a;2||||6||b" << 4 << 1 << "InsertCell"
            << ""
            << "1||||5||a;2||||6||b" << 1 << false;
        QTest::newRow("delete cell shifts the column up, the last cell empties")
            << 8 << "1||||||a|x;2||||||b|y;3||||||c|z" << 6 << 1 << "DeleteCell"
            << ""
            << "1||||||b|x;2||||||c|y;3|||||||z" << 1 << true;
        QTest::newRow("delete cell on the CUE column does nothing")
            << 7 << "1|q|||||a;2|r|||||b" << 1 << 1 << "DeleteCell"
            << ""
            << "1|q|||||a;2|r|||||b" << 1 << false;
        // Gotobottom, spelled as the method is, moves the current row from 2 to 6, the last line.
        QTest::newRow("go to bottom") << 7 << five << 6 << 2 << "Gotobottom"
                                      << "" << five << 6 << false;
        QTest::newRow("go to top") << 7 << five << 6 << 4 << "GotoTop"
                                   << "" << five << 1 << false;
        // Every line after the header gets its position as its number, replacing 7 and 12 and
        // filling the empty number cells of the comment and marker lines.
        QTest::newRow("auto number every line, comments and markers included")
            << 7 << "7|||||;||||||CO: x;|||0|0||START AUTO;12|||||" << 6 << 2 << "Autonumber"
            << ""
            << "1|||||;2||||||CO: x;3|||0|0||START AUTO;4|||||" << 2 << true;
        // The confirmation returns false, so the numbers stay and Autonumberlines returns false.
        QTest::newRow("auto number cancelled") << 7 << "7||||||a;||||||b" << 6 << 2 << "AutonumberCancel"
                                               << ""
                                               << "7||||||a;||||||b" << 2 << false;
        // The literal is split after \x1f because a C++ hex escape takes every following hex
        // digit, so "\x1fbc" would be one escape; the caption reads "a", toggle, "bc", with the
        // toggle at caret 1.
        QTest::newRow("italic toggle at the editor's caret")
            << 7 << "1||||||abc;2||||||" << 6 << 1 << "Italic"
            << "6:1:abc"
            << "1||||||a\x1f"
               "bc;2||||||"
            << 1 << true;
        QTest::newRow("italic toggle on the last line keeps an empty last line")
            << 7 << "1||||||abc;2||||||" << 6 << 2 << "Italic"
            << ""
            << "1||||||abc;2||||||\x1f;||Left|100|35||" << 2 << true;
        // The toggle goes right after "CO:", at position 3, not at the start of the caption.
        QTest::newRow("italic toggle without an editor goes after the comment marker")
            << 7 << "1||||||CO:abc;2||||||" << 6 << 1 << "Italic"
            << ""
            << "1||||||CO:\x1f"
               "abc;2||||||"
            << 1 << true;
        // Column 3 is refused, so InsertItalicToggle returns false.
        QTest::newRow("italic toggle on the brightness column does nothing")
            << 7 << "1|||100|||abc;2||||||" << 3 << 1 << "Italic"
            << ""
            << "1|||100|||abc;2||||||" << 1 << false;
        QTest::newRow("add comment marker on line 3")
            << 7 << "1|a|Left|100|35||one;2|b|Right|90|30||two;3|c|Right|80|25||three" << 6 << 3
            << "AddComment"
            << ""
            << "1|a|Left|100|35||one;2|b|Right|90|30||two;|c|Left|100|35||CO:;3|c|Right|80|25||three" << 3
            << true;
        // Only the leading "CO:" goes; the 300 characters after it stay.
        QTest::newRow("remove comment marker")
            << 7 << "1||||||CO:" + QString(300, 'x') << 6 << 1 << "RemoveComment"
            << ""
            << "1||||||" + QString(300, 'x') << 1 << true;
        // "co:" does not count as the marker, so nothing is removed and false is returned.
        QTest::newRow("remove comment marker is case-sensitive")
            << 7 << "1||||||co: text" << 6 << 1 << "RemoveComment"
            << ""
            << "1||||||co: text" << 1 << false;
        // The marker line at row 2 has brightness 0, speed 0 and "START AUTO" as caption; CUE,
        // justification, timing and language column 7 are empty.
        QTest::newRow("auto start marker: only caption, bright and speed")
            << 8 << "1|a|Right|90|30|  1.000|one|un;2|b|Left|100|35||two|deux" << 6 << 2 << "AutoStart"
            << ""
            << "1|a|Right|90|30|  1.000|one|un;|||0|0||START AUTO|;2|b|Left|100|35||two|deux" << 2 << true;
        QTest::newRow("auto stop marker on line 1") << 7 << "1|a|Right|90|30||one" << 6 << 1 << "AutoStop"
                                                    << ""
                                                    << "|||0|0||STOP AUTO;1|a|Right|90|30||one" << 1 << true;
        // The marker line at the current row is deleted, and row 2 is now the line that followed
        // it.
        QTest::newRow("remove auto marker")
            << 7 << "1||||||a;|||0|0||STOP AUTO;2||||||b" << 6 << 2 << "RemoveAuto"
            << ""
            << "1||||||a;2||||||b" << 2 << true;
        // The caption reads "STOP AUTO", but brightness 100 and speed 35 keep it an ordinary line,
        // so RemoveAutoMarker returns false.
        QTest::newRow("remove auto marker on a caption line does nothing")
            << 7 << "1|||100|35||STOP AUTO" << 6 << 1 << "RemoveAuto"
            << ""
            << "1|||100|35||STOP AUTO" << 1 << false;
    }
    void commands() {
        QFETCH(int, cols);
        QFETCH(QString, before);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, command);
        QFETCH(QString, editor);
        QFETCH(QString, after);
        QFETCH(int, afterRow);
        QFETCH(bool, changes);

        TRig rig;
        const Rows original = Parse(before, cols);
        Load(rig.Script, original);
        rig.Script.SetCurrentCell(col, row);
        // parts[0] is the column and parts[1] the caret. Everything after the second ':' is joined
        // back as the text, so a caption containing ':' survives.
        if (!editor.isEmpty()) {
            const QStringList parts = editor.split(QLatin1Char(':'));
            rig.Editor = TScriptCommands::TCaptionEditorState{parts[0].toInt(), parts.mid(2).join(':'),
                                                              parts[1].toInt()};
        }
        const QStringList words = command.split(QLatin1Char(' '));
        TScriptCommands& c = rig.Commands;
        const QString& w = words[0];
        if (w == "InsertLine")
            c.InsertLine();
        else if (w == "InsertLineLeaveCol")
            c.InsertLineLeaveCol(words[1].toInt(), words[2].toInt());
        else if (w == "DeleteLine")
            c.DeleteLine();
        else if (w == "BreakLine")
            c.BreakLine();
        else if (w == "InsertCell")
            QCOMPARE(c.InsertCell(col, row), changes);
        else if (w == "DeleteCell")
            QCOMPARE(c.DeleteCell(col, row), changes);
        else if (w == "GotoTop")
            c.GotoTop();
        else if (w == "Gotobottom")
            c.Gotobottom();
        else if (w == "Autonumber")
            QVERIFY(c.Autonumberlines([] { return true; }));
        else if (w == "AutonumberCancel")
            QVERIFY(!c.Autonumberlines([] { return false; }));
        else if (w == "Italic")
            QCOMPARE(c.InsertItalicToggle(), changes);
        else if (w == "AddComment")
            c.AddCommentMarker();
        else if (w == "RemoveComment")
            QCOMPARE(c.RemoveCommentMarker(), changes);
        else if (w == "AutoStart")
            c.AddAutoOutputStart();
        else if (w == "AutoStop")
            c.AddAutoOutputStop();
        else if (w == "RemoveAuto")
            QCOMPARE(c.RemoveAutoMarker(), changes);
        else
            QFAIL(qPrintable("unknown command " + command));

        // Show leaves out the header, so only the script lines are compared.
        QCOMPARE(Show(RowsOf(rig.Script)), Show(Parse(after, cols)));
        QCOMPARE(rig.Script.CurrentRow(), afterRow);
        // The commands that change the table set the changed flag first and then record an
        // undo point: its snapshot is the script as it was before. (Go to Top and bottom only
        // move.)
        const bool moves = w.startsWith("Goto");
        QCOMPARE(rig.Script.Changed(), !moves);
        if (!moves) {
            QVERIFY(!rig.Snapshots.empty());
            QCOMPARE(Show(rig.Snapshots.front()), Show(original));
        } else {
            QVERIFY(rig.Snapshots.empty());
        }
        // Every command but the renumbering ends with the current cell selected again.
        if ((changes || moves) && !w.startsWith("Autonumber"))
            QVERIFY2(!rig.Calls.filter("select:").isEmpty() || !rig.Calls.filter("showCaption:").isEmpty(),
                     qPrintable(rig.Calls.join(' ')));
    }

    void breakLineCommitsTheEditorFirst() {
        TRig rig;
        Load(rig.Script, Parse("1||||||old;2||||||", 7));
        rig.Script.SetCurrentCell(6, 1);
        rig.Editor = TScriptCommands::TCaptionEditorState{6, "typed text", 5};
        // The cell holds "old" but the editor holds "typed text" with caret 5. The split can only
        // give "typed" and " text" if the commit hook ran first, and indexOf 0 checks that it came
        // before any other hook.
        rig.Commands.BreakLine();
        QCOMPARE(rig.Calls.indexOf("commit"), 0);
        QCOMPARE(rig.Script.Cell(6, 1), QString("typed"));
        QCOMPARE(rig.Script.Cell(6, 2), QString(" text"));
        QCOMPARE(rig.Calls.last(), QString("select:6,1"));
    }

    void italicToggleReopensTheEditorAfterTheToggle() {
        TRig rig;
        Load(rig.Script, Parse("1||||||abc;2||||||", 7));
        rig.Script.SetCurrentCell(6, 1);
        rig.Editor = TScriptCommands::TCaptionEditorState{6, "abc", 2};
        QVERIFY(rig.Commands.InsertItalicToggle());
        // The editor reopens at caret 3, one past the toggle inserted at caret 2.
        QCOMPARE(rig.Calls.last(), QString("showCaption:6,1,3"));
        // Two undo points: the command's own and the commit's.
        QCOMPARE(rig.Snapshots.size(), size_t(2));
        // The second snapshot already holds the toggled caption, so it was recorded after the
        // toggle was written. The literal is split so that "c" is not read into the \x1f escape.
        QCOMPARE(rig.Snapshots[1][1][6], QString("ab\x1f"
                                                 "c"));
    }

    void autonumberAsksAfterTheUndoPoint() {
        TRig rig;
        Load(rig.Script, Parse("7||||||a", 7));
        bool asked = false;
        // The callback's answer is the check itself: it returns true only if the flag is set and
        // exactly one snapshot exists when asked, and the first line gets "1" only on a true
        // answer.
        rig.Commands.Autonumberlines([&] {
            asked = true;
            // The changed flag is set and the undo point taken before the question.
            return rig.Script.Changed() && rig.Snapshots.size() == 1;
        });
        QVERIFY(asked);
        QCOMPARE(rig.Script.Cell(0, 1), QString("1"));
        // The line-number editor is hidden with the EdLineNumber mask.
        QVERIFY(rig.Calls.contains(QStringLiteral("hide:%1").arg(TScriptCommands::EdLineNumber)));
    }

    void addLanguageColumn_data() {
        QTest::addColumn<int>("cols");
        QTest::addColumn<QStringList>("answers"); // empty list: Cancel
        QTest::addColumn<int>("colsAfter");
        QTest::addColumn<bool>("asked");
        // 23 columns allow a 24th. At 24 the prompt is never shown, and an empty name still adds a
        // column.
        QTest::newRow("23 columns: the 24th is added") << 23 << QStringList{"Welsh"} << 24 << true;
        QTest::newRow("24 columns: nothing asked, nothing added")
            << 24 << QStringList{"Welsh"} << 24 << false;
        QTest::newRow("an empty name is a name") << 7 << QStringList{""} << 8 << true;
        QTest::newRow("cancel") << 7 << QStringList{} << 7 << true;
    }
    void addLanguageColumn() {
        QFETCH(int, cols);
        QFETCH(QStringList, answers);
        QFETCH(int, colsAfter);
        QFETCH(bool, asked);
        TRig rig;
        Load(rig.Script, Parse("1||||||a", cols));
        bool wasAsked = false;
        const bool added = rig.Commands.AddLanguageColumn([&]() -> std::optional<QString> {
            wasAsked = true;
            // With an empty answers list the prompt returns nullopt, as Cancel does.
            if (answers.isEmpty()) return std::nullopt;
            return answers.front();
        });
        QCOMPARE(wasAsked, asked);
        QCOMPARE(rig.Script.ColCount(), colsAfter);
        QCOMPARE(added, colsAfter > cols);
        // The new column is the last one, and its header cell in row 0 holds the given name.
        if (added) QCOMPARE(rig.Script.Cell(colsAfter - 1, 0), answers.front());
        // Either way the changed flag is set and an undo point recorded first.
        QVERIFY(rig.Script.Changed());
        QCOMPARE(rig.Snapshots.size(), size_t(1));
        QCOMPARE(int(rig.Snapshots[0][0].size()), cols);
    }

    void deleteColumn_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("asked");
        using D = TScriptCommands::TDeleteColumn;
        // Each fixed column is refused without the question being asked.
        for (int c = 0; c < S::kFixedColumns; ++c)
            QTest::addRow("fixed column %d refused", c) << c << true << int(D::Refused) << false;
        QTest::newRow("language column, Yes") << 7 << true << int(D::Deleted) << true;
        QTest::newRow("last language column, Yes") << 8 << true << int(D::Deleted) << true;
        QTest::newRow("language column, No") << 7 << false << int(D::Cancelled) << true;
    }
    void deleteColumn() {
        QFETCH(int, col);
        QFETCH(bool, yes);
        QFETCH(int, result);
        QFETCH(bool, asked);
        TRig rig;
        // Nine columns, with language columns 7 and 8; the current cell is set in column 8, the
        // last.
        const Rows original = Parse("1|a|Left|100|35||one|un|eins;2|b|Left|100|35||two|deux|zwei", 9);
        Load(rig.Script, original);
        rig.Script.SetCurrentCell(8, 2);
        bool wasAsked = false;
        const auto got = rig.Commands.DeleteColumn(col, [&] {
            wasAsked = true;
            return yes;
        });
        QCOMPARE(int(got), result);
        QCOMPARE(wasAsked, asked);
        // The expected table is the original with column col removed from every row, header
        // included.
        if (got == TScriptCommands::TDeleteColumn::Deleted) {
            Rows expected = original;
            for (QStringList& r : expected)
                r.removeAt(col);
            QCOMPARE(Show(RowsOf(rig.Script)), Show(expected));
            // Show skips the header, so column 7's header cell is compared here; after deleting 7
            // it holds the former column 8's header.
            QCOMPARE(rig.Script.Cell(7, 0), expected[0][7]);
            QVERIFY(rig.Script.Changed());
            QCOMPARE(rig.Snapshots.size(), size_t(1));
            QCOMPARE(Show(rig.Snapshots[0]), Show(original));
            // The current column starts at 8 and must end at 7 whether column 7 or column 8 was
            // deleted.
            QCOMPARE(rig.Script.CurrentCol(), 7); // the current column stays within the table
        } else {
            // Refused and cancelled deletions leave both the table and the changed flag as they
            // were.
            QCOMPARE(Show(RowsOf(rig.Script)), Show(original));
            QVERIFY(!rig.Script.Changed());
        }
    }

    void findNextOverlengthLine_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("found");
        QTest::newRow("from line 1") << 1 << 3;
        QTest::newRow("from the wide line itself: the next one") << 3 << 5;
        QTest::newRow("no more after the last wide one") << 5 << -1;
        QTest::newRow("on the last line") << 6 << -1;
    }
    void findNextOverlengthLine() {
        QFETCH(int, from);
        QFETCH(int, found);
        TRig rig;
        Load(rig.Script, Parse("1||||||WIDE;2||||||a;3||||||WIDE 2;4||||||b;5||||||WIDE 3;6||||||c", 7));
        rig.Script.SetCurrentCell(6, from);
        // The callback decides which caption is too long; the result is the row found, or -1.
        const int got =
            rig.Commands.FindNextOverlengthLine([](const QString& s) { return s.startsWith("WIDE"); });
        QCOMPARE(got, found);
        // On a hit the current row moves to it; on -1 it stays where it was.
        QCOMPARE(rig.Script.CurrentRow(), found > 0 ? found : from);
        QVERIFY(!rig.Script.Changed());
    }

    void unsetHooksAreSafe() {
        // None of the hooks is set, so each command below must run without calling any of them.
        CaptionScript s;
        TScriptCommands c(s);
        s.SetCell(6, 1, "one two");
        c.InsertLine();
        c.BreakLine();
        c.InsertLineLeaveCol(6, 2);
        c.InsertItalicToggle();
        c.AddCommentMarker();
        c.AddAutoOutputStart();
        c.RemoveAutoMarker();
        c.DeleteLine();
        c.Autonumberlines();
        // An empty prompt function makes AddLanguageColumn return false.
        QVERIFY(!c.AddLanguageColumn({}));
        // Afterwards the script still holds the header and at least one line.
        QVERIFY(s.RowCount() >= 2);
    }

    // Random runs of insert, delete, break and the cell shifts against a plain list of rows
    // that follows the commands' rules on its own.
    void randomEditsMatchAPlainModel() {
        // A new seed each run. It appears in every failure message, so a failing run can be
        // repeated with that seed.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        const QString context = QStringLiteral("seed %1").arg(seed);
        const int cols = 8;
        for (int run = 0; run < 40; ++run) {
            TRig rig;
            Rows model = Parse("1|a|Left|100|35||one|un;2|b|Right|90|30||two|deux", cols);
            Load(rig.Script, model);
            // The current cell the model expects; it is set on the script before each step and
            // read back after it.
            int current = 1;
            int currentCol = 6;
            // 0 to 5 letters from a to e, so breaks and shifts meet empty and short captions.
            auto text = [&] {
                QString t;
                const int n = rng.bounded(6);
                for (int i = 0; i < n; ++i)
                    t += QChar(u'a' + rng.bounded(5));
                return t;
            };
            // The default line: "Left", "100" and "35" with everything else empty, as left behind
            // when the last line is deleted.
            auto defaultRow = [&] {
                QStringList r(cols);
                r[2] = "Left";
                r[3] = "100";
                r[4] = "35";
                return r;
            };
            // The line at row is copied in at row, so the new line keeps the CUE, brightness,
            // speed and timing of the line it pushes down, with "Left". On row 1 the whole
            // pushed-down line is copied instead and keeps its justification. The line number and
            // the columns from 6 on are then emptied.
            auto modelInsertLine = [&](int row) {
                const QStringList copy = model[size_t(row)];
                model.insert(model.begin() + row, copy);
                model[size_t(row)][6].clear();
                model[size_t(row)][2] = "Left";
                if (row == 1) model[1] = model[2];
                model[size_t(row)][0].clear();
                for (int c = 6; c < cols; ++c)
                    model[size_t(row)][c].clear();
            };
            for (int step = 0; step < 60; ++step) {
                const int last = int(model.size()) - 1;
                const int op = rng.bounded(7);
                // Now and then a cell is typed in, as an editor would.
                const int r = 1 + rng.bounded(last);
                const int tc = 6 + rng.bounded(2);
                const QString typed = text();
                rig.Script.SetCell(tc, r, typed);
                model[size_t(r)][tc] = typed;
                // The step then starts from the cell the model has as current.
                rig.Script.SetCurrentCell(currentCol, current);
                QString what;
                switch (op) {
                case 0:
                    what = "InsertLine";
                    rig.Commands.InsertLine();
                    modelInsertLine(current);
                    break;
                case 1: {
                    what = "DeleteLine";
                    rig.Commands.DeleteLine();
                    model.erase(model.begin() + current);
                    // Deleting the only line leaves just the header, so a default line is added,
                    // and the current row is pulled back to the last line.
                    if (model.size() < 2) model.push_back(defaultRow());
                    current = std::min(current, int(model.size()) - 1);
                    break;
                }
                case 2: {
                    const int ec = 6 + rng.bounded(2);
                    const QString t = model[size_t(current)][ec];
                    // The caret runs from 0 to the text length, so splits at the very start and
                    // the very end both occur.
                    const int caret = rng.bounded(int(t.size()) + 1);
                    what = QStringLiteral("BreakLine col %1 caret %2").arg(ec).arg(caret);
                    rig.Editor = TScriptCommands::TCaptionEditorState{ec, t, caret};
                    rig.Commands.BreakLine();
                    rig.Editor.reset();
                    // Breaking the last line first appends a default line, so the new line is a
                    // copy of that default line.
                    if (current == int(model.size()) - 1) model.push_back(defaultRow());
                    // The new line copies the line below the current one; the head stays on the
                    // current line and the tail goes to the new line.
                    modelInsertLine(current + 1);
                    model[size_t(current)][ec] = t.left(caret);
                    model[size_t(current + 1)][ec] = t.mid(caret);
                    currentCol = ec;
                    break;
                }
                case 3:
                case 4: {
                    const int c = 6 + rng.bounded(2);
                    rig.Script.SetCurrentCell(c, current);
                    currentCol = c;
                    const int l = int(model.size()) - 1;
                    if (op == 3) {
                        what = "InsertCell";
                        rig.Commands.InsertCell(c, current);
                        // Shift down from the last line to current + 1; the last value is lost and
                        // the current cell empties.
                        for (int k = l; k > current; --k)
                            model[size_t(k)][c] = model[size_t(k - 1)][c];
                        model[size_t(current)][c].clear();
                    } else {
                        what = "DeleteCell";
                        rig.Commands.DeleteCell(c, current);
                        // Shift up to the current line; the last line's cell empties.
                        for (int k = current; k < l; ++k)
                            model[size_t(k)][c] = model[size_t(k + 1)][c];
                        model[size_t(l)][c].clear();
                    }
                    break;
                }
                case 5: {
                    // at runs from 2 to model.size(), which counts the header, so at ==
                    // model.size() appends after the last line.
                    const int at = 2 + rng.bounded(int(model.size()) - 1); // 2..RowCount
                    const int keep = 6 + rng.bounded(2);
                    what = QStringLiteral("InsertLineLeaveCol %1 %2").arg(keep).arg(at);
                    rig.Commands.InsertLineLeaveCol(keep, at);
                    QStringList copy = model[size_t(at - 1)];
                    // The new line copies the line above it, with the line number, the caption in
                    // column 6 and every text column other than keep emptied. With keep set to 6
                    // the caption still ends up empty, as in the leave-col-after-the-last-line
                    // row.
                    copy[0].clear();
                    copy[6].clear();
                    for (int c = 6; c < cols; ++c)
                        if (c != keep) copy[c].clear();
                    model.insert(model.begin() + at, copy);
                    current = at;
                    break;
                }
                case 6:
                    current = 1 + rng.bounded(int(model.size()) - 1);
                    what = QStringLiteral("move to %1").arg(current);
                    break;
                }
                const QString where =
                    QStringLiteral("%1, run %2, step %3: %4").arg(context).arg(run).arg(step).arg(what);
                QVERIFY2(Show(RowsOf(rig.Script)) == Show(model),
                         qPrintable(where + "\n got " + Show(RowsOf(rig.Script)) + "\nwant " + Show(model)));
                // A move only sets the model's current row, so the script's row is not checked for
                // it.
                if (op != 6) QVERIFY2(rig.Script.CurrentRow() == current, qPrintable(where));
                current = rig.Script.CurrentRow();
                currentCol = rig.Script.CurrentCol();
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstScriptCommands)
#include "tst_scriptcommands.moc"
