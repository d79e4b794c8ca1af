#pragma once

#include <functional>

namespace quorvane {

class AppStore;

// Fills the open project with a realistic one: artist details, a full CV, the three texts
// and 15 artworks with photographic pictures; `done` runs once the pictures are imported.
void seedSampleProject(AppStore& store, std::function<void()> done);

}  // namespace quorvane
