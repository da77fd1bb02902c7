/*
 * Runs the caption print dialog: a preview pane on the left and print controls on the right. The
 * text passes through three steps: the script goes through BuildPrintLines into FLines, then
 * through LayoutPrintLines with the print font and page geometry into FLayout. From FLayout, the
 * preview paints with PrintAllPages on a PDF-format printer, and Print sends PrintPageSequence's
 * page order to PrintPages on FPrinter. Changing the line-number option, the font or the printer
 * re-runs the later steps, and each new layout resets End Page to the page count. FGeometry starts
 * as the reference sheet on every show and becomes the chosen printer's sheet after Printer Setup.
 */
#include "editor/ui/print.h"

#include "script/CaptionScript.h"
#include "support/Log.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

TPrintForm::TPrintForm(const CaptionScript& script, QWidget* parent)
    : QDialog(parent), FScript(script), FPrinter(QPrinter::HighResolution),
      FPreviewPrinter(QPrinter::HighResolution), FPrintFont(DefaultPrintFont()),
      FGeometry(TPageGeometry::Reference()) {
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Print Captions"));
    setModal(true);
    resize(900, 700);
    // The preview only ever draws: it never reaches a printer.
    FPreviewPrinter.setOutputFormat(QPrinter::PdfFormat);
    // With full-page mode on, drawing starts at the paper's corner, matching the zero margins that
    // SetGeometry sets.
    FPreviewPrinter.setFullPage(true);

    // The default setup runs the system print dialog on FPrinter with the selection, page-range
    // and current-page options hidden, because pages are chosen in this window. It returns true
    // only when the dialog is accepted.
    RunPrinterSetup = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Print Setup"));
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        return dialog.exec() == QDialog::Accepted;
    };
    // The default font chooser changes the font only when the dialog is accepted.
    RunFontDialog = [](QFont& font, QWidget* parent) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent, QStringLiteral("Print Font"));
        if (ok) font = chosen;
        return ok;
    };

    auto* outer = new QHBoxLayout(this);
    Preview = new QPrintPreviewWidget(&FPreviewPrinter, this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    Preview->setZoomMode(QPrintPreviewWidget::FitInView);
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, &TPrintForm::PreviewPaintRequested);
    outer->addWidget(Preview, 1);

    auto* side = new QVBoxLayout();
    PrintControl = new QGroupBox(QStringLiteral("Print Control"), this);
    PrintControl->setObjectName(QStringLiteral("PrintControl"));
    auto* pc = new QGridLayout(PrintControl);
    PrintAll = new QRadioButton(QStringLiteral("Print All"), PrintControl);
    PrintAll->setObjectName(QStringLiteral("PrintAll"));
    PrintAll->setChecked(true);
    PrintRange = new QRadioButton(QStringLiteral("Print Range"), PrintControl);
    PrintRange->setObjectName(QStringLiteral("PrintRange"));
    StartPage = new QSpinBox(PrintControl);
    StartPage->setObjectName(QStringLiteral("StartPage"));
    // Both page boxes stay at 1..1 until a layout gives the page count, and then
    // PreviewAfterLayout widens them.
    StartPage->setRange(1, 1);
    EndPage = new QSpinBox(PrintControl);
    EndPage->setObjectName(QStringLiteral("EndPage"));
    EndPage->setRange(1, 1);
    pc->addWidget(PrintAll, 0, 0, 1, 2);
    pc->addWidget(PrintRange, 1, 0, 1, 2);
    pc->addWidget(new QLabel(QStringLiteral("Start Page"), PrintControl), 2, 0);
    pc->addWidget(StartPage, 2, 1);
    pc->addWidget(new QLabel(QStringLiteral("End Page"), PrintControl), 3, 0);
    pc->addWidget(EndPage, 3, 1);
    side->addWidget(PrintControl);

    auto* copiesRow = new QHBoxLayout();
    copiesRow->addWidget(new QLabel(QStringLiteral("Copies"), this));
    Copies = new QSpinBox(this);
    Copies->setObjectName(QStringLiteral("Copies"));
    Copies->setRange(1, 999);
    copiesRow->addWidget(Copies);
    side->addLayout(copiesRow);
    Collate = new QCheckBox(QStringLiteral("Collate"), this);
    Collate->setObjectName(QStringLiteral("Collate"));
    side->addWidget(Collate);
    ShowLineNumbers = new QCheckBox(QStringLiteral("Show Line Numbers"), this);
    ShowLineNumbers->setObjectName(QStringLiteral("ShowLineNumbers"));
    side->addWidget(ShowLineNumbers);

    auto* pages = new QHBoxLayout();
    Prior = new QPushButton(QStringLiteral("Prior page"), this);
    Prior->setObjectName(QStringLiteral("Prior"));
    Next = new QPushButton(QStringLiteral("Next page"), this);
    Next->setObjectName(QStringLiteral("Next"));
    pages->addWidget(Prior);
    pages->addWidget(Next);
    side->addLayout(pages);
    ChooseFont = new QPushButton(QStringLiteral("Choose Font"), this);
    ChooseFont->setObjectName(QStringLiteral("ChooseFont"));
    side->addWidget(ChooseFont);
    BitBtn2 = new QPushButton(QStringLiteral("Setup Printer"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    side->addWidget(BitBtn2);
    side->addStretch();
    PrintButton = new QPushButton(QStringLiteral("Print"), this);
    PrintButton->setObjectName(QStringLiteral("Print"));
    side->addWidget(PrintButton);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    side->addWidget(BitBtn1);
    outer->addLayout(side);

    connect(PrintAll, &QRadioButton::clicked, this, &TPrintForm::PrintAllClick);
    connect(EndPage, &QSpinBox::valueChanged, this, &TPrintForm::EndPageChange);
    connect(ShowLineNumbers, &QCheckBox::clicked, this, &TPrintForm::ShowLineNumbersClick);
    connect(Prior, &QPushButton::clicked, this, &TPrintForm::PriorClick);
    connect(Next, &QPushButton::clicked, this, &TPrintForm::NextClick);
    connect(ChooseFont, &QPushButton::clicked, this, &TPrintForm::ChooseFontClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TPrintForm::BitBtn2Click);
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TPrintForm::BitBtn1Click);
}

TPrintForm::~TPrintForm() = default;

void TPrintForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events from the window system, such as restoring a minimised window, do not reset the
    // geometry or rebuild the preview. Only explicit shows do.
    if (!event->spontaneous()) FormShow();
}

void TPrintForm::FormShow() {
    LogFileAdd(QStringLiteral("PrintFormShow"));
    FPrinter.setPageOrientation(QPageLayout::Portrait);
    // The preview's own reference sheet until a printer is chosen in this window.
    SetGeometry(TPageGeometry::Reference());
    PreviewScript();
}

void TPrintForm::PreviewScript() {
    LogFileAdd(QStringLiteral("PreviewScript"));
    FLines = BuildPrintLines(FScript, ShowLineNumbers->isChecked());
    LayoutAgain();
}

void TPrintForm::SetGeometry(const TPageGeometry& geometry) {
    FGeometry = geometry;
    FPreviewPrinter.setResolution(geometry.DpiX);
    FPreviewPrinter.setPageOrientation(QPageLayout::Portrait);
    // The page size in inches is pixels divided by dpi, so paper of 2550 x 3300 at 300 dpi gives
    // 8.5 x 11 inches. ExactMatch keeps that size instead of snapping it to a named standard size.
    FPreviewPrinter.setPageSize(QPageSize(QSizeF(double(geometry.Paper.width()) / geometry.DpiX,
                                                 double(geometry.Paper.height()) / geometry.DpiY),
                                          QPageSize::Inch, QString(), QPageSize::ExactMatch));
    FPreviewPrinter.setPageMargins(QMarginsF(0, 0, 0, 0));
}

TPageGeometry TPrintForm::GeometryOf(const QPrinter& printer) {
    TPageGeometry g;
    // Raises a resolution below 1 to 1, so the pixel rectangles are computed at a positive dpi.
    const int dpi = std::max(printer.resolution(), 1);
    g.DpiX = dpi;
    g.DpiY = dpi;
    QPageLayout layout = printer.pageLayout();
    // Forces portrait so the sizes are those of the upright sheet, matching the portrait
    // orientation set on both printers.
    layout.setOrientation(QPageLayout::Portrait);
    layout.setMode(QPageLayout::StandardMode);
    // Paper is the whole sheet and Printable is the area inside the margins, both in pixels at the
    // chosen dpi.
    g.Paper = layout.fullRectPixels(dpi).size();
    g.Printable = layout.paintRectPixels(dpi);
    // Falls back to the reference sheet when the printer reports no paper size.
    if (g.Paper.isEmpty()) return TPageGeometry::Reference();
    return g;
}

void TPrintForm::LayoutAgain() {
    // Both the preview and printing use FLayout, so it must be rebuilt before the preview is asked
    // to repaint.
    FLayout = LayoutPrintLines(FLines, FPrintFont, FGeometry);
    // The page count is known as soon as the text is laid out.
    PreviewAfterLayout();
    Preview->updatePreview();
}

void TPrintForm::PreviewAfterLayout() {
    // "End Page" follows the page count (its maximum too).
    const int pages = std::max(FLayout.PageCount(), 1);
    EndPage->setMaximum(pages);
    EndPage->setValue(pages);
    // setValue signals only when the value actually changes, so this call keeps Start Page's limit
    // in step even when the count is unchanged.
    EndPageChange();
}

void TPrintForm::PreviewPaintRequested(QPrinter* printer) {
    PrintAllPages(*printer, FLayout);
}

int TPrintForm::PreviewPage() const {
    return Preview->currentPage();
}

void TPrintForm::EndPageChange() {
    // Start Page can never pass End Page, and QSpinBox pulls its value down when the maximum drops
    // below it.
    StartPage->setMaximum(EndPage->value());
}

void TPrintForm::PrintAllClick() {
    LogFileAdd(QStringLiteral("PrintAllClick"));
    // Only resets the range boxes. PrintClick decides by whether Print Range is checked.
    EndPage->setValue(EndPage->maximum());
    StartPage->setValue(1);
}

void TPrintForm::ShowLineNumbersClick() {
    LogFileAdd(QStringLiteral("ShowLineNumbersClick"));
    PreviewScript();
}

void TPrintForm::NextClick() {
    Preview->setCurrentPage(Preview->currentPage() + 1);
}

void TPrintForm::PriorClick() {
    Preview->setCurrentPage(Preview->currentPage() - 1);
}

void TPrintForm::ChooseFontClick() {
    LogFileAdd(QStringLiteral("ChooseFontClick"));
    QFont font = FPrintFont;
    // If the chooser is missing or cancelled, the font and layout stay as they were.
    if (!RunFontDialog || !RunFontDialog(font, this)) return;
    FPrintFont = font;
    LayoutAgain();
}

bool TPrintForm::PrinterSetup() {
    LogFileAdd(QStringLiteral("PrinterSetup"));
    // A missing setup function counts as cancelled.
    return RunPrinterSetup && RunPrinterSetup(FPrinter, this);
}

void TPrintForm::BitBtn2Click() {
    LogFileAdd(QStringLiteral("BitBtn2Click"));
    // A cancelled setup keeps the current geometry and layout.
    if (!PrinterSetup()) return;
    // The chosen printer's sheet for the preview and the layout from now on.
    FPrinter.setPageOrientation(QPageLayout::Portrait);
    // The preview and layout use this printer's sheet until FormShow resets to the reference sheet
    // on the next show.
    SetGeometry(GeometryOf(FPrinter));
    LayoutAgain();
}

bool TPrintForm::PrintClick() {
    LogFileAdd(QStringLiteral("PrintClick"));
    // The start and end boxes are passed along with the Print Range state, the copy count and the
    // collate choice.
    const QList<int> sequence =
        PrintPageSequence(FLayout.PageCount(), PrintRange->isChecked(), StartPage->value(), EndPage->value(),
                          Copies->value(), Collate->isChecked());
    // The copies are in the sequence already: the printer makes one of each sheet.
    FPrinter.setCopyCount(1);
    FPrinter.setCollateCopies(false);
    FPrinter.setPageOrientation(QPageLayout::Portrait);
    // Drawing starts at the paper's corner, as it does on the preview printer.
    FPrinter.setFullPage(true);
    FPrinter.setDocName(QStringLiteral("Captions"));
    return PrintPages(FPrinter, FLayout, sequence);
}

void TPrintForm::BitBtn1Click() {
    LogFileAdd(QStringLiteral("PrintFormClose"));
    // Closing hides the dialog; the script and the chosen settings stay in the object.
    close();
}
