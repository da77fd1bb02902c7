/*
 * Stands in for the window's dialogs. Each override appends what it was shown to a list in a
 * TShared that the test owns, then pops the next queued answer of its kind. The object keeps only
 * a reference, so the test can queue answers and read the records after handing it to the window,
 * and the TShared must outlive it. An empty queue yields an empty string, or Cancel for Ask,
 * instead of an answer.
 */
#pragma once
// Answers the main window's questions from a script of answers and records what was asked,
// so that file commands run against real files without a dialog on screen.

#include "app/UserPrompts.h"

#include <QStringList>

#include <deque>

class TScriptedPrompts final : public TUserPrompts {
public:
    // Text and one-line prompts share TextAnswers and TextPrompts, so answers are used in the
    // order the questions arrive, whichever kind each is; the "line:" mark tells them apart in the
    // record.
    struct TShared {
        std::deque<QString> OpenAnswers;
        std::deque<QString> SaveAnswers;
        std::deque<QMessageBox::StandardButton> AskAnswers;
        QList<TFileDialogSpec> OpenSpecs;
        QList<TFileDialogSpec> SaveSpecs;
        QStringList Messages;
        QStringList Questions;
        QStringList NonBlocking;
        std::deque<QString> TextAnswers;
        QStringList TextPrompts;
        std::deque<QString> ChooseAnswers;
        QStringList ChooseCaptions; // "caption|prompt|default|entry,entry,..."
    };
    explicit TScriptedPrompts(TShared& shared) : F(shared) {}

    QString GetOpenFileName(QWidget*, const TFileDialogSpec& spec) override {
        F.OpenSpecs << spec;
        return Take(F.OpenAnswers);
    }
    QString GetSaveFileName(QWidget*, const TFileDialogSpec& spec) override {
        F.SaveSpecs << spec;
        return Take(F.SaveAnswers);
    }
    void ShowMessage(QWidget*, const QString& text) override { F.Messages << text; }
    QMessageBox::StandardButton Ask(QWidget*, const QString& text, QMessageBox::StandardButtons,
                                    QMessageBox::Icon) override {
        F.Questions << text;
        // No queued answer left: Cancel, the same as a dismissed question.
        if (F.AskAnswers.empty()) return QMessageBox::Cancel;
        const auto a = F.AskAnswers.front();
        F.AskAnswers.pop_front();
        return a;
    }
    void ShowNonBlockingMessage(QWidget*, const QString& text) override { F.NonBlocking << text; }
    QString TextInput(QWidget*, const QString& caption, const QString& prompt, const QString&) override {
        F.TextPrompts << caption + QLatin1Char('|') + prompt;
        return Take(F.TextAnswers);
    }
    // One-line prompts are recorded and answered like text prompts, marked "line:".
    QString LineInput(QWidget*, const QString& caption, const QString& prompt, const QString&) override {
        F.TextPrompts << QStringLiteral("line:") + caption + QLatin1Char('|') + prompt;
        return Take(F.TextAnswers);
    }

    QString ChooseFromList(QWidget*, const QString& caption, const QString& prompt, const QString& defaultValue,
                           const QStringList& list) override {
        F.ChooseCaptions << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + defaultValue + QLatin1Char('|') +
                                list.join(QLatin1Char(','));
        return Take(F.ChooseAnswers);
    }

private:
    // Pops the front answer; an empty queue gives an empty QString instead of reading a missing
    // element.
    static QString Take(std::deque<QString>& q) {
        if (q.empty()) return {};
        QString s = q.front();
        q.pop_front();
        return s;
    }
    // A reference, not a copy: answers pushed after construction are seen, and the test's TShared
    // must live at least as long as this object.
    TShared& F;
};
