// Lumirun, the batch corrector. It runs only when started with exactly three parameters (as Lumidoc
// starts it); with any other count it ends at once, without a window.

#include <string>
#include <vector>

#include "batch/F_AutoTrans.h"
#include "image/PageMemory.h"
#include "platform/qt/Application.h"
#include "platform/qt/QtMsgBox.h"
#include "platform/qt/QtPlatform.h"
#include "shared/BatchList.h"
#include "shared/SaveFolderNotice.h"
#include "shared/Utils.h"

int main(int argc, char** argv) {
    const std::vector<std::string> parameters(argv + 1, argv + argc);
    if (!lumi::IsBatchCommandLine(parameters)) return 0;
    lumi::KeepFreedPageMemory();

    lumi::TLumiApplication app(argc, argv);
    // The title captions the message boxes only: as Qt's display name it would follow every caption.
    lumi::SetApplicationTitle(lumi::BatchApplicationTitle());
    app.InstallKoreanTranslations();
    lumi::TQtPlatformInstall platform;
    app.SetErrorHook([](const QString& message) { lumi::MsgBox(message.toStdString(), lumi::mkError); });

    // While this server listens, Lumidoc sees that a batch window exists.
    lumi::TWindowClassServer windowClass(lumi::kAutoTransClass);
    windowClass.Listen();

    lumi::TFAutoTrans form;
    form.show();
    return app.exec();
}
