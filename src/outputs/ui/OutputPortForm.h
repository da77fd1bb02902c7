#pragma once
// The "Output Ports" dialog: the output configuration tree with its add buttons, in-place
// editing rules, "Delete Output Port", "Configure Widths", "Load Config." / "Save Config.",
// "Find Lumivanta" (sign discovery) and "Ok", which builds the live port table. The tree itself
// lives in TOutputs::Config; the dialog only shows and edits it.
//
// While "Ok" (or "Configure Widths") waits for the displays' answers the dialog shows that it is
// working and stays responsive; it closes when the table is built.

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

#include "outputs/SignDiscovery.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClock;
class TOutputs;

class TOutputPorts : public QDialog {
    Q_OBJECT
public:
    TOutputPorts(TOutputs& outputs, TClock& clock, QWidget* parent = nullptr);
    ~TOutputPorts() override;

    // Hooks to the main window: whether it is in show mode, its "Open" command, the widest
    // caption of the script and the number of script rows (Configure Widths uses them).
    std::function<bool()> IsShowMode;
    std::function<void()> OpenScript;
    std::function<QByteArray()> WidestCaption;
    std::function<int()> ScriptRowCount;
    // The colour chooser of the "Custom Colour" line (the system's by default).
    std::function<std::optional<QColor>(const QColor& initial)> ChooseColour;

    // Handlers.
    void FormShow();
    void AddSerialPortClick();
    void AddTCPPortClick();
    void AddUDPportClick();
    void AddStreamTextClick();
    void TabletOutputBtnClick();
    void AddZoomClick();
    void AddOBSPortClick();
    // "Add WEB Viewer": the audience viewer's address and port (one viewer output at most).
    void AddWebViewerClick();
    void AddLumivantaBtBtnClick();
    void DeleteClick();
    void TreeView1Editing(QTreeWidgetItem* item);
    void OKButtonClick();
    void ConfigureWidthsClick();
    void LoadConfigClick();
    void SaveConfigClick();
    // The file part of Load / Save Config.
    bool LoadConfigFrom(const QString& path);
    bool SaveConfigTo(const QString& path);
    QString LanguageSelect(const QString& caption, const QString& prompt);

    QTreeWidget* TreeView1() const { return FTree; }
    QPushButton* Button(const QString& text) const;
    bool IsWorking() const;
    TSignDiscovery& Discovery() { return *FDiscovery; }
    // Rebuilds the tree view from the configuration (after a change made elsewhere).
    void RefreshTree();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void AddAddressEntry(const QString& kind, const QString& hint, const QString& defaultValue,
                         bool withLanguage);
    void InsertEntry(const QString& kind, const QStringList& children);
    void SignFound(const TFoundSign& sign);
    void AskAndAddSign(const TFoundSign& sign);
    void SetWorking(bool working, const QString& what = QString());
    void TreeItemChanged(QTreeWidgetItem* item);
    int EntryIndexOf(QTreeWidgetItem* item, int* child = nullptr) const;

    TOutputs& FOutputs;
    TSignDiscovery* FDiscovery;
    QTreeWidget* FTree;
    QList<QPushButton*> FButtons;
    QLabel* FWorkingLabel;
    QProgressBar* FProgress;
    bool FRefreshing = false;
    bool FWaitingForTable = false;
    QList<QColor> FCustomColours;
    QList<TFoundSign> FFoundSigns;
    bool FAskingAboutSign = false;
};
