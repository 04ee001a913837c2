// The file and folder choosers list a folder without reading any file's
// content: a file whose read blocks (/proc/kmsg, as root) would hold the
// chooser's worker thread, and the window with it when the chooser goes.
// The kernel (inotify) tells every open of a file of the folder.
#include "platform/dialog_prompt.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tessaly::platform;

TEST(FileChooser, ListsNamesAndOpensNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Names that say nothing of the content: a reader by content opens them.
    for (const char* name : {"kmsg", "data", "notes.zz9", "BACKUP-Pelion-S1.pnd", ".hidden"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 <?xml version=\"1.0\"?>\n");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN | IN_ACCESS), 0);

    const struct {
        const char* name;
        QFileDialog::AcceptMode mode;
        QFileDialog::FileMode files;
    } choosers[] = {
        {"folder", QFileDialog::AcceptOpen, QFileDialog::Directory},
        {"open", QFileDialog::AcceptOpen, QFileDialog::ExistingFile},
        {"save", QFileDialog::AcceptSave, QFileDialog::AnyFile},
    };
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QFileDialog> d(new_chooser(nullptr, "Choose", dir.path(), QString(), c.mode, c.files));
        auto* model = d->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr) << "not the program's own chooser";
        bool loaded = false;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) {
            loaded = loaded || QDir(path) == QDir(dir.path());
        });
        d->show();
        // Listed: every entry's icon and type were made. The bound only catches a hang.
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 60000));
        d.reset();
    }

    QStringList opened;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && !(e->mask & IN_ISDIR))
                opened << QString::fromLocal8Bit(e->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
}
