#pragma once

namespace quorvane {

// Starts libvips once for the process and keeps loaders of formats the program does not
// accept from ever running. Every road to libvips calls it first; the program calls it
// before any worker thread starts, since libvips' start-up is not safe to race.
void ensureImageLibrary();

}  // namespace quorvane
