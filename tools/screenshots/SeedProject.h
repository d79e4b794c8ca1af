#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace quorvane {

class AppStore;
struct StudioSnapshot;

// Fills the open project with a realistic one: artist details, a full CV, the three texts
// and 15 artworks with photographic pictures; `done` runs once the pictures are imported.
void seedSampleProject(AppStore& store, std::function<void()> done);
// The seeded pictures' bytes, in project order (the store may have moved its copies since).
const QList<QByteArray>& seededImageData();
// Writes the open project, changed by `change`, to the run's database and opens it again,
// as a launch opens a stored project: for a state that no edit makes.
void openStoredProject(AppStore& store, const std::function<void(StudioSnapshot&)>& change);

}  // namespace quorvane
