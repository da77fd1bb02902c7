/*
 * Turns live typed text into sign messages and keeps a one-line preview image in step with it.
 * QuickTextChange redraws the preview and, while the encoded text is too wide, sends the part up
 * to the last break character and goes on with the remainder; TypeText feeds characters through it
 * with drawing suspended. Every outgoing message passes through Send, which records it, counts it
 * and hands it to the queue when there is one. Preview images are kSignWidth wide and black, and
 * are emitted through lineImageChanged.
 */
#include "livetext/QuickText.h"

#include "outputs/MessageQueue.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignMimic.h"
#include "render/SignPicture.h"
#include "show/DisplayPipeline.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QScopeGuard>

#include <optional>

TQuickText::TQuickText(const TSignFonts& fonts, const TDisplayPipeline& pipeline, TMessageQueue* queue,
                       TSignMimic* mimic, QObject* parent)
    : QObject(parent), FFonts(fonts), FPipeline(pipeline), FQueue(queue), FMimic(mimic) {
    ResetLineImage();
}

void TQuickText::ResetLineImage() {
    // A font reporting a height of 0 or less still gets a one-pixel-high image.
    const int h = std::max(1, FFonts.CurrentSignFont().Height);
    FLineImage = QImage(kSignWidth, h, QImage::Format_RGB32);
    FLineImage.fill(Qt::black);
    emit lineImageChanged(FLineImage);
}

void TQuickText::DrawLine(const QByteArray& text8) {
    // While TypeText runs, redraws are skipped; the image keeps its last picture until TypeText's
    // final DrawLine.
    if (FDrawSuspended) return;
    const int h = std::max(1, FFonts.CurrentSignFont().Height);
    // The image is reallocated only when the font height changed; otherwise the buffer is cleared
    // and reused.
    if (FLineImage.height() != h) FLineImage = QImage(kSignWidth, h, QImage::Format_RGB32);
    FLineImage.fill(Qt::black);
    PutStringToCanvas(FFonts, text8, FFonts.CurrentFontName(), 0, 0, FLineImage);
    emit lineImageChanged(FLineImage);
}

QByteArray TQuickText::LineMessage(const QString& text, bool withBrightness) const {
    const StageFont& font = FFonts.CurrentSignFont();
    std::optional<char> brightness;
    // Enter and SendTextLine pass true; overflow sends pass false and carry no brightness
    // character.
    if (withBrightness) brightness = FPipeline.CurrentBrightnessChar();
    return SignCodes::LiveTextMessage(FFonts.CurrentFontIndex(), font.Height, font.Above, brightness,
                                      SignCodes::RollSpeed(SignCodes::kDefaultSpeed), Cp1252::Encode(text));
}

void TQuickText::Send(const QByteArray& message) {
    // FLastSent is overwritten by each send, so it holds only the most recent message.
    FLastSent.fill(message);
    ++FSentCount;
    if (FQueue) FQueue->ComPortAddToBuffer(FLastSent);
}

// Scans back from the end; the break character stays at the end of Send. Example: "the cat sat"
// stops at the space at index 7, so cut is 8, Send is "the cat " and Remainder is "sat".
void TQuickText::SplitOverflow(const QString& text, QString& send, QString& remainder) {
    qsizetype cut = text.size();
    while (cut > 0) {
        const QChar c = text.at(cut - 1);
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.')) break;
        --cut;
    }
    if (cut == 0) {
        // No break character: the whole text goes.
        send = text;
        remainder.clear();
        return;
    }
    send = text.left(cut);
    remainder = text.mid(cut);
}

// The loop runs because a remainder may itself still be too wide, as after a long paste; each pass
// draws the current text and sends one piece.
QString TQuickText::QuickTextChange(const QString& text) {
    QString current = text;
    for (;;) {
        const QByteArray text8 = Cp1252::Encode(current);
        DrawLine(text8);
        if (!FFonts.IsStringTooWide(text8)) return current;
        QString send;
        QString remainder;
        SplitOverflow(current, send, remainder);
        LogFileAdd(QStringLiteral("QuickTextChange"), send);
        const QByteArray message = LineMessage(send, false);
        Send(message);
        current = remainder;
    }
}

// Each character is appended to whatever the previous step left, so pieces go out at the same
// points as when typed by hand.
QString TQuickText::TypeText(QString box, const QString& text) {
    // A long text would redraw the line mimic once per character; only the last picture is
    // ever seen, so it is drawn once at the end.
    {
        FDrawSuspended = true;
        const auto resume = qScopeGuard([this] { FDrawSuspended = false; });
        for (const QChar ch : text)
            box = QuickTextChange(box + ch);
    }
    // The guard has cleared the flag by now, so this is the one redraw of the whole call.
    DrawLine(Cp1252::Encode(box));
    return box;
}

void TQuickText::QuickTextEnterKey(const QString& text) {
    LogFileAdd(QStringLiteral("QuickTextKeyDown"), QStringLiteral("13"));
    // With empty text the image is first resized to the current font's height, then DrawLine
    // clears it.
    if (text.isEmpty()) ResetLineImage();
    const QByteArray message = LineMessage(text, true);
    DrawLine(Cp1252::Encode(text));
    // Outside show mode, or with no show-mode callback set, Enter only redraws the mimic; the
    // message is built but not sent.
    if (FIsShowMode && FIsShowMode()) Send(message);
}

void TQuickText::SendTextLine(const QString& text) {
    DrawLine(Cp1252::Encode(text));
    // Unlike Enter, this sends whether or not show mode is on.
    Send(LineMessage(text, true));
}

void TQuickText::NewLineButtonClick() {
    LogFileAdd(QStringLiteral("NewLineButtonClick"));
    Send(SignCodes::NewLineMessage());
    if (FMimic) FMimic->ResetRollStep();
}

void TQuickText::ClearDisplayClick() {
    LogFileAdd(QStringLiteral("ClearDisplayClick"));
    // The message depends on the pipeline's last roll-speed code.
    Send(SignCodes::ClearDisplayMessage(FPipeline.LastRollSpeedCode()));
}

void TQuickText::QuickClearDisplayClick() {
    LogFileAdd(QStringLiteral("QuickClearDisplayClick"));
    Send(SignCodes::BlankMessage());
}

void TQuickText::ShowCaption(const QString& text, const QString& justification, const QString& fontName,
                             int lineHeight) {
    LogFileAdd(QStringLiteral("ShowCaption"), text);
    // The height comes from lineHeight, not from the current font, and is at least one pixel.
    FLineImage = QImage(kSignWidth, std::max(1, lineHeight), QImage::Format_RGB32);
    FLineImage.fill(Qt::black);
    const QByteArray text8 = Cp1252::Encode(text);
    std::optional<int> x;
    // Any other justification leaves x empty, so a blank image is emitted. Example: a
    // 40-pixel-wide text centred starts at (kSignWidth - 40) / 2.
    if (justification == QLatin1String("Left")) x = 0;
    else if (justification == QLatin1String("Centre"))
        x = (kSignWidth - FFonts.GetStringWidth(text8, FFonts.CurrentFontName())) / 2;
    else if (justification == QLatin1String("Right")) x = kSignWidth - FFonts.GetStringWidth(text8, fontName);
    if (x) PutStringToCanvas(FFonts, text8, fontName, *x, 0, FLineImage);
    emit lineImageChanged(FLineImage);
}
