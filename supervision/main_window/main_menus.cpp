/*
 * Builds the menu bar and the tray pop-up from MainMenuTree, then adds per-recorder items for
 * configuration, download, live tables and firmware, each hidden until apply_features shows it.
 * Items tied to a command are recorded in m_commandOf and run it when triggered, and
 * refresh_enabled sets their enabled state and reason from the command table; download items call
 * the download callback with slot and kind. apply_captions sets the string-table captions,
 * apply_features sets the recorders' names, and key_captions gives those names mnemonic keys that
 * stay free. Tool tips repeat captions, so every caption change ends with refresh_enabled.
 */
#include "main_window/main_menus.h"

#include "core/Global_Texts.h"
#include "main_window/menu_tree.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tessaly {

namespace {

// The caption of an item whose text is not from the string table (a
// recorder's name): its key is chosen among the letters its menu leaves free.
const char* const kPlain = "plainCaption";

// Pads to two digits, e.g. 3 gives "03", the suffix of a download group's object names.
QString twoDigits(int k)
{
    return QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
}

// Stores only the property; key_captions sets the shown text later.
void setPlain(QAction* a, const QString& plain)
{
    a->setProperty(kPlain, plain);
}

void setPlain(QMenu* m, const QString& plain)
{
    // Stored on the menu's action, since key_captions walks a menu's actions.
    m->menuAction()->setProperty(kPlain, plain);
}

// A string-table caption (its key included) or a plain one.
void setItemCaption(QAction* a, const menu_item_state& s)
{
    // A non-zero id sets the text now and clears the plain property so key_captions leaves the
    // item alone; an id of 0 stores the caption as plain.
    if (s.captionId) {
        a->setText(ResText(s.captionId));
        a->setProperty(kPlain, QVariant());
    } else {
        setPlain(a, s.caption);
    }
}

// Disabled items say why in their status tip and tool tip.
void setReason(QAction* a, bool enabled, const QString& reason)
{
    a->setEnabled(enabled);
    a->setStatusTip(enabled ? QString() : reason);
    // An enabled item's tool tip is its caption through PlainText; a disabled one shows the reason
    // in both tips.
    a->setToolTip(enabled ? PlainText(a->text()) : reason);
}

} // namespace

main_menus::main_menus(QMainWindow& window, main_commands& commands, std::function<void(int, download_kind)> onDownload)
    : m_window(window), m_commands(commands), m_download(std::move(onDownload))
{
    QMenuBar* bar = window.menuBar();
    // A parent is looked up among the menus already made, so the tree must list it before its
    // children; an unknown parent gives nullptr and puts the node on the menu bar.
    for (const menu_node& node : MainMenuTree()) {
        const QString name = QLatin1String(node.name);
        QMenu* parent = m_menus.value(QLatin1String(node.parent));
        if (parent && node.separatorBefore)
            parent->addSeparator();
        if (node.isMenu) {
            QMenu* m = nullptr;
            // Titles stay empty here; apply_captions fills them.
            if (name == QLatin1String("mPopupSys"))
                m = new QMenu(&window); // the tray's pop-up, not on the menu line
            else
                m = parent ? parent->addMenu(QString()) : bar->addMenu(QString());
            m->setObjectName(name);
            m->menuAction()->setObjectName(name);
            m->setToolTipsVisible(true);
            m_menus.insert(name, m);
            continue;
        }
        // Item nodes dereference node.command, so every non-menu node must carry a command.
        QAction* a = parent ? add_command(parent, name, *node.command, 0) : nullptr;
        if (!a) {
            a = bar->addAction(QString());
            a->setObjectName(name);
            m_commandOf.insert(a, {*node.command, 0});
            QObject::connect(a, &QAction::triggered, &window, [this, id = *node.command] { m_commands.run(id, 0); });
        }
        // The shortcut is a C string; an empty one sets no shortcut.
        if (*node.shortcut)
            a->setShortcut(QKeySequence(QLatin1String(node.shortcut), QKeySequence::PortableText));
        m_items.insert(name, a);
    }

    // Each of these menus must be in the tree, since menu returns nullptr for an unknown name.
    QMenu* programmation = menu(QStringLiteral("Mnu_Programmation"));
    // This placeholder is itself a command item that runs configuration with index 1, unlike the
    // other three placeholders.
    m_cfgPlaceholder = add_command(programmation, QStringLiteral("ss_Menu_Cfg_dummy"), command_id::configuration, 1);
    // Slots are 1-based: item i runs its command with index i and is kept at m_cfg[i - 1].
    for (int i = 1; i <= kMaxLoggers; ++i)
        m_cfg[static_cast<std::size_t>(i - 1)]
            = add_command(programmation, QStringLiteral("ss_Menu_Cfg(%1)").arg(i), command_id::configuration, i);

    QMenu* download = menu(QStringLiteral("Mnu_Download"));
    // Not a command item; apply_captions and refresh_enabled keep it disabled.
    m_downloadPlaceholder = download->addAction(QString());
    m_downloadPlaceholder->setObjectName(QStringLiteral("Mnu_Dummy"));
    for (int k = 1; k <= kMaxLoggers; ++k)
        build_group(download, k);

    QMenu* mesures = menu(QStringLiteral("Mnu_Mesures"));
    m_livePlaceholder = mesures->addAction(QString());
    m_livePlaceholder->setObjectName(QStringLiteral("mnu_TabMesDevices_dummy"));
    for (int i = 1; i <= kMaxLoggers; ++i)
        m_live[static_cast<std::size_t>(i - 1)]
            = add_command(mesures, QStringLiteral("mnu_TabMesDevices(%1)").arg(i), command_id::live_table, i);
    QMenu* firmware = menu(QStringLiteral("mnu_UpdateFirmware"));
    m_firmwarePlaceholder = firmware->addAction(QString());
    m_firmwarePlaceholder->setObjectName(QStringLiteral("mnu_UpdateFirmwareDevice_dummy"));
    for (int i = 1; i <= kMaxLoggers; ++i)
        m_firmware[static_cast<std::size_t>(i - 1)]
            = add_command(firmware, QStringLiteral("mnu_UpdateFirmwareDevice(%1)").arg(i), command_id::firmware, i);
    // Hidden until apply_features shows the slots in use.
    for (std::array<QAction*, kMaxLoggers>* items : {&m_cfg, &m_live, &m_firmware})
        for (QAction* a : *items)
            a->setVisible(false);
}

QAction* main_menus::add_command(QMenu* menu, const QString& name, command_id id, int index)
{
    QAction* a = menu->addAction(QString());
    a->setObjectName(name);
    m_commandOf.insert(a, {id, index});
    // With the window as context, the connection ends when the window is gone; m_commandOf lets
    // refresh_enabled reach the item.
    QObject::connect(a, &QAction::triggered, &m_window, [this, id, index] { m_commands.run(id, index); });
    return a;
}

void main_menus::build_group(QMenu* download, int k)
{
    // k is 1-based: k = 3 fills m_groups[2] and names its items "Mnu_Logger03",
    // "Download_Logger03" and so on.
    download_group& g = m_groups[static_cast<std::size_t>(k - 1)];
    const QString nn = twoDigits(k);
    auto item = [&](QMenu* under, const QString& name, download_kind kind) {
        QAction* a = under->addAction(QString());
        a->setObjectName(name + nn);
        // Download items bypass the command table and call the callback with the slot and kind.
        QObject::connect(a, &QAction::triggered, &m_window, [this, k, kind] { m_download(k, kind); });
        return a;
    };
    g.logger = download->addMenu(QString());
    g.logger->setObjectName(QStringLiteral("Mnu_Logger") + nn);
    g.logger->menuAction()->setObjectName(g.logger->objectName());
    g.logger->menuAction()->setVisible(false);
    // The data submenu is not kept in download_group; later code reaches it as the parent of
    // g.all.
    QMenu* data = g.logger->addMenu(QString());
    data->setObjectName(QStringLiteral("ssMenu_Data") + nn);
    data->setToolTipsVisible(true);
    g.all = item(data, QStringLiteral("Download_Logger"), download_kind::all);
    g.dataDates = item(data, QStringLiteral("ssMenuDataDates"), download_kind::data_between_dates);
    g.alarms = g.logger->addMenu(QString());
    g.alarms->setObjectName(QStringLiteral("ssMenuAlarmes") + nn);
    g.alarms->setToolTipsVisible(true);
    g.alarmsAll = item(g.alarms, QStringLiteral("ssMenuAlarmesTout"), download_kind::all_alarms);
    g.alarmsDates = item(g.alarms, QStringLiteral("ssMenuAlarmesDates"), download_kind::alarms_between_dates);
    g.usageLog = item(g.logger, QStringLiteral("ssMenu_Download_Log"), download_kind::usage_log);
}

void main_menus::apply_captions()
{
    for (const menu_node& node : MainMenuTree()) {
        const QString name = QLatin1String(node.name);
        // A node with textId 0 uses its builtin UTF-8 text.
        const QString caption = node.textId ? ResText(node.textId) : QString::fromUtf8(node.builtin);
        if (QMenu* m = menu(name))
            m->setTitle(caption);
        else if (QAction* a = item(name))
            a->setText(caption);
    }
    m_cfgPlaceholder->setText(ResText(1555));
    m_firmwarePlaceholder->setText(ResText(1556));
    // These three placeholders are disabled here; the configuration placeholder's state comes from
    // refresh_enabled as a command item.
    m_firmwarePlaceholder->setEnabled(false);
    m_livePlaceholder->setText(ResText(1557));
    m_livePlaceholder->setEnabled(false);
    m_downloadPlaceholder->setText(ResText(1512));
    m_downloadPlaceholder->setEnabled(false);
    for (download_group& g : m_groups) {
        // Every slot gets its captions, shown or not, so a slot shown later already has its text.
        static_cast<QMenu*>(g.all->parent())->setTitle(ResText(1514));
        g.all->setText(ResText(1515));
        g.dataDates->setText(ResText(1516));
        g.alarms->setTitle(ResText(1517));
        g.alarmsAll->setText(ResText(1515));
        g.alarmsDates->setText(ResText(1516));
        g.usageLog->setText(ResText(1518));
    }
    // Enabled items copy their caption into their tool tip, so the tips are redone after the
    // captions change.
    refresh_enabled();
}

void main_menus::set_cfg_placeholder_caption(const menu_item_state& s)
{
    setItemCaption(m_cfgPlaceholder, s);
    // A plain caption's key depends on the other items' keys, so the whole menu is keyed again.
    key_captions(menu(QStringLiteral("Mnu_Programmation")));
    refresh_enabled();
}

void main_menus::apply_features(const menu_features& f)
{
    // For command items, refresh_enabled at the end replaces the enabled state set here with the
    // command table's.
    auto apply = [](QAction* a, const menu_item_state& s) {
        a->setVisible(s.visible);
        a->setEnabled(s.enabled);
        setItemCaption(a, s);
    };
    apply(m_cfgPlaceholder, f.cfgPlaceholder);
    apply(m_downloadPlaceholder, f.downloadPlaceholder);
    apply(m_livePlaceholder, f.livePlaceholder);
    apply(m_firmwarePlaceholder, f.firmwarePlaceholder);
    for (std::size_t k = 0; k < kMaxLoggers; ++k) {
        apply(m_cfg[k], f.cfg[k]);
        apply(m_live[k], f.live[k]);
        apply(m_firmware[k], f.firmware[k]);
        const download_group_state& s = f.groups[k];
        download_group& g = m_groups[k];
        g.logger->menuAction()->setVisible(s.visible);
        if (!s.visible)
            continue; // the inner items of an absent slot are left as they are
        setPlain(g.logger, s.caption);
        // The data submenu and its first item are shown again each time the slot is shown.
        static_cast<QMenu*>(g.all->parent())->menuAction()->setVisible(true);
        g.all->setVisible(true);
        g.dataDates->setEnabled(s.dataDatesEnabled);
        g.alarms->menuAction()->setVisible(s.alarmsVisible);
        g.alarmsAll->setVisible(true);
        g.alarmsDates->setEnabled(s.alarmsDatesEnabled);
        g.usageLog->setVisible(s.usageLogVisible);
    }
    // Runs after all visibility changes, since key_captions counts only visible items' keys.
    for (const char* name : {"Mnu_Programmation", "Mnu_Download", "Mnu_Mesures", "mnu_UpdateFirmware"})
        key_captions(menu(QLatin1String(name)));
    refresh_enabled();
}

void main_menus::key_captions(QMenu* menu)
{
    // Only visible string-table items block a letter; hidden items and plain captions do not.
    QList<QChar> taken;
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        if (a->isVisible() && !a->property(kPlain).isValid())
            if (const auto key = MnemonicKey(a->text()))
                taken.append(*key);
    for (QAction* a : actions) {
        const QVariant plain = a->property(kPlain);
        if (!plain.isValid())
            continue;
        // The plain text's own mnemonic characters are escaped first, then WithMnemonic picks a
        // key outside the taken ones.
        const QString caption = WithMnemonic(EscapeMnemonics(plain.toString()), taken);
        // A plain menu caption lives on its menu's action, so the submenu's title is set instead.
        if (QMenu* sub = a->menu())
            sub->setTitle(caption);
        else
            a->setText(caption);
    }
}

void main_menus::refresh_enabled()
{
    for (auto it = m_commandOf.cbegin(); it != m_commandOf.cend(); ++it) {
        // Covers every command item, the configuration placeholder and per-recorder items
        // included; the reason is empty while enabled.
        const auto [id, index] = it.value();
        const bool on = m_commands.enabled(id, index);
        setReason(it.key(), on, m_commands.disabled_reason(id, index));
    }
    // The placeholders say what they stand for.
    for (QAction* a : {m_downloadPlaceholder, m_livePlaceholder, m_firmwarePlaceholder})
        setReason(a, false, PlainText(a->text()));
    for (download_group& g : m_groups) {
        // The date items are not commands: they keep the enabled state apply_features gave them
        // and get text 1595 as their reason while disabled.
        setReason(g.dataDates, g.dataDates->isEnabled(), ResText(1595));
        setReason(g.alarmsDates, g.alarmsDates->isEnabled(), ResText(1595));
    }
}

QList<QAction*> main_menus::all_actions() const
{
    QList<QAction*> out;
    // A std::function so the lambda can call itself for submenus.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            out.append(a);
            // Depth first: a submenu's own action comes before its items.
            if (a->menu())
                walk(a->menu()->actions());
        }
    };
    walk(m_window.menuBar()->actions());
    // The tray menu is not on the menu bar, so it is walked separately; the tree must contain it.
    walk(tray_menu()->actions());
    return out;
}

} // namespace tessaly
