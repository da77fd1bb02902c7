#pragma once
// One output message set: 26 8-bit sign messages, one per language index (language i is the
// caption text of script column 6 + i). Built by the display pipeline, quick text and the
// emergency screens; consumed by ComPortAddToBuffer.

#include <QByteArray>

#include <array>

constexpr int kLanguageCount = 26;
using TOutputMessageSet = std::array<QByteArray, kLanguageCount>;
