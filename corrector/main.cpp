// Lumidoc, the interactive corrector. One instance per user: a second start ends at once, without a
// window or message.

#include <QApplication>

#include "corrector/F_ViewTrans.h"
#include "corrector/SingleInstance.h"
#include "image/PageMemory.h"
#include "platform/qt/Application.h"
#include "platform/qt/QtMsgBox.h"
#include "platform/qt/QtPlatform.h"
#include "shared/Utils.h"

int main(int argc, char** argv) {
    lumi::KeepFreedPageMemory();
    lumi::TLumiApplication app(argc, argv);
    // The lock records the program's name, by which a lock of a killed Lumidoc is told from a live one.
    const lumi::TSingleInstance instance;
    if (!instance.IsFirst()) return 0;

    // The title captions the message boxes only: as Qt's display name it would follow every caption.
    lumi::SetApplicationTitle(lumi::ViewTransApplicationTitle());
    app.InstallKoreanTranslations();
    lumi::TQtPlatformInstall platform;
    app.SetErrorHook([](const QString& message) { lumi::MsgBox(message.toStdString(), lumi::mkError); });

    lumi::TFViewTrans form;
    form.show();
    return app.exec();
}
