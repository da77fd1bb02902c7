#pragma once
// What the main window's tests share: folders of their own instead of the user's, a small
// numbered script on disk, and the session and window built as the program builds them.

#include "app/MainForm.h"
#include "app/UserPrompts.h"
#include "script/CaptionScript.h"
#include "script/ScriptFile.h"
#include "show/Session.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace apptest {

// Points the application data and configuration folders at a temporary folder for the whole
// run, so nothing of the user's is ever touched. Call it from initTestCase().
inline void IsolateUserFolders() {
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
}

// Writes a script of Lines left-justified lines numbered 1..Lines with captions "<prefix> N";
// with Cues, each line's CUE number equals its line number.
inline void WriteNumberedScript(const QString& path, int lines,
                                const QString& prefix = QStringLiteral("line"), bool cues = false) {
    CaptionScript script;
    for (int i = 1; i <= lines; ++i) {
        script.SetCell(CaptionScript::ColLine, i, QString::number(i));
        if (cues) script.SetCell(CaptionScript::ColCue, i, QString::number(i));
        script.SetCell(CaptionScript::ColJustification, i, QStringLiteral("Left"));
        script.SetCell(CaptionScript::ColCaption, i, QStringLiteral("%1 %2").arg(prefix).arg(i));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(ScriptFile::SaveToStream(script, f));
}

// Settings, log and backups inside Dir; cue inputs on loopback ports.
inline TSessionOptions SessionOptions(const QTemporaryDir& dir) {
    TSessionOptions options;
    options.SettingsFile = dir.filePath(QStringLiteral("settings.ini"));
    options.LogFolder = dir.filePath(QStringLiteral("log"));
    options.BackupFolder = dir.filePath(QStringLiteral("backups"));
    options.CuePorts = TCueInputPorts::Loopback();
    return options;
}

// Builds the session (with its log started) and the window with Prompts (null: the real
// dialogs), shows it and waits until start-up has ended in show mode.
inline void StartWindow(std::unique_ptr<TSession>& session, std::unique_ptr<TMainForm>& form,
                        const TSessionOptions& options, std::unique_ptr<TUserPrompts> prompts,
                        const QString& commandLineScript = QString()) {
    session = std::make_unique<TSession>(options);
    session->StartLog();
    form = std::make_unique<TMainForm>(*session, commandLineScript, std::move(prompts));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->GoToShow1->isChecked());
}

} // namespace apptest
