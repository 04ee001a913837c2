#pragma once
#include <functional>

namespace tessaly {

// Open alarm pop-ups register how they are closed.
void RegisterAlarmPopup(std::function<void()> close);
int OpenAlarmPopupCount();

// Logs "Fermeture de tous les pop-up", closes every open pop-up (a failing
// close does not stop the others) and empties the list.
void CloseAllAlarmPopups();

} // namespace tessaly
