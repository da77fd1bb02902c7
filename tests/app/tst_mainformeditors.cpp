// The cell editors in the main window: they open only in edit mode, type through the window's
// key preview into the script, close (committing) when show mode starts, and the header click
// asks for a column name through the window's prompts.
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The fixture builds one session and window for the whole run, so the second test starts from what
// the first left behind: the "Hello" line and show mode.
class TstMainFormEditors : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // Shared with the scripted prompts the window receives; tests queue answers here and read back
    // each prompt the window asked.
    TScriptedPrompts::TShared FAnswers;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;

private slots:
    void initTestCase() {
        // Both user folders point into the temporary folder, so the run reads and writes no real
        // user data or config.
        qputenv("XDG_DATA_HOME", FDir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", FDir.filePath(QStringLiteral("config")).toLocal8Bit());
        TSessionOptions options;
        options.SettingsFile = FDir.filePath(QStringLiteral("settings.ini"));
        options.LogFolder = FDir.filePath(QStringLiteral("log"));
        options.BackupFolder = FDir.filePath(QStringLiteral("backups"));
        options.CuePorts = TCueInputPorts::Loopback();
        FSession = std::make_unique<TSession>(options);
        FSession->StartLog();
        // The window is built on the session by reference, which is why cleanupTestCase resets the
        // form before the session.
        FForm =
            std::make_unique<TMainForm>(*FSession, QString(), std::make_unique<TScriptedPrompts>(FAnswers));
        FForm->show();
        FForm->activateWindow();
        // Key clicks go to the focus widget, so the window must be active before the first test
        // types.
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        // The window starts in show mode; the first test relies on this when it expects no editor
        // before EnterEditMode.
        QTRY_VERIFY(FForm->GoToShow1->isChecked());
    }
    void cleanupTestCase() {
        FForm.reset();
        FSession.reset();
    }

    void editorsOnlyInEditMode() {
        TCaptionEditors* editors = FForm->Editors();
        QVERIFY(editors);
        TCaptionGrid* grid = FForm->Grid();
        // Selecting a cell while in show mode must open nothing.
        editors->CaptionGridSelectCell(CaptionScript::ColCaption, 1);
        QCOMPARE(editors->OpenEditor(), TCaptionEditors::EEditor::None);

        FForm->EnterEditMode();
        const QModelIndex cell = grid->GridModel().index(0, CaptionScript::ColCaption);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QCOMPARE(editors->OpenEditor(), TCaptionEditors::EEditor::Caption);
        QLineEdit* edit = editors->CaptionEdit();
        QCOMPARE(QApplication::focusWidget(), edit);
        // Through the window's key preview, as the operator types.
        QTest::keyClicks(edit, QStringLiteral("Hello"));
        // Each key reaches the script at once, while the editor is still open.
        QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 1), QStringLiteral("Hello"));

        FForm->EnterShowMode();
        QCOMPARE(editors->OpenEditor(), TCaptionEditors::EEditor::None);
        QVERIFY(!edit->isVisible());
        // The exit ran: the script ends with an empty line again.
        QCOMPARE(FSession->Script().LineCount(), 2);
        QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 2), QString());
    }

    void headerRenamesThroughThePrompts() {
        FForm->EnterEditMode();
        // The new language column lands at index 7, whose row 0 holds its header, so the click
        // below targets it.
        QVERIFY(FSession->Script().AddLanguageColumn(QStringLiteral("French")));
        // The queued answer is taken by the header click's text prompt and becomes the column
        // name.
        FAnswers.TextAnswers.push_back(QStringLiteral("Francais"));
        FForm->Editors()->CaptionGridCaptionClick(7);
        // The recorded prompt joins its texts with '|'; the part after it is empty here.
        QCOMPARE(FAnswers.TextPrompts.value(0), QStringLiteral("Please enter column name|"));
        QCOMPARE(FSession->Script().Cell(7, 0), QStringLiteral("Francais"));
        QVERIFY(FSession->Script().Changed());
    }
};

QTEST_MAIN(TstMainFormEditors)
#include "tst_mainformeditors.moc"
