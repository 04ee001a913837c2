/*
 * Finds removable mounted volumes by reading the kernel's removable flag in sysfs for the block
 * device or its parent disk. A replaceable provider stands in front of that lookup.
 * removable_drives returns the installed provider, or a static system provider when none is
 * installed. set_removable_drives only stores the pointer and does not own it, so an installed
 * provider must outlive its use; passing nullptr restores the system provider. DriveLine formats
 * each drive for the choice list.
 */
#include "config_editor/removable_drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace tessaly {

namespace {

// A function-local static holds the installed pointer; nullptr means the system provider is used.
const removable_drive_provider*& installed()
{
    static const removable_drive_provider* p = nullptr;
    return p;
}

bool flagSet(const QString& path)
{
    QFile f(path);
    // A file that is missing or unreadable counts as unset; only the content "1", after trimming,
    // sets the flag.
    return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1";
}

} // namespace

bool system_drive_provider::removable_device(const QString& devicePath)
{
    // Devices outside /dev, such as network or pseudo file systems, are never treated as
    // removable.
    if (!devicePath.startsWith(QLatin1String("/dev/")))
        return false;
    // Symbolic links such as /dev/disk/by-id entries are resolved, so the sysfs name is the
    // kernel's device name.
    const QString name = QFileInfo(QFileInfo(devicePath).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    const QString entry = QStringLiteral("/sys/class/block/") + name;
    if (flagSet(entry + QStringLiteral("/removable")))
        return true;
    // A partition: its disk is the folder above it in the device tree.
    const QString disk = QFileInfo(QFileInfo(entry).canonicalFilePath()).absolutePath();
    // Example: /sys/class/block/sdb1 resolves into the device tree under .../sdb/sdb1, whose
    // parent folder sdb holds the disk's flag; the partition file confirms that sdb1 is a
    // partition.
    return QFileInfo(entry + QStringLiteral("/partition")).exists() && flagSet(disk + QStringLiteral("/removable"));
}

std::vector<removable_drive> system_drive_provider::ready_removable_drives() const
{
    std::vector<removable_drive> out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        if (!removable_device(QString::fromLocal8Bit(s.device())))
            continue;
        out.push_back({s.rootPath(), s.name()});
    }
    // Sorting by mount point gives the stable order the provider promises, whatever order
    // mountedVolumes returns.
    std::sort(out.begin(), out.end(), [](const removable_drive& a, const removable_drive& b) { return a.root < b.root; });
    return out;
}

const removable_drive_provider& removable_drives()
{
    static const system_drive_provider system;
    const removable_drive_provider* p = installed();
    return p ? *p : system;
}

void set_removable_drives(const removable_drive_provider* provider)
{
    installed() = provider;
}

QString DriveLine(const removable_drive& drive)
{
    return drive.root + QStringLiteral(" - ") + drive.label;
}

QStringList DriveLines(const std::vector<removable_drive>& drives)
{
    QStringList l;
    for (const removable_drive& d : drives)
        l << DriveLine(d);
    return l;
}

} // namespace tessaly
