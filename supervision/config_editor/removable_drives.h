#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// The removable drives a configuration can be exported to: mounted volumes
// that are ready and whose disk the kernel marks removable. Behind a
// provider, so that tests give a folder of their own as the drive.
namespace tessaly {

struct removable_drive {
    QString root;  // the mount point
    QString label; // the volume name
    bool operator==(const removable_drive&) const = default;
};

class removable_drive_provider {
public:
    virtual ~removable_drive_provider() = default;
    // The ready removable drives, in a stable order.
    virtual std::vector<removable_drive> ready_removable_drives() const = 0;
};

// The machine's mounted volumes (QStorageInfo) whose block device, or the
// disk it is a partition of, has "removable" set to 1 under /sys/class/block.
class system_drive_provider final : public removable_drive_provider {
public:
    std::vector<removable_drive> ready_removable_drives() const override;
    // The kernel's flag for a device path such as /dev/sdb1.
    static bool removable_device(const QString& devicePath);
};

// A fixed list (tests).
class listed_drive_provider final : public removable_drive_provider {
public:
    explicit listed_drive_provider(std::vector<removable_drive> drives) : m_drives(std::move(drives)) {}
    std::vector<removable_drive> ready_removable_drives() const override { return m_drives; }

private:
    std::vector<removable_drive> m_drives;
};

// The provider in use: the system's until one is installed.
const removable_drive_provider& removable_drives();
void set_removable_drives(const removable_drive_provider* provider);

// A drive as the choice lists it: "<mount> - <label>".
QString DriveLine(const removable_drive& drive);
QStringList DriveLines(const std::vector<removable_drive>& drives);

} // namespace tessaly
