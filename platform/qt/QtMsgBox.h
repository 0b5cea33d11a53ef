#pragma once
// The operator's message box on Qt: a modal box over the active window, captioned with the
// application's title, with the icon and buttons of its kind.

#include <QString>
#include <string>

namespace lumi {

// Kind as TMsgKind (0 information, 1 warning, 2 error, 3 yes/no, 4 yes/no/cancel). Returns 1 OK,
// 2 Cancel, 6 Yes, 7 No; -1 for any other kind or when there is no application to show it.
int QtMessageBox(const std::string& text, int kind);

// The application title that captions every message box. It is kept here rather than as Qt's
// application display name, which Qt would append to every window title. Until it is set the
// boxes take the display name.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

}  // namespace lumi
