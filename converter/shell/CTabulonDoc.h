#pragma once
// The document of the windowed program: the path of the log shown. The text itself
// lives in the view.
#include <QObject>
#include <QString>

namespace tabulon {

class Profile;

class CTabulonDoc : public QObject {
    Q_OBJECT
public:
    explicit CTabulonDoc(Profile* profile, QObject* parent = nullptr) : QObject(parent), m_profile(profile) {}

    // The log's path, put first in the recent-file list; the title becomes its file name.
    void SetDocumentPath(const QString& path);
    // The title the frame shows (the full path once a log is shown).
    void SetTitle(const QString& title);
    // The view shows no log (a report): no path, and the title given.
    void ShowsNoDocument(const QString& title);

    const QString& PathName() const { return m_path; }
    const QString& Title() const { return m_title; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    bool IsModified() const { return m_modified; }

signals:
    void titleChanged(const QString& title);
    void recentFilesChanged();

private:
    Profile* m_profile;
    QString m_path;
    QString m_title;
    bool m_modified = false;
};

} // namespace tabulon
