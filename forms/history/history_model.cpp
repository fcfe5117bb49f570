/*
 * Turns a list of kept versions into table rows. m_shown holds an index into the shared list for
 * each row on show, and versionAt() goes through it for the cells. Both setVersions() and
 * showSection() rebuild that mapping inside a model reset, so views drop their selection and ask
 * for the rows anew.
 */
#include "history_model.h"

#include <algorithm>

#include <QDateTime>

#include "latin1.h"

namespace quellmark {

QString versionTime(std::int64_t time, const QDate &today, bool withSeconds)
{
    // The local date decides, not the UTC one: two hours ahead of UTC, a version of 23:30 UTC
    // already counts to the next day.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time).toLocalTime();
    const QString clock = withSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    return local.toString(local.date() == today ? clock : QStringLiteral("yyyy-MM-dd ") + clock);
}

HistoryModel::HistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void HistoryModel::setVersions(Versions versions)
{
    beginResetModel();
    m_versions = std::move(versions);
    // Cells and showsDates() judge by this one day until the next list is set, so they agree past
    // midnight too.
    m_today = QDate::currentDate();
    // The old indexes may reach past the end of a shorter list: they are replaced before
    // endResetModel() lets views ask again.
    pickShownRows();
    endResetModel();
}

void HistoryModel::showSection(std::optional<std::size_t> section)
{
    if (section == m_section)
        return;
    beginResetModel();
    m_section = section;
    pickShownRows();
    endResetModel();
}

void HistoryModel::pickShownRows()
{
    m_shown.clear();
    const std::vector<HistoryVersion> &versions = *m_versions;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        // Sections 2, 0, 2 filtered by 2 give the indexes 0 and 2: the list's order is kept.
        if (!m_section || versions[i].section == *m_section)
            m_shown.push_back(i);
    }
}

int HistoryModel::rowOf(std::uint64_t number) const
{
    for (std::size_t row = 0; row < m_shown.size(); ++row) {
        if ((*m_versions)[m_shown[row]].number == number)
            return int(row);
    }
    return -1;
}

// Times are compared, not dates: no row is converted to local time.
bool HistoryModel::showsDates() const
{
    const std::int64_t start = m_today.startOfDay().toSecsSinceEpoch();
    // The next day's own start, not 86400 seconds more: a day on which the clocks change is longer
    // or shorter.
    const std::int64_t end = m_today.addDays(1).startOfDay().toSecsSinceEpoch();
    return std::any_of(m_shown.begin(), m_shown.end(), [&](std::size_t i) {
        return (*m_versions)[i].time < start || (*m_versions)[i].time >= end;
    });
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == Lines ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const HistoryVersion &version = versionAt(index.row());
    switch (index.column()) {
    case Time:
        return versionTime(version.time, m_today);
    case Section:
        return QString(latin1(kSections[version.section].name));
    case Event:
        return QString::fromStdString(eventCaption(version));
    case Lines:
        return QString::number(version.lines);
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        return tr("Time");
    case Section:
        return tr("Section");
    case Event:
        return tr("Event");
    case Lines:
        return tr("Lines");
    default:
        return {};
    }
}

} // namespace quellmark
