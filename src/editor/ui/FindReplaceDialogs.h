#pragma once
// The non-modal find and replace dialogs of the Search menu. They hold only what the operator
// typed and ticked; what a click does is the main window's (it searches the script from the
// current cell at that moment). The find dialog searches downwards only: its direction is
// shown, fixed on "Down".

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    bool MatchCase() const;
    bool WholeWord() const;

    QLineEdit* FindEdit = nullptr;
    QCheckBox* WholeWordCheck = nullptr;
    QCheckBox* MatchCaseCheck = nullptr;
    QRadioButton* UpRadio = nullptr;
    QRadioButton* DownRadio = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* CancelButton = nullptr;

signals:
    // Find Next (FindDialogFind).
    void find();
};

class TReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    QString FindText() const;
    QString ReplaceText() const;

    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* WholeWordCheck = nullptr;
    QCheckBox* MatchCaseCheck = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    QPushButton* CancelButton = nullptr;

signals:
    // Find Next (ReplaceDialogFind), Replace and Replace All (ReplaceDialogReplace).
    void find();
    void replace();
    void replaceAll();
};
