#pragma once

namespace quorvane {

// Starts libvips once for the process and keeps loaders of formats the program does not
// accept from ever running. Every road to libvips calls it first: whichever comes first
// starts it, and the others wait for it, since libvips' start-up is not safe to race.
void ensureImageLibrary();

}  // namespace quorvane
