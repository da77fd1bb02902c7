#pragma once
// The sign message language: builders and readers for every code, so that no other part of
// the program writes a VT sequence by hand.
//
// A sign message is 8-bit text. Control characters: VT 0x0B, TAB 0x09, CR 0x0D, DEL 0x7F,
// BEL 0x07, FF 0x0C. A VT code is three bytes (VT, code letter, value byte), except the
// justification code, which is VT and its letter only.
//
//   brightness    VT "B" (0x41 + dimming level 0..22; "A" full, "W" dimmest)
//   font          VT "F" (0x41 + font index)
//   gap           VT "G" (0x41 + line gap)
//   line pitch    VT "L" (0x40 + line height + line gap)
//   justification VT "X" left / "Y" centre / "Z" right / "C" anything else
//   start of line TAB
//   roll speed    VT "R" (129 - speed 1..64; 0x80 slowest, "A" fastest, "^" the default 35)
//   italic        VT "I" "1" on / VT "I" "0" off
//   fine space    DEL
//   end of line   CR;   clear BEL;   blank (quick clear) FF
//
// Message shapes:
//   caption line:   brightness, font, gap, pitch, justification, TAB, roll speed, padding,
//                   italic-converted text, " ", CR            (CaptionLineMessage)
//   live text line: font, gap, pitch, [brightness,] TAB, roll speed, italic-converted text, CR
//                                                             (LiveTextMessage)
//   clear line BEL; "Clear Display" last roll-speed code + BEL; quick clear FF; new line CR.

#include <QByteArray>
#include <QString>

#include <optional>

class TSignFonts;

namespace SignCodes {

constexpr char BEL = 0x07;
constexpr char TAB = 0x09;
constexpr char VT = 0x0B;
constexpr char FF = 0x0C;
constexpr char CR = 0x0D;
constexpr char DEL = 0x7F;

constexpr int kDefaultSpeed = 35;
constexpr int kDimmestLevel = 22;

// --- values -------------------------------------------------------------------------------
// Dimming level from a line's Bright b and the Overall Brightness o (percent):
// w = (b * o) div 100; level = ((100 - w) * 22) div 100 (64-bit, truncating divisions), kept
// within 0..22 so the code byte always stays within "A".."W".
int BrightnessLevel(qint64 bright, qint64 overall);
// The brightness value byte: 0x41 + level.
char BrightnessByte(int level);
// Speed 1..64; anything else is the default 35.
int ClampSpeed(int speed);
// The roll-speed value byte: 129 - ClampSpeed(speed).
char RollSpeedByte(int speed);
// The justification letter: "X" for exactly "Left", "Y" for "Centre", "Z" for "Right", else "C".
char JustificationByte(const QString& justification);

// --- codes --------------------------------------------------------------------------------
QByteArray Brightness(int level);                       // VT "B" 0x41+level
QByteArray BrightnessFromByte(char value);              // VT "B" value (a stored brightness character)
QByteArray Font(int fontIndex);                         // VT "F" 0x41+index
QByteArray Gap(int gap);                                // VT "G" 0x41+gap
QByteArray LinePitch(int height, int gap);              // VT "L" 0x40+height+gap
QByteArray Justification(const QString& justification); // VT + letter (two bytes)
QByteArray RollSpeed(int speed);                        // VT "R" RollSpeedByte(speed)
QByteArray ItalicOn();                                  // VT "I" "1"
QByteArray ItalicOff();                                 // VT "I" "0"
QByteArray FineSpaces(int count);                       // Count DEL bytes (none for 0 or less)
QByteArray StartOfLine();                               // TAB
QByteArray EndOfLine();                                 // CR

// --- whole messages ----------------------------------------------------------------------
QByteArray ClearMessage();   // BEL: the sign's text rolls off
QByteArray BlankMessage();   // FF: the sign blanks at once (quick clear)
QByteArray NewLineMessage(); // CR: one empty line
// "Clear Display": the last roll-speed code (may be empty) followed by BEL.
QByteArray ClearDisplayMessage(const QByteArray& lastRollSpeedCode);

// Italic conversion of caption text: the result starts with italic-off; each toggle 0x1F that
// opens a span becomes VT "I" "1"; each one that closes a span becomes (LineHeight div 4) - 1
// DEL bytes (room for the slant) followed by VT "I" "0". A span left open stays open.
QByteArray ReplaceItalicCode(const QByteArray& text, int lineHeight);

// Padding that justifies Text (8-bit, italic toggles allowed) on the 352-pixel sign in the
// font named FontName: spaces and DEL bytes for "Centre" and "Right", nothing for anything
// else or for a text wider than the sign.
QByteArray JustifyPadding(const TSignFonts& fonts, const QByteArray& text, const QString& justification,
                          const QString& fontName);

// Everything a caption line message is made of.
struct TCaptionLineCodes {
    int BrightnessLevel = 0;   // 0..22 (see BrightnessLevel)
    int FontIndex = 0;         // the font selector's position
    int LineHeight = 16;       // CurrentSignFont.Height
    int LineGap = 8;           // CurrentSignFont.Above
    QString Justification;     // the line's Justification cell
    int Speed = kDefaultSpeed; // the line's speed (clamped here)
    QByteArray Text;           // 8-bit caption text with italic toggles
};
// The caption line message: brightness, font, gap, pitch, justification, TAB, roll speed, then
// for "Left", "Centre" and "Right" the padding, the italic-converted text, a space and CR; for
// any other justification the message ends after the roll speed.
QByteArray CaptionLineMessage(const TSignFonts& fonts, const TCaptionLineCodes& codes,
                              const QString& fontName);

// The live text line: font, gap, pitch, [brightness code when BrightnessValue is set,] TAB,
// roll speed code (as given, e.g. the last one sent), italic-converted text, CR.
QByteArray LiveTextMessage(int fontIndex, int lineHeight, int lineGap, std::optional<char> brightnessValue,
                           const QByteArray& rollSpeedCode, const QByteArray& text);

// --- readers -----------------------------------------------------------------------------
// The value byte after the first VT "R" / VT "B" of Message, if any.
std::optional<unsigned char> FindRollSpeedValue(const QByteArray& message);
std::optional<unsigned char> FindBrightnessValue(const QByteArray& message);
bool IsClearMessage(const QByteArray& message); // exactly BEL
bool IsBlankMessage(const QByteArray& message); // exactly FF
// The text of Message without codes: BEL, TAB, FF, CR and DEL dropped, each VT dropped with the
// two bytes after it; every other byte kept.
QByteArray StripCodes(const QByteArray& message);

} // namespace SignCodes
