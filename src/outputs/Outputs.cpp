#include "outputs/Outputs.h"

#include "support/Log.h"

TOutputs::TOutputs(TClock& clock, TSignDetailsTable& signDetails, TSignRenderer& renderer,
                   std::function<QStringList()> headers, QObject* parent)
    : QObject(parent), FHeaders(std::move(headers)), FTable(clock, signDetails),
      FDispatcher(FTable, renderer), FTablet(FTable, [this] { return Headers(); }) {
    connect(&FTable, &TOutputPortTable::Message, this, &TOutputs::Message);
    connect(&FDispatcher, &TOutputDispatcher::Message, this, &TOutputs::Message);
}

bool TOutputs::LoadConfigAndBuild(const QString& path, QString* error) {
    LogFileAdd(QStringLiteral("LoadConfigAndBuild"), path);
    TOutputConfig loaded;
    if (!LoadOutputConfigFile(path, loaded, error)) return false;
    Config = loaded;
    Build();
    return true;
}

void TOutputs::EnterEditMode() {
    FTablet.Stop();
    FTable.CloseAll();
}
