#pragma once
// A crontab stand-in on a private file: "-l" prints it (or says there is
// none), "-" replaces it with standard input, or fails with a message when
// writes are refused. TESSALY_CRONTAB points at it while the object lives.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaly::testing {

class crontab_standin {
public:
    // file: the crontab's content (by default a file of its own).
    explicit crontab_standin(bool refuseWrites = false, const QString& file = QString())
    {
        m_file = file.isEmpty() ? m_dir.filePath("crontab") : file;
        const QString script = m_dir.filePath("fake-crontab");
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray write = refuseWrites
            ? "  -) echo \"crontab: cannot write the spool: disk quota exceeded\" >&2; exit 1 ;;\n"
            : "  -) cat > \"$f\" ;;\n";
        f.write("#!/bin/sh\n"
                "f=\""
            + m_file.toUtf8()
            + "\"\n"
              "case \"$1\" in\n"
              "  -l) [ -f \"$f\" ] || { echo \"no crontab for tester\" >&2; exit 1; }; cat \"$f\" ;;\n"
            + write
            + "  *) exit 2 ;;\n"
              "esac\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TESSALY_CRONTAB", script.toUtf8());
    }
    ~crontab_standin() { qunsetenv("TESSALY_CRONTAB"); }

    QStringList lines() const
    {
        QFile f(m_file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList l = QString::fromUtf8(f.readAll()).split('\n');
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    void write(const QByteArray& text)
    {
        QFile f(m_file);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    QString script() const { return m_dir.filePath("fake-crontab"); }
    const QString& file() const { return m_file; }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

} // namespace tessaly::testing
