#pragma once
// CaptionGrid: the caption script shown as a table, one script line per row, painted by its
// own rules (colours from the settings, comment and marker lines, overlength captions, text
// placed by the line's justification, italic spans) and with the column widths and column
// visibility that go with show mode and edit mode. A view only: the cells live in the
// CaptionScript, the current cell too.

#include "editor/CaptionGridModel.h"
#include "support/Settings.h"

#include <QHeaderView>
#include <QTableView>

#include <array>
#include <functional>
#include <vector>

class CaptionScript;
class TCaptionGrid;

// The header row: script row 0, painted by the grid's header rules.
class TCaptionGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TCaptionGridHeader(TCaptionGrid& grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    TCaptionGrid& FGrid;
};

class TCaptionGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kSavedWidthCount = 26;
    static constexpr int kDefaultColumnWidth = 64;
    // The columns show mode hides.
    static const std::array<int, 4>& ShowModeHiddenColumns();

    explicit TCaptionGrid(CaptionScript& script, QWidget* parent = nullptr);

    CaptionScript& Script() { return FScript; }
    TCaptionGridModel& GridModel() { return FModel; }

    // The colour pairs and the row height from the settings.
    void ApplySettings(const TSettings& settings);
    const TSettings& Colours() const { return FColours; }
    // The cell font; bold when "Show Bold Font" is on.
    void SetCellFont(const QString& family, int pointSize);
    void SetBoldFont(bool bold);
    bool BoldFont() const { return FBold; }
    QFont CellFont() const { return FCellFont; }
    QFont HeaderFont() const;
    // Whether a caption is wider than the sign; until the sign fonts are there, no caption is.
    void SetIsStringTooWide(std::function<bool(const QString&)> test) { FIsStringTooWide = std::move(test); }
    // Whether a text holds a misspelled word; until it is set, none does.
    void SetHasMisspelling(std::function<bool(const QString&)> test) { FHasMisspelling = std::move(test); }
    // The pixels of the spelling underline of a text drawn from X in a cell whose bottom edge
    // is Bottom (one past its last pixel row), Width the text's width: Width + 1 columns from
    // (X, Bottom - 4), one pixel right each, the height going 4, 5, 4, 3 above Bottom and round.
    static std::vector<QPoint> SpellingZigzag(int x, int bottom, int width);

    // Show mode: show-mode colours, whole-row selection, the four setup columns hidden.
    // Edit mode: caption colours, cell and range selection, those columns shown again.
    void SetShowMode(bool showMode);
    bool ShowMode() const { return FShowMode; }

    // Column widths: the saved width of every column index (0..25), written on every width
    // change of a visible column and read when a hidden column is shown again.
    const std::array<int, kSavedWidthCount>& SavedColumnWidths() const { return FSavedWidths; }
    void HideColumn(int col);
    void ShowColumn(int col);
    // Sizes every column to its widest text (header included), then hides the setup columns
    // again in show mode.
    void SetColumnWidthsFromContent();
    // The widest text of a column in the cell font, as the content sizing measures it.
    int WidestText(int col) const;

    // Moves the current cell (script coordinates) and selects it (its row in show mode).
    void SelectScriptCell(int col, int row);
    int CurrentScriptRow() const;
    int VisibleRowCount() const;

    // One body cell, painted by the grid's rules: script coordinates, the cell's rectangle.
    void CaptionGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected) const;
    // Text with italic toggles (0x1F) honoured: upright and italic spans alternate, each italic
    // span followed by a gap of half the font size in points. (X, Y) is the top-left corner.
    // Returns the pen's x after the text.
    static int TextOut(QPainter& painter, const QFont& font, int x, int y, const QString& text);

    QColor HighlightColour() const;

protected:
    void keyboardSearch(const QString&) override {}
    // In show mode the grid selects whole lines: Home and End go to the first and last line.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void CaptionGridColWidthsChanged(int logicalIndex, int oldSize, int newSize);
    void ApplyPalette();

    CaptionScript& FScript;
    TCaptionGridModel FModel;
    TCaptionGridHeader* FHeader;
    TSettings FColours; // only the colour pairs and row height are used
    QFont FCellFont;
    bool FBold = false;
    bool FShowMode = false;
    bool FSyncingCurrent = false;
    std::function<bool(const QString&)> FIsStringTooWide;
    std::function<bool(const QString&)> FHasMisspelling;
    std::array<int, kSavedWidthCount> FSavedWidths{};
};

// 0x00BBGGRR -> QColor
QColor ColourFromRef(TColourRef c);
