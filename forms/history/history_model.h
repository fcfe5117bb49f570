#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QDate>

#include "local_history.h"

namespace quellmark {

// When a version was kept, in local time: "14:02:37", with the date before
// it when that is not `today`.
QString versionTime(std::int64_t time, const QDate &today, bool withSeconds = true);

// The versions of a history, newest first, one row each: the time, the
// section, the event and the lines. It shows every section or one of them.
class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Time, Section, Event, Lines, ColumnCount };

    explicit HistoryModel(QObject *parent = nullptr);

    using Versions = std::shared_ptr<const std::vector<HistoryVersion>>;

    // `versions` newest first.
    void setVersions(Versions versions);
    const Versions &versions() const { return m_versions; }
    // None shows every section.
    void showSection(std::optional<std::size_t> section);
    const HistoryVersion &versionAt(int row) const { return (*m_versions)[m_shown[std::size_t(row)]]; }
    // The row that shows the version numbered `number`, or -1.
    int rowOf(std::uint64_t number) const;
    // Whether a row on show carries its date: a version of another day.
    bool showsDates() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void pickShownRows();

    // Shared with the reads that compare the history with what is listed.
    Versions m_versions = std::make_shared<const std::vector<HistoryVersion>>();
    // Indexes into m_versions of the rows on show.
    std::vector<std::size_t> m_shown;
    std::optional<std::size_t> m_section;
    QDate m_today;
};

} // namespace quellmark
