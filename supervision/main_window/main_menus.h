#pragma once
#include "core/records.h"
#include "main_window/Download_Flows.h"
#include "main_window/main_commands.h"
#include "main_window/menu_features.h"

#include <QHash>
#include <array>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace tessaly {

// The main window's menus: the fixed tree (menu_tree), the per-recorder
// items under it, and the tray's pop-up menu. Every item with a command
// runs it through the command table; an item that cannot run now is
// disabled, with the reason as its status tip and tool tip.
class main_menus {
public:
    main_menus(
        QMainWindow& window, main_commands& commands, std::function<void(int slot, download_kind kind)> download);

    // The fixed menus and items by object name (nullptr for an unknown name).
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    QAction* item(const QString& name) const { return m_items.value(name); }
    QMenu* tray_menu() const { return menu(QStringLiteral("mPopupSys")); }

    struct download_group {
        QMenu* logger = nullptr;
        QAction* all = nullptr;
        QAction* dataDates = nullptr;
        QMenu* alarms = nullptr;
        QAction* alarmsAll = nullptr;
        QAction* alarmsDates = nullptr;
        QAction* usageLog = nullptr;
    };
    const download_group& group(int slot) const { return m_groups[static_cast<std::size_t>(slot - 1)]; }
    QAction* cfg_item(int slot) const { return m_cfg[static_cast<std::size_t>(slot - 1)]; }
    QAction* live_item(int slot) const { return m_live[static_cast<std::size_t>(slot - 1)]; }
    QAction* firmware_item(int slot) const { return m_firmware[static_cast<std::size_t>(slot - 1)]; }
    QAction* cfg_placeholder() const { return m_cfgPlaceholder; }
    QAction* download_placeholder() const { return m_downloadPlaceholder; }
    QAction* live_placeholder() const { return m_livePlaceholder; }
    QAction* firmware_placeholder() const { return m_firmwarePlaceholder; }

    // Every caption that comes from the string table, in the user's language.
    void apply_captions();
    // The per-recorder items as the features say.
    void apply_features(const menu_features& features);
    // The configuration placeholder's caption only (its visibility is left
    // as the last apply_features made it).
    void set_cfg_placeholder_caption(const menu_item_state& state);
    // Enabled or not, with the reasons, from the command table.
    void refresh_enabled();
    // Every action of the menu line and the tray menu, depth first.
    QList<QAction*> all_actions() const;

private:
    QAction* add_command(QMenu* menu, const QString& name, command_id id, int index);
    void build_group(QMenu* download, int slot);
    // Recorder captions with keys that do not clash with the menu's others.
    void key_captions(QMenu* menu);

    QMainWindow& m_window;
    main_commands& m_commands;
    std::function<void(int, download_kind)> m_download;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_items;
    // Items run with an index, and the command each runs.
    QHash<QAction*, std::pair<command_id, int>> m_commandOf;
    std::array<download_group, kMaxLoggers> m_groups {};
    std::array<QAction*, kMaxLoggers> m_cfg {};
    std::array<QAction*, kMaxLoggers> m_live {};
    std::array<QAction*, kMaxLoggers> m_firmware {};
    QAction* m_cfgPlaceholder = nullptr;
    QAction* m_downloadPlaceholder = nullptr;
    QAction* m_livePlaceholder = nullptr;
    QAction* m_firmwarePlaceholder = nullptr;
};

} // namespace tessaly
