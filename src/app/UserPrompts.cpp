#include "app/UserPrompts.h"

#include <QApplication>
#include <QFileDialog>

#include "support/ui/PromptDialogs.h"
#include "support/ui/ShowMessageBox.h"

namespace {
QString RunFileDialog(QWidget* parent, const TFileDialogSpec& spec, bool save) {
    QFileDialog dialog(parent, spec.Title, spec.Directory, spec.Filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!spec.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(spec.DefaultSuffix);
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

void TQtUserPrompts::ShowNonBlockingMessage(QWidget* parent, const QString& text) {
    ::ShowNonBlockingMessage(parent, text);
}

QString TQtUserPrompts::TextInput(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& defaultValue) {
    return TextInputDialog(caption, prompt, defaultValue, parent);
}
