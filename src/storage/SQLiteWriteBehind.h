#pragma once

namespace quorvane {

// The name of an SQLite file layer, registered on first use, under which a database file's
// writes are done by a thread of its own, in order, while the connection goes on: copying
// pages into the system is most of the cost of storing large images. Every other use of
// the file (a read, a sync, a lock, its size) first waits for the writes before it, so
// the connection sees what it wrote, and a failed write is reported by the next read,
// write, sync or size of the file. Journals and temporary files are used directly.
const char* writeBehindVfsName();

}  // namespace quorvane
