#pragma once
class QLocale;

namespace tessaly::platform {

// Loads Qt's own translations (standard buttons, file, colour and print
// dialogs) for the given language into the running application, so that they
// speak the user's language as the program's texts do. False when Qt has no
// translation for it (English needs none) or none is installed.
bool install_qt_translations(const QLocale& language);

} // namespace tessaly::platform
