// Find, replace and spell check in the main window: the Search menu's non-modal dialogs moving
// the current cell and opening its editor, Replace and Replace All undone in one step, the
// dialogs gone when the show starts, the grid's spelling zigzag read back from its pixels, the
// caption editor's live underline, the check dialog correcting a line that one Undo restores,
// "Spell Check Line" in the context menu, and the set-up dialog's dictionary choice. The spell
// checker uses a small dictionary the test writes into the user's data folder, so no installed
// word list decides the outcome.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/SpellChecker.h"
#include "editor/UndoRing.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "editor/ui/FindReplaceDialogs.h"
#include "editor/ui/SpellCheckDialogs.h"
#include "script/ScriptFile.h"
#include "show/Session.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
using S = CaptionScript;

QString Captions(const CaptionScript& s) {
    QStringList cells;
    for (int r = 1; r < s.RowCount(); ++r)
        cells << s.Cell(S::ColCaption, r);
    return cells.join(QLatin1Char('|'));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TstMainFormSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    CaptionScript& Script() { return FSession->Script(); }
    TCaptionGrid* Grid() { return FForm->Grid(); }

    // The window over Captions, in edit mode, the grid focused; the spell checker's folder (the
    // log's) holds the test dictionary "tiny", chosen in Spell.cfg.
    void MakeForm(const QStringList& captions) {
        const TSessionOptions options = apptest::SessionOptions(*FDir);
        const QString data = options.LogFolder;
        WriteFile(data + QStringLiteral("/Dictionaries/tiny.aff"), "SET UTF-8\nTRY esianrtolcdugmphbyfvkw\n");
        WriteFile(data + QStringLiteral("/Dictionaries/tiny.dic"),
                  "7\nhello\nworld\nthe\ncat\nsat\non\nmat\n");
        WriteFile(data + QStringLiteral("/Dictionaries/other.aff"), "SET UTF-8\n");
        WriteFile(data + QStringLiteral("/Dictionaries/other.dic"), "1\nzebra\n");
        WriteFile(data + QStringLiteral("/Spell.cfg"), "[General]\nDictionary=tiny\n");
        CaptionScript script;
        for (int i = 0; i < captions.size(); ++i) {
            script.SetCell(S::ColLine, i + 1, QString::number(i + 1));
            script.SetCell(S::ColCue, i + 1, QStringLiteral("c") + QChar(u'A' + i));
            script.SetCell(S::ColJustification, i + 1, QStringLiteral("Left"));
            script.SetCell(S::ColCaption, i + 1, captions.at(i));
        }
        const QString path = Path(QStringLiteral("script.lvc"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(ScriptFile::SaveToStream(script, f));
        }
        apptest::StartWindow(FSession, FForm, options, std::make_unique<TScriptedPrompts>(FAnswers), path);
        QTRY_COMPARE(Script().LineCount(), static_cast<int>(captions.size()));
        QCOMPARE(FForm->SpellChecker().Dictionary(), QStringLiteral("tiny"));
        FForm->EnterEditMode();
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        Grid()->setFocus();
        QTRY_VERIFY(Grid()->hasFocus());
        Script().SetChanged(false);
    }

    // The pixels where the grid draws the spelling zigzag of line Row's caption, and how many
    // of them have the Expected colour (by default white: the black background inverted).
    int ZigzagPixels(int row, int* total = nullptr, const QColor& expected = QColor(Qt::white)) {
        Grid()->viewport()->repaint();
        const QImage image = Grid()->viewport()->grab().toImage();
        const QRect rect =
            Grid()->visualRect(Grid()->GridModel().index(TCaptionGridModel::ModelRow(row), S::ColCaption));
        const int width =
            QFontMetrics(Grid()->CellFont()).horizontalAdvance(Script().Cell(S::ColCaption, row));
        const auto points = TCaptionGrid::SpellingZigzag(rect.left() + 2, rect.top() + rect.height(), width);
        const qreal dpr = image.devicePixelRatio();
        int white = 0;
        for (const QPoint& p : points)
            if (image.pixelColor(QPoint(qRound(p.x() * dpr), qRound(p.y() * dpr))) == expected) ++white;
        if (total) *total = static_cast<int>(points.size());
        return white;
    }

    // The zigzag is there: every one of its pixels inverted.
    bool ZigzagComplete(int row) {
        int total = 0;
        const int white = ZigzagPixels(row, &total);
        if (total == 0 || white != total) qWarning() << "zigzag of line" << row << white << "of" << total;
        return total > 0 && white == total;
    }

private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        FAnswers = {};
    }
    void cleanup() {
        FForm.reset();
        FSession.reset();
        FDir.reset();
    }

    // The zigzag's shape: Width + 1 columns from the text's start, one pixel right each, at
    // 4, 5, 4, 3 pixels above the cell's bottom edge and round again.
    void zigzagShape() {
        const auto points = TCaptionGrid::SpellingZigzag(10, 100, 9);
        QCOMPARE(points.size(), size_t(10));
        const int heights[] = {4, 5, 4, 3};
        for (int i = 0; i < 10; ++i)
            QCOMPARE(points[static_cast<size_t>(i)], QPoint(10 + i, 100 - heights[i % 4]));
    }

    void menuItems() {
        MakeForm({"the cat sat"});
        struct TItem {
            QMenu* Menu;
            const char* Text;
            QKeySequence Key;
        };
        for (const TItem& item :
             {TItem{FForm->Search1, "Search", QKeySequence(Qt::CTRL | Qt::Key_F)},
              TItem{FForm->Search1, "Search Again", QKeySequence(Qt::Key_F3)},
              TItem{FForm->Search1, "Replace", QKeySequence(Qt::CTRL | Qt::Key_R)},
              TItem{FForm->Tools1, "Spell Check", QKeySequence(Qt::Key_F7)},
              TItem{FForm->Tools1, "Setup Spell Checker", QKeySequence(Qt::CTRL | Qt::Key_F7)}}) {
            QAction* found = nullptr;
            for (QAction* a : item.Menu->actions())
                if (a->text() == QLatin1String(item.Text)) found = a;
            QVERIFY2(found, item.Text);
            QVERIFY2(found->isEnabled(), item.Text);
            QCOMPARE(found->shortcut(), item.Key);
        }
        QVERIFY(FForm->PopupSpellCheckLine->isEnabled());
        // Show mode: the menus are off.
        FForm->EnterShowMode();
        for (QAction* a : FForm->Search1->actions())
            if (!a->isSeparator()) QVERIFY(!a->isEnabled());
    }

    void findNextMovesTheCurrentCell() {
        MakeForm({"the cat sat", "hello world", "on the mat", "the Mat"});
        Script().SetCurrentCell(S::ColCaption, 1);
        QTest::keyClick(Grid(), Qt::Key_F, Qt::ControlModifier);
        TFindDialog* find = FForm->FindDialog();
        QVERIFY(find);
        QTRY_VERIFY(find->isVisible());
        QVERIFY(!find->isModal());
        QVERIFY(!find->DownRadio->isEnabled() && find->DownRadio->isChecked());
        find->FindEdit->setText(QStringLiteral("mat"));
        find->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 3);
        QCOMPARE(Script().CurrentCol(), S::ColCaption);
        // Cell selection ran: the caption editor is open on the found cell.
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
        QCOMPARE(FForm->Editors()->CaptionEdit()->text(), QStringLiteral("on the mat"));
        // The next search continues after the hit; case ignored.
        find->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 4);
        // Nothing after the last hit: nothing moves.
        find->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 4);
        // With match case, from the top: only the lower-case one.
        find->MatchCaseCheck->setChecked(true);
        Script().SetCurrentCell(S::ColCaption, 1);
        find->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 3);
        find->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 3);
        // The CUE column is searched, the line-number column never.
        find->FindEdit->setText(QStringLiteral("cB"));
        Script().SetCurrentCell(S::ColCaption, 1);
        find->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 2);
        QCOMPARE(Script().CurrentCol(), S::ColCue);
        find->FindEdit->setText(QStringLiteral("4"));
        Script().SetCurrentCell(S::ColCaption, 1);
        find->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 1);
        // Search Again (F3) shows the dialog again.
        find->hide();
        QTest::keyClick(Grid(), Qt::Key_F3);
        QTRY_VERIFY(find->isVisible());
        QVERIFY(!Script().Changed());
    }

    void replaceAndOneUndo() {
        MakeForm({"the cat sat", "hello world", "on the mat", "the Mat"});
        Script().SetCurrentCell(S::ColCaption, 1);
        const int points = FSession->UndoRing().Count();
        QTest::keyClick(Grid(), Qt::Key_R, Qt::ControlModifier);
        TReplaceDialog* replace = FForm->ReplaceDialog();
        QVERIFY(replace);
        QTRY_VERIFY(replace->isVisible());
        QVERIFY(!replace->isModal());
        // Opening the dialog sets the changed flag and records the one undo point.
        QVERIFY(Script().Changed());
        QCOMPARE(FSession->UndoRing().Count(), points + 1);
        replace->FindEdit->setText(QStringLiteral("the"));
        replace->ReplaceEdit->setText(QStringLiteral("a"));
        // Find Next is exact: "The"-less lines are passed over, case counts.
        replace->FindNextButton->click();
        QCOMPARE(Script().CurrentRow(), 3);
        replace->ReplaceButton->click();
        QCOMPARE(Script().Cell(S::ColCaption, 3), QStringLiteral("on a mat"));
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
        QCOMPARE(FForm->Editors()->CaptionEdit()->text(), QStringLiteral("on a mat"));
        // Replace All from line 1: the rest of it and every later line.
        Script().SetCurrentCell(S::ColCaption, 1);
        replace->ReplaceAllButton->click();
        QCOMPARE(Captions(Script()), QStringLiteral("a cat sat|hello world|on a mat|a Mat"));
        QCOMPARE(FSession->UndoRing().Count(), points + 1);
        // One Undo takes back everything replaced while the dialog was open.
        Grid()->setFocus();
        FForm->Undo1Click();
        QCOMPARE(Captions(Script()), QStringLiteral("the cat sat|hello world|on the mat|the Mat"));
    }

    void dialogsGoWhenTheShowStarts() {
        MakeForm({"the cat sat", "on the mat"});
        FForm->Search2Click();
        FForm->Replace1Click();
        QTRY_VERIFY(FForm->FindDialog()->isVisible() && FForm->ReplaceDialog()->isVisible());
        FForm->FindDialog()->FindEdit->setText(QStringLiteral("mat"));
        FForm->EnterShowMode();
        QVERIFY(!FForm->FindDialog()->isVisible());
        QVERIFY(!FForm->ReplaceDialog()->isVisible());
        // A Find Next that still arrives moves nothing during the show.
        const int row = Script().CurrentRow();
        FForm->FindDialogFind();
        QCOMPARE(Script().CurrentRow(), row);
    }

    void gridZigzagUnderMisspelledCaptions() {
        MakeForm({"the cat sat", "hello wrold", "on the mat"});
        Script().SetCurrentCell(S::ColLine, 1);
        int total = 0;
        const int misspelled = ZigzagPixels(2, &total);
        QVERIFY(total > 20);
        // Every pixel of the zigzag is inverted (black to white) under the misspelled caption...
        QCOMPARE(misspelled, total);
        // ... none under a correct one.
        QCOMPARE(ZigzagPixels(3), 0);
        // The pixels are inverted, not painted: on another background they take its inverse.
        TSettings settings = FSession->Settings();
        settings.Caption.Background = 0x00402010; // blue 0x40, green 0x20, red 0x10
        Grid()->ApplySettings(settings);
        const int inverted = ZigzagPixels(2, &total, QColor(0xEF, 0xDF, 0xBF));
        QCOMPARE(inverted, total);
        Grid()->ApplySettings(FSession->Settings());
        // Ignore All: the underline goes at once.
        FForm->SpellChecker().IgnoreAll(QStringLiteral("wrold"));
        QCOMPARE(ZigzagPixels(2), 0);
    }

    void noZigzagInShowMode() {
        MakeForm({"the cat sat", "hello wrold"});
        Script().SetCurrentCell(S::ColLine, 1);
        QVERIFY(ZigzagComplete(2));
        FForm->EnterShowMode();
        Script().SetCurrentRow(1);
        QCOMPARE(ZigzagPixels(2), 0);
    }

    void captionEditorUnderline() {
        MakeForm({"the cat sat", "hello wrold"});
        Script().SetCurrentCell(S::ColCaption, 2);
        QLineEdit* editor = FForm->Editors()->CaptionEdit();
        QTRY_VERIFY(editor->hasFocus());
        TSpellUnderline* underline = FForm->CaptionSpellUnderline();
        QVERIFY(underline);
        QCOMPARE(underline->Ranges().size(), size_t(1));
        QCOMPARE(underline->Ranges().front().Start, 6);
        QCOMPARE(underline->Ranges().front().Length, 5);
        // The editor's maroon background inverted.
        QCOMPARE(underline->UnderlineColour(), QColor(0x7F, 0xFF, 0xFF));
        auto colourPixels = [&] {
            // (The caret, at the start of the text, is left out.)
            editor->setCursorPosition(0);
            const QImage image = editor->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 4; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == underline->UnderlineColour()) ++n;
            return n;
        };
        QVERIFY(colourPixels() > 10);
        // Typing the correction takes the underline away as the text changes.
        QTest::keyClick(editor, Qt::Key_End);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QStringLiteral("world"));
        QVERIFY(underline->Ranges().empty());
        QCOMPARE(colourPixels(), 0);
        QCOMPARE(Script().Cell(S::ColCaption, 2), QStringLiteral("hello world"));
    }

    // The caption editor's context menu on an underlined word offers its suggestions first.
    void captionEditorMenu() {
        MakeForm({"the cat sat", "hello wrold"});
        Script().SetCurrentCell(S::ColCaption, 2);
        QLineEdit* editor = FForm->Editors()->CaptionEdit();
        QTRY_VERIFY(editor->hasFocus());
        QVERIFY(FForm->Editors()->ExtendCaptionMenu);
        QMenu menu;
        QAction* copy = menu.addAction(QStringLiteral("Copy"));
        // Over a correct word: nothing added.
        FForm->Editors()->ExtendCaptionMenu(&menu, 2);
        QCOMPARE(menu.actions().size(), 1);
        FForm->Editors()->ExtendCaptionMenu(&menu, 8);
        QStringList texts;
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) texts << a->text();
        QCOMPARE(texts.first(), QStringLiteral("world"));
        QVERIFY(texts.contains(QStringLiteral("Ignore All")));
        QVERIFY(texts.contains(QStringLiteral("Add")));
        QVERIFY(texts.contains(QStringLiteral("Spelling...")));
        QCOMPARE(texts.last(), copy->text());
        menu.actions().first()->trigger();
        QCOMPARE(editor->text(), QStringLiteral("hello world"));
        QVERIFY(FForm->CaptionSpellUnderline()->Ranges().empty());
        // The correction reaches the script when the editor closes (its exit, as for typing).
        Script().SetCurrentCell(S::ColLine, 1);
        QCOMPARE(Script().Cell(S::ColCaption, 2), QStringLiteral("hello world"));
    }

    // The whole road: the zigzag shows, F7 asks about the word, Change corrects the line, the
    // zigzag goes, and one Undo brings the line back.
    void spellCheckCorrectsAndUndoRestores() {
        MakeForm({"the cat sat", "hello wrold", "on the mat"});
        Script().SetCurrentCell(S::ColCaption, 1);
        QVERIFY(ZigzagComplete(2));
        QTest::keyClick(Grid(), Qt::Key_F7);
        TSpellCheckDialog* dialog = FForm->SpellCheckDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->NotFoundEdit->text(), QStringLiteral("wrold"));
        QVERIFY(dialog->NotFoundEdit->font().bold());
        QVERIFY(dialog->ContextLabel->text().contains(QLatin1String("<font color=\"red\">wrold</font>")));
        QVERIFY(dialog->SuggestionsList->findItems(QStringLiteral("world"), Qt::MatchExactly).size() == 1);
        // The word prompt: the grid shows the questioned line, in the first caption column.
        QCOMPARE(Script().CurrentRow(), 2);
        QCOMPARE(Script().CurrentCol(), S::ColCaption);
        dialog->SuggestionsList->setCurrentRow(dialog->SuggestionsList->row(
            dialog->SuggestionsList->findItems(QStringLiteral("world"), Qt::MatchExactly).front()));
        QCOMPARE(dialog->ReplaceWithEdit->text(), QStringLiteral("world"));
        dialog->ChangeButton->click();
        // Nothing else to ask: the dialog goes without a message.
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(FAnswers.Messages.isEmpty());
        QCOMPARE(Captions(Script()), QStringLiteral("the cat sat|hello world|on the mat"));
        QVERIFY(Script().Changed());
        // The corrected caption is in the caption editor, without an underline.
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
        QCOMPARE(FForm->Editors()->CaptionEdit()->text(), QStringLiteral("hello world"));
        QVERIFY(FForm->CaptionSpellUnderline()->Ranges().empty());
        // The grid's cell (with the editor elsewhere) has no zigzag any more.
        Script().SetCurrentCell(S::ColLine, 1);
        QCOMPARE(ZigzagPixels(2), 0);
        Grid()->setFocus();
        FForm->Undo1Click();
        QCOMPARE(Captions(Script()), QStringLiteral("the cat sat|hello wrold|on the mat"));
        Script().SetCurrentCell(S::ColLine, 3);
        QVERIFY(ZigzagComplete(2));
    }

    void spellCheckFromTheCurrentLineAndCancel() {
        MakeForm({"teh cat", "teh mat", "on teh mat", "hello wrold"});
        Script().SetCurrentCell(S::ColCaption, 2);
        FForm->SpellCheck2Click();
        TSpellCheckDialog* dialog = FForm->SpellCheckDialog();
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(Script().CurrentRow(), 2);
        dialog->ReplaceWithEdit->setText(QStringLiteral("the"));
        // Change All: the word in the remaining lines too, never in line 1.
        dialog->ChangeAllButton->click();
        QCOMPARE(Captions(Script()), QStringLiteral("teh cat|the mat|on the mat|hello wrold"));
        QCOMPARE(dialog->NotFoundEdit->text(), QStringLiteral("wrold"));
        QCOMPARE(Script().CurrentRow(), 4);
        // Escape cancels as the Cancel button does: the run ends, the caption editor opens
        // on the line the check stopped at.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->Run());
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
        QCOMPARE(FForm->Editors()->CaptionEdit()->text(), QStringLiteral("hello wrold"));
        // Cancelling keeps what was corrected.
        QCOMPARE(Captions(Script()), QStringLiteral("teh cat|the mat|on the mat|hello wrold"));
    }

    void spellCheckLineFromTheContextMenu() {
        MakeForm({"teh cat", "on teh mat", "teh"});
        Script().SetCurrentCell(S::ColCaption, 2);
        Grid()->setFocus();
        FForm->GridPopupMenuPopup(false);
        QVERIFY(FForm->PopupSpellCheckLine->isVisible());
        FForm->PopupSpellCheckLine->trigger();
        TSpellCheckDialog* dialog = FForm->SpellCheckDialog();
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(Script().CurrentRow(), 2);
        dialog->ReplaceWithEdit->setText(QStringLiteral("the"));
        dialog->ChangeButton->click();
        // Only the current line was checked.
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(Captions(Script()), QStringLiteral("teh cat|on the mat|teh"));
    }

    void setupChoosesTheDictionary() {
        MakeForm({"zebra"});
        Script().SetCurrentCell(S::ColLine, 1);
        QVERIFY(ZigzagComplete(1));
        QTest::keyClick(Grid(), Qt::Key_F7, Qt::ControlModifier);
        TSpellSetupDialog* setup = FForm->SpellSetupDialog();
        QVERIFY(setup);
        QTRY_VERIFY(setup->isVisible());
        QCOMPARE(setup->DictionaryCombo->currentText(), QStringLiteral("tiny"));
        const int other = setup->DictionaryCombo->findText(QStringLiteral("other"));
        QVERIFY(other >= 0);
        if (QFile::exists(QStringLiteral("/usr/share/hunspell/en_GB.dic")))
            QVERIFY(setup->DictionaryCombo->findText(QStringLiteral("en_GB")) >= 0);
        setup->DictionaryCombo->setCurrentIndex(other);
        setup->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!setup->isVisible());
        QCOMPARE(FForm->SpellChecker().Dictionary(), QStringLiteral("other"));
        QCOMPARE(ZigzagPixels(1), 0);
        const QString cfg =
            QFileInfo(FSession->Log().LogPath()).absolutePath() + QStringLiteral("/Spell.cfg");
        QCOMPARE(QSettings(cfg, QSettings::IniFormat).value(QStringLiteral("Dictionary")).toString(),
                 QStringLiteral("other"));
    }
};

QTEST_MAIN(TstMainFormSearch)
#include "tst_mainformsearch.moc"
