/*
 * Counts every problem added and writes only the first m_shown, each after the prefix. Once, at
 * finish or destruction, it writes how many were left out.
 */
#include "core/damage_log.h"

#include "core/Global_Log.h"

namespace tessaly {

damage_log::damage_log(QString prefix, int shown) : m_prefix(std::move(prefix)), m_shown(shown) {}

damage_log::~damage_log()
{
    finish();
}

void damage_log::add(const QString& text)
{
    ++m_count;
    if (m_count <= m_shown)
        WriteLog(m_prefix + text);
}

void damage_log::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Example: with 10 shown and 13 added, one closing line reports 3 others.
    if (m_count > m_shown)
        WriteLog(m_prefix + QStringLiteral("%1 autres problèmes non écrits dans le journal").arg(m_count - m_shown));
}

} // namespace tessaly
