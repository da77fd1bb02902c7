#pragma once
// The spell checker's windows: the non-modal check dialog that asks about one word at a time
// (the questioned word in red and bold, its suggestions, Ignore, Ignore All, Add, Change,
// Change All and Cancel) and drives a TSpellCheckRun; the set-up dialog (the dictionary and
// the personal word list); and the live underline of misspelled words in a line edit (the
// caption editor).

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSpellChecker;
class TSpellCheckRun;

class TSpellCheckDialog : public QDialog {
    Q_OBJECT
public:
    TSpellCheckDialog(TSpellChecker& checker, QWidget* parent = nullptr);
    ~TSpellCheckDialog() override;

    // Takes the run over and shows its first question; an earlier run still open is cancelled
    // first. Returns false (and shows nothing) when the run has nothing to ask.
    bool StartRun(std::unique_ptr<TSpellCheckRun> run);
    TSpellCheckRun* Run() const { return FRun.get(); }
    // Escape and the window's close button cancel the run as Cancel does.
    void reject() override;

    QLabel* ContextLabel = nullptr;
    QLineEdit* NotFoundEdit = nullptr;
    QLineEdit* ReplaceWithEdit = nullptr;
    QListWidget* SuggestionsList = nullptr;
    QPushButton* IgnoreButton = nullptr;
    QPushButton* IgnoreAllButton = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* ChangeButton = nullptr;
    QPushButton* ChangeAllButton = nullptr;
    QPushButton* CancelButton = nullptr;

signals:
    // The run has ended: every line checked, or cancelled.
    void runEnded(bool cancelled);

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void ShowQuestion();
    void Answered();
    void CancelRun();

    TSpellChecker& FChecker;
    std::unique_ptr<TSpellCheckRun> FRun;
    // Where the operator last put the dialog; it opens there again.
    QPoint FLastPos;
    bool FPlaced = false;
};

class TSpellSetupDialog : public QDialog {
    Q_OBJECT
public:
    TSpellSetupDialog(TSpellChecker& checker, QWidget* parent = nullptr);

    // Fills the controls from the checker (each time the dialog is opened).
    void Load();
    // OK: the chosen dictionary is loaded and kept for the next start.
    void Apply();

    QComboBox* DictionaryCombo = nullptr;
    QListWidget* PersonalList = nullptr;
    QPushButton* RemoveButton = nullptr;
    QLabel* PersonalFileLabel = nullptr;

private:
    TSpellChecker& FChecker;
};

// Underlines the misspelled words of a line edit with a zigzag as the text is typed. The
// underline colour is the edit's background colour inverted, taken again whenever the edit is
// entered.
class TSpellUnderline : public QWidget {
    Q_OBJECT
public:
    struct TRange {
        int Start = 0;
        int Length = 0;
    };

    TSpellUnderline(QLineEdit& edit, TSpellChecker& checker);

    // The ranges of the edit's text underlined now.
    const std::vector<TRange>& Ranges() const { return FRanges; }
    QColor UnderlineColour() const { return FColour; }
    // The misspelled word at a text position of the edit (empty: none).
    TRange WordAt(int position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Recheck();
    void TakeColour();

    QLineEdit& FEdit;
    TSpellChecker& FChecker;
    std::vector<TRange> FRanges;
    QColor FColour;
};
