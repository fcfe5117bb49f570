#include "compile_destinations.h"

#include <algorithm>

#include "mission_folder.h"
#include "user_settings.h"

namespace quellmark {

namespace {

const QString kGroup = QStringLiteral("compileDestinations");
const QString kFolderKey = QStringLiteral("missionFolder");
const QString kPathKey = QStringLiteral("destination");
const QString kFilterKey = QStringLiteral("nameFilter");

} // namespace

std::optional<CompileDestinations::Destination> CompileDestinations::find(const QString &missionFolder) const
{
    const QString folder = canonicalFolder(missionFolder);
    if (const auto chosen = m_chosen.constFind(folder); chosen != m_chosen.cend())
        return *chosen;
    for (const Entry &entry : read()) {
        if (entry.folder == folder)
            return entry.destination;
    }
    return std::nullopt;
}

void CompileDestinations::remember(const QString &missionFolder, const Destination &destination)
{
    const QString folder = canonicalFolder(missionFolder);
    m_chosen.insert(folder, destination);
    QList<Entry> entries = read();
    entries.removeIf([&folder](const Entry &entry) { return entry.folder == folder; });
    entries.prepend({folder, destination});
    entries.resize(std::min<qsizetype>(entries.size(), kKept));

    UserSettings settings;
    // An array keeps entries past its size, which would come back as it
    // grows again.
    settings.remove(kGroup);
    settings.beginWriteArray(kGroup, int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(kFolderKey, entries[i].folder);
        settings.setValue(kPathKey, entries[i].destination.path);
        settings.setValue(kFilterKey, entries[i].destination.nameFilter);
    }
    settings.endArray();
    settings.sync();
    settings.check();
}

// Newest first. An entry without a folder or a path, left by a hand that
// edited the file, is no destination.
QList<CompileDestinations::Entry> CompileDestinations::read()
{
    UserSettings settings;
    QList<Entry> entries;
    // A size edited by hand past what is ever kept reads no further.
    const int size = std::min(settings.beginReadArray(kGroup), kKept);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        Entry entry{settings.value(kFolderKey).toString(),
                    {settings.value(kPathKey).toString(), settings.value(kFilterKey).toString()}};
        if (!entry.folder.isEmpty() && !entry.destination.path.isEmpty())
            entries << entry;
    }
    settings.endArray();
    settings.check();
    return entries;
}

} // namespace quellmark
