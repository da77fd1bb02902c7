#pragma once
// TFontSetupDialog: the caption grid's font and its four text/background colour pairs (normal
// captions, comment lines, overlength lines, show mode). A colour chosen here shows on the grid
// at once; "OK" gives the grid the chosen font (rows as tall as the sample box) and writes all
// settings to the store; "Cancel" takes the colours back from the store.

#include "support/Settings.h"

#include <QDialog>

#include <functional>

class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TCaptionGrid;

class TFontSetupDialog : public QDialog {
    Q_OBJECT
public:
    TFontSetupDialog(TSettings& settings, QSettings& store, TCaptionGrid& grid, QWidget* parent = nullptr);

    // The colour picker: Colour comes preset and takes the choice; false when cancelled. The
    // system colour dialog unless a test puts its own here.
    std::function<bool(QColor& colour, const QString& title, QWidget* parent)> PickColour;

    // The grid font's name and size.
    QFontComboBox* JvFontComboBox1 = nullptr;
    QSpinBox* FontSize = nullptr;
    // The samples, "Test text" in each pair's colours.
    QLineEdit* TestEdit = nullptr;
    QLineEdit* CommentTest = nullptr;
    QLineEdit* OverlengthTest = nullptr;
    QLineEdit* ShowTest = nullptr;
    // Font and background colour of the caption, comment, overlength and show-mode pairs.
    QPushButton* Button[8] = {};
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

    void FormShow();
    void JvFontComboBox1Change();
    // Button Index (0..7) in the order above.
    void ButtonClick(int index);
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TColourRef& ColourOf(int index);
    void RefreshSamples();
    void RefreshShowSample();
    static void Paint(QLineEdit* sample, const TColourPair& pair);
    void ApplyColoursToGrid();

    TSettings& FSettings;
    QSettings& FStore;
    TCaptionGrid& FGrid;
};
