/*
 * Provides the spelling dialogs and the live underline. The non-modal check dialog owns a
 * TSpellCheckRun. StartRun takes the run, each answer button passes the answer to it, and Answered
 * then shows the next question or, when the run is finished, drops it, hides the dialog and emits
 * runEnded(false). Cancel, Esc, the close button and a new StartRun over a live run all cancel the
 * run and emit runEnded(true). The setup dialog shows the checker's state once Load has run and
 * changes the dictionary only on OK. The underline is a child overlay on a QLineEdit that
 * recomputes the misspelled ranges whenever the text or the checker changes and places its zigzags
 * relative to the caret.
 */
#include "editor/ui/SpellCheckDialogs.h"

#include "editor/SpellCheckRun.h"
#include "editor/SpellChecker.h"
#include "support/Log.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Not auto-default, so Enter reaches only the explicit default, Change.
QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The check dialog

TSpellCheckDialog::TSpellCheckDialog(TSpellChecker& checker, QWidget* parent)
    : QDialog(parent), FChecker(checker) {
    setObjectName(QStringLiteral("SpellCheckDialog"));
    setWindowTitle(QStringLiteral("Spelling"));
    setModal(false);
    auto* layout = new QGridLayout(this);

    ContextLabel = new QLabel(this);
    ContextLabel->setObjectName(QStringLiteral("ContextLabel"));
    ContextLabel->setTextFormat(Qt::RichText);
    ContextLabel->setWordWrap(true);
    // The minimum width gives the word-wrapped caption enough room to stay readable.
    ContextLabel->setMinimumWidth(320);
    layout->addWidget(ContextLabel, 0, 0, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 1, 0);
    NotFoundEdit = new QLineEdit(this);
    NotFoundEdit->setObjectName(QStringLiteral("NotFoundEdit"));
    NotFoundEdit->setReadOnly(true);
    // The limit of 256 matches the left(256) applied to the word in ShowQuestion.
    NotFoundEdit->setMaxLength(256);
    QFont bold = NotFoundEdit->font();
    bold.setBold(true);
    NotFoundEdit->setFont(bold);
    NotFoundEdit->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    layout->addWidget(NotFoundEdit, 1, 1);

    layout->addWidget(new QLabel(QStringLiteral("Change to:"), this), 2, 0);
    ReplaceWithEdit = new QLineEdit(this);
    ReplaceWithEdit->setObjectName(QStringLiteral("ReplaceWithEdit"));
    ReplaceWithEdit->setMaxLength(256);
    layout->addWidget(ReplaceWithEdit, 2, 1);

    layout->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 3, 0, Qt::AlignTop);
    SuggestionsList = new QListWidget(this);
    SuggestionsList->setObjectName(QStringLiteral("SuggestionsList"));
    layout->addWidget(SuggestionsList, 3, 1);

    IgnoreButton = Button(QStringLiteral("&Ignore"), QStringLiteral("IgnoreButton"), this);
    IgnoreAllButton = Button(QStringLiteral("I&gnore All"), QStringLiteral("IgnoreAllButton"), this);
    AddButton = Button(QStringLiteral("&Add"), QStringLiteral("AddButton"), this);
    ChangeButton = Button(QStringLiteral("&Change"), QStringLiteral("ChangeButton"), this);
    ChangeAllButton = Button(QStringLiteral("Change A&ll"), QStringLiteral("ChangeAllButton"), this);
    CancelButton = Button(QStringLiteral("Cancel"), QStringLiteral("CancelButton"), this);
    // As the default button, Change is clicked by Enter in the Change to edit, so the operator can
    // type a word and confirm it in one step.
    ChangeButton->setDefault(true);
    auto* buttons = new QVBoxLayout();
    for (QPushButton* b :
         {IgnoreButton, IgnoreAllButton, AddButton, ChangeButton, ChangeAllButton, CancelButton})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2, 4, 1);

    // Clearing the list emits an empty current text; the guard stops that from blanking Change to.
    connect(SuggestionsList, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) ReplaceWithEdit->setText(text);
    });
    // Goes through the Change button's own handler, so its null-run check and Answered apply here
    // too.
    connect(SuggestionsList, &QListWidget::itemDoubleClicked, this, [this] { ChangeButton->click(); });
    connect(IgnoreButton, &QPushButton::clicked, this, [this] {
        // Each answer handler does nothing when no run is held.
        if (!FRun) return;
        FRun->Ignore();
        // After any answer, Answered either shows the next question or ends the run.
        Answered();
    });
    connect(IgnoreAllButton, &QPushButton::clicked, this, [this] {
        if (!FRun) return;
        FRun->IgnoreAll();
        Answered();
    });
    connect(AddButton, &QPushButton::clicked, this, [this] {
        if (!FRun) return;
        FRun->Add();
        Answered();
    });
    connect(ChangeButton, &QPushButton::clicked, this, [this] {
        if (!FRun) return;
        FRun->Change(ReplaceWithEdit->text());
        Answered();
    });
    connect(ChangeAllButton, &QPushButton::clicked, this, [this] {
        if (!FRun) return;
        // The word and its replacement as the dialog's fields hold them.
        LogFileAdd(QStringLiteral("SpellCheckChangeAll"),
                   NotFoundEdit->text() + QStringLiteral(" -> ") + ReplaceWithEdit->text());
        // The log entry is written first, so an empty word is still logged. An empty word then
        // stops here, and the current question stays on screen.
        if (NotFoundEdit->text().isEmpty()) return;
        FRun->ChangeAll(ReplaceWithEdit->text());
        Answered();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelRun(); });
}

TSpellCheckDialog::~TSpellCheckDialog() = default;

bool TSpellCheckDialog::StartRun(std::unique_ptr<TSpellCheckRun> run) {
    // A run that is still active is cancelled first, which emits runEnded(true) and hides the
    // dialog before the new run starts.
    if (FRun) CancelRun();
    FRun = std::move(run);
    // The run must not be null. If Start fails, the dialog is not shown and runEnded(false)
    // reports an end that was not a cancel.
    if (!FRun->Start()) {
        FRun.reset();
        emit runEnded(false);
        return false;
    }
    // FPlaced is set by moveEvent once the dialog has moved while visible, and that position is
    // reused for every later run.
    if (FPlaced) {
        move(FLastPos);
    } else if (QWidget* owner = parentWidget()) {
        // The first time: low in the window, clear of the lines at the top of the grid.
        adjustSize();
        // adjustSize above gives width() and height() their real values before the dialog is
        // shown. Example: an owner frame at (0,0) of 1000×800 has right 999 and bottom 799, so a
        // 400×300 dialog moves to (575, 475).
        const QRect area = owner->frameGeometry();
        move(area.right() - width() - 24, area.bottom() - height() - 24);
    }
    show();
    raise();
    activateWindow();
    ShowQuestion();
    return true;
}

void TSpellCheckDialog::ShowQuestion() {
    // When the run has no question, every field keeps what it showed before.
    const auto& q = FRun->Question();
    if (!q) return;
    NotFoundEdit->setText(q->Word.left(256));
    SuggestionsList->clear();
    SuggestionsList->addItems(q->Suggestions);
    // With no suggestions, Change to holds the word itself, so pressing Change without editing
    // passes the word back unchanged.
    ReplaceWithEdit->setText(q->Suggestions.isEmpty() ? q->Word : q->Suggestions.first());
    if (!q->Suggestions.isEmpty()) {
        // The signal is blocked so that selecting row 0 does not write Change to a second time.
        const QSignalBlocker block(SuggestionsList);
        SuggestionsList->setCurrentRow(0);
    }
    // The caption with the questioned word in red and bold.
    const QString& t = q->Text;
    // Start and Length index into Text. Each piece is escaped separately, so markup inside the
    // caption shows literally and only the inserted tags format it. Example: Text "a teh b" with
    // Start 2 and Length 3 gives "a " + red bold "teh" + " b".
    ContextLabel->setText(t.left(q->Start).toHtmlEscaped() + QStringLiteral("<b><font color=\"red\">") +
                          t.mid(q->Start, q->Length).toHtmlEscaped() + QStringLiteral("</font></b>") +
                          t.mid(q->Start + q->Length).toHtmlEscaped());
    ChangeButton->setEnabled(true);
    ChangeAllButton->setEnabled(true);
    // The focus goes to Change to with its text selected, so typing replaces the proposed word and
    // Enter clicks Change.
    ReplaceWithEdit->setFocus();
    ReplaceWithEdit->selectAll();
}

void TSpellCheckDialog::Answered() {
    if (!FRun) return;
    if (FRun->Finished()) {
        // The end of the check: no message, the dialog simply goes.
        FRun.reset();
        // hide rather than reject, so the overridden reject does not run CancelRun and emit
        // runEnded(true) on a normal finish.
        hide();
        emit runEnded(false);
        return;
    }
    ShowQuestion();
}

void TSpellCheckDialog::CancelRun() {
    // With no run, the dialog only closes and no signal is emitted.
    if (!FRun) {
        QDialog::reject();
        return;
    }
    // The run is cancelled before it is dropped. Calling QDialog::reject directly avoids coming
    // back through the override, and runEnded(true) is emitted after the dialog has closed.
    FRun->Cancel();
    FRun.reset();
    QDialog::reject();
    emit runEnded(true);
}

// Esc and the window's close button go through reject, so they cancel the run exactly as Cancel
// does.
void TSpellCheckDialog::reject() {
    CancelRun();
}

void TSpellCheckDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Moves of a hidden dialog are not recorded as its placement.
    if (isVisible()) {
        FLastPos = pos();
        FPlaced = true;
    }
}

// ---------------------------------------------------------------------------------------------
// The set-up dialog

TSpellSetupDialog::TSpellSetupDialog(TSpellChecker& checker, QWidget* parent)
    : QDialog(parent), FChecker(checker) {
    setObjectName(QStringLiteral("SpellSetupDialog"));
    setWindowTitle(QStringLiteral("Setup Spell Checker"));
    auto* layout = new QVBoxLayout(this);
    auto* dictBox = new QGroupBox(QStringLiteral("Dictionary"), this);
    auto* dl = new QVBoxLayout(dictBox);
    DictionaryCombo = new QComboBox(dictBox);
    DictionaryCombo->setObjectName(QStringLiteral("DictionaryCombo"));
    dl->addWidget(DictionaryCombo);
    layout->addWidget(dictBox);

    auto* personalBox = new QGroupBox(QStringLiteral("Personal word list"), this);
    auto* pl = new QVBoxLayout(personalBox);
    PersonalList = new QListWidget(personalBox);
    PersonalList->setObjectName(QStringLiteral("PersonalList"));
    // Extended selection lets a single Remove take out several words.
    PersonalList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pl->addWidget(PersonalList);
    RemoveButton = Button(QStringLiteral("&Remove"), QStringLiteral("RemoveButton"), personalBox);
    pl->addWidget(RemoveButton, 0, Qt::AlignLeft);
    PersonalFileLabel = new QLabel(personalBox);
    PersonalFileLabel->setObjectName(QStringLiteral("PersonalFileLabel"));
    // The path can be selected with the mouse, so it can be copied.
    PersonalFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pl->addWidget(PersonalFileLabel);
    layout->addWidget(personalBox);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    // The dictionary choice is applied only on OK. Words removed from the personal list are
    // already gone from the checker and stay removed on Cancel.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(RemoveButton, &QPushButton::clicked, this, [this] {
        // selectedItems returns a list of its own, so deleting items inside the loop is allowed.
        // Each word is removed from the checker before its row is deleted.
        for (QListWidgetItem* item : PersonalList->selectedItems()) {
            FChecker.RemoveFromPersonal(item->text());
            delete item;
        }
    });
}

// Load must be called before each showing; the constructor fills nothing.
void TSpellSetupDialog::Load() {
    DictionaryCombo->clear();
    QStringList names = FChecker.AvailableDictionaries();
    // A current dictionary that is missing from the available list is put first so the combo can
    // still show it. Example: available {en_GB, fr} with current "de" gives de, en_GB, fr at index
    // 0.
    if (!FChecker.Dictionary().isEmpty() && !names.contains(FChecker.Dictionary()))
        names.prepend(FChecker.Dictionary());
    DictionaryCombo->addItems(names);
    // indexOf returns -1 when the current name is empty, and max then picks the first entry.
    DictionaryCombo->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(FChecker.Dictionary()))));
    PersonalList->clear();
    PersonalList->addItems(FChecker.PersonalWords());
    PersonalFileLabel->setText(FChecker.PersonalWordsPath());
}

void TSpellSetupDialog::Apply() {
    const QString chosen = DictionaryCombo->currentText();
    // An empty or unchanged choice makes no call, so SetDictionary runs only when the dictionary
    // really changes.
    if (!chosen.isEmpty() && chosen != FChecker.Dictionary()) FChecker.SetDictionary(chosen);
}

// ---------------------------------------------------------------------------------------------
// The live underline

TSpellUnderline::TSpellUnderline(QLineEdit& edit, TSpellChecker& checker)
    : QWidget(&edit), FEdit(edit), FChecker(checker) {
    setObjectName(QStringLiteral("SpellUnderline"));
    // The overlay lets mouse events pass through to the edit and paints no background, so the edit
    // shows beneath the zigzags.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Covers the whole edit; the Resize case in eventFilter keeps the overlay the same size as the
    // edit.
    setGeometry(edit.rect());
    TakeColour();
    edit.installEventFilter(this);
    connect(&edit, &QLineEdit::textChanged, this, &TSpellUnderline::Recheck);
    // The cursor moves only trigger a repaint, because paintEvent places every range relative to
    // the caret and so follows the text as it scrolls.
    connect(&edit, &QLineEdit::cursorPositionChanged, this, [this] { update(); });
    connect(&checker, &TSpellChecker::changed, this, &TSpellUnderline::Recheck);
    // Computes the ranges for the text the edit already holds.
    Recheck();
    show();
}

void TSpellUnderline::TakeColour() {
    const QRgb base = FEdit.palette().color(QPalette::Base).rgb();
    // Inverts the RGB of the edit's background and forces the alpha to opaque: white 0xFFFFFF
    // gives black, and 0x202020 gives 0xDFDFDF.
    FColour = QColor::fromRgb((base ^ 0xFFFFFFu) | 0xFF000000u);
}

void TSpellUnderline::Recheck() {
    // The ranges are rebuilt in full from the checker on every call.
    FRanges.clear();
    for (const TSpellChecker::TWord& w : FChecker.Misspellings(FEdit.text()))
        FRanges.push_back(TRange{w.Start, w.Length});
    update();
}

// Both ends count: Start 4 with Length 3 matches positions 4 to 7, so a position just after the
// word still finds it. With no match, a default TRange is returned.
TSpellUnderline::TRange TSpellUnderline::WordAt(int position) const {
    for (const TRange& r : FRanges)
        if (position >= r.Start && position <= r.Start + r.Length) return r;
    return {};
}

bool TSpellUnderline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &FEdit) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(FEdit.rect());
            break;
        case QEvent::FocusIn:
            // The colour is taken on every entry: the edit's background may have changed.
            TakeColour();
            update();
            break;
        case QEvent::PaletteChange:
        case QEvent::FontChange:
            update();
            break;
        default:
            break;
        }
    }
    // The filter never swallows an event; the edit still receives every one.
    return QWidget::eventFilter(watched, event);
}

void TSpellUnderline::paintEvent(QPaintEvent*) {
    if (FRanges.empty()) return;
    const QString text = FEdit.text();
    const QFontMetrics fm(FEdit.font());
    const QRect caret = FEdit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret's x is where the text before it ends: every other position follows from it, so
    // the underline scrolls with the text.
    const int origin = caret.center().x() - fm.horizontalAdvance(text.left(FEdit.cursorPosition()));
    // One pixel above the caret bottom, but never lower than 3 px above the overlay's bottom, so
    // the zigzag's +1 row stays inside the widget.
    const int base = std::min(caret.bottom() - 1, height() - 3);
    QPainter p(this);
    p.setPen(FColour);
    for (const TRange& r : FRanges) {
        const int x0 = origin + fm.horizontalAdvance(text.left(r.Start));
        const int x1 = origin + fm.horizontalAdvance(text.left(r.Start + r.Length));
        // The zigzag of the grid: heights 0, -1, 0, +1 around the base line.
        static constexpr int kStep[4] = {0, -1, 0, 1};
        // From x0 to x1 inclusive; x - x0 is never negative, so the index cycles through 0, -1, 0,
        // +1 starting at the word's left edge.
        for (int x = x0; x <= x1; ++x)
            p.drawPoint(x, base + kStep[(x - x0) % 4]);
    }
}
