/*
 * Builds and reads the VT control codes of sign messages. Most codes are three bytes made by Code
 * (VT, a letter, a value), while justification is VT and a letter alone. CaptionLineMessage and
 * LiveTextMessage chain these into one line's message, with ReplaceItalicCode turning the italic
 * toggle into codes and JustifyPadding adding the spaces that place the text. FindValue and
 * StripCodes read messages back.
 */
#include "render/SignCodes.h"

#include "render/SignFonts.h"

#include <algorithm>

namespace SignCodes {

namespace {

QByteArray Code(char letter, char value) {
    QByteArray code(3, Qt::Uninitialized);
    code[0] = VT;
    code[1] = letter;
    code[2] = value;
    return code;
}

// Finds only the first VT with that letter; a code cut off before its value byte counts as absent.
std::optional<unsigned char> FindValue(const QByteArray& message, char letter) {
    const char pattern[2] = {VT, letter};
    const qsizetype at = message.indexOf(QByteArrayView(pattern, 2));
    if (at < 0 || at + 2 >= message.size()) return std::nullopt;
    return static_cast<unsigned char>(message[at + 2]);
}

} // namespace

int BrightnessLevel(qint64 bright, qint64 overall) {
    // The two percentages scale each other and the result is inverted: bright 80 with overall 50
    // gives w = 40, so the level is 60% of kDimmestLevel, rounded down; 100 and 100 give level 0.
    const qint64 w = (bright * overall) / 100;
    const qint64 level = ((100 - w) * kDimmestLevel) / 100;
    return int(std::clamp<qint64>(level, 0, kDimmestLevel));
}

char BrightnessByte(int level) {
    return char(0x41 + level);
}

int ClampSpeed(int speed) {
    // Any speed outside 1 to 64, zero included, becomes kDefaultSpeed.
    return speed < 1 || speed > 64 ? kDefaultSpeed : speed;
}

char RollSpeedByte(int speed) {
    // The byte falls as the speed rises: speed 1 gives 128, speed 64 gives 65.
    return char(129 - ClampSpeed(speed));
}

char JustificationByte(const QString& justification) {
    if (justification == QLatin1String("Left")) return 'X';
    if (justification == QLatin1String("Centre")) return 'Y';
    if (justification == QLatin1String("Right")) return 'Z';
    // Any other text, the empty one included, gives 'C'.
    return 'C';
}

QByteArray Brightness(int level) {
    return Code('B', BrightnessByte(level));
}

QByteArray BrightnessFromByte(char value) {
    return Code('B', value);
}

QByteArray Font(int fontIndex) {
    // Index 0 gives 0x41, the same offset as the gap and brightness bytes.
    return Code('F', char(0x41 + fontIndex));
}

QByteArray Gap(int gap) {
    return Code('G', char(0x41 + gap));
}

QByteArray LinePitch(int height, int gap) {
    // The value is the height plus the gap over 0x40: height 16 with gap 2 gives 0x52.
    return Code('L', char(0x40 + height + gap));
}

QByteArray Justification(const QString& justification) {
    QByteArray code(2, Qt::Uninitialized);
    code[0] = VT;
    code[1] = JustificationByte(justification);
    return code;
}

QByteArray RollSpeed(int speed) {
    return Code('R', RollSpeedByte(speed));
}

QByteArray ItalicOn() {
    return Code('I', '1');
}

QByteArray ItalicOff() {
    return Code('I', '0');
}

QByteArray FineSpaces(int count) {
    return count > 0 ? QByteArray(count, DEL) : QByteArray();
}

QByteArray StartOfLine() {
    return QByteArray(1, TAB);
}

QByteArray EndOfLine() {
    return QByteArray(1, CR);
}

QByteArray ClearMessage() {
    return QByteArray(1, BEL);
}

QByteArray BlankMessage() {
    return QByteArray(1, FF);
}

QByteArray NewLineMessage() {
    return QByteArray(1, CR);
}

QByteArray ClearDisplayMessage(const QByteArray& lastRollSpeedCode) {
    // The last roll speed code goes in front of BEL.
    return lastRollSpeedCode + ClearMessage();
}

QByteArray ReplaceItalicCode(const QByteArray& text, int lineHeight) {
    // Starts with italic off, so a line never carries italic over from the one before.
    QByteArray result = ItalicOff();
    result.reserve(text.size() + 16);
    bool italic = false;
    for (char ch : text) {
        if (ch == kItalicToggle) {
            if (!italic) {
                result += ItalicOn();
            } else {
                // Before italic is switched off, lineHeight / 4 - 1 fine spaces are added: 3 for
                // height 16, none below height 8.
                result += FineSpaces(lineHeight / 4 - 1);
                result += ItalicOff();
            }
            italic = !italic;
        } else {
            result += ch;
        }
    }
    return result;
}

QByteArray JustifyPadding(const TSignFonts& fonts, const QByteArray& text, const QString& justification,
                          const QString& fontName) {
    const bool centre = justification == QLatin1String("Centre");
    const bool right = justification == QLatin1String("Right");
    if (!centre && !right) return QByteArray();
    const int textWidth = fonts.GetStringWidth(text, fontName);
    if (textWidth > kSignWidth) return QByteArray(); // a text wider than the sign gets no padding
    const int gap = fonts.GetFontGap(fontName);
    const int spaceStep = fonts.GetStringWidth(QByteArray(1, ' '), fontName) + gap;
    if (spaceStep <= 0) return QByteArray();
    // Width of n spaces without the gap after the last one; zero spaces give -gap, which the + gap
    // in the formulas below cancels.
    auto spacesWidth = [&](int n) { return n > 0 ? n * spaceStep - gap : -gap; };

    int room;
    int spaces;
    int fine;
    if (centre) {
        // With spaceStep 6, gap 1 and room 20: spaces = 3, spacesWidth(3) = 17, fine = (20 - 17 +
        // 1) / 2 = 2.
        room = (kSignWidth - textWidth) / 2;
        spaces = room / spaceStep;
        fine = (room - spacesWidth(spaces) + gap) / 2;
    } else {
        // Right-justified text ends one pixel short of the sign's edge; what whole spaces leave of
        // the room is filled with DEL steps of fineStep.
        room = kSignWidth - 1 - textWidth;
        spaces = room / spaceStep;
        const int fineStep = fonts.GetStringWidth(QByteArray(1, DEL), fontName) + gap;
        fine = fineStep > 0 ? (room + gap - spacesWidth(spaces)) / fineStep : 0;
    }
    QByteArray padding;
    if (spaces > 0) padding += QByteArray(spaces, ' ');
    padding += FineSpaces(fine);
    return padding;
}

QByteArray CaptionLineMessage(const TSignFonts& fonts, const TCaptionLineCodes& codes,
                              const QString& fontName) {
    QByteArray message;
    message.reserve(codes.Text.size() + 64);
    // Codes go in this order: brightness, font, gap, pitch, justification, TAB, roll speed, then
    // the padding, the text and a closing space before CR.
    message += Brightness(codes.BrightnessLevel);
    message += Font(codes.FontIndex);
    message += Gap(codes.LineGap);
    message += LinePitch(codes.LineHeight, codes.LineGap);
    message += Justification(codes.Justification);
    message += StartOfLine();
    message += RollSpeed(codes.Speed);
    const char letter = JustificationByte(codes.Justification);
    // A justification other than Left, Centre or Right yields only the codes up to the roll speed,
    // with no text and no CR.
    if (letter == 'C') return message;
    message += JustifyPadding(fonts, codes.Text, codes.Justification, fontName);
    message += ReplaceItalicCode(codes.Text, codes.LineHeight);
    message += ' ';
    message += EndOfLine();
    return message;
}

QByteArray LiveTextMessage(int fontIndex, int lineHeight, int lineGap, std::optional<char> brightnessValue,
                           const QByteArray& rollSpeedCode, const QByteArray& text) {
    QByteArray message;
    message += Font(fontIndex);
    message += Gap(lineGap);
    message += LinePitch(lineHeight, lineGap);
    if (brightnessValue) message += BrightnessFromByte(*brightnessValue);
    message += StartOfLine();
    // The roll speed code is passed in whole, and neither a justification code nor padding is
    // added.
    message += rollSpeedCode;
    message += ReplaceItalicCode(text, lineHeight);
    message += EndOfLine();
    return message;
}

std::optional<unsigned char> FindRollSpeedValue(const QByteArray& message) {
    return FindValue(message, 'R');
}

std::optional<unsigned char> FindBrightnessValue(const QByteArray& message) {
    return FindValue(message, 'B');
}

bool IsClearMessage(const QByteArray& message) {
    // Only a message of exactly one BEL byte counts.
    return message.size() == 1 && message[0] == BEL;
}

bool IsBlankMessage(const QByteArray& message) {
    return message.size() == 1 && message[0] == FF;
}

QByteArray StripCodes(const QByteArray& message) {
    QByteArray text;
    text.reserve(message.size());
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == VT) {
            // Each VT is taken together with the two bytes after it, whatever its letter.
            i += 2;
            continue;
        }
        if (c == BEL || c == TAB || c == FF || c == CR || c == DEL) continue;
        text += c;
    }
    return text;
}

} // namespace SignCodes
