#pragma once
// Modal prompts shared by the dialogs: choose from a list, type a text with a default, type a
// text with a hint, and a one-line input with a default (the address prompts). They are laid
// out in dialog units of their font, centred on the main window, and return an empty text when
// cancelled.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TPromptDialog : public QDialog {
    Q_OBJECT
public:
    enum class TKind { ChooseFromList, TextInput, HintedTextInput, LineInput };
    // Text is the default (ChooseFromList, TextInput, LineInput) or the hint (HintedTextInput).
    TPromptDialog(TKind kind, const QString& caption, const QString& prompt, const QString& text,
                  const QStringList& list = {}, QWidget* parent = nullptr, const QString& hint = {});

    // The answer as it stands: the chosen entry or the typed text.
    QString Answer() const;

    // Dialog units of this dialog's font, in pixels.
    double UnitX() const { return FUnitX; }
    double UnitY() const { return FUnitY; }
    int X(int units) const;
    int Y(int units) const;

    QLabel* PromptLabel() const { return FLabel; }
    QComboBox* List() const { return FList; }
    QPlainTextEdit* TextBox() const { return FText; }
    QLineEdit* Line() const { return FLine; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    QLabel* FLabel = nullptr;
    QComboBox* FList = nullptr;
    QPlainTextEdit* FText = nullptr;
    QLineEdit* FLine = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    double FUnitX = 0;
    double FUnitY = 0;
};

// The chosen entry, or empty on Cancel (or when nothing was selected).
QString ChooseFromListDialog(const QString& caption, const QString& prompt, const QString& defaultValue,
                             const QStringList& list, QWidget* parent = nullptr);
// The typed text, or empty on Cancel.
QString TextInputDialog(const QString& caption, const QString& prompt, const QString& defaultValue,
                        QWidget* parent = nullptr);
QString HintedTextInputDialog(const QString& caption, const QString& prompt, const QString& hint,
                              QWidget* parent = nullptr);
// A one-line prompt with a default and a hint; no value on Cancel (an empty text is a value).
std::optional<QString> LineInputDialog(const QString& caption, const QString& prompt,
                                       const QString& defaultValue, const QString& hint,
                                       QWidget* parent = nullptr);
