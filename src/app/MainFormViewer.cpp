// The audience viewer's side of the main window: "View > Audience Viewer" shows the address
// phones open and its QR code; the window also comes up by itself when the viewer server starts.

#include "app/MainForm.h"
#include "outputs/viewer/ui/ViewerForm.h"
#include "show/Session.h"
#include "support/Log.h"

#include <QAction>
#include <QMenu>

void TMainForm::ConnectViewer() {
    ShowAudienceViewer1 = View1->addAction(QStringLiteral("Audience Viewer"));
    ShowAudienceViewer1->setObjectName(QStringLiteral("ShowAudienceViewer1"));
    connect(ShowAudienceViewer1, &QAction::triggered, this, &TMainForm::ShowAudienceViewer1Click);
    TViewerHost& server = FSession.Outputs().Viewer();
    connect(&server, &TViewerHost::StateChanged, this, [this, &server] {
        if (server.IsRunning() && !(FViewerForm && FViewerForm->isVisible())) ShowAudienceViewer1Click();
    });
}

void TMainForm::ShowAudienceViewer1Click() {
    LogFileAdd(QStringLiteral("ShowAudienceViewer1Click"));
    if (!FViewerForm) {
        FViewerForm = new TViewerForm(FSession.Outputs().Viewer(), this);
        FViewerForm->resize(420, 560);
    }
    FViewerForm->Refresh();
    FViewerForm->show();
    FViewerForm->raise();
}
