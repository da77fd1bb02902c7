#pragma once
// Quick text: live text typed outside the script. Typing fills the line; when it no longer fits
// the sign, the words that fit go out and the word being typed stays in the box; Enter sends
// the rest. New Line, Clear Display and quick clear send their one-code messages. Every send
// fills all 26 language messages with the same text and goes through the message queue.
//
// The edit box is a widget; this object holds the rules and the line mimic (the one-line
// preview image), and tells the box what its text becomes.

#include "outputs/OutputMessageSet.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

class TSignFonts;
class TMessageQueue;
class TSignMimic;
class TDisplayPipeline;

class TQuickText : public QObject {
    Q_OBJECT
public:
    // Queue and Mimic may be null in tests that only look at the messages (see LastSent()).
    TQuickText(const TSignFonts& fonts, const TDisplayPipeline& pipeline, TMessageQueue* queue, TSignMimic* mimic,
               QObject* parent = nullptr);

    void SetIsShowMode(std::function<bool()> isShowMode) { FIsShowMode = std::move(isShowMode); }

    // The box's text changed: redraws the line mimic and, while the text overflows the sign,
    // sends the part up to the last space, ",", "-" or "." (all of it when there is none).
    // Returns what the box must hold now (the text itself when it fits).
    QString QuickTextChange(const QString& text);
    // Text typed into a box holding Box, one character at a time, each character handled as
    // QuickTextChange handles a keystroke: the words that fit go out as the line overflows.
    // Returns what the box holds afterwards. (A remote "TEXT" arrives all at once.)
    QString TypeText(QString box, const QString& text);
    // Enter: sends the whole text with the brightness of the last displayed line (only in show
    // mode) and redraws the line mimic. The box is then emptied by the caller.
    void QuickTextEnterKey(const QString& text);
    // "New Line": a lone CR to every output (in either mode); the mimic rolls slowly again.
    void NewLineButtonClick();
    // "Clear Display": the last roll-speed code followed by BEL.
    void ClearDisplayClick();
    // Quick clear: a lone FF; the signs blank at once.
    void QuickClearDisplayClick();
    // Sends Text as one live line (Enter's message) regardless of the box; used by the remote
    // "TEXT" command.
    void SendTextLine(const QString& text);

    // The line mimic: one sign line of the current font's height, black, with the box's text.
    const QImage& LineImage() const { return FLineImage; }
    // Sets the line mimic's height to the current font's and clears it (focus enters the box).
    void ResetLineImage();
    // The one-line preview of a caption when the operator picks its justification: Text drawn
    // in FontName, LineHeight pixels high, at the left, centred (measured in the font list's
    // current font) or at the right (measured in FontName); any other justification draws
    // nothing.
    void ShowCaption(const QString& text, const QString& justification, const QString& fontName, int lineHeight);

    // The last set handed to the queue (tests, status).
    const TOutputMessageSet& LastSent() const { return FLastSent; }
    int SentCount() const { return FSentCount; }

    // The part of Text that fits before the overflow split and the remainder; exposed for tests.
    static void SplitOverflow(const QString& text, QString& send, QString& remainder);

signals:
    void lineImageChanged(const QImage& image);

private:
    QByteArray LineMessage(const QString& text, bool withBrightness) const;
    void Send(const QByteArray& message);
    void DrawLine(const QByteArray& text8);

    const TSignFonts& FFonts;
    const TDisplayPipeline& FPipeline;
    TMessageQueue* FQueue;
    TSignMimic* FMimic;
    std::function<bool()> FIsShowMode;
    QImage FLineImage;
    TOutputMessageSet FLastSent;
    int FSentCount = 0;
    bool FDrawSuspended = false;
};
