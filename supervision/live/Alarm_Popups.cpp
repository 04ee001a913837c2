#include "live/Alarm_Popups.h"

#include "core/Global_Log.h"

#include <vector>

namespace tessaly {

namespace {
std::vector<std::function<void()>>& popups()
{
    static std::vector<std::function<void()>> p;
    return p;
}
} // namespace

void RegisterAlarmPopup(std::function<void()> close)
{
    popups().push_back(std::move(close));
}

int OpenAlarmPopupCount()
{
    return static_cast<int>(popups().size());
}

void CloseAllAlarmPopups()
{
    WriteLog(QStringLiteral("Fermeture de tous les pop-up"));
    std::vector<std::function<void()>> list;
    list.swap(popups());
    for (auto& close : list) {
        try {
            if (close)
                close();
        } catch (...) {
        }
    }
}

} // namespace tessaly
