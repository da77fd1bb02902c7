/*
 * Builds and runs the caption grid's font and colour dialog. The constructor lays out a font combo
 * box and a size box, four group boxes that each hold a read-only sample and two colour buttons,
 * and OK/Cancel. Each time the dialog is shown, FormShow copies the grid's current font into the
 * controls and repaints the samples. A colour pick is written straight into the shared TSettings
 * and pushed to the grid at once. OK also sets the font and row height and saves everything to the
 * store, while Cancel reads only the four colour pairs back from the store.
 */
#include "editor/ui/displayfont.h"

#include "editor/ui/CaptionGrid.h"
#include "support/Log.h"

#include <QColorDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QColor ToColor(TColourRef c) {
    return ColourFromRef(c);
}

// Packs red into the low byte, green into the next and blue into the third, so pure red (255,0,0)
// becomes 0x0000FF and pure blue becomes 0xFF0000. Alpha is dropped.
TColourRef ToRef(const QColor& c) {
    return TColourRef(c.red()) | (TColourRef(c.green()) << 8) | (TColourRef(c.blue()) << 16);
}

} // namespace

TFontSetupDialog::TFontSetupDialog(TSettings& settings, QSettings& store, TCaptionGrid& grid, QWidget* parent)
    : QDialog(parent), FSettings(settings), FStore(store), FGrid(grid) {
    setObjectName(QStringLiteral("FontSetupDialog"));
    setWindowTitle(QStringLiteral("Display Font"));
    setModal(true);
    // An invalid colour from the system dialog means it was cancelled: the preset colour is left
    // untouched and false is returned.
    PickColour = [](QColor& colour, const QString& title, QWidget* parent) {
        const QColor chosen = QColorDialog::getColor(colour, parent, title);
        if (!chosen.isValid()) return false;
        colour = chosen;
        return true;
    };

    auto* outer = new QVBoxLayout(this);
    auto* fontRow = new QHBoxLayout();
    fontRow->addWidget(new QLabel(QStringLiteral("Font"), this));
    JvFontComboBox1 = new QFontComboBox(this);
    JvFontComboBox1->setObjectName(QStringLiteral("JvFontComboBox1"));
    fontRow->addWidget(JvFontComboBox1, 1);
    fontRow->addWidget(new QLabel(QStringLiteral("Size"), this));
    FontSize = new QSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setRange(8, 100);
    fontRow->addWidget(FontSize);
    outer->addLayout(fontRow);

    const char* groups[4] = {"Caption Text Colours", "Comment Text Colours", "Overlength Line Text Colours",
                             "Show Mode Caption Text Colours"};
    const char* samples[4] = {"TestEdit", "CommentTest", "OverlengthTest", "ShowTest"};
    // Pointers to the member fields let the loop store each new sample in its named member.
    QLineEdit** sampleFields[4] = {&TestEdit, &CommentTest, &OverlengthTest, &ShowTest};
    auto* grid4 = new QGridLayout();
    for (int g = 0; g < 4; ++g) {
        auto* box = new QGroupBox(QString::fromLatin1(groups[g]), this);
        auto* bl = new QGridLayout(box);
        QLineEdit* sample = new QLineEdit(QStringLiteral("Test text"), box);
        sample->setObjectName(QString::fromLatin1(samples[g]));
        sample->setReadOnly(true);
        sample->setFrame(false);
        sample->setMinimumWidth(220);
        *sampleFields[g] = sample;
        bl->addWidget(sample, 0, 0, 1, 2, Qt::AlignTop);
        for (int b = 0; b < 2; ++b) {
            // Group g's font-colour button gets index 2g and its background button 2g+1, so the
            // show-mode background button is 3*2+1 = 7. ColourOf and ButtonClick depend on this
            // order.
            const int index = g * 2 + b;
            Button[index] = new QPushButton(
                b == 0 ? QStringLiteral("Set Font Colour") : QStringLiteral("Set Background Colour"), box);
            Button[index]->setObjectName(QStringLiteral("Button%1").arg(index + 1));
            connect(Button[index], &QPushButton::clicked, this, [this, index] { ButtonClick(index); });
            bl->addWidget(Button[index], 1, b);
        }
        // Lays the groups out two by two: groups 0 and 1 on the first row, 2 and 3 on the second.
        grid4->addWidget(box, g / 2, g % 2);
    }
    outer->addLayout(grid4);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);

    connect(JvFontComboBox1, &QFontComboBox::currentFontChanged, this, [this] { JvFontComboBox1Change(); });
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { JvFontComboBox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFontSetupDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFontSetupDialog::BitBtn2Click);
}

void TFontSetupDialog::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFontSetupDialog::FormShow() {
    LogFileAdd(QStringLiteral("FontSetupDialogFormShow"));
    const QFont gridFont = FGrid.CellFont();
    {
        // Blocks the change signals so that setting the family and the size does not call
        // JvFontComboBox1Change halfway with mixed values. It is called once at the end instead.
        const QSignalBlocker b1(JvFontComboBox1);
        const QSignalBlocker b2(FontSize);
        JvFontComboBox1->setCurrentFont(QFont(gridFont.family()));
        // The combo box lists installed families only; keep the grid's name when it is not one.
        if (JvFontComboBox1->currentText() != gridFont.family())
            JvFontComboBox1->setEditText(gridFont.family());
        // A font sized in pixels reports a point size of -1, so the size stored in the settings is
        // used in that case.
        FontSize->setValue(gridFont.pointSize() > 0 ? gridFont.pointSize() : FSettings.CaptionGridFontSize);
    }
    RefreshShowSample();
    // Applies the font to three samples and repaints them. RefreshShowSample above repaints the
    // show-mode sample.
    JvFontComboBox1Change();
}

void TFontSetupDialog::Paint(QLineEdit* sample, const TColourPair& pair) {
    // Passes both colours in a style sheet as #rrggbb names.
    sample->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: none; }")
                              .arg(ToColor(pair.Text).name(), ToColor(pair.Background).name()));
}

void TFontSetupDialog::JvFontComboBox1Change() {
    LogFileAdd(QStringLiteral("JvFontComboBox1Change"));
    QFont font(JvFontComboBox1->currentText());
    font.setPointSize(FontSize->value());
    // ShowTest is not in this list, so it keeps its own font.
    for (QLineEdit* sample : {TestEdit, CommentTest, OverlengthTest}) {
        sample->setFont(font);
        // The height follows the new font's size hint. OK later takes TestEdit's height as the
        // grid's default row height.
        sample->setFixedHeight(sample->sizeHint().height());
    }
    RefreshSamples();
}

void TFontSetupDialog::RefreshSamples() {
    Paint(TestEdit, FSettings.Caption);
    Paint(CommentTest, FSettings.Comment);
    Paint(OverlengthTest, FSettings.Overlength);
}

void TFontSetupDialog::RefreshShowSample() {
    Paint(ShowTest, FSettings.ShowMode);
}

TColourRef& TFontSetupDialog::ColourOf(int index) {
    TColourPair* pairs[4] = {&FSettings.Caption, &FSettings.Comment, &FSettings.Overlength,
                             &FSettings.ShowMode};
    // index / 2 picks the pair, and an even index picks the text colour while an odd one picks the
    // background. For example, index 5 gives pairs[2] (Overlength) and its Background.
    TColourPair& pair = *pairs[index / 2];
    return index % 2 == 0 ? pair.Text : pair.Background;
}

void TFontSetupDialog::ButtonClick(int index) {
    // Ignores indices outside 0..7 instead of reading past the pair table.
    if (index < 0 || index > 7) return;
    LogFileAdd(QStringLiteral("Button%1Click").arg(index + 1));
    QColor colour = ToColor(ColourOf(index));
    const QString title =
        index % 2 == 0 ? QStringLiteral("Font Colour") : QStringLiteral("Background Colour");
    // A missing picker is treated the same as a cancelled choice.
    if (PickColour && PickColour(colour, title, this)) {
        // The choice is written into the shared settings right away, so it is live before OK or
        // Cancel.
        ColourOf(index) = ToRef(colour);
        ApplyColoursToGrid();
    }
    // Indices 6 and 7 belong to the show-mode pair, so only that sample is repainted. Any other
    // index repaints the other three samples.
    if (index >= 6)
        RefreshShowSample();
    else
        RefreshSamples();
}

void TFontSetupDialog::ApplyColoursToGrid() {
    // The grid paints from the settings: it shows the new colours at once.
    FGrid.ApplySettings(FSettings);
}

void TFontSetupDialog::BitBtn1Click() {
    LogFileAdd(QStringLiteral("BitBtn1Click"));
    FSettings.CaptionGridFontName = JvFontComboBox1->currentText();
    FSettings.CaptionGridFontSize = FontSize->value();
    // The sample's height was fixed from the font's size hint in JvFontComboBox1Change.
    FSettings.CaptionGridDefaultRowHeight = TestEdit->height();
    // The grid gets the new font before the settings are applied and saved.
    FGrid.SetCellFont(FSettings.CaptionGridFontName, FSettings.CaptionGridFontSize);
    FGrid.ApplySettings(FSettings);
    FSettings.SaveToRegistry(FStore);
    accept();
}

void TFontSetupDialog::BitBtn2Click() {
    LogFileAdd(QStringLiteral("BitBtn2Click"));
    // The stored colours come back. Only the values this dialog edits are read again: the rest
    // of the settings (the recent files, the End-key option, ...) may have changed since they
    // were last written and must not be lost by a Cancel here.
    TSettings stored;
    // If the store cannot be read, the colours picked in this session stay in the settings and on
    // the grid.
    if (stored.LoadFromRegistry(FStore)) {
        FSettings.Caption = stored.Caption;
        FSettings.Comment = stored.Comment;
        FSettings.Overlength = stored.Overlength;
        FSettings.ShowMode = stored.ShowMode;
    }
    // Repaints the grid from the restored colours before the dialog closes.
    ApplyColoursToGrid();
    reject();
}
