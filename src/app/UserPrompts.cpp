/*
 * Implements the prompt interface in two ways. TQtUserPrompts runs real modal Qt dialogs, and each
 * message box is titled with the application's display name. TCueSafePrompts wraps another prompts
 * object and checks an in-cue predicate before each call. While that predicate is true, file
 * dialogs, questions and text inputs are not shown: the call is logged and answered as if
 * cancelled, with an empty string or Cancel. Plain messages go to the non-blocking box instead.
 * When no predicate is set, or it returns false, each call goes to the inner prompts unchanged.
 */
#include "app/UserPrompts.h"

#include <QApplication>
#include <QFileDialog>

#include "support/Log.h"
#include "support/ui/PromptDialogs.h"
#include "support/ui/ShowMessageBox.h"

namespace {
// Serves both directions: Save accepts any name and Open only an existing file. The result is
// empty when the dialog is rejected or nothing is selected; otherwise it is the first selected
// path.
QString RunFileDialog(QWidget* parent, const TFileDialogSpec& spec, bool save) {
    QFileDialog dialog(parent, spec.Title, spec.Directory, spec.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!spec.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(spec.DefaultSuffix);
    // The option is set only when the spec turns confirmation off, so the default of true keeps
    // Qt's own overwrite question.
    if (!spec.ConfirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!spec.FileName.isEmpty()) dialog.selectFile(spec.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString TQtUserPrompts::GetOpenFileName(QWidget* parent, const TFileDialogSpec& spec) {
    return RunFileDialog(parent, spec, false);
}

QString TQtUserPrompts::GetSaveFileName(QWidget* parent, const TFileDialogSpec& spec) {
    return RunFileDialog(parent, spec, true);
}

void TQtUserPrompts::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

QMessageBox::StandardButton TQtUserPrompts::Ask(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::Icon icon) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton TQtUserPrompts::AskWithDefault(QWidget* parent, const QString& text,
                                                           QMessageBox::StandardButtons buttons,
                                                           QMessageBox::Icon icon,
                                                           QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, parent);
    // Enter presses defaultButton here; Ask leaves the choice of default to QMessageBox.
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TQtUserPrompts::ShowNonBlockingMessage(QWidget* parent, const QString& text) {
    ::ShowNonBlockingMessage(parent, text);
}

QString TQtUserPrompts::TextInput(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& defaultValue) {
    return TextInputDialog(caption, prompt, defaultValue, parent);
}

QString TQtUserPrompts::LineInput(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& defaultValue) {
    // No value means Cancel, which maps to a null QString. A value that is itself null becomes an
    // empty non-null string, so OK on an empty field stays distinguishable from Cancel.
    const std::optional<QString> answer = LineInputDialog(caption, prompt, defaultValue, QString(), parent);
    if (!answer) return QString(); // null: cancelled
    return answer->isNull() ? QStringLiteral("") : *answer;
}

QString TQtUserPrompts::ChooseFromList(QWidget* parent, const QString& caption, const QString& prompt,
                                       const QString& defaultValue, const QStringList& list) {
    return ChooseFromListDialog(caption, prompt, defaultValue, list, parent);
}

bool TCueSafePrompts::InCue(const QString& what, const QString& text) const {
    // An empty std::function counts as not in a cue. Only a true answer logs What and Text and
    // refuses the prompt.
    if (!FInCue || !FInCue()) return false;
    LogFileAdd(QStringLiteral("Not asked while a cue is handled: ") + what, text);
    return true;
}

QString TCueSafePrompts::GetOpenFileName(QWidget* parent, const TFileDialogSpec& spec) {
    if (InCue(QStringLiteral("open file"), spec.Title)) return {};
    return FInner->GetOpenFileName(parent, spec);
}

QString TCueSafePrompts::GetSaveFileName(QWidget* parent, const TFileDialogSpec& spec) {
    if (InCue(QStringLiteral("save file"), spec.Title)) return {};
    return FInner->GetSaveFileName(parent, spec);
}

void TCueSafePrompts::ShowMessage(QWidget* parent, const QString& text) {
    // The predicate is tested directly rather than through InCue, so the redirected message is not
    // logged as refused and still reaches the operator.
    if (FInCue && FInCue()) {
        FInner->ShowNonBlockingMessage(parent, text);
        return;
    }
    FInner->ShowMessage(parent, text);
}

QMessageBox::StandardButton TCueSafePrompts::Ask(QWidget* parent, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::Icon icon) {
    // Cancel is returned even when Buttons does not contain it.
    if (InCue(QStringLiteral("question"), text)) return QMessageBox::Cancel;
    return FInner->Ask(parent, text, buttons, icon);
}

QMessageBox::StandardButton TCueSafePrompts::AskWithDefault(QWidget* parent, const QString& text,
                                                            QMessageBox::StandardButtons buttons,
                                                            QMessageBox::Icon icon,
                                                            QMessageBox::StandardButton defaultButton) {
    if (InCue(QStringLiteral("question"), text)) return QMessageBox::Cancel;
    return FInner->AskWithDefault(parent, text, buttons, icon, defaultButton);
}

void TCueSafePrompts::ShowNonBlockingMessage(QWidget* parent, const QString& text) {
    // Forwarded whether or not a cue is running, since this message never waits for the operator.
    FInner->ShowNonBlockingMessage(parent, text);
}

QString TCueSafePrompts::TextInput(QWidget* parent, const QString& caption, const QString& prompt,
                                   const QString& defaultValue) {
    if (InCue(QStringLiteral("text input"), caption)) return {};
    return FInner->TextInput(parent, caption, prompt, defaultValue);
}

QString TCueSafePrompts::LineInput(QWidget* parent, const QString& caption, const QString& prompt,
                                   const QString& defaultValue) {
    // A refused LineInput gives a null string, the same as Cancel in the interface's contract.
    if (InCue(QStringLiteral("line input"), caption)) return {};
    return FInner->LineInput(parent, caption, prompt, defaultValue);
}

QString TCueSafePrompts::ChooseFromList(QWidget* parent, const QString& caption, const QString& prompt,
                                        const QString& defaultValue, const QStringList& list) {
    if (InCue(QStringLiteral("choose from list"), caption)) return {};
    return FInner->ChooseFromList(parent, caption, prompt, defaultValue, list);
}
