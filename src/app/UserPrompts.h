#pragma once
// The questions the main window asks the operator: file dialogs and message boxes. The window
// asks through this interface, so that tests can answer without a dialog on screen.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

struct TFileDialogSpec {
    QString Title;
    QString Filter;    // Qt form: "VELANTIDE caption files (*.lvc)"
    QString Directory; // starting folder; empty: the dialog's own choice
    QString FileName;  // proposed name
    QString DefaultSuffix;
    // Save dialogs: whether the dialog itself asks before overwriting (false where the
    // command asks its own question).
    bool ConfirmOverwrite = true;
};

class TUserPrompts {
public:
    virtual ~TUserPrompts() = default;
    // Empty when cancelled. Open requires an existing file; Save asks before overwriting.
    virtual QString GetOpenFileName(QWidget* parent, const TFileDialogSpec& spec) = 0;
    virtual QString GetSaveFileName(QWidget* parent, const TFileDialogSpec& spec) = 0;
    // A modal message with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // A modal question; returns the button chosen.
    virtual QMessageBox::StandardButton Ask(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) = 0;
    // The same with DefaultButton as the one Enter presses (a question whose safe answer is No).
    virtual QMessageBox::StandardButton AskWithDefault(QWidget* parent, const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::Icon icon,
                                                       QMessageBox::StandardButton defaultButton) {
        (void)defaultButton;
        return Ask(parent, text, buttons, icon);
    }
    // A message that neither takes the keyboard nor stops anything; the same text is not
    // shown twice while it is open.
    virtual void ShowNonBlockingMessage(QWidget* parent, const QString& text) = 0;
    // A text typed by the operator (the default offered); empty on Cancel.
    virtual QString TextInput(QWidget* parent, const QString& caption, const QString& prompt,
                              const QString& defaultValue) = 0;
    // One line typed by the operator, answered with Enter; a null text on Cancel (OK on an
    // empty field gives an empty text that is not null).
    virtual QString LineInput(QWidget* parent, const QString& caption, const QString& prompt,
                              const QString& defaultValue) = 0;
    // One entry of List chosen by the operator (DefaultValue preselected); empty on Cancel.
    virtual QString ChooseFromList(QWidget* parent, const QString& caption, const QString& prompt,
                                   const QString& defaultValue, const QStringList& list) = 0;
};

// The real dialogs.
class TQtUserPrompts final : public TUserPrompts {
public:
    QString GetOpenFileName(QWidget* parent, const TFileDialogSpec& spec) override;
    QString GetSaveFileName(QWidget* parent, const TFileDialogSpec& spec) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    QMessageBox::StandardButton Ask(QWidget* parent, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) override;
    QMessageBox::StandardButton AskWithDefault(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                               QMessageBox::StandardButton defaultButton) override;
    void ShowNonBlockingMessage(QWidget* parent, const QString& text) override;
    QString TextInput(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& defaultValue) override;
    QString LineInput(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& defaultValue) override;
    QString ChooseFromList(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& defaultValue, const QStringList& list) override;
};

// The window's prompts while a cue from outside (OSC, remote control) is being handled. Such a
// handler must never wait for the operator: its input would stop until the box closed, and the
// cues queued meanwhile would then fire in a burst. While InCue() is true, a message is shown
// in the non-blocking box instead, and a question that needs an answer is not asked (it is
// logged and answered as Cancel). Otherwise every call goes to Inner unchanged. Commands that
// a cue may start and that ask something (Goto Line) are run from the event loop instead.
class TCueSafePrompts final : public TUserPrompts {
public:
    TCueSafePrompts(std::unique_ptr<TUserPrompts> inner, std::function<bool()> inCue)
        : FInner(std::move(inner)), FInCue(std::move(inCue)) {}

    QString GetOpenFileName(QWidget* parent, const TFileDialogSpec& spec) override;
    QString GetSaveFileName(QWidget* parent, const TFileDialogSpec& spec) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    QMessageBox::StandardButton Ask(QWidget* parent, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) override;
    QMessageBox::StandardButton AskWithDefault(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                               QMessageBox::StandardButton defaultButton) override;
    void ShowNonBlockingMessage(QWidget* parent, const QString& text) override;
    QString TextInput(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& defaultValue) override;
    QString LineInput(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& defaultValue) override;
    QString ChooseFromList(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& defaultValue, const QStringList& list) override;

private:
    bool InCue(const QString& what, const QString& text) const;

    std::unique_ptr<TUserPrompts> FInner;
    std::function<bool()> FInCue;
};
