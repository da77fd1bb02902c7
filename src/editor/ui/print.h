#pragma once
// TPrintForm: the "Print Captions" window. It lays the script's caption lines out on pages
// (PrintLayout), shows them in a preview and prints all pages or a range of them, with the
// copies and collation chosen, on the printer chosen with "Setup Printer" (or File, "Print
// Setup"). It reads the script and changes nothing in it.

#include "editor/PrintLayout.h"

#include <QDialog>
#include <QFont>
#include <QPrinter>

#include <functional>
#include <memory>

class CaptionScript;
class QCheckBox;
class QGroupBox;
class QPrintPreviewWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintForm(const CaptionScript& script, QWidget* parent = nullptr);
    ~TPrintForm() override;

    // The printer the window prints on (the system's default printer until one is chosen).
    QPrinter& Printer() { return FPrinter; }
    // The printer setup dialog over Printer; true on OK. The system's dialog unless a test puts
    // its own here.
    std::function<bool(QPrinter& printer, QWidget* parent)> RunPrinterSetup;
    // The font dialog; Font comes preset and takes the choice; true on OK.
    std::function<bool(QFont& font, QWidget* parent)> RunFontDialog;

    // The print font (kept while the program runs).
    const QFont& PrintFont() const { return FPrintFont; }
    // The current layout (what the preview shows and Print prints).
    const TPrintLayout& Layout() const { return FLayout; }
    // The page shown in the preview (1-based).
    int PreviewPage() const;

    QPrintPreviewWidget* Preview = nullptr;
    QGroupBox* PrintControl = nullptr;
    QRadioButton* PrintAll = nullptr;
    QRadioButton* PrintRange = nullptr;
    QSpinBox* StartPage = nullptr;
    QSpinBox* EndPage = nullptr;
    QSpinBox* Copies = nullptr;
    QCheckBox* Collate = nullptr;
    QCheckBox* ShowLineNumbers = nullptr;
    QPushButton* Prior = nullptr;
    QPushButton* Next = nullptr;
    QPushButton* ChooseFont = nullptr;
    QPushButton* BitBtn2 = nullptr; // Setup Printer
    QPushButton* PrintButton = nullptr;
    QPushButton* BitBtn1 = nullptr; // close

    void FormShow();
    void PreviewScript();
    // Prints; false when the printer could not be opened.
    bool PrintClick();
    void BitBtn1Click();
    void BitBtn2Click();
    // File, "Print Setup": the printer setup dialog alone.
    bool PrinterSetup();
    void ShowLineNumbersClick();
    void NextClick();
    void PriorClick();
    void EndPageChange();
    void PrintAllClick();
    void ChooseFontClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lays the text out again on the current geometry and has the preview show it.
    void LayoutAgain();
    void PreviewAfterLayout();
    void PreviewPaintRequested(QPrinter* printer);
    void SetGeometry(const TPageGeometry& geometry);
    static TPageGeometry GeometryOf(const QPrinter& printer);

    const CaptionScript& FScript;
    QPrinter FPrinter;
    QPrinter FPreviewPrinter;
    QFont FPrintFont;
    TPageGeometry FGeometry;
    QStringList FLines;
    TPrintLayout FLayout;
};
