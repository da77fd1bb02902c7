// Printing, the display font and colours dialog and the character map from the main window's
// menus: the printout of a script as a PDF reader sees it, colours that show on the grid at
// once and survive a restart, and glyphs copied from the character map.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "editor/ui/displayfont.h"
#include "editor/ui/print.h"
#include "show/Session.h"
#include "support/ui/KeyMap.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Searches top-level items only and returns the first match, or nullptr.
QAction* Item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Runs pdftotext with -layout writing to standard output and splits on form feeds; a trailing form
// feed leaves an empty last piece, which is dropped. A timeout after 30 seconds or a nonzero exit
// gives one marker page, so page counts and contents then fail visibly.
QStringList PdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {QStringLiteral("<pdftotext failed>")};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The first "Page N" on each page; a page without one adds an empty string, keeping one entry per
// page.
QStringList Headers(const QStringList& pages) {
    QStringList headers;
    static const QRegularExpression re(QStringLiteral("Page \\d+"));
    for (const QString& page : pages)
        headers << re.match(page).captured(0);
    return headers;
}

// The colour of the middle of the caption cell of Row, as painted.
QColor CaptionCellColour(TCaptionGrid* grid, int row) {
    // Row is a 1-based script line, so model row is row - 1.
    const QModelIndex index = grid->model()->index(row - 1, CaptionScript::ColCaption);
    const QRect r = grid->visualRect(index);
    const QImage image = grid->viewport()->grab().toImage();
    // Samples 3 pixels inside the right edge at mid-height, the edge clamped to the image so a
    // cell wider than the viewport still samples inside it.
    return image.pixelColor(std::min(r.right(), image.width() - 1) - 3, r.center().y());
}

} // namespace

class TstMainFormPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    void init() { FDir = std::make_unique<QTemporaryDir>(); }
    void cleanup() {
        FForm.reset();
        FSession.reset();
        FDir.reset();
    }

    void menuItemsAreAvailable();
    void printPreviewPrintsTheScript();
    void printRangeCopiesAndPrintAll();
    void displayColoursShowAtOnceAndSurviveARestart();
    void cancelRestoresStoredColoursOnly();
    void largerFontGivesTallerRows();
    void characterMapCopiesGlyphs();

private:
    void Start(int lines) {
        const QString script = FDir->filePath(QStringLiteral("show.lvc"));
        apptest::WriteNumberedScript(script, lines, QStringLiteral("Caption"));
        apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                             std::make_unique<TScriptedPrompts>(FAnswers), script);
        QTRY_COMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 1), QStringLiteral("Caption 1"));
        FForm->EnterEditMode();
    }
    QString Pdf() const { return FDir->filePath(QStringLiteral("print.pdf")); }
    // Printing goes to Pdf() rather than a printer, so PdfPages can read it; each print overwrites
    // that file.
    void UsePdf(TPrintForm* print) {
        print->Printer().setOutputFormat(QPrinter::PdfFormat);
        print->Printer().setOutputFileName(Pdf());
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;
};

void TstMainFormPrint::menuItemsAreAvailable() {
    Start(3);
    const QList<QPair<QMenu*, QString>> items{{FForm->File1, QStringLiteral("Print Preview")},
                                              {FForm->File1, QStringLiteral("Print Setup")},
                                              {FForm->Edit1, QStringLiteral("Show Character Map")},
                                              {FForm->Communications1, QStringLiteral("Set Display Font")}};
    // Each item must exist, be enabled and not carry the not-available tooltip.
    for (const auto& [menu, text] : items) {
        QAction* a = Item(menu, text);
        QVERIFY2(a, qPrintable(text));
        QVERIFY2(a->isEnabled(), qPrintable(text));
        QVERIFY2(a->toolTip() != TMainForm::NotAvailableYet(), qPrintable(text));
    }
    // File, "Print Setup" runs the print window's printer setup on its printer.
    int setups = 0;
    // Replaces the setup dialog; it counts calls and succeeds only when given the print window's
    // own printer.
    FForm->PrintForm()->RunPrinterSetup = [&](QPrinter& printer, QWidget*) {
        ++setups;
        return &printer == &FForm->PrintForm()->Printer();
    };
    Item(FForm->File1, QStringLiteral("Print Setup"))->trigger();
    QCOMPARE(setups, 1);
}

void TstMainFormPrint::printPreviewPrintsTheScript() {
    Start(3);
    // Three lines and the trailing empty line the editor keeps.
    FSession->Script().SetRowCount(5);
    // Cleared so the last check shows printing leaves the flag alone.
    FSession->Script().SetChanged(false);
    TPrintForm* print = FForm->PrintForm();
    UsePdf(print);
    QString title;
    int endPage = 0, pages = 0;
    bool printed = false;
    // The preview is modal, so a zero-delay timer runs inside its event loop, reads its state,
    // prints, and clicks BitBtn1 to close it so trigger returns.
    QTimer::singleShot(0, this, [&] {
        title = print->windowTitle();
        pages = print->Layout().PageCount();
        endPage = print->EndPage->value();
        // Turns line numbers on; they appear as "1 ----" in the printout.
        print->ShowLineNumbers->click();
        printed = print->PrintClick();
        QTest::mouseClick(print->BitBtn1, Qt::LeftButton);
    });
    Item(FForm->File1, QStringLiteral("Print Preview"))->trigger(); // modal until closed
    QCOMPARE(title, QStringLiteral("Print Captions"));
    QCOMPARE(pages, 1);
    QCOMPARE(endPage, 1);
    QVERIFY(printed);
    const QStringList text = PdfPages(Pdf());
    QCOMPARE(text.size(), 1);
    QVERIFY2(text.at(0).contains(QStringLiteral("Page 1")), qPrintable(text.at(0)));
    QStringList lines;
    for (const QString& l : text.at(0).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty() && !l.contains(QStringLiteral("Page 1"))) lines << l.trimmed();
    QVERIFY2(lines.size() == 4, qPrintable(text.at(0)));
    QCOMPARE(lines, (QStringList{QStringLiteral("1 ---- Caption 1"), QStringLiteral("2 ---- Caption 2"),
                                 QStringLiteral("3 ---- Caption 3"), QStringLiteral("4 ----")}));
    // The script is only read.
    QVERIFY(!FSession->Script().Changed());
}

void TstMainFormPrint::printRangeCopiesAndPrintAll() {
    // 150 lines so the layout spans at least four pages.
    Start(150);
    TPrintForm* print = FForm->PrintForm();
    UsePdf(print);
    int pages = 0;
    QStringList rangeHeaders, allHeaders;
    int startAfterAll = 0, endAfterAll = 0;
    QList<int> previewPages;
    int pagesInLargerFont = 0, endInLargerFont = 0;
    QTimer::singleShot(0, this, [&] {
        pages = print->Layout().PageCount();
        // The preview pages forward and back.
        previewPages << print->PreviewPage();
        print->Next->click();
        previewPages << print->PreviewPage();
        print->Prior->click();
        previewPages << print->PreviewPage();
        // A larger print font lays the text out on more pages.
        print->RunFontDialog = [](QFont& font, QWidget*) {
            font.setPointSizeF(font.pointSizeF() * 2);
            return true;
        };
        print->ChooseFont->click();
        pagesInLargerFont = print->Layout().PageCount();
        endInLargerFont = print->EndPage->value();
        // Puts the default font back, so later counts compare against pages.
        print->RunFontDialog = [](QFont& font, QWidget*) {
            font = DefaultPrintFont();
            return true;
        };
        print->ChooseFont->click();
        // Pages 2 to 3, two collated copies.
        print->PrintRange->setChecked(true);
        print->EndPage->setValue(3);
        print->StartPage->setValue(2);
        print->Copies->setValue(2);
        print->Collate->setChecked(true);
        print->PrintClick();
        rangeHeaders = Headers(PdfPages(Pdf()));
        // "Print All" puts the range back to every page, and every page prints.
        print->PrintAll->click();
        startAfterAll = print->StartPage->value();
        endAfterAll = print->EndPage->value();
        print->Copies->setValue(1);
        print->PrintClick();
        allHeaders = Headers(PdfPages(Pdf()));
        // Closing the window is what lets Print1Click return.
        print->close();
    });
    FForm->Print1Click();
    QVERIFY(pages >= 4);
    QCOMPARE(previewPages, (QList<int>{1, 2, 1}));
    QVERIFY(pagesInLargerFont > pages);
    QCOMPARE(endInLargerFont, pagesInLargerFont);
    QCOMPARE(rangeHeaders, (QStringList{"Page 2", "Page 3", "Page 2", "Page 3"}));
    QCOMPARE(startAfterAll, 1);
    QCOMPARE(endAfterAll, pages);
    QCOMPARE(allHeaders.size(), pages);
    for (int i = 0; i < pages; ++i)
        QCOMPARE(allHeaders.at(i), QStringLiteral("Page %1").arg(i + 1));
}

void TstMainFormPrint::displayColoursShowAtOnceAndSurviveARestart() {
    Start(3);
    TFontSetupDialog* dialog = FForm->FontSetupDialog();
    // Stored as TColourRef 0xC04020: red 0x20 in the lowest byte, then green 0x40, blue 0xC0.
    const QColor chosen(0x20, 0x40, 0xC0);
    // Replaces the colour dialog so the button picks chosen at once.
    dialog->PickColour = [&](QColor& colour, const QString&, QWidget*) {
        colour = chosen;
        return true;
    };
    QColor whileOpen, sample;
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(dialog->Button[1], Qt::LeftButton); // caption background
        // Sampled while the dialog is still open, so the grid must already show the colour.
        whileOpen = CaptionCellColour(FForm->Grid(), 2);
        sample = dialog->TestEdit->grab().toImage().pixelColor(2, 2);
        // BitBtn1 closes the dialog and keeps the colours in the session settings.
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    Item(FForm->Communications1, QStringLiteral("Set Display Font"))->trigger();
    QCOMPARE(whileOpen, chosen);
    QCOMPARE(sample, chosen);
    QCOMPARE(FSession->Settings().Caption.Background, TColourRef(0xC04020));

    // A restart: the window closes (writing its settings) and a new one reads them.
    FSession->Script().SetChanged(false);
    QVERIFY(FForm->close());
    FForm.reset();
    FSession.reset();
    // The same folder, so the new session reads the settings file the old window wrote.
    apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                         std::make_unique<TScriptedPrompts>(FAnswers),
                         FDir->filePath(QStringLiteral("show.lvc")));
    FForm->EnterEditMode();
    QCOMPARE(FSession->Settings().Caption.Background, TColourRef(0xC04020));
    // QTRY_COMPARE polls until the grid has painted with the loaded colour.
    QTRY_COMPARE(CaptionCellColour(FForm->Grid(), 2), chosen);
}

void TstMainFormPrint::cancelRestoresStoredColoursOnly() {
    Start(3);
    // Writes the current settings, so stored is what Cancel should return to.
    FSession->SaveToRegistry();
    const TColourPair stored = FSession->Settings().Comment;
    // Settings changed in this run and not written yet.
    FForm->DisableEndKey1->setChecked(true);
    FSession->Document().AddFileToReopenList(QStringLiteral("/tmp/opened-this-run.lvc"));
    TFontSetupDialog* dialog = FForm->FontSetupDialog();
    dialog->PickColour = [](QColor& colour, const QString&, QWidget*) {
        colour = QColor(0x11, 0x22, 0x33);
        return true;
    };
    // Same byte order as above: 0x11, 0x22, 0x33 becomes 0x332211.
    TColourRef whileOpen = 0;
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(dialog->Button[2], Qt::LeftButton); // comment font colour
        whileOpen = FForm->Grid()->Colours().Comment.Text;
        // BitBtn2 cancels the dialog.
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    FForm->SetDisplayFont1Click();
    QCOMPARE(whileOpen, TColourRef(0x332211));
    QCOMPARE(FSession->Settings().Comment.Text, stored.Text);
    QCOMPARE(FForm->Grid()->Colours().Comment.Text, stored.Text);
    // Cancel takes back the dialog's colours and nothing else.
    QVERIFY(FSession->Settings().DisableEndKeyInShowMode);
    QVERIFY(FSession->Settings().ReOpenList.contains(QStringLiteral("/tmp/opened-this-run.lvc")));
}

void TstMainFormPrint::largerFontGivesTallerRows() {
    Start(3);
    TFontSetupDialog* dialog = FForm->FontSetupDialog();
    // Height of the first row at the current font, compared after the change.
    int rowsBefore = FForm->Grid()->rowHeight(0);
    QString family;
    QTimer::singleShot(0, this, [&] {
        family = dialog->JvFontComboBox1->currentText();
        // Size 40 with the family unchanged, then accepted with BitBtn1.
        dialog->FontSize->setValue(40);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    FForm->SetDisplayFont1Click();
    const int rowsAfter = FForm->Grid()->rowHeight(0);
    QVERIFY2(rowsAfter > rowsBefore, qPrintable(QStringLiteral("%1 -> %2").arg(rowsBefore).arg(rowsAfter)));
    // The grid row takes the height of the dialog's sample edit.
    QCOMPARE(rowsAfter, dialog->TestEdit->height());
    QCOMPARE(FSession->Settings().CaptionGridDefaultRowHeight, rowsAfter);
    QCOMPARE(FSession->Settings().CaptionGridFontSize, 40);
    QCOMPARE(FForm->Grid()->CellFont().pointSize(), 40);
    QCOMPARE(FForm->Grid()->CellFont().family(), family);
    // Written to the store at once.
    QSettings store(FDir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("MainForm.CaptionGrid.Font.Size")).toInt(), 40);
}

void TstMainFormPrint::characterMapCopiesGlyphs() {
    Start(3);
    // The character map shows the font at this combo index, as ShownFont reports.
    FForm->FontComboBox->setCurrentIndex(2);
    Item(FForm->Edit1, QStringLiteral("Show Character Map"))->trigger();
    TKeyMapForm* map = FForm->KeyMapForm();
    QVERIFY(QTest::qWaitForWindowExposed(map));
    QCOMPARE(map->ShownFont(), 2);
    // Each clicked glyph is appended to Edit1; Button1 then copies that text to the clipboard.
    QTest::mouseClick(map->Image('A'), Qt::LeftButton);
    QTest::mouseClick(map->Image('B'), Qt::LeftButton);
    QCOMPARE(map->Edit1->text(), QStringLiteral("AB"));
    QTest::mouseClick(map->Button1, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AB"));
}

QTEST_MAIN(TstMainFormPrint)
#include "tst_mainformprint.moc"
