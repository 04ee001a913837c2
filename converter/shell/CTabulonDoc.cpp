/*
 * Holds the shown log's path, title and modified flag. A new path is added to the profile's recent
 * files when a profile exists, and title and recent-file changes are announced by signal.
 */
#include "shell/CTabulonDoc.h"

#include "shell/profile.h"

#include <QFileInfo>

namespace tabulon {

void CTabulonDoc::SetDocumentPath(const QString& path)
{
    m_path = path;
    if (m_profile) {
        m_profile->AddRecentFile(path);
        emit recentFilesChanged();
    }
    SetTitle(QFileInfo(path).fileName());
}

void CTabulonDoc::ShowsNoDocument(const QString& title)
{
    m_path.clear();
    SetTitle(title);
}

void CTabulonDoc::SetTitle(const QString& title)
{
    m_title = title;
    emit titleChanged(title);
}

} // namespace tabulon
